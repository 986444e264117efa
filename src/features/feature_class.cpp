/*
 * Presents the points derived from NetCDF variables as a feature class that can be read, searched
 * and selected but not edited. Descriptive calls are answered from the view settings in view_,
 * while reading rows leads to Search, which builds the points into a scratch class on first use
 * and then lets that class run the query. Lookups by id, counts with a restricting filter and
 * projected reads all turn their arguments into a filter and take the same path. Work that can
 * throw runs inside Boundary, whose lambdas return the HRESULT for the caller. The spatial
 * reference and the extent can be changed after opening; the row-creating and cursor-writing calls
 * answer E_NOTIMPL.
 */
#include "features/feature_class.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/coordinate_systems.h"
#include "host/indexes.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/object_id_set.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "host/selection_set.h"
#include "host/uid.h"
#include "nimbara/clsids.h"
#include "qmbase/create_instance.h"
#include "qmbase/vexo_services.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/enumerators.h"
#include "server/host_lists.h"
#include "server/locks.h"
#include "server/out_answers.h"
#include "server/string_resources.h"
#include "storekit/cursor_util.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

constexpr HRESULT kNoSuchRow = static_cast<HRESULT>(0x80040952);
constexpr HRESULT kOidOutOfRange = static_cast<HRESULT>(0x80040959);
// Serves both as the answer of get_Type and as the type code with which get_NativeType asks the
// workspace, so the two agree.
constexpr LONG kFeatureClassType = 5;
constexpr GUID kRowClassId = make_guid("{52353152-891A-11D0-BEC6-00805F7C4268}");
constexpr HRESULT kNoMetadata = static_cast<HRESULT>(0x80040203);
constexpr IID kDrawObjectIid = make_guid("{A802BA73-D947-11D1-8484-0000F875B9C6}");
// Must stay the position of the shape field in view_.fields: SetSpatialReference fetches the field
// by this index, and get_ShapeFieldIndex reports it to callers.
constexpr LONG kShapeFieldIndex = 1;

// Two spatial references are one when they are the same object or the clone interface's
// equality test says so.
bool SameReference(ISpatialReference* a, ISpatialReference* b) {
  // Two null pointers also count as the same reference here.
  if (a == b) return true;
  const auto clone = QueryAs<IClone>(a);
  const auto other = QueryAs<IClone>(b);
  VARIANT_BOOL equal = VARIANT_FALSE;
  // A side without IClone, or a comparison that fails, counts as different, so
  // AlterSpatialReference then goes on to replace the reference.
  return clone && other && SUCCEEDED(clone->Equals(other.get(), &equal)) && equal != VARIANT_FALSE;
}

