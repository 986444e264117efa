#include "views/raster_dataset_name.h"

#include "gridkit/raster_interfaces.h"
#include "host/enumerators.h"
#include "host/raster_dataset.h"
#include "qmbase/create_instance.h"
#include "raster/enum_netcdf_rasters.h"
#include "server/boundary.h"
#include "views/name_stream.h"
#include "workspace/view_texts.h"

namespace vexo {
namespace {

// The dataset interface of a raster view's dataset.
constexpr IID kRasterDatasetIid = IRasterDataset::iid;

// The newest stream version this name writes and reads.
constexpr int32_t kNewestVersion = 3;

using Name = NetCDFRasterDatasetName;

template <class I>
IUnknown* AsInterface(Name* name) {
  return static_cast<I*>(name);
}

// The interfaces in the order the query tests them; the three file-stat generations are one
// sub-object.
struct InterfaceRow {
  IID iid;
  IUnknown* (*cast)(Name*);
};
constexpr InterfaceRow kInterfaces[] = {
    {IName::iid, &AsInterface<IName>},
    {IDatasetName::iid, &AsInterface<IDatasetName>},
    {IPersistStream::iid, &AsInterface<IPersistStream>},
    {IPersist::iid, &AsInterface<IPersistStream>},
    {IMDDatasetView::iid, &AsInterface<IMDDatasetView>},
    {IMDRasterDatasetView::iid, &AsInterface<IMDRasterDatasetView>},
    {IMDRasterDatasetViewImpl::iid, &AsInterface<IMDRasterDatasetViewImpl>},
    {IRasterDatasetName::iid, &AsInterface<IRasterDatasetName>},
    {IRasterDatasetNameImpl::iid, &AsInterface<IRasterDatasetNameImpl>},
    {IMetadata::iid, &AsInterface<IMetadata>},
    {IMetadataEdit::iid, &AsInterface<IMetadataEdit>},
    {INativeTypeInfo::iid, &AsInterface<INativeTypeInfo>},
    {IDatasetNameFileStat3::iid, &AsInterface<IDatasetNameFileStat3>},
    {IDatasetNameFileStat2::iid, &AsInterface<IDatasetNameFileStat3>},
    {IDatasetNameFileStat::iid, &AsInterface<IDatasetNameFileStat3>},
    {IDatasetNameFileSize::iid, &AsInterface<IDatasetNameFileSize>},
    {IDocumentVersionSupport::iid, &AsInterface<IDocumentVersionSupport>},
};

}  // namespace

HRESULT NetCDFRasterDatasetName::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces) {
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  }
  return Unknown::InternalQueryInterface(iid, ppv);
}

// ---- IName ------------------------------------------------------------------------------------

/// E_POINTER for a null text.
HRESULT NetCDFRasterDatasetName::put_NameString(BSTR text) {
  if (text == nullptr) return E_POINTER;
  return Boundary([&] { return TakeNameText(text, name_string_); });
}

HRESULT NetCDFRasterDatasetName::get_NameString(BSTR* text) {
  return Boundary([&] { return GiveNameText(name_string_, text); });
}

/// The raster dataset of the view, through the workspace's OpenView; the workspace is
/// disconnected afterwards. E_POINTER; E_FAIL without a workspace; otherwise OpenView's code.
HRESULT NetCDFRasterDatasetName::OpenDataset(IUnknown** dataset) { return OpenViewDataset(kRasterDatasetIid, dataset); }

// ---- IDatasetName -----------------------------------------------------------------------------

HRESULT NetCDFRasterDatasetName::get_Name(BSTR* name) {
  return Boundary([&] { return GiveNameText(view_name_, name); });
}

HRESULT NetCDFRasterDatasetName::put_Name(BSTR name) {
  return Boundary([&] { return TakeNameText(name, view_name_); });
}

/// 12, the raster-dataset type; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_Type(LONG* type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(type);
    *type = dataset_type_;
    return S_OK;
  });
}

HRESULT NetCDFRasterDatasetName::get_Category(BSTR* category) {
  return Boundary([&] { return GiveNameText(category_, category); });
}

