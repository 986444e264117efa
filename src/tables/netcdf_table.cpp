/*
 * Presents a view of a NetCDF file as a read-only host table whose rows live in a scratch table.
 * OpenTableView drives the set-up: SetView copies the view's lists, Build makes the rows from
 * them, and then the table is listed in the workspace's view cache. Row lookups, counts and id
 * lists are turned into query filters that end in SearchRows, which passes them to the scratch
 * table. The destructor undoes the set-up by removing the cache entry and then deleting the
 * scratch dataset. Most methods run inside Boundary, so helpers may throw instead of passing codes
 * back.
 */
#include "tables/netcdf_table.h"

#include <limits>
#include <string>
#include <utility>

#include "host/indexes.h"
#include "host/names.h"
#include "host/object_id_set.h"
#include "host/query_filter.h"
#include "host/selection_set.h"
#include "host/uid.h"
#include "nimbara/clsids.h"
#include "qmbase/create_instance.h"
#include "qmbase/vexo_services.h"
#include "server/boundary.h"
#include "server/enumerators.h"
#include "server/host_lists.h"
#include "server/out_answers.h"
#include "server/string_resources.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

using Table = NetCDFTable;

constexpr CLSID kTableClassId = make_guid("{7A566981-C114-11D2-8A28-006097AFF44E}");
constexpr IID kObjectClassEvents = make_guid("{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}");
constexpr IID kTableEvents = make_guid("{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}");
// Both codes have the top bit set, so the cast gives negative values and FAILED holds for them.
constexpr HRESULT kOidOutOfRange = static_cast<HRESULT>(0x80040959);
constexpr HRESULT kNoSuchRow = static_cast<HRESULT>(0x80040952);

// The static_cast moves the pointer to the part of the table that implements I. The IUnknown
// returned is the start of that part, so a caller may use the same address as an I.
template <class I>
IUnknown* AsInterface(Table* table) {
  return static_cast<I*>(table);
}

struct InterfaceRow {
  IID iid;
  IUnknown* (*cast)(Table*);
};
// Maps interface ids to casts for InternalQueryInterface. IClass is answered with the ITable
// pointer, which works as long as ITable starts with the methods of IClass. A newly implemented
// interface needs a row here to be found by a query.
const InterfaceRow kInterfaces[] = {
    {IDataset::iid, &AsInterface<IDataset>},
    {ITable::iid, &AsInterface<ITable>},
    {IClass::iid, &AsInterface<ITable>},
    {ITableCapabilities::iid, &AsInterface<ITableCapabilities>},
    {ITableUtil::iid, &AsInterface<ITableUtil>},
    {IObjectClass::iid, &AsInterface<IObjectClass>},
    {IMetadata::iid, &AsInterface<IMetadata>},
    {IMetadataEdit::iid, &AsInterface<IMetadataEdit>},
};

// The table's own copies of a view's lists, so that a later edit of the view or of a name
// changes no open table.
ComPtr<IStringArray> CopyNames(IStringArray* list) {
  ComPtr<IStringArray> copy = NewNameList();
  for (const std::u16string& name : NameListElements(list)) AddName(copy.get(), name);
  return copy;
}

ComPtr<ILongArray> CopyLongs(ILongArray* list) {
  ComPtr<ILongArray> copy = NewLongArray();
  LONG count = 0;
  // A missing list or an unreadable count gives an empty copy, whereas a failing element below
  // throws, so a list is not silently cut short.
  if (list == nullptr || FAILED(list->get_Count(&count))) return copy;
  for (LONG i = 0; i < count; ++i) {
    LONG value = 0;
    ThrowIfFailed(list->get_Element(i, &value));
    ThrowIfFailed(copy->Add(value));
  }
  return copy;
}

template <class T>
ComPtr<T> NewHostObject(REFCLSID clsid) {
  return NewHostArray<T>(clsid);  // any host class made by id; a failure thrown with its code
}

}  // namespace