// For properties the class does not have: the caller gets a null pointer and S_OK, so absence is
// not reported as an error.
template <class T>
HRESULT GiveNull(T** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

// For operations the class does not offer. The out pointer is cleared when there is one, so the
// caller is not left holding a stale value; a null out pointer is tolerated and gives the same
// E_NOTIMPL.
template <class T>
HRESULT NotImplemented(T** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace

NetCDFFeatureClass::NetCDFFeatureClass(IUnknown* outer) : ConnectionPointContainer(outer) {
  // Created once here and held for the object's life, because get_Indexes uses the collection
  // without testing it.
  indexes_ = NewHostArray<IIndexes>(CLSID_Indexes);
}

// Takes the object apart in a fixed order: cache entry, scratch data, then the notice to the
// factory. Failures are ignored throughout, since a destructor has nobody to report them to.
NetCDFFeatureClass::~NetCDFFeatureClass() {
  // The cache entry goes first, so that no cache hit meets the object being taken apart.
  if (view_.workspace) {
    // The concrete workspace class is told both the key and this object. A workspace reached only
    // through its interface is told the key alone.
    if (NetCDFWorkspace* workspace = AsNetCDFWorkspace(view_.workspace.get())) {
      workspace->RemoveViewOf(view_key_, this);
    } else if (const auto impl = view_.workspace.As<INetCDFWorkspaceImpl>()) {
      qm::BString key(view_key_);
      (void)impl->RemoveView(key.get());
    }
  }
  // The scratch class holds the points built for this object, so its dataset is deleted along with
  // it. It may be absent, in which case there is nothing to remove.
  if (view_.scratch) {
    if (const auto dataset = view_.scratch.As<IDataset>()) (void)dataset->Delete();
  }
  // The workspace's factory is told, as the workspace's own destructor tells it; it keeps a
  // workspace that lives on.
  if (const auto workspace = view_.workspace.As<IWorkspace>()) {
    ComPtr<IWorkspaceFactory> factory;
    if (SUCCEEDED(workspace->get_WorkspaceFactory(factory.put())) && factory) {
      if (const auto notify = factory.As<IWorkspaceFactoryNotify>()) (void)notify->WorkspaceReleased(workspace.get());
    }
  }
}

// The class has many interface bases, so each id is matched to the base whose pointer fits it. Ids
// not listed here go to ConnectionPointContainer, and a new interface base needs its own line
// before that call.
HRESULT NetCDFFeatureClass::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (iid == IGeoDataset::iid) return Hand(static_cast<IGeoDataset*>(this), ppv);
  if (iid == IDataset::iid) return Hand(static_cast<IDataset*>(this), ppv);
  if (iid == ITable::iid) return Hand(static_cast<ITable*>(this), ppv);
  // IClass is answered through the ITable base, as IObjectClass below is through IFeatureClass.
  // Keeping to one chosen base means that repeated queries for an id give the same pointer.
  if (iid == IClass::iid) return Hand(static_cast<ITable*>(this), ppv);
  if (iid == IFeatureClass::iid || iid == IObjectClass::iid) return Hand(static_cast<IFeatureClass*>(this), ppv);
  if (iid == ITableCapabilities::iid) return Hand(static_cast<ITableCapabilities*>(this), ppv);
  if (iid == ITableUtil::iid) return Hand(static_cast<ITableUtil*>(this), ppv);
  if (iid == IFeatureClassImpl::iid) return Hand(static_cast<IFeatureClassImpl*>(this), ppv);
  if (iid == IFeatureClassUtil::iid) return Hand(static_cast<IFeatureClassUtil*>(this), ppv);
  if (iid == IFeatureClassDrawImpl::iid) return Hand(static_cast<IFeatureClassDrawImpl*>(this), ppv);
  if (iid == IFeatureClassManage::iid) return Hand(static_cast<IFeatureClassManage*>(this), ppv);
  if (iid == IMetadata::iid) return Hand(static_cast<IMetadata*>(this), ppv);
  if (iid == IMetadataEdit::iid) return Hand(static_cast<IMetadataEdit*>(this), ppv);
  if (iid == INativeTypeInfo::iid) return Hand(static_cast<INativeTypeInfo*>(this), ppv);
  if (iid == IGeoDatasetSchemaEdit::iid) return Hand(static_cast<IGeoDatasetSchemaEdit*>(this), ppv);
  if (iid == IClassImpl::iid) return Hand(static_cast<IClassImpl*>(this), ppv);
  return ConnectionPointContainer::InternalQueryInterface(iid, ppv);
}

// Builds the points at most once with success. Search calls this before every query, so the usual
// case is the early return on loaded_.
HRESULT NetCDFFeatureClass::EnsureBuilt() {
  // Code that needs both locks must take them in this order, access lock first; the reverse order
  // on another thread could deadlock.
  CriticalSectionLock access(NetCDFAccessLock);
  CriticalSectionLock lock(FeatureClassLock);
  // The test is made under the locks. If two threads search at once, the second waits, then finds
  // the flag set and returns without building again.
  if (loaded_.load()) return S_OK;
  const HRESULT hr = BuildFeatures(view_);
  // The flag is set only after success, so a failed build leaves it false and the next call runs
  // BuildFeatures again.
  if (SUCCEEDED(hr)) loaded_.store(true);
  return hr;
}

// ---- IGeoDataset ------------------------------------------------------------------------------

HRESULT NetCDFFeatureClass::get_SpatialReference(ISpatialReference** reference) {
  if (reference == nullptr) return E_POINTER;
  return view_.spatial_reference.CopyTo(reference);
}

/// A copy of the extent (null with S_OK before there is one).
HRESULT NetCDFFeatureClass::get_Extent(IEnvelope** extent) {
  // The envelope is cloned because GrowExtent and SetSpatialReference change the held one in
  // place, and a caller changing its own envelope must not alter the class's.
  return Boundary([&]() -> HRESULT {
    InitOut(extent);
    if (!view_.extent) return S_OK;
    const auto clone = view_.extent.As<IClone>();
    if (!clone) return E_FAIL;
    ComPtr<IClone> copy;
    ThrowIfFailed(clone->Clone(copy.put()));
    return copy ? copy->QueryInterface(IEnvelope::iid, reinterpret_cast<void**>(extent)) : E_FAIL;
  });
}

// ---- IDataset ---------------------------------------------------------------------------------

HRESULT NetCDFFeatureClass::get_Name(BSTR* name) {
  return Boundary([&] { return GiveText(name_, name); });
}

/// A new NetCDFFeatureClassName of the view. Its dataset name is the name the class was opened
/// under, so that a saved name opens the same cache entry again. E_FAIL without a workspace
/// or the workspace's name.
HRESULT NetCDFFeatureClass::get_FullName(IName** name) {
  // The name object is filled in completely before it is handed over. If a step fails or throws,
  // the out pointer is still null and the partly filled object is released by its smart pointer.
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    if (!view_.workspace) return E_FAIL;
    ComPtr<IName> made;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFFeatureClassName, made.put()));
    // Three interfaces of the same new object: the dataset name, the variables and coordinates of
    // the view, and its dimension selections. All three are needed, so a missing one ends the
    // call.
    const auto dataset_name = made.As<IDatasetName>();
    const auto features = made.As<IMDFeatureClassView>();
    const auto selections = made.As<IMDDatasetView>();
    if (!dataset_name || !features || !selections) return E_FAIL;
    ThrowIfFailed(dataset_name->put_Name(qm::BString(name_).get()));
    qm::BString path;
    // A failure here is ignored and leaves the directory text empty; the workspace's own name,
    // attached further down, is required.
    if (const auto host_workspace = view_.workspace.As<IWorkspace>()) (void)host_workspace->get_PathName(path.put());
    std::u16string directory(path.view());
    // Keeps what stands before the last slash: "/data/sea/temps.nc" has it at position 9 and
    // becomes "/data/sea". Without a slash the search gives npos, which min brings down to the
    // text's length, so nothing is erased; passing npos itself to erase would throw.
    directory.erase(std::min(directory.size(), directory.find_last_of(u'/')));
    // With directory "/data/sea" and name "temps" the text is "NetCDF FeatureClass: Workspace =
    // /data/sea; Name = temps;".
    ThrowIfFailed(made->put_NameString(
        qm::BString(u"NetCDF FeatureClass: Workspace = " + directory + u"; Name = " + name_ + u";").get()));
    ThrowIfFailed(dataset_name->put_Category(qm::BString(LoadResourceText(IDS_FEATURE_CLASS_CATEGORY)).get()));
    ComPtr<IName> workspace_full_name;
    const auto workspace_dataset = view_.workspace.As<IDataset>();
    if (!workspace_dataset || FAILED(workspace_dataset->get_FullName(workspace_full_name.put()))) return E_FAIL;
    const auto workspace_name = workspace_full_name.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    ThrowIfFailed(dataset_name->putref_WorkspaceName(workspace_name.get()));
    ThrowIfFailed(features->put_Variables(view_.variables.get()));
    ThrowIfFailed(features->put_XName(qm::BString(view_.x_name).get()));
    ThrowIfFailed(features->put_YName(qm::BString(view_.y_name).get()));
    ThrowIfFailed(features->put_RowDimensions(view_.row_dimensions.get()));
    ThrowIfFailed(features->put_ZName(qm::BString(view_.z_name).get()));
    ThrowIfFailed(features->put_MName(qm::BString(view_.m_name).get()));
    // Names and indices are parallel lists matched by position. Names {time, depth} with indices
    // {3, 0} select index 3 of time and index 0 of depth.
    const std::vector<std::u16string> selected = NameListElements(view_.selection_names.get());
    for (size_t i = 0; i < selected.size(); ++i) {
      LONG index = 0;
      // Without an index list each named dimension is selected at 0. With one, it must have an
      // element for every name, because a failed read abandons the whole call.
      if (view_.selection_indices) ThrowIfFailed(view_.selection_indices->get_Element(static_cast<LONG>(i), &index));
      ThrowIfFailed(selections->SelectDimensionIndex(qm::BString(selected[i]).get(), index));
    }
    *name = made.Detach();
    return S_OK;
  });
}

