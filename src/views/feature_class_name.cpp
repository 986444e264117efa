#include "views/feature_class_name.h"

#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "views/name_stream.h"

namespace vexo {
namespace {

// The dataset interface of a feature view's dataset (IFeatureClass).
constexpr IID kFeatureClassIid = make_guid("{D4803EE6-79F4-11D0-97FC-0080C7F79481}");

// The newest stream version this name writes and reads.
constexpr int16_t kNewestVersion = 3;

using Name = NetCDFFeatureClassName;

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
    {IFeatureClassName::iid, &AsInterface<IFeatureClassName>},
    {IMDDatasetView::iid, &AsInterface<IMDDatasetView>},
    {IMDFeatureClassView::iid, &AsInterface<IMDFeatureClassView>},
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

HRESULT NetCDFFeatureClassName::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces)
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

// ---- IName ------------------------------------------------------------------------------------

/// E_POINTER for a null text.
HRESULT NetCDFFeatureClassName::put_NameString(BSTR text) {
  if (text == nullptr) return E_POINTER;
  return Boundary([&] { return TakeNameText(text, name_string_); });
}

/// The name string; S_OK and a null string when it is empty; E_POINTER.
HRESULT NetCDFFeatureClassName::get_NameString(BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    if (name_string_.IsEmpty()) return S_OK;
    return GiveNameText(name_string_, text);
  });
}

/// The feature class of the view, through the workspace's OpenView; the workspace is
/// disconnected afterwards. E_POINTER; E_FAIL without a workspace; otherwise OpenView's code.
HRESULT NetCDFFeatureClassName::OpenDataset(IUnknown** dataset) { return OpenViewDataset(kFeatureClassIid, dataset); }

// ---- IDatasetName -----------------------------------------------------------------------------

HRESULT NetCDFFeatureClassName::get_Name(BSTR* name) {
  return Boundary([&] { return GiveNameText(view_name_, name); });
}
HRESULT NetCDFFeatureClassName::put_Name(BSTR name) {
  return Boundary([&] { return TakeNameText(name, view_name_); });
}
/// 5, the feature-class type; E_POINTER.
HRESULT NetCDFFeatureClassName::get_Type(LONG* type) { return GiveLong(5, type); }
HRESULT NetCDFFeatureClassName::get_Category(BSTR* category) {
  return Boundary([&] { return GiveNameText(category_, category); });
}
HRESULT NetCDFFeatureClassName::put_Category(BSTR category) {
  return Boundary([&] { return TakeNameText(category, category_); });
}
/// The stored workspace name with one more reference (null when none); S_OK, E_POINTER.
HRESULT NetCDFFeatureClassName::get_WorkspaceName(IWorkspaceName** name) {
  if (name == nullptr) return E_POINTER;
  *name = ComPtr<IWorkspaceName>(workspace_name_).Detach();
  return S_OK;
}
/// Keeps a reference (null forgets the kept one); S_OK.
HRESULT NetCDFFeatureClassName::putref_WorkspaceName(IWorkspaceName* name) {
  workspace_name_ = ComPtr<IWorkspaceName>(name);
  return S_OK;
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

// ---- IMetadata, IMetadataEdit -----------------------------------------------------------------

/// No metadata: E_NOTIMPL with a null set; E_POINTER.
HRESULT NetCDFFeatureClassName::get_Metadata(IPropertySet** metadata) {
  if (metadata == nullptr) return E_POINTER;
  *metadata = nullptr;
  return E_NOTIMPL;
}
/// VARIANT_FALSE; E_POINTER.
HRESULT NetCDFFeatureClassName::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_FALSE;
  return S_OK;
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
    if (SUCCEEDED(hr)) hr = qm::SaveObject(workspace_name_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(variables_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(row_dimensions_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = SaveSelections(stream, selections_);
    for (const qm::String* text : {&x_name_, &y_name_, &z_name_, &m_name_})
      if (SUCCEEDED(hr)) hr = text->Write(stream);
    if (version > 2) {
      for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = qm::String().Write(stream);
    }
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
    if (FAILED(hr = LoadMember(stream, workspace_name_))) return hr;
    if (FAILED(hr = LoadMember(stream, variables_))) return hr;
    if (FAILED(hr = LoadMember(stream, row_dimensions_))) return hr;
    std::vector<std::pair<std::u16string, LONG>> pairs;
    if (FAILED(hr = LoadSelections(stream, pairs))) return hr;
    for (const auto& [name, index] : pairs) selections_.Set(name, index);
    if (version > 1) {
      for (qm::String* text : {&x_name_, &y_name_, &z_name_, &m_name_})
        if (FAILED(hr = text->Read(stream))) return hr;
    }
    if (version > 2) {
      for (int i = 0; i < 2; ++i)
        if (FAILED(hr = SkipString(stream))) return hr;
    }
    return S_OK;
  });
}

/// Writes 0 (no bound is known); E_POINTER.
HRESULT NetCDFFeatureClassName::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

// ---- IDocumentVersionSupport ------------------------------------------------------------------

/// VARIANT_TRUE from document version 2 on; E_POINTER.
HRESULT NetCDFFeatureClassName::SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) {
  if (supported == nullptr) return E_POINTER;
  *supported = version >= kFirstSupportedDocumentVersion ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
/// No conversion is offered: a null object and S_OK; E_POINTER.
HRESULT NetCDFFeatureClassName::GetSupportedObject(LONG, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return S_OK;
}

// ---- for the view definition ------------------------------------------------------------------

qm::String NetCDFFeatureClassName::FreeDimensionsVariable() const {
  const std::vector<std::u16string> variables = NameListElements(variables_.get());
  return variables.empty() ? qm::String() : qm::String(variables.front());
}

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