// Creates the collections up front, so that calls such as FindField and get_Indexes have an object
// to work on even before SetView and Build. A host class that cannot be created makes the
// constructor throw.
NetCDFTable::NetCDFTable(IUnknown* outer) : ConnectionPointContainer(outer) {
  rows_.fields = NewHostObject<IFields>(CLSID_Fields);
  indexes_ = NewHostObject<IIndexes>(CLSID_Indexes);
  source_.variables = NewNameList();
  source_.row_dimensions = NewNameList();
  ThrowIfFailed(AddConnectionPoint(kObjectClassEvents));
  ThrowIfFailed(AddConnectionPoint(kTableEvents));
}

NetCDFTable::~NetCDFTable() {
  // The view cache entry goes first, so that no cache hit meets the table being taken apart.
  if (source_.workspace) {
    // The module's own workspace class is called directly, with this table beside the key; another
    // implementation is reached through its interface, by key alone.
    if (NetCDFWorkspace* workspace = AsNetCDFWorkspace(source_.workspace.get())) {
      workspace->RemoveViewOf(view_key_, this);
    } else if (const auto impl = source_.workspace.As<INetCDFWorkspaceImpl>()) {
      qm::BString key(view_key_);
      (void)impl->RemoveView(key.get());  // removal answers nothing that could be acted on here
    }
  }
  // There may be no scratch table here, for example when the table is released without a
  // successful Build.
  if (rows_.scratch) {
    if (const auto dataset = rows_.scratch.As<IDataset>()) (void)dataset->Delete();  // its rows go with it
  }
}

HRESULT NetCDFTable::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces) {
    // Hand also adds the caller's reference, so the cast functions do no counting themselves.
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  }
  return ConnectionPointContainer::InternalQueryInterface(iid, ppv);
}

// Takes over what the table needs from the view and must run before Build. It throws on failure
// instead of returning a code, and it has no Boundary of its own.
void NetCDFTable::SetView(INetCDFWorkspace* workspace, IMDTableView* table_view, IMDDatasetView* view, BSTR name,
                          const std::u16string& view_key) {
  source_.workspace = ComPtr<INetCDFWorkspace>(workspace);
  ComPtr<IStringArray> variables, rows, selection_names;
  ComPtr<ILongArray> selection_indices;
  // The four lists are fetched before the first one is copied, so a getter that fails leaves the
  // table's own lists as they were.
  ThrowIfFailed(table_view->get_Variables(variables.put()));
  ThrowIfFailed(table_view->get_RowDimensions(rows.put()));
  ThrowIfFailed(view->GetSelectedDimensionNames(selection_names.put()));
  ThrowIfFailed(view->GetSelectedIndices(selection_indices.put()));
  source_.variables = CopyNames(variables.get());
  source_.row_dimensions = CopyNames(rows.get());
  source_.selection_names = CopyNames(selection_names.get());
  source_.selection_indices = CopyLongs(selection_indices.get());
  name_ = qm::String::FromBstr(name);
  view_key_ = view_key;
}

// Makes the rows and fields in rows_ from the lists in source_, so SetView has to come first.
// Until this succeeds, SearchRows may have no scratch table and answer E_FAIL.
HRESULT NetCDFTable::Build() { return BuildTableRows(source_, rows_); }

// ---- IDataset ----------------------------------------------------------------------------------

HRESULT NetCDFTable::get_Name(BSTR* name) {
  // Boundary turns an exception into a failure code, so that none crosses the COM call.
  return Boundary([&] { return GiveText(name_.view(), name); });
}

