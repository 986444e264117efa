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
#include "views/record_view_name.h"

namespace vexo {

class NetCDFFeatureClassName final : public Unknown,
                                     public RecordViewName<NetCDFFeatureClassName>,
                                     public Exposed<NetCDFFeatureClassName, IFeatureClassName>,
                                     public Exposed<NetCDFFeatureClassName, IMDFeatureClassView> {
 public:
  explicit NetCDFFeatureClassName(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFFeatureClassName"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFFeatureClassName, clsid); }

  /// The dataset interface of a feature view's dataset (IFeatureClass), and the feature-class type.
  static constexpr IID kDatasetIid = make_guid("{D4803EE6-79F4-11D0-97FC-0080C7F79481}");
  static constexpr LONG kDatasetType = 5;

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

  // ---- IPersistStream ----
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;

  // ---- for the view definition ----
  /// A dimension has a role when it is one of the coordinate names (case ignored) or a row
  /// dimension.
  std::function<bool(std::u16string_view)> RoleTest() const;

 private:
  ~NetCDFFeatureClassName() override = default;

  qm::String shape_field_name_ = qm::String(u"Shape");
  qm::String x_name_, y_name_, z_name_, m_name_;
  LONG feature_type_ = 1;  // set only by the constructor and Load
  LONG shape_type_ = 1;
};

}  // namespace vexo