HRESULT NetCDFFeatureClass::get_BrowseName(BSTR* name) {
  // Until a browse name is set the class's name is shown, and setting an empty text brings that
  // fallback back.
  return Boundary([&] { return GiveText(browse_name_.empty() ? name_ : browse_name_, name); });
}
HRESULT NetCDFFeatureClass::put_BrowseName(BSTR name) {
  return Boundary([&] {
    browse_name_ = std::u16string(BstrView(name));
    return S_OK;
  });
}
HRESULT NetCDFFeatureClass::get_Type(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = kFeatureClassType;
  return S_OK;
}
HRESULT NetCDFFeatureClass::get_Category(BSTR* category) {
  return Boundary([&] { return GiveText(LoadResourceText(IDS_FEATURE_CLASS_CATEGORY), category); });
}
/// A new empty enumerator; S_FALSE.
HRESULT NetCDFFeatureClass::get_Subsets(IEnumDataset** subsets) {
  // The caller gets a usable enumerator instead of null, and S_FALSE tells it beforehand that
  // there is nothing in it.
  return Boundary([&]() -> HRESULT {
    InitOut(subsets);
    auto empty = MakeInternal<EmptyEnum<IEnumDataset, IDataset>>();
    ThrowIfFailed(empty->NonDelegatingUnknown()->QueryInterface(IEnumDataset::iid, reinterpret_cast<void**>(subsets)));
    return S_FALSE;
  });
}
HRESULT NetCDFFeatureClass::get_Workspace(IWorkspace** workspace) {
  return Boundary([&]() -> HRESULT {
    InitOut(workspace);
    // A class without a workspace is not an error here: the pointer stays null and S_FALSE says
    // so, whereas get_FullName fails in that case.
    if (!view_.workspace) return S_FALSE;
    return view_.workspace->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(workspace));
  });
}
HRESULT NetCDFFeatureClass::get_PropertySet(IPropertySet** properties) { return NotImplemented(properties); }
// This answer and the two below must match what the operations do: Copy gives E_NOTIMPL, so a
// caller that asks first is told no.
HRESULT NetCDFFeatureClass::CanCopy(VARIANT_BOOL* can) { return GiveBool(false, can); }
HRESULT NetCDFFeatureClass::Copy(BSTR, IWorkspace*, IDataset** copy) { return NotImplemented(copy); }
HRESULT NetCDFFeatureClass::CanDelete(VARIANT_BOOL* can) { return GiveBool(false, can); }
HRESULT NetCDFFeatureClass::CanRename(VARIANT_BOOL* can) { return GiveBool(false, can); }

