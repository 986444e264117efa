// NetCDFFeatureClassName: the persistable name of a feature view, a point feature class whose
// features are the cells of the row dimensions, located by the X and Y (optionally Z and M)
// coordinates and carrying the values of the view's variables. The host fills it, keeps it in
// documents and opens it through the workspace's OpenView.
#pragma once

#include <functional>
#include <string_view>

#include "com/com_ptr.h"
#include "host/md_views.h"
#include "host/metadata.h"
#include "host/names.h"
#include "host/persist.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/unknown.h"
#include "views/dimension_selection.h"
#include "views/md_view_definition.h"

namespace vexo {

class NetCDFFeatureClassName final : public Unknown,
                                     public Exposed<NetCDFFeatureClassName, IName>,
                                     public Exposed<NetCDFFeatureClassName, IDatasetName>,
                                     public Exposed<NetCDFFeatureClassName, IFeatureClassName>,
                                     public MDViewDefinition<NetCDFFeatureClassName, SelectionList>,
                                     public Exposed<NetCDFFeatureClassName, IMDFeatureClassView>,
                                     public Exposed<NetCDFFeatureClassName, IMetadata>,
                                     public Exposed<NetCDFFeatureClassName, IMetadataEdit>,
                                     public Exposed<NetCDFFeatureClassName, IPersistStream>,
                                     public Exposed<NetCDFFeatureClassName, IDocumentVersionSupport> {
 public:
  explicit NetCDFFeatureClassName(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFFeatureClassName"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFFeatureClassName, clsid); }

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
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }

  // ---- IFeatureClassName ----
  HRESULT get_FeatureType(LONG* type) override;
  HRESULT put_FeatureType(LONG) override { return E_NOTIMPL; }
  HRESULT get_FeatureDatasetName(IUnknown** name) override;
  HRESULT putref_FeatureDatasetName(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_ShapeType(LONG* type) override;
  HRESULT put_ShapeType(LONG) override { return E_NOTIMPL; }
  HRESULT get_ShapeFieldName(BSTR* name) override;
  HRESULT put_ShapeFieldName(BSTR name) override;

  // ---- IMDFeatureClassView ----
  HRESULT get_Variables(IStringArray** variables) override;
  HRESULT put_Variables(IStringArray* variables) override;
  HRESULT get_XName(BSTR* name) override;
  HRESULT put_XName(BSTR name) override;
  HRESULT get_YName(BSTR* name) override;
  HRESULT put_YName(BSTR name) override;
  HRESULT get_RowDimensions(IStringArray** dimensions) override;
  HRESULT put_RowDimensions(IStringArray* dimensions) override;
  HRESULT get_ZName(BSTR* name) override;
  HRESULT put_ZName(BSTR name) override;
  HRESULT get_MName(BSTR* name) override;
  HRESULT put_MName(BSTR name) override;

  // ---- IMetadata, IMetadataEdit ----
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Synchronize(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // ---- IPersistStream ----
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  // ---- IDocumentVersionSupport ----
  HRESULT SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) override;
  HRESULT GetSupportedObject(LONG version, IUnknown** object) override;

  // ---- for the view definition ----
  /// GetFreeDimensions lists the dimensions of the first variable (none without variables).
  qm::String FreeDimensionsVariable() const;
  /// A dimension has a role when it is one of the coordinate names (case ignored) or a row
  /// dimension.
  std::function<bool(std::u16string_view)> RoleTest() const;

 private:
  ~NetCDFFeatureClassName() override = default;

  qm::String shape_field_name_ = qm::String(u"Shape");
  qm::String x_name_, y_name_, z_name_, m_name_;
  ComPtr<IStringArray> variables_;
  ComPtr<IStringArray> row_dimensions_;
  LONG feature_type_ = 1;  // set only by the constructor and Load
  LONG shape_type_ = 1;
};

}  // namespace vexo