HRESULT NetCDFRasterDatasetName::put_Category(BSTR category) {
  return Boundary([&] { return TakeNameText(category, category_); });
}

/// The workspace name with a new reference, null when none is kept; S_OK, E_POINTER.
HRESULT NetCDFRasterDatasetName::get_WorkspaceName(IWorkspaceName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    if (workspace_name_) workspace_name_->QueryInterface(IWorkspaceName::iid, reinterpret_cast<void**>(name));
    return S_OK;
  });
}

/// Keeps a reference to `name` (null forgets the kept one); S_OK.
HRESULT NetCDFRasterDatasetName::putref_WorkspaceName(IWorkspaceName* name) {
  workspace_name_ = ComPtr<IWorkspaceName>(name);
  return S_OK;
}

/// As EnumBandNames.
HRESULT NetCDFRasterDatasetName::get_SubsetNames(IEnumDatasetName** names) { return EnumBandNames(names); }

// ---- IPersistStream ---------------------------------------------------------------------------

/// Writes the raster record of the stream version the document version asks for (2 or 3), or
/// nothing for a document version that cannot keep the name. The view envelope, the view flag
/// and the file-stat cache are not kept. S_OK; E_POINTER; the code of the first failing write
/// (the records before it stay written).
HRESULT NetCDFRasterDatasetName::Save(IStream* stream, BOOL) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    const int16_t version = qm::QmStreamGetSaveVersion(qm::QmStreamGetDocumentVersion(stream), 7, kNameSaveVersions);
    if (version == -1) return S_OK;
    HRESULT hr = qm::QmStreamWrite(stream, static_cast<int32_t>(version));
    for (const qm::String* text : {&view_name_, &name_string_, &category_, &impl_text_, &variable_text_,
                                   &x_dimension_, &y_dimension_, &band_dimension_})
      if (SUCCEEDED(hr)) hr = text->Write(stream);
    if (SUCCEEDED(hr)) hr = SaveSelections(stream, selections_);
    if (version > 2) hr = SaveEmptyPair(stream, hr);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(workspace_name_.get(), stream, 1);
    return hr;
  });
}

/// Reads a raster record of stream version 3 or lower (version 1 carries a text and an
/// envelope, read and dropped). The selections replace the name's own; of a name listed twice
/// the first index holds. E_FAIL for a newer version or a damaged record; the code of the
/// first failing read; the members read before a failure keep what was read. Indices are not
/// clamped: every read of the view checks its start and count.
HRESULT NetCDFRasterDatasetName::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  return Boundary([&]() -> HRESULT {
    int32_t version = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version > kNewestVersion) return E_FAIL;
    for (qm::String* text : {&view_name_, &name_string_, &category_, &impl_text_, &variable_text_, &x_dimension_,
                             &y_dimension_, &band_dimension_})
      if (FAILED(hr = text->Read(stream))) return hr;
    if (version == 1) {
      if (FAILED(hr = SkipString(stream))) return hr;
      ComPtr<IEnvelope> dropped;
      if (FAILED(hr = LoadMember(stream, dropped))) return hr;
    }
    std::vector<std::pair<std::u16string, LONG>> pairs;
    if (FAILED(hr = LoadSelections(stream, pairs))) return hr;
    selections_.Clear();
    for (const auto& [name, index] : pairs)
      if (!selections_.Find(name)) selections_.Set(name, index);
    if (version > 2 && FAILED(hr = SkipEmptyPair(stream))) return hr;
    return LoadMember(stream, workspace_name_);
  });
}

/// Writes 0 (no bound is known); E_POINTER.
HRESULT NetCDFRasterDatasetName::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

// ---- IMDRasterDatasetView ---------------------------------------------------------------------

