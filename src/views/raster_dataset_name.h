// NetCDFRasterDatasetName: the persistable name of a raster view. The host fills it with a
// variable, the x, y and band dimensions and the selections of the other dimensions, keeps it
// in documents and opens it into a raster dataset through the workspace's OpenView; it also
// caches the file times, size and mode of its dataset for the host's file-stat questions.
#pragma once

#include <cstdint>

#include "com/com_ptr.h"
#include "host/dataset_file_stat.h"
#include "host/geometry.h"
#include "host/md_views.h"
#include "host/metadata.h"
#include "host/names.h"
#include "host/native_type.h"
#include "host/persist.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/unknown.h"
#include "views/dimension_selection.h"
#include "views/md_view_definition.h"

namespace vexo {

class NetCDFRasterDatasetName final : public Unknown,
                                      public Exposed<NetCDFRasterDatasetName, IName>,
                                      public Exposed<NetCDFRasterDatasetName, IDatasetName>,
                                      public Exposed<NetCDFRasterDatasetName, IPersistStream>,
                                      public MDViewDefinition<NetCDFRasterDatasetName, SelectionMap>,
                                      public Exposed<NetCDFRasterDatasetName, IMDRasterDatasetView>,
                                      public Exposed<NetCDFRasterDatasetName, IMDRasterDatasetViewImpl>,
                                      public Exposed<NetCDFRasterDatasetName, IRasterDatasetName>,
                                      public Exposed<NetCDFRasterDatasetName, IRasterDatasetNameImpl>,
                                      public Exposed<NetCDFRasterDatasetName, IMetadata>,
                                      public Exposed<NetCDFRasterDatasetName, IMetadataEdit>,
                                      public Exposed<NetCDFRasterDatasetName, INativeTypeInfo>,
                                      public Exposed<NetCDFRasterDatasetName, IDatasetNameFileStat3>,
                                      public Exposed<NetCDFRasterDatasetName, IDatasetNameFileSize>,
                                      public Exposed<NetCDFRasterDatasetName, IDocumentVersionSupport> {
 public:
  explicit NetCDFRasterDatasetName(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFRasterDatasetName"; }
  /// The class id, for the framework and for IPersist alike; E_POINTER for a null pointer.
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFRasterDatasetName, clsid); }

  // ---- IName ----
  HRESULT put_NameString(BSTR text) override;
  HRESULT get_NameString(BSTR* text) override;
  HRESULT OpenDataset(IUnknown** dataset) override;

  // ---- IDatasetName ----
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT put_Category(BSTR category) override;
  HRESULT get_WorkspaceName(IWorkspaceName** name) override;
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override;
  HRESULT get_SubsetNames(IEnumDatasetName** names) override;

  // ---- IPersistStream ----
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  // ---- IMDRasterDatasetView ----
  HRESULT get_XDimension(BSTR* name) override;
  HRESULT put_XDimension(BSTR name) override;
  HRESULT get_YDimension(BSTR* name) override;
  HRESULT put_YDimension(BSTR name) override;
  HRESULT get_BandDimension(BSTR* name) override;
  HRESULT put_BandDimension(BSTR name) override;
  HRESULT get_Variable(BSTR* name) override;
  HRESULT put_Variable(BSTR text) override;

  // ---- IMDRasterDatasetViewImpl ----
  HRESULT putref_ViewObject(IUnknown* envelope) override;
  HRESULT get_ViewObject(IUnknown** envelope) override;
  HRESULT put_ViewFlag(VARIANT_BOOL increasing) override;
  HRESULT get_ViewFlag(VARIANT_BOOL* increasing) override;
  HRESULT get_VariableText(BSTR* text) override;

  // ---- IRasterDatasetName ----
  HRESULT EnumBandNames(IEnumDatasetName** names) override;

  // ---- IRasterDatasetNameImpl ----
  HRESULT get_NameImplText(BSTR* text) override;
  HRESULT put_NameImplText(BSTR text) override;
  HRESULT MakePlainRasterDatasetName(IName** name) override;
  HRESULT Reserved4() override { return S_OK; }
  HRESULT Reserved5() override { return S_OK; }
  HRESULT Reserved6(LONG* value) override;

  // ---- IMetadata, IMetadataEdit ----
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Synchronize(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // ---- INativeTypeInfo ----
  HRESULT get_NativeType(INativeType** type) override;

  // ---- IDatasetNameFileStat3 (all three generations) and IDatasetNameFileSize ----
  HRESULT put_FileTime(LONG kind, LONG time) override;
  HRESULT get_FileTime(LONG kind, ULONG* time) override;
  HRESULT put_FileSize(LONG size) override;
  HRESULT get_FileSize(ULONG* size) override;
  HRESULT put_FileMode(LONG mode) override;
  HRESULT get_FileMode(LONG* mode) override;
  HRESULT put_FileSize64(LONGLONG size) override;
  HRESULT get_FileSize64(LONGLONG* size) override;
  HRESULT UpdateFileStat() override;
  HRESULT put_FileTime64(LONG kind, LONGLONG time) override;
  HRESULT get_FileTime64(LONG kind, LONGLONG* time) override;

  // ---- IDocumentVersionSupport ----
  HRESULT SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) override;
  HRESULT GetSupportedObject(LONG version, IUnknown** object) override;

  // ---- for the view definition ----
  /// GetFreeDimensions lists the dimensions of the whole variable text (lookups cut it).
  const qm::String& FreeDimensionsVariable() const { return variable_text_; }
  /// A dimension has a role when it is the x, y or band dimension (case ignored).
  auto RoleTest() const {
    return [this](std::u16string_view dimension) {
      return x_dimension_.EqualsNoCase(dimension) || y_dimension_.EqualsNoCase(dimension) ||
             band_dimension_.EqualsNoCase(dimension);
    };
  }

 private:
  ~NetCDFRasterDatasetName() override = default;

  /// The cached time of a kind (0, 1, 2), or null for another kind.
  int64_t* TimeOfKind(LONG kind);
  bool AnyTimeUnknown() const { return time_kind0_ == kUnknown || time_kind1_ == kUnknown || time_kind2_ == kUnknown; }
  /// Reads the file's status again when the workspace name stands for a workspace on files.
  void RefreshFileStat();

  static constexpr int64_t kUnknown = -1;  // a time or size not known yet

  ComPtr<IEnvelope> view_envelope_;
  LONG dataset_type_ = 12;
  LONG file_mode_ = 0;  // 0: not known yet
  qm::String impl_text_;
  // Cached file times by kind and the size.
  int64_t time_kind0_ = kUnknown;
  int64_t time_kind2_ = kUnknown;
  int64_t time_kind1_ = kUnknown;
  int64_t file_size_ = kUnknown;
  qm::String x_dimension_;
  qm::String y_dimension_;
  qm::String band_dimension_;
  qm::String variable_text_;  // the variable, optionally a separator and the extent mode
  VARIANT_BOOL view_flag_ = VARIANT_FALSE;
};

}  // namespace vexo
