// NetCDFTableName: the persistable name of a table view, one row per index combination of the
// row dimensions and one field per row dimension and per variable. The host fills it, keeps it
// in documents and opens it through the workspace's OpenView.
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

class NetCDFTableName final : public Unknown,
                              public Exposed<NetCDFTableName, IName>,
                              public Exposed<NetCDFTableName, IDatasetName>,
                              public Exposed<NetCDFTableName, ITableName>,
                              public MDViewDefinition<NetCDFTableName, SelectionList>,
                              public Exposed<NetCDFTableName, IMDTableView>,
                              public Exposed<NetCDFTableName, IMetadata>,
                              public Exposed<NetCDFTableName, IMetadataEdit>,
                              public Exposed<NetCDFTableName, IPersistStream>,
                              public Exposed<NetCDFTableName, IDocumentVersionSupport> {
 public:
  explicit NetCDFTableName(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFTableName"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFTableName, clsid); }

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

  // ---- IMDTableView ----
  HRESULT get_Variables(IStringArray** variables) override;
  HRESULT put_Variables(IStringArray* variables) override;
  HRESULT get_RowDimensions(IStringArray** dimensions) override;
  HRESULT put_RowDimensions(IStringArray* dimensions) override;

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
  /// A dimension has a role when it is a row dimension.
  std::function<bool(std::u16string_view)> RoleTest() const;

 private:
  ~NetCDFTableName() override = default;

  ComPtr<IStringArray> variables_;
  ComPtr<IStringArray> row_dimensions_;
};

}  // namespace vexo