HRESULT NetCDFRasterDatasetName::get_XDimension(BSTR* name) {
  return Boundary([&] { return GiveNameText(x_dimension_, name); });
}
HRESULT NetCDFRasterDatasetName::put_XDimension(BSTR name) {
  return Boundary([&] { return TakeNameText(name, x_dimension_); });
}
HRESULT NetCDFRasterDatasetName::get_YDimension(BSTR* name) {
  return Boundary([&] { return GiveNameText(y_dimension_, name); });
}
HRESULT NetCDFRasterDatasetName::put_YDimension(BSTR name) {
  return Boundary([&] { return TakeNameText(name, y_dimension_); });
}
HRESULT NetCDFRasterDatasetName::get_BandDimension(BSTR* name) {
  return Boundary([&] { return GiveNameText(band_dimension_, name); });
}
HRESULT NetCDFRasterDatasetName::put_BandDimension(BSTR name) {
  return Boundary([&] { return TakeNameText(name, band_dimension_); });
}

/// The variable: the first item of the variable text cut at tabs, '=' and blanks (blanks
/// around items and empty items dropped); an empty text for an empty variable text.
HRESULT NetCDFRasterDatasetName::get_Variable(BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    return GiveNameText(qm::String(VariableNameOf(variable_text_.view())), name);
  });
}

/// Keeps the whole text: the variable, optionally a separator and the extent mode.
HRESULT NetCDFRasterDatasetName::put_Variable(BSTR text) {
  return Boundary([&] { return TakeNameText(text, variable_text_); });
}

// ---- IMDRasterDatasetViewImpl -----------------------------------------------------------------

/// Keeps `envelope` queried for IEnvelope (null when it is none); a null argument keeps the
/// envelope set before. S_OK.
HRESULT NetCDFRasterDatasetName::putref_ViewObject(IUnknown* envelope) {
  if (envelope == nullptr) return S_OK;
  view_envelope_ = QueryAs<IEnvelope>(envelope);
  return S_OK;
}

/// The kept envelope as IEnvelope with a new reference, null when none; S_OK, E_POINTER.
HRESULT NetCDFRasterDatasetName::get_ViewObject(IUnknown** envelope) {
  return Boundary([&]() -> HRESULT {
    InitOut(envelope);
    if (view_envelope_) view_envelope_->QueryInterface(IEnvelope::iid, reinterpret_cast<void**>(envelope));
    return S_OK;
  });
}

HRESULT NetCDFRasterDatasetName::put_ViewFlag(VARIANT_BOOL increasing) {
  view_flag_ = increasing;
  return S_OK;
}

HRESULT NetCDFRasterDatasetName::get_ViewFlag(VARIANT_BOOL* increasing) {
  if (increasing == nullptr) return E_POINTER;
  *increasing = view_flag_;
  return S_OK;
}

/// The whole variable text, separators included.
HRESULT NetCDFRasterDatasetName::get_VariableText(BSTR* text) {
  return Boundary([&] { return GiveNameText(variable_text_, text); });
}

// ---- IRasterDatasetName -----------------------------------------------------------------------

/// The names of the bands of the dataset this name opens (through the view cache, so an open
/// dataset gives its own bands), each "dataset name\band name", in band order; an empty
/// enumerator when the name opens no raster dataset. S_OK; E_POINTER.
HRESULT NetCDFRasterDatasetName::EnumBandNames(IEnumDatasetName** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    const ComPtr<EnumNetCDFRasters> enumerator = MakeInternal<EnumNetCDFRasters>(1, static_cast<IDatasetName*>(this));
    ComPtr<IUnknown> opened;
    (void)OpenDataset(opened.put());  // a name that opens nothing lists no bands
    const auto raster = QueryAs<IRasterDataset>(opened.get());
    const auto bands = QueryAs<IRasterBandCollection>(opened.get());
    const auto dataset = QueryAs<IDataset>(opened.get());
    if (raster && bands && dataset) {
      LONG count = 0;
      qm::BString dataset_name;
      ThrowIfFailed(bands->get_Count(&count));
      ThrowIfFailed(dataset->get_Name(dataset_name.put()));
      for (LONG i = 0; i < count; ++i) {
        ComPtr<IRasterBand> band;
        if (FAILED(bands->Item(i, band.put())) || !band) continue;  // a missing band is passed over
        const auto band_dataset = band.As<IDataset>();
        qm::BString band_name;
        if (!band_dataset || FAILED(band_dataset->get_Name(band_name.put()))) continue;
        enumerator->AddBandEntry(qm::String(dataset_name.view()), qm::String(band_name.view()));
      }
    }
    return enumerator->NonDelegatingUnknown()->QueryInterface(IEnumDatasetName::iid, reinterpret_cast<void**>(names));
  });
}