/// A new table name for this view: its name, name string, category, workspace name, variables,
/// row dimensions and selections (copies: editing the name changes no open table). E_FAIL
/// without a workspace or when the name or the workspace's name cannot be had.
HRESULT NetCDFTable::get_FullName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    // SetView is what sets the workspace, so this also refuses a table whose view was never set
    // and whose selection lists do not exist yet.
    if (!source_.workspace) return E_FAIL;
    ComPtr<IName> made;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFTableName, made.put()));
    const auto dataset_name = made.As<IDatasetName>();
    const auto table_view = made.As<IMDTableView>();
    const auto selections = made.As<IMDDatasetView>();
    // The new object must answer these interfaces too, because the name, the variables and the
    // selections are written through different ones.
    if (!made || !dataset_name || !table_view || !selections) return E_FAIL;
    ThrowIfFailed(dataset_name->put_Name(qm::BString(name_.view()).get()));
    qm::BString path;
    // A failure here is tolerated: the path then stays empty, and so does the folder in the name
    // string.
    if (const auto host_workspace = source_.workspace.As<IWorkspace>()) (void)host_workspace->get_PathName(path.put());
    // The folder of the workspace's file: its path up to the last '/'.
    std::u16string directory(path.view());
    const size_t slash = directory.rfind(u'/');
    // "/data/rain.nc" becomes "/data"; a path without a slash becomes empty instead of being kept
    // as a folder.
    directory.resize(slash == std::u16string::npos ? 0 : slash);
    const std::u16string name_string =
        u"NetCDF Table: Workspace = " + directory + u"; Name = " + name_.str() + u";";
    ThrowIfFailed(made->put_NameString(qm::BString(name_string).get()));
    ThrowIfFailed(dataset_name->put_Category(qm::BString(LoadResourceText(IDS_TABLE_CATEGORY)).get()));
    ComPtr<IName> workspace_full_name;
    const auto workspace_dataset = source_.workspace.As<IDataset>();
    if (!workspace_dataset || FAILED(workspace_dataset->get_FullName(workspace_full_name.put()))) return E_FAIL;
    const auto workspace_name = workspace_full_name.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    ThrowIfFailed(dataset_name->putref_WorkspaceName(workspace_name.get()));
    // CopyNames runs again here, so the name gets lists of its own and editing them cannot reach
    // source_.
    ThrowIfFailed(table_view->put_Variables(CopyNames(source_.variables.get()).get()));
    ThrowIfFailed(table_view->put_RowDimensions(CopyNames(source_.row_dimensions.get()).get()));
    const std::vector<std::u16string> selected = NameListElements(source_.selection_names.get());
    for (size_t i = 0; i < selected.size(); ++i) {
      LONG index = 0;
      // Names and indices are parallel lists: element i of one belongs to element i of the other.
      // A missing index throws, so no partly selected name is handed out.
      ThrowIfFailed(source_.selection_indices->get_Element(static_cast<LONG>(i), &index));
      ThrowIfFailed(selections->SelectDimensionIndex(qm::BString(selected[i]).get(), index));
    }
    *name = made.Detach();
    return S_OK;
  });
}

HRESULT NetCDFTable::get_Type(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = 10;
  return S_OK;
}

HRESULT NetCDFTable::get_Category(BSTR* category) {
  return Boundary([&] { return GiveText(LoadResourceText(IDS_TABLE_CATEGORY), category); });
}

/// A new empty enumerator; S_FALSE.
HRESULT NetCDFTable::get_Subsets(IEnumDataset** subsets) {
  return Boundary([&]() -> HRESULT {
    InitOut(subsets);
    auto empty = MakeInternal<EmptyEnum<IEnumDataset, IDataset>>();
    // The query takes the caller's reference; the one held by `empty` is dropped at the end of the
    // scope, leaving the caller as owner.
    ThrowIfFailed(empty->NonDelegatingUnknown()->QueryInterface(IEnumDataset::iid, reinterpret_cast<void**>(subsets)));
    // S_FALSE is a success code, so SUCCEEDED holds and the caller does receive an enumerator.
    return S_FALSE;
  });
}

HRESULT NetCDFTable::get_Workspace(IWorkspace** workspace) {
  return Boundary([&]() -> HRESULT {
    InitOut(workspace);
    if (!source_.workspace) return E_FAIL;
    return source_.workspace->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(workspace));
  });
}

// Unsupported calls still clear the out pointer first, so a caller that ignores E_NOTIMPL finds
// null and not a stale pointer. Copy, CreateRow, CreateRowBuffer and the update and insert cursors
// do the same.
HRESULT NetCDFTable::get_PropertySet(IPropertySet** properties) {
  if (properties == nullptr) return E_POINTER;
  *properties = nullptr;
  return E_NOTIMPL;
}

HRESULT NetCDFTable::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  return E_NOTIMPL;
}

// ---- IClass, ITable, IObjectClass --------------------------------------------------------------

