// NetCDFFeatureClass: a feature view of a netCDF file as the host's read-only point feature
// class. Only OpenView makes one; its points live in the scratch class "ncfeat", built on the
// first search.
#pragma once

#include <atomic>
#include <string>

#include "features/feature_view.h"
#include "host/metadata.h"
#include "host/native_type.h"
#include "host/raster_dataset.h"
#include "host/workspace.h"
#include "server/connection_point.h"

namespace vexo {

// Answers the host's dataset, table, feature class and metadata interfaces from one COM object
// that wraps a single FeatureView held by value. Control runs in a fixed order: OpenView fills the
// view, the set-up follows, and EnsureBuilt makes the points once, when a search first needs them.
// Edits that need no out parameter fail inline with E_NOTIMPL. Where several bases declare a
// virtual with the same signature, the one override here serves them all, so changing it changes
// the answer through each of those interfaces.
class NetCDFFeatureClass final : public ConnectionPointContainer,
                                 public Exposed<NetCDFFeatureClass, IGeoDataset>,
                                 public Exposed<NetCDFFeatureClass, IDataset>,
                                 public Exposed<NetCDFFeatureClass, ITable>,
                                 public Exposed<NetCDFFeatureClass, IFeatureClass>,
                                 public Exposed<NetCDFFeatureClass, ITableCapabilities>,
                                 public Exposed<NetCDFFeatureClass, ITableUtil>,
                                 public Exposed<NetCDFFeatureClass, IFeatureClassImpl>,
                                 public Exposed<NetCDFFeatureClass, IFeatureClassUtil>,
                                 public Exposed<NetCDFFeatureClass, IFeatureClassDrawImpl>,
                                 public Exposed<NetCDFFeatureClass, IFeatureClassManage>,
                                 public Exposed<NetCDFFeatureClass, IMetadata>,
                                 public Exposed<NetCDFFeatureClass, IMetadataEdit>,
                                 public Exposed<NetCDFFeatureClass, INativeTypeInfo>,
                                 public Exposed<NetCDFFeatureClass, IGeoDatasetSchemaEdit>,
                                 public Exposed<NetCDFFeatureClass, IClassImpl> {
 public:
  explicit NetCDFFeatureClass(IUnknown* outer);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  // The literal has static storage, so the pointer stays valid after the object is gone and must
  // not be freed.
  const char16_t* GetClassName() const override { return u"NetCDFFeatureClass"; }

  /// The view's state; OpenView fills it before the set-up.
  FeatureView& View() { return view_; }
  // Both strings come in by value and are moved on, so a caller that passes temporaries pays for
  // no copy. browse_name_ is left as it was. No lock is taken, so call this before the object is
  // shared between threads.
  void SetNames(std::u16string name, std::u16string view_key) {
    name_ = std::move(name);
    view_key_ = std::move(view_key);
  }
  // The parameter is 32-bit although FeatureCount and CountRows report a LONGLONG. The largest
  // count it holds is 2147483647; a count of 3000000000 narrowed to int32_t would arrive as
  // -1294967296.
  void SetFeatureCount(int32_t count) { feature_count_ = count; }

  // ---- IGeoDataset ----
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // ---- IDataset ----
  HRESULT get_Name(BSTR* name) override;
  // By COM's rules a returned interface pointer carries a reference that the caller must release,
  // and a returned BSTR belongs to the caller, who frees it with SysFreeString.
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  // VARIANT_TRUE is -1, not 1. A C++ true stored here would become 1 and fail a caller's
  // comparison with VARIANT_TRUE, so write the VARIANT constants.
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  // E_NOTIMPL is a failure code, so a caller testing with FAILED sees an error rather than a
  // delete that silently did nothing.
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

  // ---- IClass, ITable, IObjectClass ----
  HRESULT FindField(BSTR name, LONG* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddIndex(IIndex* index) override;
  HRESULT DeleteIndex(IIndex* index) override;
  HRESULT get_HasOID(VARIANT_BOOL* has_oid) override;
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** clsid) override;
  HRESULT get_ExtensionClassID(IUID** clsid) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRowByOID(LONGLONG oid, IRow** row) override;
  // The VARIANT is passed as a plain structure copy that shares its array with the caller's. The
  // caller still owns the contents, so clearing them here would free them twice.
  HRESULT GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  // Fails before looking at the filter, so even a filter that matches no rows gets an error, not
  // success with zero changes.
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override;
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  // COM expects an out pointer to be null when a call fails. That is why a cursor method needs
  // more than the bare return that suffices for DeleteSearchedRows.
  HRESULT OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override;
  HRESULT OpenInsertCursor(VARIANT_BOOL, ICursor** cursor) override;
  HRESULT SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                     ISelectionSet** selection) override;
  HRESULT get_ObjectClassID(LONG* id) override;
  HRESULT get_RelationshipClasses(LONG role, IEnumRelationshipClass** classes) override;
  HRESULT get_AliasName(BSTR* name) override;

