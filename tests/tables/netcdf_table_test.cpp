// The table view object through OpenView: its dataset and table answers, counts, rows by id,
// selections, the view cache, cancel, and views opened from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "com/connection_points.h"
#include "com/safearray.h"
#include "host/indexes.h"
#include "host/metadata.h"
#include "host/progress.h"
#include "host/query_filter.h"
#include "host/selection_set.h"
#include "host/uid.h"
#include "qmbase/vexo_services.h"
#include "table_fixture.h"

namespace {

using namespace nimbara::test;

// Three times by two stations give six rows with ids 1 to 6, station varying fastest. The values
// of count equal the row ids, which makes expected ids easy to read off. The second sst is the
// fill value, so row 2 is the one with a null sst; row 4 is 2000-01-02, station 20, sst 3.5.
constexpr char kCdl[] = R"(netcdf v {
dimensions: time = 3 ; station = 2 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  float station(station) ;
  float sst(time, station) ; sst:_FillValue = -1.f ;
  int count(time, station) ;
data:
  time = 0, 1, 2 ;
  station = 10, 20 ;
  sst = 1.5, -1, 2.5, 3.5, 4.5, 5.5 ;
  count = 1, 2, 3, 4, 5, 6 ;
}
)";

// The returned pointer owns the filter, so Filter(...).get() as an argument stays valid until the
// call's full expression ends.
ComPtr<IQueryFilter> Filter(std::u16string_view where) {
  ComPtr<IQueryFilter> filter;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  filter->put_WhereClause(qm::BString(where).get());
  return filter;
}

// Reads the cursor to its end and so uses it up. Any answer but S_OK stops the loop, so a failing
// cursor shows as a shorter list.
std::vector<LONG> Ids(ICursor* cursor) {
  std::vector<LONG> ids;
  for (;;) {
    ComPtr<IRow> row;
    if (cursor->NextRow(row.put()) != S_OK) break;
    LONG id = 0;
    row->get_OID(&id);
    ids.push_back(id);
  }
  return ids;
}

// Each test gets its own folder, file and workspace. View only describes a table; Open is what
// asks the workspace to build it, which lets tests open equal descriptions twice or count objects
// between the two steps.
class TableView : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_.path() / "v.nc");
    opened_ = OpenThroughFactory(dir_.path() / "v.nc");
    // A fatal failure in SetUp keeps the test body from running, so the tests use the workspace
    // without checking it.
    ASSERT_TRUE(opened_.workspace);
  }

  ComPtr<IMDDatasetView> View(const std::vector<std::u16string>& variables, const std::vector<std::u16string>& rows) {
    ComPtr<IMDDatasetView> view = ListView(3, opened_.name.get());
    // Another interface of the same object: what is set through it applies to the view returned.
    const auto table_view = view.As<IMDTableView>();
    table_view->put_Variables(StringList(variables).get());
    table_view->put_RowDimensions(StringList(rows).get());
    return view;
  }
  HRESULT Open(IMDDatasetView* view, ComPtr<IDataset>& dataset, std::u16string_view name = u"sst_table") {
    // Drops what the caller held from an earlier open, so a null dataset after a refusal speaks of
    // this call alone.
    dataset.reset();
    return opened_.workspace.As<IMDWorkspace>()->OpenView(qm::BString(name).get(), view, dataset.put());
  }
  ComPtr<ITable> OpenTable() {
    ComPtr<IDataset> dataset;
    EXPECT_EQ(Open(View({u"sst", u"count"}, {u"time", u"station"}).get(), dataset), S_OK);
    // The table interface holds its own reference, which keeps the object alive after the local
    // dataset pointer is gone.
    return dataset.As<ITable>();
  }

  // Members are destroyed in reverse order: the workspace is let go before its folder is removed,
  // so dir_ must stay declared first.
  TempDir dir_;
  OpenedFile opened_;
};