/// The field's index, -1 when there is none; S_OK.
HRESULT NetCDFTable::FindField(BSTR name, LONG* index) {
  if (index == nullptr) return E_POINTER;
  *index = -1;
  (void)rows_.fields->FindField(name, index);  // -1 stands for every failure
  return S_OK;
}

// Hands out the table's own collection, not a copy, so a field added through AddField shows up in
// collections handed out earlier.
HRESULT NetCDFTable::get_Fields(IFields** fields) {
  return Boundary([&]() -> HRESULT {
    InitOut(fields);
    (void)rows_.fields->QueryInterface(IFields::iid, reinterpret_cast<void**>(fields));
    return S_OK;
  });
}

HRESULT NetCDFTable::get_Indexes(IIndexes** indexes) {
  return Boundary([&]() -> HRESULT {
    InitOut(indexes);
    return indexes_->QueryInterface(IIndexes::iid, reinterpret_cast<void**>(indexes));
  });
}

/// Adds the field to the table's fields (the rows are not changed); S_OK.
HRESULT NetCDFTable::AddField(IField* field) {
  return Boundary([&]() -> HRESULT {
    // The answer stays S_OK even if the collection offers no IFieldsEdit or refuses the field; a
    // caller can check with FindField.
    if (const auto edit = rows_.fields.As<IFieldsEdit>()) (void)edit->AddField(field);
    return S_OK;
  });
}

/// The host's field collection has no delete: the fields stay as they are; S_OK.
HRESULT NetCDFTable::DeleteField(IField*) { return S_OK; }

HRESULT NetCDFTable::get_OIDFieldName(BSTR* name) {
  return Boundary([&] { return GiveText(source_.oid_field_name, name); });
}

HRESULT NetCDFTable::get_CLSID(IUID** clsid) {
  return Boundary([&]() -> HRESULT {
    InitOut(clsid);
    // A new UID is made on each call, so a caller that changes it does not affect the table or
    // other callers.
    auto uid = NewHostObject<IUIDSetup>(CLSID_UID);
    ThrowIfFailed(uid->SetGuid(&kTableClassId, 0));
    ThrowIfFailed(uid->QueryInterface(IUID::iid, reinterpret_cast<void**>(clsid)));
    return S_OK;
  });
}

// Answers S_OK with a null pointer, as do the next two getters: the table has no extension, and
// callers must test the pointer and not just the code.
HRESULT NetCDFTable::get_ExtensionClassID(IUID** clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = nullptr;
  return S_OK;
}
HRESULT NetCDFTable::get_Extension(IUnknown** extension) {
  if (extension == nullptr) return E_POINTER;
  *extension = nullptr;
  return S_OK;
}
HRESULT NetCDFTable::get_ExtensionProperties(IPropertySet** properties) {
  if (properties == nullptr) return E_POINTER;
  *properties = nullptr;
  return S_OK;
}
HRESULT NetCDFTable::CreateRow(IRow** row) {
  if (row == nullptr) return E_POINTER;
  *row = nullptr;
  return E_NOTIMPL;
}
HRESULT NetCDFTable::CreateRowBuffer(IRowBuffer** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = nullptr;
  return E_NOTIMPL;
}
HRESULT NetCDFTable::OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) {
  if (cursor == nullptr) return E_POINTER;
  *cursor = nullptr;
  return E_NOTIMPL;
}
HRESULT NetCDFTable::OpenInsertCursor(VARIANT_BOOL, ICursor** cursor) {
  if (cursor == nullptr) return E_POINTER;
  *cursor = nullptr;
  return E_NOTIMPL;
}

