#include "views/table_name.h"

#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "views/name_stream.h"

namespace vexo {
namespace {

// The dataset interface of a table view's dataset (ITable).
constexpr IID kTableIid = make_guid("{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}");

// The one stream version of the table name, written for every document version.
constexpr int16_t kTableVersion = 1;

using Name = NetCDFTableName;

template <class I>
IUnknown* AsInterface(Name* name) {
  return static_cast<I*>(name);
}

struct InterfaceRow {
  IID iid;
  IUnknown* (*cast)(Name*);
};
constexpr InterfaceRow kInterfaces[] = {
    {IName::iid, &AsInterface<IName>},
    {IDatasetName::iid, &AsInterface<IDatasetName>},
    {ITableName::iid, &AsInterface<ITableName>},
    {IMDDatasetView::iid, &AsInterface<IMDDatasetView>},
    {IMDTableView::iid, &AsInterface<IMDTableView>},
    {IMetadata::iid, &AsInterface<IMetadata>},
    {IMetadataEdit::iid, &AsInterface<IMetadataEdit>},
    {IPersistStream::iid, &AsInterface<IPersistStream>},
    {IPersist::iid, &AsInterface<IPersistStream>},
    {IDocumentVersionSupport::iid, &AsInterface<IDocumentVersionSupport>},
};

HRESULT GiveLong(LONG value, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT NetCDFTableName::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces)
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

// ---- IName ------------------------------------------------------------------------------------

/// E_POINTER for a null text.
HRESULT NetCDFTableName::put_NameString(BSTR text) {
  if (text == nullptr) return E_POINTER;
  return Boundary([&] { return TakeNameText(text, name_string_); });
}

/// The name string; S_OK and a null string when it is empty; E_POINTER.
HRESULT NetCDFTableName::get_NameString(BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    if (name_string_.IsEmpty()) return S_OK;
    return GiveNameText(name_string_, text);
  });
}

/// The table of the view, through the workspace's OpenView; the workspace is
/// disconnected afterwards. E_POINTER; E_FAIL without a workspace; otherwise OpenView's code.
HRESULT NetCDFTableName::OpenDataset(IUnknown** dataset) { return OpenViewDataset(kTableIid, dataset); }

// ---- IDatasetName -----------------------------------------------------------------------------

HRESULT NetCDFTableName::get_Name(BSTR* name) {
  return Boundary([&] { return GiveNameText(view_name_, name); });
}
HRESULT NetCDFTableName::put_Name(BSTR name) {
  return Boundary([&] { return TakeNameText(name, view_name_); });
}
/// 10, the table type; E_POINTER.
HRESULT NetCDFTableName::get_Type(LONG* type) { return GiveLong(10, type); }
HRESULT NetCDFTableName::get_Category(BSTR* category) {
  return Boundary([&] { return GiveNameText(category_, category); });
}
HRESULT NetCDFTableName::put_Category(BSTR category) {
  return Boundary([&] { return TakeNameText(category, category_); });
}
/// The stored workspace name with one more reference (null when none); S_OK, E_POINTER.
HRESULT NetCDFTableName::get_WorkspaceName(IWorkspaceName** name) {
  if (name == nullptr) return E_POINTER;
  *name = ComPtr<IWorkspaceName>(workspace_name_).Detach();
  return S_OK;
}
/// Keeps a reference (null forgets the kept one); S_OK.
HRESULT NetCDFTableName::putref_WorkspaceName(IWorkspaceName* name) {
  workspace_name_ = ComPtr<IWorkspaceName>(name);
  return S_OK;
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

// ---- IMetadata, IMetadataEdit -----------------------------------------------------------------

/// No metadata: E_NOTIMPL with a null set; E_POINTER.
HRESULT NetCDFTableName::get_Metadata(IPropertySet** metadata) {
  if (metadata == nullptr) return E_POINTER;
  *metadata = nullptr;
  return E_NOTIMPL;
}
/// VARIANT_FALSE; E_POINTER.
HRESULT NetCDFTableName::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_FALSE;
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
    if (SUCCEEDED(hr)) hr = qm::SaveObject(workspace_name_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(variables_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(row_dimensions_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = SaveSelections(stream, selections_);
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
    if (FAILED(hr = LoadMember(stream, workspace_name_))) return hr;
    if (FAILED(hr = LoadMember(stream, variables_))) return hr;
    if (FAILED(hr = LoadMember(stream, row_dimensions_))) return hr;
    std::vector<std::pair<std::u16string, LONG>> pairs;
    if (FAILED(hr = LoadSelections(stream, pairs))) return hr;
    for (const auto& [name, index] : pairs) selections_.Set(name, index);
    return S_OK;
  });
}

/// Writes 0 (no bound is known); E_POINTER.
HRESULT NetCDFTableName::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

// ---- IDocumentVersionSupport ------------------------------------------------------------------

/// VARIANT_TRUE from document version 2 on; E_POINTER.
HRESULT NetCDFTableName::SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) {
  if (supported == nullptr) return E_POINTER;
  *supported = version >= kFirstSupportedDocumentVersion ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
/// No conversion is offered: a null object and S_OK; E_POINTER.
HRESULT NetCDFTableName::GetSupportedObject(LONG, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return S_OK;
}

// ---- for the view definition ------------------------------------------------------------------

qm::String NetCDFTableName::FreeDimensionsVariable() const {
  const std::vector<std::u16string> variables = NameListElements(variables_.get());
  return variables.empty() ? qm::String() : qm::String(variables.front());
}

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
