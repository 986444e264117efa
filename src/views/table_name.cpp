#include "views/table_name.h"

#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "views/name_stream.h"

namespace vexo {
namespace {

// The one stream version of the table name, written for every document version.
constexpr int16_t kTableVersion = 1;

}  // namespace

HRESULT NetCDFTableName::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IUnknown* found = RecordViewInterface<ITableName, IMDTableView>(iid)) return Hand(found, ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

// ---- IMDTableView -----------------------------------------------------------------------------

/// The stored variables as IStringArray (null when none); S_OK, E_POINTER.
HRESULT NetCDFTableName::get_Variables(IStringArray** variables) {
  if (variables == nullptr) return E_POINTER;
  *variables = QueryAs<IStringArray>(variables_.get()).Detach();
  return S_OK;
}
/// Keeps the given pointer as it is, with one reference; null clears the variables.
HRESULT NetCDFTableName::put_Variables(IStringArray* variables) {
  variables_ = ComPtr<IStringArray>(variables);
  return S_OK;
}
HRESULT NetCDFTableName::get_RowDimensions(IStringArray** dimensions) {
  if (dimensions == nullptr) return E_POINTER;
  *dimensions = QueryAs<IStringArray>(row_dimensions_.get()).Detach();
  return S_OK;
}
/// As put_Variables, for the row dimensions.
HRESULT NetCDFTableName::put_RowDimensions(IStringArray* dimensions) {
  row_dimensions_ = ComPtr<IStringArray>(dimensions);
  return S_OK;
}

// ---- IPersistStream ---------------------------------------------------------------------------

/// Writes the table record, of version 1 for every document version. S_OK; E_POINTER; the
/// code of the first failing write (the records before it stay written).
HRESULT NetCDFTableName::Save(IStream* stream, BOOL) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    HRESULT hr = qm::QmStreamWrite(stream, kTableVersion);
    for (const qm::String* text : {&view_name_, &name_string_, &category_})
      if (SUCCEEDED(hr)) hr = text->Write(stream);
    hr = SaveViewRecords(stream, hr);
    return hr;
  });
}

/// Reads a table record of version 1 or lower. E_FAIL for a newer version or a damaged record;
/// the code of the first failing read; the members read before a failure keep what was read.
/// Selections are stored as SelectDimensionIndex stores them (a name already selected gets
/// its index replaced), without clamping: the indices are checked when the view is read.
HRESULT NetCDFTableName::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    int16_t version = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version > kTableVersion) return E_FAIL;
    for (qm::String* text : {&view_name_, &name_string_, &category_})
      if (FAILED(hr = text->Read(stream))) return hr;
    if (FAILED(hr = LoadViewRecords(stream))) return hr;
    return S_OK;
  });
}

// ---- for the view definition ------------------------------------------------------------------

std::function<bool(std::u16string_view)> NetCDFTableName::RoleTest() const {
  ComPtr<INetCDFUtilImpl> util;
  ThrowIfFailed(CreateNetCDFUtil(util));
  return [this, util](std::u16string_view dimension) {
    qm::BString text(dimension);
    VARIANT_BOOL found = VARIANT_FALSE;
    ThrowIfFailed(util->FindFieldIndex(text.get(), row_dimensions_.get(), &found));
    return found == VARIANT_TRUE;
  };
}

}  // namespace vexo