// ---- IRasterDatasetNameImpl -------------------------------------------------------------------

HRESULT NetCDFRasterDatasetName::get_NameImplText(BSTR* text) {
  return Boundary([&] { return GiveNameText(impl_text_, text); });
}

HRESULT NetCDFRasterDatasetName::put_NameImplText(BSTR text) {
  return Boundary([&] { return TakeNameText(text, impl_text_); });
}

/// A new generic raster-dataset name of the host with this name's view name, name string,
/// category, implementation text and workspace name (not its view), its mode set to 0.
/// E_POINTER; E_FAIL, with no name, when the host's name cannot be made or filled.
HRESULT NetCDFRasterDatasetName::MakePlainRasterDatasetName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    ComPtr<IName> plain;
    if (FAILED(qm::QmCreateInstance(CLSID_RasterDatasetName, plain.put())) || !plain) return E_FAIL;
    const auto dataset_name = plain.As<IDatasetName>();
    const auto impl = plain.As<IRasterDatasetNameImpl>();
    if (!dataset_name || !impl) return E_FAIL;
    qm::BString view_name(view_name_.view()), name_string(name_string_.view()), category(category_.view()),
        impl_text(impl_text_.view());
    if (FAILED(dataset_name->put_Name(view_name.get())) || FAILED(plain->put_NameString(name_string.get())) ||
        FAILED(dataset_name->put_Category(category.get())) || FAILED(impl->put_NameImplText(impl_text.get())) ||
        FAILED(dataset_name->putref_WorkspaceName(workspace_name_.get())))
      return E_FAIL;
    if (const auto mode = plain.As<IRasterDatasetNameMode>()) {
      if (FAILED(mode->put_Mode(0))) return E_FAIL;
    }
    *name = plain.Detach();
    return S_OK;
  });
}

/// Writes -1; E_POINTER.
HRESULT NetCDFRasterDatasetName::Reserved6(LONG* value) {
  if (value == nullptr) return E_POINTER;
  *value = -1;
  return S_OK;
}

// ---- IMetadata, IMetadataEdit -----------------------------------------------------------------

/// No metadata: E_NOTIMPL with a null set; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_Metadata(IPropertySet** metadata) {
  return Boundary([&]() -> HRESULT {
    InitOut(metadata);
    return E_NOTIMPL;
  });
}

/// VARIANT_FALSE; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_CanEditMetadata(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_FALSE;
  return S_OK;
}

// ---- INativeTypeInfo --------------------------------------------------------------------------

/// The native type of the opened dataset; the failure of opening it when it does not open;
/// E_FAIL when it answers no native type; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_NativeType(INativeType** type) {
  return Boundary([&]() -> HRESULT {
    InitOut(type);
    ComPtr<IUnknown> dataset;
    const HRESULT opened = OpenDataset(dataset.put());
    if (FAILED(opened)) return opened;
    const auto info = QueryAs<INativeTypeInfo>(dataset.get());
    if (!info) return E_FAIL;
    return info->get_NativeType(type);
  });
}

// ---- IDocumentVersionSupport ------------------------------------------------------------------

/// VARIANT_TRUE from document version 2 on; E_POINTER.
HRESULT NetCDFRasterDatasetName::SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) {
  if (supported == nullptr) return E_POINTER;
  *supported = version >= kFirstSupportedDocumentVersion ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

/// No conversion is offered: a null object and S_OK; E_POINTER.
HRESULT NetCDFRasterDatasetName::GetSupportedObject(LONG, IUnknown** object) {
  return Boundary([&]() -> HRESULT {
    InitOut(object);
    return S_OK;
  });
}

}  // namespace vexo
