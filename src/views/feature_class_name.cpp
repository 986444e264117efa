#include "views/feature_class_name.h"

#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "views/name_stream.h"

namespace vexo {
namespace {

// The newest stream version this name writes and reads.
constexpr int16_t kNewestVersion = 3;

}  // namespace

HRESULT NetCDFFeatureClassName::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IUnknown* found = RecordViewInterface<IFeatureClassName, IMDFeatureClassView>(iid)) return Hand(found, ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

// ---- IFeatureClassName ------------------------------------------------------------------------

HRESULT NetCDFFeatureClassName::get_FeatureType(LONG* type) { return GiveLong(feature_type_, type); }
HRESULT NetCDFFeatureClassName::get_ShapeType(LONG* type) { return GiveLong(shape_type_, type); }

/// A feature view belongs to no feature dataset: a null object and S_FALSE; E_POINTER.
HRESULT NetCDFFeatureClassName::get_FeatureDatasetName(IUnknown** name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  return S_FALSE;
}
HRESULT NetCDFFeatureClassName::get_ShapeFieldName(BSTR* name) {
  return Boundary([&] { return GiveNameText(shape_field_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_ShapeFieldName(BSTR name) {
  return Boundary([&] { return TakeNameText(name, shape_field_name_); });
}

// ---- IMDFeatureClassView ----------------------------------------------------------------------

/// The stored variables as IStringArray (null when none); S_OK, E_POINTER.
HRESULT NetCDFFeatureClassName::get_Variables(IStringArray** variables) {
  if (variables == nullptr) return E_POINTER;
  return variables_.CopyTo(variables);
}
/// Keeps the argument queried for IStringArray; a null argument keeps the array set before.
HRESULT NetCDFFeatureClassName::put_Variables(IStringArray* variables) {
  if (variables == nullptr) return S_OK;
  variables_ = QueryAs<IStringArray>(variables);
  return S_OK;
}
HRESULT NetCDFFeatureClassName::get_RowDimensions(IStringArray** dimensions) {
  if (dimensions == nullptr) return E_POINTER;
  return row_dimensions_.CopyTo(dimensions);
}
/// As put_Variables, for the row dimensions.
HRESULT NetCDFFeatureClassName::put_RowDimensions(IStringArray* dimensions) {
  if (dimensions == nullptr) return S_OK;
  row_dimensions_ = QueryAs<IStringArray>(dimensions);
  return S_OK;
}
HRESULT NetCDFFeatureClassName::get_XName(BSTR* name) {
  return Boundary([&] { return GiveNameText(x_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_XName(BSTR name) {
  return Boundary([&] { return TakeNameText(name, x_name_); });
}
HRESULT NetCDFFeatureClassName::get_YName(BSTR* name) {
  return Boundary([&] { return GiveNameText(y_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_YName(BSTR name) {
  return Boundary([&] { return TakeNameText(name, y_name_); });
}
HRESULT NetCDFFeatureClassName::get_ZName(BSTR* name) {
  return Boundary([&] { return GiveNameText(z_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_ZName(BSTR name) {
  return Boundary([&] { return TakeNameText(name, z_name_); });
}
HRESULT NetCDFFeatureClassName::get_MName(BSTR* name) {
  return Boundary([&] { return GiveNameText(m_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_MName(BSTR name) {
  return Boundary([&] { return TakeNameText(name, m_name_); });
}

// ---- IPersistStream ---------------------------------------------------------------------------

/// Writes the feature-class record of the stream version the document version asks for (2 or
/// 3), or nothing for a document version that cannot keep the name. S_OK; E_POINTER; the code
/// of the first failing write (the records before it stay written).
HRESULT NetCDFFeatureClassName::Save(IStream* stream, BOOL) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    const int16_t version = qm::QmStreamGetSaveVersion(qm::QmStreamGetDocumentVersion(stream), 7, kNameSaveVersions);
    if (version == -1) return S_OK;
    HRESULT hr = qm::QmStreamWrite(stream, version);
    for (const qm::String* text : {&view_name_, &name_string_, &category_, &shape_field_name_})
      if (SUCCEEDED(hr)) hr = text->Write(stream);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int32_t>(feature_type_));
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int32_t>(shape_type_));
    hr = SaveViewRecords(stream, hr);
    for (const qm::String* text : {&x_name_, &y_name_, &z_name_, &m_name_})
      if (SUCCEEDED(hr)) hr = text->Write(stream);
    if (version > 2) hr = SaveEmptyPair(stream, hr);
    return hr;
  });
}

/// Reads a feature-class record of stream version 3 or lower (lower versions lack the records
/// added since). E_FAIL for a newer version or a damaged record; the code of the first failing
/// read; the members read before a failure keep what was read. Selections are stored as
/// SelectDimensionIndex stores them (a name already selected gets its index replaced), without
/// clamping: the indices are checked when the view is read.
HRESULT NetCDFFeatureClassName::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    int16_t version = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version > kNewestVersion) return E_FAIL;
    for (qm::String* text : {&view_name_, &name_string_, &category_, &shape_field_name_})
      if (FAILED(hr = text->Read(stream))) return hr;
    int32_t code = 0;
    if (FAILED(hr = qm::QmStreamRead(stream, &code))) return hr;
    feature_type_ = code;
    if (FAILED(hr = qm::QmStreamRead(stream, &code))) return hr;
    shape_type_ = code;
    if (FAILED(hr = LoadViewRecords(stream))) return hr;
    if (version > 1) {
      for (qm::String* text : {&x_name_, &y_name_, &z_name_, &m_name_})
        if (FAILED(hr = text->Read(stream))) return hr;
    }
    if (version > 2 && FAILED(hr = SkipEmptyPair(stream))) return hr;
    return S_OK;
  });
}

// ---- for the view definition ------------------------------------------------------------------

std::function<bool(std::u16string_view)> NetCDFFeatureClassName::RoleTest() const {
  ComPtr<INetCDFUtilImpl> util;
  ThrowIfFailed(CreateNetCDFUtil(util));
  return [this, util](std::u16string_view dimension) {
    for (const qm::String* name : {&x_name_, &y_name_, &z_name_, &m_name_})
      if (name->EqualsNoCase(dimension)) return true;
    qm::BString text(dimension);
    VARIANT_BOOL found = VARIANT_FALSE;
    ThrowIfFailed(util->FindFieldIndex(text.get(), row_dimensions_.get(), &found));
    return found == VARIANT_TRUE;
  };
}

}  // namespace vexo