// ---- IClass, ITable ---------------------------------------------------------------------------

HRESULT NetCDFFeatureClass::FindField(BSTR name, LONG* index) {
  if (index == nullptr) return E_POINTER;
  *index = -1;
  if (view_.fields) (void)view_.fields->FindField(name, index);
  return S_OK;
}
HRESULT NetCDFFeatureClass::get_Fields(IFields** fields) {
  if (fields == nullptr) return E_POINTER;
  return view_.fields.CopyTo(fields);
}
/// The class's index collection, which stays empty.
HRESULT NetCDFFeatureClass::get_Indexes(IIndexes** indexes) {
  return Boundary([&]() -> HRESULT {
    InitOut(indexes);
    return indexes_->QueryInterface(IIndexes::iid, reinterpret_cast<void**>(indexes));
  });
}
/// Adds the field to the class's fields (the points are not changed); S_OK.
HRESULT NetCDFFeatureClass::AddField(IField* field) {
  return Boundary([&]() -> HRESULT {
    if (field == nullptr) return E_POINTER;
    if (const auto edit = view_.fields.As<IFieldsEdit>()) (void)edit->AddField(field);
    return S_OK;
  });
}
/// The host's field collection has no delete: the fields stay as they are; S_OK.
HRESULT NetCDFFeatureClass::DeleteField(IField* field) { return field ? S_OK : E_POINTER; }
// A null argument is reported as E_POINTER before the missing support is, here and in DeleteIndex.
HRESULT NetCDFFeatureClass::AddIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT NetCDFFeatureClass::DeleteIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT NetCDFFeatureClass::get_HasOID(VARIANT_BOOL* has_oid) { return GiveBool(true, has_oid); }
HRESULT NetCDFFeatureClass::get_OIDFieldName(BSTR* name) {
  return Boundary([&] { return GiveText(view_.oid_field_name, name); });
}
// Wraps the constant kRowClassId in a new UID object on each call, so callers do not share one.
HRESULT NetCDFFeatureClass::get_CLSID(IUID** clsid) {
  return Boundary([&]() -> HRESULT {
    InitOut(clsid);
    ComPtr<IUID> uid;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_UID, uid.put()));
    const auto setup = uid.As<IUIDSetup>();
    if (!setup) return E_FAIL;
    ThrowIfFailed(setup->SetGuid(&kRowClassId, 0));
    *clsid = uid.Detach();
    return S_OK;
  });
}
HRESULT NetCDFFeatureClass::get_ExtensionClassID(IUID** clsid) { return GiveNull(clsid); }
HRESULT NetCDFFeatureClass::get_Extension(IUnknown** extension) { return GiveNull(extension); }
HRESULT NetCDFFeatureClass::get_ExtensionProperties(IPropertySet** properties) { return GiveNull(properties); }
HRESULT NetCDFFeatureClass::CreateRow(IRow** row) { return NotImplemented(row); }

/// The row of an object id: 0x80040959 (logged) beyond 32 bits, 0x80040952 when no feature
/// has it.
HRESULT NetCDFFeatureClass::GetRowByOID(LONGLONG oid, IRow** row) {
  return Boundary([&]() -> HRESULT {
    InitOut(row);
    // Both ends of the 32-bit range are accepted: 2147483647 goes on to the search, while
    // 2147483648 is logged and refused. Negative ids within the range are left to the search.
    if (oid < std::numeric_limits<int32_t>::min() || oid > std::numeric_limits<int32_t>::max()) {
      VEXOConversionLog::LogOIDConversionError(oid);
      return kOidOutOfRange;
    }
    ComPtr<IQueryFilter> filter;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()));
    // For an id field called "FID" and id 7 the clause reads "FID = 7". The scratch class
    // evaluates it, so view_.oid_field_name must be the name of its id field.
    const std::u16string where = view_.oid_field_name + u" = " + qm::Utf8ToUtf16(std::to_string(oid));
    ThrowIfFailed(filter->put_WhereClause(qm::BString(where).get()));
    ComPtr<ICursor> cursor;
    // Recycling is off because the row outlives this local cursor; a recycling cursor may reuse
    // its row object.
    const HRESULT hr = SearchRows(filter.get(), VARIANT_FALSE, cursor.put());
    if (FAILED(hr)) return hr;
    if (!cursor) return S_OK;
    // Any answer other than S_OK from the cursor is reported as the one code for a row not found.
    return cursor->NextRow(row) == S_OK ? S_OK : kNoSuchRow;
  });
}

/// The rows of an id list (one id, or an array of them).
HRESULT NetCDFFeatureClass::GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) {
  // The null output reference leaves the shapes as they are stored.
  return GetRowsProjected(oids, recycling, nullptr, cursor);
}
HRESULT NetCDFFeatureClass::CreateRowBuffer(IRowBuffer** buffer) { return NotImplemented(buffer); }

