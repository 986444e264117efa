// NetCDFTable: a table view of a netCDF file as the host's table. OpenView fills the view,
// builds the rows into the scratch table "nctab" of an in-memory workspace and caches the
// table; afterwards every read (search, rows by id, counts, selections) goes to the scratch
// table. Schema and data changes are not supported. The table leaves the view cache and
// deletes its scratch table when it is destroyed.
#pragma once

#include <vector>

#include "host/md_views.h"
#include "host/metadata.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/connection_point.h"
#include "tables/table_build.h"

namespace vexo {

class NetCDFTable final : public ConnectionPointContainer,
                          public Exposed<NetCDFTable, IDataset>,
                          public Exposed<NetCDFTable, ITable>,
                          public Exposed<NetCDFTable, ITableCapabilities>,
                          public Exposed<NetCDFTable, ITableUtil>,
                          public Exposed<NetCDFTable, IObjectClass>,
                          public Exposed<NetCDFTable, IMetadata>,
                          public Exposed<NetCDFTable, IMetadataEdit> {
 public:
  /// A new table with an empty fields and indexes collection and its two connection points;
  /// throws the creation's failure.
  explicit NetCDFTable(IUnknown* outer);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;

  /// The view, copied (the table keeps lists of its own), the name given to OpenView and the
  /// view key. Before Build only.
  void SetView(INetCDFWorkspace* workspace, IMDTableView* table_view, IMDDatasetView* view, BSTR name,
               const std::u16string& view_key);
  /// Builds the fields and rows; the caller holds NetCDFAccessLock. BuildTableRows's answer.
  [[nodiscard]] HRESULT Build();

  // ---- IDataset ----
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override { return Answer(VARIANT_TRUE, can); }
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override { return Answer(VARIANT_TRUE, can); }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* can) override { return Answer(VARIANT_FALSE, can); }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

  // ---- IClass, ITable and IObjectClass ----
  HRESULT FindField(BSTR name, LONG* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* has_oid) override { return Answer(VARIANT_TRUE, has_oid); }
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** clsid) override;
  HRESULT get_ExtensionClassID(IUID** clsid) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRowByOID(LONGLONG oid, IRow** row) override;
  HRESULT GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override;
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override;
  HRESULT OpenInsertCursor(VARIANT_BOOL, ICursor** cursor) override;
  HRESULT SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                     ISelectionSet** selection) override;
  HRESULT get_ObjectClassID(LONG* id) override;
  HRESULT get_RelationshipClasses(LONG role, IEnumRelationshipClass** classes) override;
  HRESULT get_AliasName(BSTR* name) override { return get_Name(name); }

  // ---- ITableCapabilities ----
  HRESULT get_CanSelect(VARIANT_BOOL* can) override { return Answer(VARIANT_TRUE, can); }

  // ---- ITableUtil ----
  HRESULT GetRowProjected(LONGLONG oid, ISpatialReference* reference, IRow** row) override;
  HRESULT GetRowsProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* reference,
                           ICursor** cursor) override;

  // ---- IMetadata, IMetadataEdit ----
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet*) override { return kNoMetadata; }
  HRESULT Synchronize(LONG, LONG) override { return kNoMetadata; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override { return Answer(VARIANT_FALSE, can); }

 private:
  ~NetCDFTable() override;

  static constexpr HRESULT kNoMetadata = static_cast<HRESULT>(0x80040203);
  static HRESULT Answer(VARIANT_BOOL value, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }

  TableSource source_;
  TableRows rows_;
  ComPtr<IIndexes> indexes_;
  qm::String name_;
  std::u16string view_key_;
};

/// OpenView's table branch: a new NetCDFTable for the view, built and listed in the view
/// cache under `view_key`, handed out as IDataset. The caller holds NetCDFAccessLock. The
/// build's or the cache's failure (the table is destroyed, never listed); E_FAIL for a view
/// without the table interface.
[[nodiscard]] HRESULT OpenTableView(INetCDFWorkspace* workspace, BSTR name, IMDDatasetView* view,
                                    const std::u16string& view_key, IDataset** dataset);

}  // namespace vexo