/// The row of that object id: 0x80040959 (logged) for an id beyond 32 bits, 0x80040952 when
/// no row has it; the search's failure otherwise.
HRESULT NetCDFTable::GetRowByOID(LONGLONG oid, IRow** row) {
  return Boundary([&]() -> HRESULT {
    InitOut(row);
    // The limits themselves are accepted: 2147483647 goes on to the search, 2147483648 is refused.
    if (oid < std::numeric_limits<int32_t>::min() || oid > std::numeric_limits<int32_t>::max()) {
      VEXOConversionLog::LogOIDConversionError(oid);
      return kOidOutOfRange;
    }
    std::u16string quoted;
    // Doubles quotes inside the field name so that they do not end the quoted identifier. A field
    // a"b with id 7 gives the clause "a""b" = 7.
    for (char16_t c : source_.oid_field_name) quoted += c == u'"' ? u"\"\"" : std::u16string(1, c);
    const std::u16string where = u"\"" + quoted + u"\" = " + qm::Utf8ToUtf16(std::to_string(oid));
    ComPtr<IQueryFilter> filter;
    if (FAILED(qm::QmCreateInstance(CLSID_QueryFilter, filter.put())) || !filter) return E_FAIL;
    ThrowIfFailed(filter->put_WhereClause(qm::BString(where).get()));
    ComPtr<ICursor> cursor;
    // Recycling is off because the row is handed to the caller and outlives this cursor.
    const HRESULT searched = SearchRows(filter.get(), VARIANT_FALSE, cursor.put());
    if (FAILED(searched)) return searched;
    // Anything but S_OK from NextRow, a failure included, is reported as no such row. The first
    // row found is the answer.
    return cursor->NextRow(row) == S_OK ? S_OK : kNoSuchRow;
  });
}

HRESULT NetCDFTable::GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) {
  return GetRowsProjected(oids, recycling, nullptr, cursor);
}

/// The rows the filter lets through: the kept row count for a filter that restricts nothing;
/// otherwise the rows the search hands out, and the search's failure with count 0.
HRESULT NetCDFTable::CountRows(IQueryFilter* filter, LONGLONG* count) {
  // The count is set to 0 before the work starts and gets its final value last, so a failure on
  // the way leaves 0.
  return Boundary([&]() -> HRESULT {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    ComPtr<INetCDFUtilImpl> util;
    ThrowIfFailed(CreateNetCDFUtil(util));
    VARIANT_BOOL restricts = VARIANT_FALSE;
    // GetObjectName fills `restricts`, which decides between the kept count and a real search.
    ThrowIfFailed(util->GetObjectName(filter, &restricts));
    if (restricts == VARIANT_FALSE) {
      *count = rows_.row_count;
      return S_OK;
    }
    ComPtr<IQueryFilter> counting(filter);
    qm::BString sub_fields;
    // Counting needs no column but the object id. A filter that already asks for just that field,
    // in upper or lower case, is used as it is; one asking for more is copied and narrowed.
    if (FAILED(filter->get_SubFields(sub_fields.put())) || !qm::EqualsNoCase(sub_fields.view(), source_.oid_field_name)) {
      ComPtr<IUnknown> copy;
      // The copy keeps the caller's filter unchanged, since put_SubFields would otherwise alter an
      // object the caller still holds.
      ThrowIfFailed(util->GetOwnerName(filter, copy.put()));
      counting = copy.As<IQueryFilter>();
      if (!counting) return E_FAIL;
      ThrowIfFailed(counting->put_SubFields(qm::BString(source_.oid_field_name).get()));
    }
    ComPtr<ICursor> cursor;
    // Recycling is on here because the rows are counted and not kept; each one is released before
    // the next is fetched.
    const HRESULT searched = SearchRows(counting.get(), VARIANT_TRUE, cursor.put());
    if (FAILED(searched)) return searched;
    LONGLONG n = 0;
    for (;;) {
      ComPtr<IRow> row;
      if (cursor->NextRow(row.put()) != S_OK) break;
      ++n;
    }
    *count = n;
    return S_OK;
  });
}

/// The scratch table's search; E_FAIL without one.
HRESULT NetCDFTable::SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    if (!rows_.scratch) return E_FAIL;
    return rows_.scratch->SearchRows(filter, recycling, cursor);
  });
}

/// A selection set over this table's search; E_FAIL when it cannot be made or initialised.
HRESULT NetCDFTable::SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                                ISelectionSet** selection) {
  return Boundary([&]() -> HRESULT {
    InitOut(selection);
    ComPtr<ISelectionSetInit> set;
    if (FAILED(qm::QmCreateInstance(CLSID_SelectionSet, set.put())) || !set) return E_FAIL;
    // The set is given this table and not the scratch table, so its searches come back through
    // SearchRows.
    if (FAILED(set->Init(static_cast<ITable*>(this), filter, type, option, container))) return E_FAIL;
    return set->QueryInterface(ISelectionSet::iid, reinterpret_cast<void**>(selection));
  });
}