/// Without a restricting filter the count of the set-up, building nothing; otherwise the
/// features a search with the filter gives.
HRESULT NetCDFFeatureClass::CountRows(IQueryFilter* filter, LONGLONG* count) {
  return Boundary([&]() -> HRESULT {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    // The filter is dereferenced below without a null test, so this branch has to catch a null
    // filter as unrestrictive. The count it gives is the one known from the set-up, which is why
    // it needs no points.
    if (!storekit::IsFilterRestrictive(filter)) {
      *count = feature_count_.load();
      return S_OK;
    }
    // Only the object ids are fetched: a copy of a filter that asks for more.
    ComPtr<IQueryFilter> counting(filter);
    qm::BString sub_fields;
    // A filter that already asks for just the id field, compared without regard to case, is used
    // as it is. Otherwise a clone gets the narrower field list, so the caller's own filter keeps
    // the fields it asked for.
    if (SUCCEEDED(filter->get_SubFields(sub_fields.put())) && !qm::EqualsNoCase(sub_fields.view(), view_.oid_field_name)) {
      counting.reset();
      if (FAILED(storekit::CursorUtil::CloneFilter(filter, counting.put())) || !counting) return E_FAIL;
      ThrowIfFailed(counting->put_SubFields(qm::BString(view_.oid_field_name).get()));
    }
    ComPtr<ICursor> cursor;
    // Recycling is on since the rows are only counted and none is kept.
    const HRESULT hr = SearchRows(counting.get(), VARIANT_TRUE, cursor.put());
    if (FAILED(hr)) return hr;
    // With three matching rows NextRow is called four times: three calls raise the count and the
    // fourth, not being S_OK, ends the loop.
    for (;;) {
      ComPtr<IRow> row;
      if (cursor->NextRow(row.put()) != S_OK) return S_OK;
      ++*count;
    }
  });
}

// The table form of Search: the same cursor object is handed out through its ICursor interface.
HRESULT NetCDFFeatureClass::SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    ComPtr<IFeatureCursor> features;
    const HRESULT hr = Search(filter, recycling, features.put());
    // Success without a cursor is turned into E_FAIL, so callers such as CountRows may use the
    // cursor untested after a success.
    if (FAILED(hr) || !features) return FAILED(hr) ? hr : E_FAIL;
    return features->QueryInterface(ICursor::iid, reinterpret_cast<void**>(cursor));
  });
}
HRESULT NetCDFFeatureClass::OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) {
  return NotImplemented(cursor);
}
HRESULT NetCDFFeatureClass::OpenInsertCursor(VARIANT_BOOL, ICursor** cursor) { return NotImplemented(cursor); }

/// A new selection set of the rows the filter gives, read back through this class.
HRESULT NetCDFFeatureClass::SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                                       ISelectionSet** selection) {
  return Boundary([&]() -> HRESULT {
    InitOut(selection);
    ComPtr<ISelectionSetInit> set;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_SelectionSet, set.put()));
    // The set is given this class as its table, so searches it makes come back through SearchRows
    // and build the points when that has not been done.
    const HRESULT hr = set->Init(static_cast<ITable*>(this), filter, type, option, container);
    if (FAILED(hr)) return hr;
    return set->QueryInterface(ISelectionSet::iid, reinterpret_cast<void**>(selection));
  });
}
HRESULT NetCDFFeatureClass::get_ObjectClassID(LONG* id) {
  if (id == nullptr) return E_POINTER;
  *id = -1;
  return S_OK;
}
/// A new empty enumerator; S_FALSE.
HRESULT NetCDFFeatureClass::get_RelationshipClasses(LONG, IEnumRelationshipClass** classes) {
  return Boundary([&]() -> HRESULT {
    InitOut(classes);
    auto empty = MakeInternal<EmptyEnum<IEnumRelationshipClass, IRelationshipClass>>();
    ThrowIfFailed(
        empty->NonDelegatingUnknown()->QueryInterface(IEnumRelationshipClass::iid, reinterpret_cast<void**>(classes)));
    return S_FALSE;
  });
}
// The alias is the class's name and not its browse name, so put_BrowseName does not affect it.
HRESULT NetCDFFeatureClass::get_AliasName(BSTR* name) { return get_Name(name); }

// ---- IFeatureClass ----------------------------------------------------------------------------