  // ---- IFeatureClass ----
  HRESULT get_ShapeType(LONG* type) override;
  HRESULT get_FeatureType(LONG* type) override;
  HRESULT get_ShapeFieldName(BSTR* name) override;
  HRESULT get_AreaField(IField** field) override;
  HRESULT get_LengthField(IField** field) override;
  HRESULT get_FeatureDataset(IUnknown** dataset) override;
  HRESULT CreateFeature(IFeature** feature) override;
  // Separate from GetRowByOID because C++ does not convert an IFeature** to an IRow**, even where
  // the interfaces themselves are related.
  HRESULT GetFeature(LONGLONG oid, IFeature** feature) override;
  HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT get_FeatureClassID(LONG* id) override;
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override;
  HRESULT FeatureCount(IQueryFilter* filter, LONGLONG* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL, IFeatureCursor** cursor) override;
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** selection) override;

  // ---- ITableCapabilities, ITableUtil, IFeatureClassUtil ----
  HRESULT get_CanSelect(VARIANT_BOOL* can) override;
  HRESULT GetRowProjected(LONGLONG oid, ISpatialReference* output, IRow** row) override;
  HRESULT GetRowsProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* output, ICursor** cursor) override;
  HRESULT GetFeatureProjected(LONGLONG oid, ISpatialReference* output, IFeature** feature) override;
  HRESULT GetFeaturesProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* output,
                               IFeatureCursor** cursor) override;

  // ---- IFeatureClassImpl ----
  HRESULT ReservedImpl1() override { return E_NOTIMPL; }
  // The slot a reserved method occupies is set by the interface's own declaration, not by the
  // order of overrides here, so moving these lines does not alter the binary layout.
  HRESULT ReservedImpl2() override { return E_NOTIMPL; }
  HRESULT ReservedImpl3() override { return E_NOTIMPL; }
  HRESULT GrowExtent(IGeometry* geometry) override;
  HRESULT SetSpatialReference(ISpatialReference* reference) override;
  HRESULT get_ShapeFieldIndex(LONG* index) override;
  HRESULT get_AreaFieldIndex(LONG* index) override;
  HRESULT get_LengthFieldIndex(LONG* index) override;
  HRESULT get_HasZ(VARIANT_BOOL* has_z) override;
  HRESULT get_HasM(VARIANT_BOOL* has_m) override;
  HRESULT ReservedImpl11() override { return E_NOTIMPL; }
  HRESULT ReservedImpl12() override { return E_NOTIMPL; }

  // ---- IFeatureClassDrawImpl, IFeatureClassManage ----
  HRESULT putref_DrawObject(IUnknown* object) override;
  HRESULT get_DrawObject(IUnknown** object) override;
  HRESULT UpdateExtent() override;

  // ---- IMetadata, IMetadataEdit, INativeTypeInfo ----
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(LONG, LONG) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;
  HRESULT get_NativeType(INativeType** type) override;

  // ---- IGeoDatasetSchemaEdit ----
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* can) override;
  HRESULT AlterSpatialReference(ISpatialReference* reference) override;

  // ---- IClassImpl ----
  HRESULT ReservedClass1() override { return E_NOTIMPL; }
  HRESULT ReservedClass2() override { return E_NOTIMPL; }
  HRESULT ReservedClass4() override { return E_NOTIMPL; }
  HRESULT ReservedClass5() override { return E_NOTIMPL; }
  HRESULT ReservedClass6() override { return E_NOTIMPL; }
  HRESULT get_IsReserved(VARIANT_BOOL* answer) override;

 private:
  // Private, so a stack instance or a delete through this type fails to compile outside the class.
  // It overrides a virtual destructor, so deletion through a base still runs it.
  ~NetCDFFeatureClass() override;
  /// Builds the points once (under NetCDFAccessLock, then FeatureClassLock).
  HRESULT EnsureBuilt();

  // View() hands out a reference to this member, which dangles once the object is destroyed.
  FeatureView view_;
  std::u16string name_;
  std::u16string view_key_;
  // Starts empty, and SetNames does not seed it from name_.
  std::u16string browse_name_;
  // Starts at zero, so a count not yet set looks the same as a view without points.
  std::atomic<int32_t> feature_count_{0};
  // Atomic, so reading it outside the locks is not a data race. Code that takes both locks must
  // keep EnsureBuilt's order, since two threads taking them in opposite orders can deadlock.
  std::atomic<bool> loaded_{false};
  // Holds a counted reference, so an object that in turn holds a reference to this class keeps
  // both alive until one lets go. Members are destroyed in reverse order, so it is released while
  // view_ still exists.
  ComPtr<IUnknown> draw_object_;
  ComPtr<IIndexes> indexes_;  // never filled
};

}  // namespace vexo