HRESULT NetCDFTable::get_ObjectClassID(LONG* id) {
  if (id == nullptr) return E_POINTER;
  *id = -1;
  return S_OK;
}

/// A new empty enumerator; S_FALSE.
HRESULT NetCDFTable::get_RelationshipClasses(LONG, IEnumRelationshipClass** classes) {
  return Boundary([&]() -> HRESULT {
    InitOut(classes);
    auto empty = MakeInternal<EmptyEnum<IEnumRelationshipClass, IRelationshipClass>>();
    ThrowIfFailed(empty->NonDelegatingUnknown()->QueryInterface(IEnumRelationshipClass::iid,
                                                                reinterpret_cast<void**>(classes)));
    return S_FALSE;
  });
}

// ---- ITableUtil --------------------------------------------------------------------------------

HRESULT NetCDFTable::GetRowProjected(LONGLONG oid, ISpatialReference*, IRow** row) {
  // The spatial reference is ignored, so this gives the same row and the same codes as
  // GetRowByOID.
  if (row == nullptr) return E_POINTER;
  *row = nullptr;
  return GetRowByOID(oid, row);
}

/// The rows of the ids (one id or a one-dimensional array, VT_I4 or VT_I8), ascending, each
/// once, absent ones left out. The id set's refusal (E_INVALIDARG) unchanged.
HRESULT NetCDFTable::GetRowsProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference*, ICursor** cursor) {
  return Boundary([&]() -> HRESULT {
    InitOut(cursor);
    ComPtr<IObjectIdSetSetup> setup;
    if (FAILED(qm::QmCreateInstance(CLSID_ObjectIdSet, setup.put())) || !setup) return E_FAIL;
    // Prepare has to come before AddIds; it hands the set the table's row count.
    ThrowIfFailed(setup->Prepare(0, rows_.row_count));
    const auto add = setup.As<IObjectIdSetAdd>();
    if (!add) return E_FAIL;
    const HRESULT added = add->AddIds(oids);
    if (FAILED(added)) return added;
    ComPtr<IQueryFilterDefinition> definition;
    if (FAILED(qm::QmCreateInstance(CLSID_QueryFilter, definition.put())) || !definition) return E_FAIL;
    // The ids travel to the search as an object id set on the filter, not as a where clause, so a
    // long list makes no long text.
    ThrowIfFailed(definition->putref_ObjectIdSet(setup.As<IObjectIdSet>().get()));
    return SearchRows(definition.As<IQueryFilter>().get(), recycling, cursor);
  });
}

// ---- IMetadata ---------------------------------------------------------------------------------

HRESULT NetCDFTable::get_Metadata(IPropertySet** metadata) {
  if (metadata == nullptr) return E_POINTER;
  *metadata = nullptr;
  return kNoMetadata;
}

// ---- the view opening --------------------------------------------------------------------------

HRESULT OpenTableView(INetCDFWorkspace* workspace, BSTR name, IMDDatasetView* view, const std::u16string& view_key,
                      IDataset** dataset) {
  const auto table_view = QueryAs<IMDTableView>(view);
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace);
  // The view must also be a table view, and the workspace must offer the interface that keeps the
  // view cache.
  if (!table_view || !impl) return E_FAIL;
  ComPtr<NetCDFTable> made = MakeInternal<NetCDFTable>();
  made->SetView(workspace, table_view.get(), view, name, view_key);
  // The rows are built before AddView, so the cache never lists a table that has none.
  HRESULT hr = made->Build();
  if (FAILED(hr)) return hr;  // `made` goes with the scope, never listed
  auto* as_dataset = static_cast<IDataset*>(made.get());
  hr = impl->AddView(qm::BString(view_key).get(), as_dataset);
  if (FAILED(hr)) return hr;
  // This reference is the caller's; `made` drops its own at the end of the scope, so the table
  // survives with the caller as holder.
  as_dataset->AddRef();
  *dataset = as_dataset;
  return hr;  // S_FALSE: not listed, as for a raster
}

}  // namespace vexo