HRESULT NetCDFFeatureClass::get_ShapeType(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = platform::kGeometryPoint;
  return S_OK;
}
HRESULT NetCDFFeatureClass::get_FeatureType(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = 1;  // simple features
  return S_OK;
}
HRESULT NetCDFFeatureClass::get_ShapeFieldName(BSTR* name) {
  return Boundary([&] { return GiveText(view_.shape_field_name, name); });
}
/// No area or length field: S_FALSE and null.
HRESULT NetCDFFeatureClass::get_AreaField(IField** field) {
  if (field == nullptr) return E_POINTER;
  *field = nullptr;
  return S_FALSE;
}
HRESULT NetCDFFeatureClass::get_LengthField(IField** field) { return get_AreaField(field); }
HRESULT NetCDFFeatureClass::get_FeatureDataset(IUnknown** dataset) { return GiveNull(dataset); }
HRESULT NetCDFFeatureClass::CreateFeature(IFeature** feature) { return NotImplemented(feature); }
HRESULT NetCDFFeatureClass::GetFeature(LONGLONG oid, IFeature** feature) {
  return Boundary([&]() -> HRESULT {
    InitOut(feature);
    ComPtr<IRow> row;
    const HRESULT hr = GetRowByOID(oid, row.put());
    // A success code with no row is passed on unchanged with a null feature, because there is
    // nothing to query for IFeature.
    if (FAILED(hr) || !row) return hr;
    return row->QueryInterface(IFeature::iid, reinterpret_cast<void**>(feature));
  });
}
HRESULT NetCDFFeatureClass::GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    ComPtr<ICursor> rows;
    const HRESULT hr = GetRowsByOIDs(oids, recycling, rows.put());
    if (FAILED(hr) || !rows) return FAILED(hr) ? hr : E_FAIL;
    return rows->QueryInterface(IFeatureCursor::iid, reinterpret_cast<void**>(cursor));
  });
}
HRESULT NetCDFFeatureClass::get_FeatureClassID(LONG* id) { return get_ObjectClassID(id); }
HRESULT NetCDFFeatureClass::CreateFeatureBuffer(IFeatureBuffer** buffer) { return NotImplemented(buffer); }
HRESULT NetCDFFeatureClass::FeatureCount(IQueryFilter* filter, LONGLONG* count) { return CountRows(filter, count); }

/// Builds the points on first use, then searches them. A failed build is returned and tried
/// again by the next search; E_FAIL without a scratch class.
HRESULT NetCDFFeatureClass::Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    // The build locks are released when this returns, so the query below runs without them.
    const HRESULT built = EnsureBuilt();
    if (FAILED(built)) return built;
    if (!view_.scratch) return E_FAIL;
    // The scratch class interprets the filter and makes the cursor, so recycling and the output
    // reference follow its rules.
    return view_.scratch->Search(filter, recycling, cursor);
  });
}
HRESULT NetCDFFeatureClass::Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) {
  return NotImplemented(cursor);
}
HRESULT NetCDFFeatureClass::Insert(VARIANT_BOOL, IFeatureCursor** cursor) { return NotImplemented(cursor); }
HRESULT NetCDFFeatureClass::Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                                   ISelectionSet** selection) {
  return SelectRows(filter, type, option, container, selection);
}

// ---- ITableCapabilities, ITableUtil, IFeatureClassUtil -------------------------------------------

HRESULT NetCDFFeatureClass::get_CanSelect(VARIANT_BOOL* can) { return GiveBool(true, can); }

/// The row of an id with its shape projected into `output` (as stored without one).
HRESULT NetCDFFeatureClass::GetRowProjected(LONGLONG oid, ISpatialReference* output, IRow** row) {
  return Boundary([&]() -> HRESULT {
    InitOut(row);
    ComPtr<IRow> found;
    HRESULT hr = GetRowByOID(oid, found.put());
    if (FAILED(hr) || !found) return hr;
    // Without an output reference the row is handed on untouched, as is a row that is not a
    // feature.
    if (output) {
      if (const auto feature = found.As<IFeature>()) {
        ComPtr<IGeometry> shape;
        if (FAILED(hr = feature->get_Shape(shape.put()))) return hr;
        // Project changes the geometry in place, and the next line gives it back to the feature so
        // that the row carries the projected shape. Store is not called, so only the fetched row
        // is changed.
        if (shape && FAILED(hr = shape->Project(output))) return hr;
        if (shape && FAILED(hr = feature->putref_Shape(shape.get()))) return hr;
      }
    }
    return found->QueryInterface(IRow::iid, reinterpret_cast<void**>(row));
  });
}

/// The rows of an id list, their shapes handed out in `output`.
HRESULT NetCDFFeatureClass::GetRowsProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* output,
                                             ICursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    ComPtr<IObjectIdSetSetup> setup;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_ObjectIdSet, setup.put()));
    // The set is prepared with the set-up's feature count before ids are added; for 500 points the
    // call is Prepare(0, 500). Keep it ahead of AddIds.
    ThrowIfFailed(setup->Prepare(0, feature_count_.load()));
    const auto add = setup.As<IObjectIdSetAdd>();
    const auto ids = setup.As<IObjectIdSet>();
    if (!add || !ids) return E_FAIL;
    HRESULT hr = add->AddIds(oids);
    if (FAILED(hr)) return hr;
    ComPtr<IQueryFilter> filter;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()));
    const auto definition = filter.As<IQueryFilterDefinition>();
    if (!definition) return E_FAIL;
    // The whole list becomes one restriction on one filter, so a single search fetches all the
    // rows instead of one lookup per id.
    ThrowIfFailed(definition->putref_ObjectIdSet(ids.get()));
    // The projection is left to the search, which is told the output reference for the shape field
    // by name. GetRowProjected instead projects the one shape it has fetched.
    if (output) {
      const auto spatial = filter.As<ISpatialFilterGeometry>();
      if (!spatial) return E_FAIL;
      ThrowIfFailed(spatial->putref_OutputSpatialReference(qm::BString(view_.shape_field_name).get(), output));
    }
    return SearchRows(filter.get(), recycling, cursor);
  });
}