TEST_F(TableView, DatasetAndTableAnswers) {
  ComPtr<IDataset> dataset;
  ASSERT_EQ(Open(View({u"sst", u"count"}, {u"time", u"station"}).get(), dataset), S_OK);
  qm::BString text;
  EXPECT_EQ(dataset->get_Name(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"sst_table");
  EXPECT_EQ(dataset->get_BrowseName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"sst_table");
  EXPECT_EQ(dataset->get_Category(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"NetCDF Table");
  LONG type = 0;
  EXPECT_EQ(dataset->get_Type(&type), S_OK);
  EXPECT_EQ(type, 10);
  VARIANT_BOOL can = VARIANT_FALSE;
  // The capability answers and the operations are checked apart: copying and deleting are reported
  // as possible while both calls return E_NOTIMPL.
  EXPECT_EQ(dataset->CanCopy(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataset> copy;
  EXPECT_EQ(dataset->Copy(nullptr, nullptr, copy.put()), E_NOTIMPL);
  EXPECT_EQ(dataset->CanDelete(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  EXPECT_EQ(dataset->Delete(), E_NOTIMPL);
  EXPECT_EQ(dataset->CanRename(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(dataset->put_BrowseName(nullptr), E_NOTIMPL);
  ComPtr<IEnumDataset> subsets;
  // No subsets is S_FALSE together with an enumerator, not a null pointer.
  EXPECT_EQ(dataset->get_Subsets(subsets.put()), S_FALSE);
  EXPECT_TRUE(subsets);
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(dataset->get_Workspace(workspace.put()), S_OK);
  // COM guarantees a stable pointer per object only for IUnknown, so identity is compared through
  // it.
  EXPECT_EQ(workspace.As<IUnknown>().get(), opened_.workspace.As<IUnknown>().get());

  const auto table = dataset.As<ITable>();
  ASSERT_TRUE(table);
  EXPECT_EQ(FieldNames(table.get()), (std::vector<std::string>{"OID", "time", "station", "sst", "count"}));
  LONG index = 0;
  // Names are found regardless of case: SST finds sst, at index 3 after OID, time and station.
  EXPECT_EQ(table->FindField(qm::BString(u"SST").get(), &index), S_OK);
  EXPECT_EQ(index, 3);
  // An unknown name is no error; the call succeeds and the index is -1.
  EXPECT_EQ(table->FindField(qm::BString(u"none").get(), &index), S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(table->get_OIDFieldName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"OID");
  VARIANT_BOOL has_oid = VARIANT_FALSE;
  EXPECT_EQ(table->get_HasOID(&has_oid), S_OK);
  EXPECT_EQ(has_oid, VARIANT_TRUE);
  ComPtr<IUID> clsid;
  EXPECT_EQ(table->get_CLSID(clsid.put()), S_OK);
  qm::Variant value;
  clsid->get_Value(&value);
  EXPECT_EQ(BstrView(value.bstrVal), u"{7A566981-C114-11D2-8A28-006097AFF44E}");
  ComPtr<IIndexes> indexes;
  EXPECT_EQ(table->get_Indexes(indexes.put()), S_OK);
  LONG n = -1;
  indexes->get_IndexCount(&n);
  EXPECT_EQ(n, 0);
  ComPtr<ICursor> cursor;
  EXPECT_EQ(table->OpenInsertCursor(VARIANT_TRUE, cursor.put()), E_NOTIMPL);
  ComPtr<IRowBuffer> buffer;
  EXPECT_EQ(table->CreateRowBuffer(buffer.put()), E_NOTIMPL);

  for (const IID& iid : {IDataset::iid, ITable::iid, IClass::iid, ITableCapabilities::iid, ITableUtil::iid,
                         IObjectClass::iid, IMetadata::iid, IMetadataEdit::iid, IConnectionPointContainer::iid}) {
    ComPtr<IUnknown> answered;
    EXPECT_EQ(dataset->QueryInterface(iid, answered.put_void()), S_OK);
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(dataset->QueryInterface(ISupportErrorInfo::iid, none.put_void()), E_NOINTERFACE);
  ComPtr<IPropertySet> metadata;
  EXPECT_EQ(dataset.As<IMetadata>()->get_Metadata(metadata.put()), static_cast<HRESULT>(0x80040203));
  EXPECT_EQ(dataset.As<ITableCapabilities>()->get_CanSelect(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  EXPECT_EQ(dataset.As<IObjectClass>()->get_AliasName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"sst_table");

  // A field added to the table is in its fields but not in its rows.
  ComPtr<IFieldEdit> extra;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, extra.put()), S_OK);
  extra->put_Name(qm::BString(u"extra").get());
  EXPECT_EQ(table->AddField(extra.As<IField>().get()), S_OK);
  EXPECT_EQ(table->FindField(qm::BString(u"extra").get(), &index), S_OK);
  // The five fields of the view take indexes 0 to 4, so the added one comes last.
  EXPECT_EQ(index, 5);
  LONGLONG count = 0;
  EXPECT_EQ(table->CountRows(nullptr, &count), S_OK);
  EXPECT_EQ(count, 6);
}

TEST_F(TableView, CountsRowsByIdAndSelections) {
  const ComPtr<ITable> table = OpenTable();
  ASSERT_TRUE(table);
  struct Case {
    const char16_t* where;
    HRESULT hr;
    LONGLONG count;
  };
  // Matches by row id: the null sst is 2; sst above 2 at station 20 gives 4 and 6; the date gives
  // 3 and 4; the list gives 1 and 6. A second statement and an unknown field are both refused.
  const Case cases[] = {
      {u"", S_OK, 6},
      {u"sst IS NULL", S_OK, 1},
      {u"sst > 2 AND station = 20", S_OK, 2},
      {u"time = '2000-01-02'", S_OK, 2},
      {u"count IN (1, 6)", S_OK, 2},
      {u"sst = 'x'; DROP TABLE t1", E_INVALIDARG, 0},
      {u"absent > 1", E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.where));
    // Starting from -1 shows that a refused clause also writes the count, as 0.
    LONGLONG count = -1;
    EXPECT_EQ(table->CountRows(Filter(c.where).get(), &count), c.hr);
    EXPECT_EQ(count, c.count);
  }
  LONGLONG count = -1;
  EXPECT_EQ(table->CountRows(nullptr, &count), S_OK);
  EXPECT_EQ(count, 6);

  // The log is reached through static calls and may hold entries of earlier opens; cleared, it
  // must contain exactly the one entry expected below.
  VEXOConversionLog::ClearEntries();
  ComPtr<IRow> row;
  // 2147483648 is one more than a LONG can hold. Such an id has an error code of its own and is
  // logged, unlike 7, which fits but is just past the last row.
  EXPECT_EQ(table->GetRowByOID(LONGLONG{1} << 31, row.put()), static_cast<HRESULT>(0x80040959));
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"OID 2147483648"});
  EXPECT_EQ(table->GetRowByOID(7, row.put()), static_cast<HRESULT>(0x80040952));
  EXPECT_FALSE(row);
  ASSERT_EQ(table->GetRowByOID(4, row.put()), S_OK);
  qm::Variant sst;
  row->get_Value(3, &sst);
  EXPECT_EQ(CellText(sst), "R4:3.5");

  // Ids unordered, repeated and absent: the rows ascending, each once.
  SAFEARRAYBOUND bound{4, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
  const LONG wanted[] = {5, 2, 5, 40};
  // SafeArrayPutElement takes a non-const pointer but copies the element from it.
  for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(array, &i, const_cast<LONG*>(&wanted[i]));
  VARIANT ids;
  ids.vt = VT_ARRAY | VT_I4;
  ids.parray = array;
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table->GetRowsByOIDs(ids, VARIANT_FALSE, cursor.put()), S_OK);
  // Of 5, 2, 5 and 40, the repeated 5 appears once and 40, which no row has, is passed over
  // without an error.
  EXPECT_EQ(Ids(cursor.get()), (std::vector<LONG>{2, 5}));
  // The plain VARIANT does not free its array, so the test does, once the cursor has been read.
  SafeArrayDestroy(array);
  VARIANT bad;
  bad.vt = VT_R8;
  bad.dblVal = 2;
  // A single number is refused; the ids must come as an array.
  EXPECT_EQ(table->GetRowsByOIDs(bad, VARIANT_FALSE, cursor.put()), E_INVALIDARG);

  ComPtr<ISelectionSet> selection;
  // Selects rows 3 to 6.
  ASSERT_EQ(table->SelectRows(Filter(u"count > 2").get(), 0, 0, nullptr, selection.put()), S_OK);
  LONG selected = 0;
  selection->get_Count(&selected);
  EXPECT_EQ(selected, 4);
  ASSERT_EQ(selection->Search(Filter(u"sst < 4").get(), VARIANT_FALSE, cursor.put()), S_OK);
  // In the whole table sst below 4 also holds for row 1 (1.5); its absence shows that the search
  // stays within the selection.
  EXPECT_EQ(Ids(cursor.get()), (std::vector<LONG>{3, 4}));
  // An unknown field gives E_FAIL here, where CountRows answers E_INVALIDARG.
  EXPECT_EQ(table->SelectRows(Filter(u"nope").get(), 0, 0, nullptr, selection.put()), E_FAIL);
}

// Two equal views opened under one name must share one object for as long as somebody holds it,
// and the cache itself must not keep it alive.
TEST_F(TableView, TheCacheHandsOutTheLiveTableAndForgetsItWhenItGoes) {
  ComPtr<IDataset> first, second, raster;
  ASSERT_EQ(Open(View({u"sst"}, {u"time", u"station"}).get(), first), S_OK);
  ASSERT_EQ(Open(View({u"sst"}, {u"time", u"station"}).get(), second), S_OK);
  // The two opens pass separate view objects, so the match comes from the view's name and content,
  // not from its pointer.
  EXPECT_EQ(first.get(), second.get());
  // Another kind of view with the same view name is another dataset.
  ASSERT_EQ(Open(RasterName(opened_.name.get(), u"sst", u"station", u"time").As<IMDDatasetView>().get(), raster),
            S_OK);
  EXPECT_NE(raster.As<IUnknown>().get(), first.As<IUnknown>().get());
  IDataset* old = first.get();
  // Taken while both pointers still hold the table; the count can fall only after the second one
  // is released.
  const LONG before = vexo::testing::ModuleObjectCount();
  first.reset();
  second.reset();
  EXPECT_LT(vexo::testing::ModuleObjectCount(), before);  // destroyed with its last reference
  ComPtr<IDataset> reopened;
  // The same name and view again, after the table is gone: the open has to build a new one instead
  // of returning the destroyed object.
  ASSERT_EQ(Open(View({u"sst"}, {u"time", u"station"}).get(), reopened), S_OK);
  EXPECT_TRUE(reopened);
  (void)old;
}

TEST_F(TableView, ACancelAtTheTenthRowOpensNothingAndCachesNothing) {
  // Twenty rows, so that a cancel at the tenth falls in the middle of the build.
  Ncgen("netcdf c { dimensions: n = 20 ; variables: int v(n) ; }", dir_.path() / "c.nc");
  OpenedFile opened = OpenThroughFactory(dir_.path() / "c.nc");
  ComPtr<IUnknown> tracker;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
  platform::CancelAfter(tracker.get(), 10);
  ASSERT_EQ(opened.impl->putref_ProgressTracker(tracker.get()), S_OK);
  ComPtr<IMDDatasetView> view = ListView(3, opened.name.get());
  view.As<IMDTableView>()->put_Variables(StringList({u"v"}).get());
  view.As<IMDTableView>()->put_RowDimensions(StringList({u"n"}).get());
  const auto workspace = opened.workspace.As<IMDWorkspace>();
  // Counted after the view and the workspace interface exist, so any difference after the aborted
  // open would be an object that it left behind.
  const LONG before = vexo::testing::ModuleObjectCount();
  ComPtr<IDataset> dataset;
  EXPECT_EQ(workspace->OpenView(qm::BString(u"v").get(), view.get(), dataset.put()), E_ABORT);
  EXPECT_FALSE(dataset);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), before);
  // With the cancel lifted, the same view and name open in full. All 20 rows show that no
  // half-built table of the first attempt was kept.
  platform::CancelAfter(tracker.get(), -1);
  ASSERT_EQ(workspace->OpenView(qm::BString(u"v").get(), view.get(), dataset.put()), S_OK);
  LONGLONG count = 0;
  dataset.As<ITable>()->CountRows(nullptr, &count);
  EXPECT_EQ(count, 20);
  opened.impl->putref_ProgressTracker(nullptr);
}

TEST_F(TableView, ARefusedViewOpensNothing) {
  ComPtr<IDataset> dataset;
  // A view without variables and one naming an unknown variable fail alike. As Open clears the
  // pointer first, the check below covers the second refusal.
  EXPECT_EQ(Open(View({}, {u"time"}).get(), dataset), E_FAIL);
  EXPECT_EQ(Open(View({u"absent"}, {u"time"}).get(), dataset), E_FAIL);
  EXPECT_FALSE(dataset);
}

// Eight threads open views under one shared name, odd ones with sst and even ones with count, so
// they meet both on equal views and on differing views of the same name.
TEST_F(TableView, ThreadsOpenSearchAndReleaseViews) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        ComPtr<IMDDatasetView> view = ListView(3, opened_.name.get());
        view.As<IMDTableView>()->put_Variables(StringList({t % 2 ? u"sst" : u"count"}).get());
        view.As<IMDTableView>()->put_RowDimensions(StringList({u"time", u"station"}).get());
        // Declared inside the round, so each round ends by releasing its table while other threads
        // may be opening the same one.
        ComPtr<IDataset> dataset;
        if (opened_.workspace.As<IMDWorkspace>()->OpenView(qm::BString(u"t").get(), view.get(), dataset.put()) !=
            S_OK) {
          ++failures;
          continue;
        }
        LONGLONG count = 0;
        // Ids 3 to 6 pass the clause, four rows whichever variable the thread chose.
        if (dataset.As<ITable>()->CountRows(Filter(u"OID > 2").get(), &count) != S_OK || count != 4) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