HRESULT NetCDFFeatureClass::GetFeatureProjected(LONGLONG oid, ISpatialReference* output, IFeature** feature) {
  return Boundary([&]() -> HRESULT {
    InitOut(feature);
    ComPtr<IRow> row;
    const HRESULT hr = GetRowProjected(oid, output, row.put());
    if (FAILED(hr) || !row) return hr;
    return row->QueryInterface(IFeature::iid, reinterpret_cast<void**>(feature));
  });
}

HRESULT NetCDFFeatureClass::GetFeaturesProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* output,
                                                 IFeatureCursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    ComPtr<ICursor> rows;
    const HRESULT hr = GetRowsProjected(oids, recycling, output, rows.put());
    if (FAILED(hr) || !rows) return FAILED(hr) ? hr : E_FAIL;
    return rows->QueryInterface(IFeatureCursor::iid, reinterpret_cast<void**>(cursor));
  });
}

// ---- IFeatureClassImpl ------------------------------------------------------------------------

HRESULT NetCDFFeatureClass::GrowExtent(IGeometry* geometry) {
  return Boundary([&]() -> HRESULT {
    if (geometry == nullptr || !view_.extent) return S_OK;
    // Starts as true, so a geometry is used only when it plainly says it is not empty. If the
    // question fails, the geometry is passed over with S_OK.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (FAILED(geometry->get_IsEmpty(&empty)) || empty != VARIANT_FALSE) return S_OK;
    ComPtr<IEnvelope> around;
    HRESULT hr = geometry->get_Envelope(around.put());
    if (FAILED(hr) || !around) return FAILED(hr) ? hr : E_FAIL;
    // An extent from 0 to 10 in x joined with a geometry from 8 to 12 becomes 0 to 12.
    return view_.extent->Union(around.get());
  });
}

/// The class, its shape field's definition and its extent take the reference.
HRESULT NetCDFFeatureClass::SetSpatialReference(ISpatialReference* reference) {
  // The class's own reference is replaced first. The updates to the shape field and the extent are
  // attempted afterwards and their failures ignored, so S_OK vouches only for the reference held
  // here.
  return Boundary([&]() -> HRESULT {
    view_.spatial_reference = ComPtr<ISpatialReference>(reference);
    if (view_.fields) {
      ComPtr<IField> shape;
      if (SUCCEEDED(view_.fields->get_Field(kShapeFieldIndex, shape.put())) && shape) {
        ComPtr<IGeometryDef> definition;
        if (SUCCEEDED(shape->get_GeometryDef(definition.put())) && definition) {
          if (const auto edit = definition.As<IGeometryDefEdit>()) (void)edit->putref_SpatialReference(reference);
        }
      }
    }
    // A null reference clears the class's reference but leaves the extent's coordinates alone,
    // since there is nothing to project into.
    if (view_.extent && reference) (void)view_.extent->Project(reference);  // the stand-in projects equal systems only
    return S_OK;
  });
}

HRESULT NetCDFFeatureClass::get_ShapeFieldIndex(LONG* index) {
  if (index == nullptr) return E_POINTER;
  *index = kShapeFieldIndex;
  return S_OK;
}
/// No area or length field: -1 and S_FALSE.
HRESULT NetCDFFeatureClass::get_AreaFieldIndex(LONG* index) {
  if (index == nullptr) return E_POINTER;
  *index = -1;
  return S_FALSE;
}
HRESULT NetCDFFeatureClass::get_LengthFieldIndex(LONG* index) { return get_AreaFieldIndex(index); }
HRESULT NetCDFFeatureClass::get_HasZ(VARIANT_BOOL* has_z) { return GiveBool(view_.has_z, has_z); }
HRESULT NetCDFFeatureClass::get_HasM(VARIANT_BOOL* has_m) { return GiveBool(view_.has_m, has_m); }

// ---- IFeatureClassDrawImpl, IFeatureClassManage ------------------------------------------------

HRESULT NetCDFFeatureClass::putref_DrawObject(IUnknown* object) {
  draw_object_ = ComPtr<IUnknown>(object);
  return S_OK;
}
HRESULT NetCDFFeatureClass::get_DrawObject(IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!draw_object_) return E_FAIL;
  // The out slot is typed IUnknown, but what it receives is the pointer for kDrawObjectIid; an
  // object that lacks that interface makes the call fail.
  return draw_object_->QueryInterface(kDrawObjectIid, reinterpret_cast<void**>(object));
}

/// The extent becomes the envelope of the points (built first when they are not).
HRESULT NetCDFFeatureClass::UpdateExtent() {
  return Boundary([&]() -> HRESULT {
    ComPtr<IEnvelope> grown;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_Envelope, grown.put()));
    // Z and M awareness and the spatial reference are set before the first union, so that the
    // envelope has them while it is growing.
    if (const auto z = grown.As<IZAware>()) (void)z->put_ZAware(view_.has_z ? VARIANT_TRUE : VARIANT_FALSE);
    if (const auto m = grown.As<IMAware>()) (void)m->put_MAware(view_.has_m ? VARIANT_TRUE : VARIANT_FALSE);
    (void)grown->putref_SpatialReference(view_.spatial_reference.get());
    ComPtr<IFeatureCursor> cursor;
    // The null filter asks for all points, and recycling is enough because each feature is
    // finished with before the next is fetched.
    HRESULT hr = Search(nullptr, VARIANT_TRUE, cursor.put());
    if (FAILED(hr)) return hr;
    // One envelope is refilled by QueryEnvelope for every shape, which avoids creating an object
    // per point.
    ComPtr<IEnvelope> each;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_Envelope, each.put()));
    for (;;) {
      ComPtr<IFeature> feature;
      if (cursor->NextFeature(feature.put()) != S_OK || !feature) break;
      ComPtr<IGeometry> shape;
      // A feature whose shape is missing or cannot be read is skipped, and the pass goes on with
      // the next one.
      if (FAILED(feature->get_Shape(shape.put())) || !shape) continue;
      // Points (2, 5) and (7, 1) give an extent from 2 to 7 in x and from 1 to 5 in y.
      if (SUCCEEDED(shape->QueryEnvelope(each.get()))) (void)grown->Union(each.get());
    }
    // Replaced only here, so a failed build or search keeps the former extent. With no points the
    // class ends up with an empty envelope, not a null one.
    view_.extent = grown;
    return S_OK;
  });
}

// ---- IMetadata, IMetadataEdit, INativeTypeInfo ------------------------------------------------

HRESULT NetCDFFeatureClass::get_Metadata(IPropertySet** metadata) {
  if (metadata == nullptr) return E_POINTER;
  *metadata = nullptr;
  return kNoMetadata;
}
// A null argument is reported as such; a real property set gets the same no-metadata code as the
// other metadata calls.
HRESULT NetCDFFeatureClass::put_Metadata(IPropertySet* metadata) { return metadata ? kNoMetadata : E_POINTER; }
HRESULT NetCDFFeatureClass::Synchronize(LONG, LONG) { return kNoMetadata; }
HRESULT NetCDFFeatureClass::get_CanEditMetadata(VARIANT_BOOL* can) { return GiveBool(false, can); }
/// What the workspace's native types answer for a feature class of this name; null with S_OK
/// when the workspace has none.
HRESULT NetCDFFeatureClass::get_NativeType(INativeType** type) {
  return Boundary([&]() -> HRESULT {
    InitOut(type);
    const auto types = QueryAs<IWorkspaceNativeTypes>(view_.workspace.get());
    if (!types) return S_OK;
    return types->GetNativeType(kFeatureClassType, qm::BString(name_).get(), type);
  });
}

// ---- IGeoDatasetSchemaEdit, IClassImpl --------------------------------------------------------

HRESULT NetCDFFeatureClass::get_CanAlterSpatialReference(VARIANT_BOOL* can) { return GiveBool(true, can); }

/// An equal reference changes nothing; another one lends the held one its settings and then
/// replaces it.
HRESULT NetCDFFeatureClass::AlterSpatialReference(ISpatialReference* reference) {
  return Boundary([&]() -> HRESULT {
    if (reference == nullptr) return E_POINTER;
    ISpatialReference* held = view_.spatial_reference.get();
    // Equality is enough, even between different objects: the class then keeps the object it
    // already holds.
    if (held && SameReference(held, reference)) return S_OK;
    if (held) {
      // The given reference's XY origin, M and Z settings, where it has them, go to the held one.
      double x = 0, y = 0, third = 0;
      // S_OK means that the given reference has these settings. Another success code skips the
      // copy and leaves the held values, and the M and Z settings below follow the same pattern. A
      // failure returns at once, before the reference is replaced.
      HRESULT hr = reference->GetXYOrigin(&x, &y, &third);
      if (FAILED(hr)) return hr;
      if (hr == S_OK && FAILED(hr = held->SetXYOrigin(x, y, third))) return hr;
      // The variables x and y are reused here for the pair of M settings and then for the pair of
      // Z settings.
      if (FAILED(hr = reference->GetMSettings(&x, &y))) return hr;
      if (hr == S_OK && FAILED(hr = held->SetMSettings(x, y))) return hr;
      if (FAILED(hr = reference->GetZSettings(&x, &y))) return hr;
      if (hr == S_OK && FAILED(hr = held->SetZSettings(x, y))) return hr;
    }
    // Goes through SetSpatialReference so that the shape field and the extent follow. The raw
    // pointer held must not be used after this, because the class gives up its reference to that
    // object.
    return SetSpatialReference(reference);
  });
}

HRESULT NetCDFFeatureClass::get_IsReserved(VARIANT_BOOL* answer) { return GiveBool(false, answer); }

}  // namespace vexo
