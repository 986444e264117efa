// Table views opened through their names: a table name's OpenDataset, the table's full name
// (what it describes, and that it opens the live table again or an equal one after release),
// and names edited after the open, which change no open table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/stream.h"
#include "host/persist.h"
#include "host/query_filter.h"
#include "table_fixture.h"

namespace {

using namespace nimbara::test;

// The fill value -1 of sst sits at time 0, station 1, inside the slice that the tests open, so
// that a null is among their expected rows.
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

// The view sst, count over time at station 1, as opened by every test here.
const std::vector<std::string> kFields = {"OID", "time", "sst", "count"};
// At station 1 the slice takes the second value of each pair: -1, 3.5, 5.5 from sst and 2, 4, 6
// from count. The -1 is the fill and reads as null. Station has no field, being neither a row
// dimension nor a listed variable.
const std::vector<std::string> kRows = {
    "I4:1 | DATE:36526 | null | I4:2",
    "I4:2 | DATE:36527 | R4:3.5 | I4:4",
    "I4:3 | DATE:36528 | R4:5.5 | I4:6",
};

// The getter comes in as a pointer to member, so one helper reads any BSTR property of a dataset
// name. The queried interface is a temporary that lives until the call has returned.
std::string Text(HRESULT (IDatasetName::*get)(BSTR*), IUnknown* name) {
  qm::BString text;
  EXPECT_EQ((QueryAs<IDatasetName>(name).get()->*get)(text.put()), S_OK);
  return text.ToUtf8();
}

class TableViewByName : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_.path() / "v.nc");
    opened_ = OpenThroughFactory(dir_.path() / "v.nc");
    ASSERT_TRUE(opened_.workspace);
  }

  // A table name over the workspace, as the host fills one.
  ComPtr<IMDDatasetView> Name(const std::vector<std::u16string>& variables = {u"sst", u"count"}) {
    // Both lists are made anew for each call, so a test may edit the lists of one name without
    // changing those of another.
    ComPtr<IMDDatasetView> view = ListView(3, opened_.name.get());
    QueryAs<IDatasetName>(view.get())->put_Name(qm::BString(u"sst_table").get());
    view.As<IMDTableView>()->put_Variables(StringList(variables).get());
    view.As<IMDTableView>()->put_RowDimensions(StringList({u"time"}).get());
    // Station is not a row dimension, so the selection holds all rows at its index 1. Without it
    // the rows would be read at index 0 and sst would begin with 1.5.
    EXPECT_EQ(view->SelectDimensionIndex(qm::BString(u"station").get(), 1), S_OK);
    return view;
  }

  static ComPtr<ITable> OpenName(IUnknown* name) {
    ComPtr<IUnknown> dataset;
    EXPECT_EQ(QueryAs<IName>(name)->OpenDataset(dataset.put()), S_OK);
    return QueryAs<ITable>(dataset.get());
  }

  static ComPtr<IName> FullName(ITable* table) {
    ComPtr<IName> name;
    EXPECT_EQ(QueryAs<IDataset>(table)->get_FullName(name.put()), S_OK);
    return name;
  }

  // A null filter counts all rows. The count starts at -1 so that a call that fails without
  // writing does not look like an empty table.
  static LONGLONG Count(ITable* table) {
    LONGLONG count = -1;
    EXPECT_EQ(table->CountRows(nullptr, &count), S_OK);
    return count;
  }

  TempDir dir_;
  OpenedFile opened_;
};

TEST_F(TableViewByName, OpenDatasetOpensTheTableOfTheView) {
  const ComPtr<ITable> table = OpenName(Name().get());
  ASSERT_TRUE(table);
  qm::BString name;
  QueryAs<IDataset>(table.get())->get_Name(name.put());
  EXPECT_EQ(name.view(), u"sst_table");
  EXPECT_EQ(FieldNames(table.get()), kFields);
  EXPECT_EQ(Count(table.get()), 3);
  EXPECT_EQ(RowTexts(table.get(), 3), kRows);
  // The open disconnected the workspace; the rows are the table's own and still answer.
  ComPtr<IQueryFilter> filter;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  // The slice holds the counts 2, 4 and 6, of which two are above 2. The values 3 and 5 of the
  // other station would raise the result if they had come into the table.
  filter->put_WhereClause(qm::BString(u"count > 2").get());
  LONGLONG count = -1;
  EXPECT_EQ(table->CountRows(filter.get(), &count), S_OK);
  EXPECT_EQ(count, 2);
}

// Each refusal must come back as an error code. The first name has a variable but no workspace
// name, and the second has a workspace but a variable that the file lacks.
TEST_F(TableViewByName, OpenDatasetRefusals) {
  ComPtr<IUnknown> dataset;
  ComPtr<IMDDatasetView> lost = ListView(3, nullptr);
  lost.As<IMDTableView>()->put_Variables(StringList({u"sst"}).get());
  EXPECT_EQ(lost.As<IName>()->OpenDataset(dataset.put()), E_FAIL) << "no workspace name";
  EXPECT_EQ(Name({u"absent"}).As<IName>()->OpenDataset(dataset.put()), E_FAIL) << "no such variable";
  // Neither failed open may leave an object in the output.
  EXPECT_FALSE(dataset);
  // The name itself is valid here, so the error can come only from the null output pointer.
  EXPECT_EQ(Name().As<IName>()->OpenDataset(nullptr), E_POINTER);
}

TEST_F(TableViewByName, TheFullNameDescribesTheTable) {
  const ComPtr<ITable> table = OpenName(Name().get());
  ASSERT_TRUE(table);
  EXPECT_EQ(QueryAs<IDataset>(table.get())->get_FullName(nullptr), E_POINTER);
  const ComPtr<IName> full = FullName(table.get());
  ASSERT_TRUE(full);
  CLSID clsid{};
  ASSERT_EQ(full.As<IPersist>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NetCDFTableName);
  EXPECT_EQ(Text(&IDatasetName::get_Name, full.get()), "sst_table");
  EXPECT_EQ(Text(&IDatasetName::get_Category, full.get()), "NetCDF Table");
  qm::BString text;
  ASSERT_EQ(full->get_NameString(text.put()), S_OK);
  // The name string gives the directory as the workspace, whereas the path of the workspace name
  // below includes the file v.nc.
  EXPECT_EQ(text.ToUtf8(), "NetCDF Table: Workspace = " + dir_.path().string() + "; Name = sst_table;");
  LONG type = 0;
  full.As<IDatasetName>()->get_Type(&type);
  EXPECT_EQ(type, 10);
  ComPtr<IWorkspaceName> workspace_name;
  ASSERT_EQ(full.As<IDatasetName>()->get_WorkspaceName(workspace_name.put()), S_OK);
  ASSERT_TRUE(workspace_name);
  ASSERT_EQ(workspace_name->get_PathName(text.put()), S_OK);
  EXPECT_EQ(text.ToUtf8(), (dir_.path() / "v.nc").string());
  ComPtr<IStringArray> list;
  full.As<IMDTableView>()->get_Variables(list.put());
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"sst", "count"}));
  full.As<IMDTableView>()->get_RowDimensions(list.put());
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"time"});
  // The selection is part of the full name; without it a reopened table would hold the rows of
  // another station.
  EXPECT_EQ(Selections(full.As<IMDDatasetView>().get()), std::vector<std::string>{"station=1"});
}

TEST_F(TableViewByName, TheFullNameOpensTheLiveTableAndAnEqualOneAfterRelease) {
  ComPtr<ITable> table = OpenName(Name().get());
  ASSERT_TRUE(table);
  ComPtr<IName> full = FullName(table.get());
  ASSERT_TRUE(full);
  ComPtr<ITable> again = OpenName(full.get());
  // COM promises one IUnknown pointer for each object, while other interface pointers of the same
  // object may differ. Identity is therefore compared through IUnknown.
  EXPECT_EQ(again.As<IUnknown>().get(), table.As<IUnknown>().get()) << "the cached table while it lives";

  // Taken while both references to the table are held. The full name stays alive throughout, so
  // the fall in the count also shows that a name does not keep its table alive.
  const LONG live = vexo::testing::ModuleObjectCount();
  again.reset();
  table.reset();
  EXPECT_LT(vexo::testing::ModuleObjectCount(), live) << "the table went with its last reference";
  const ComPtr<ITable> reopened = OpenName(full.get());
  ASSERT_TRUE(reopened);
  EXPECT_EQ(FieldNames(reopened.get()), kFields);
  EXPECT_EQ(RowTexts(reopened.get(), Count(reopened.get())), kRows);
  // A full name kept in a document and read back opens the same table.
  const ComPtr<IStream> stream = platform::CreateMemoryStream();
  ASSERT_EQ(FullName(reopened.get()).As<IPersistStream>()->Save(stream.get(), TRUE), S_OK);
  LARGE_INTEGER start{};
  // Save leaves the stream positioned behind what it wrote, so Load needs it moved back to the
  // start.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  // This name is created without a workspace, so all that it can open comes from the stream.
  const ComPtr<IMDDatasetView> loaded = ListView(3, nullptr);
  ASSERT_EQ(loaded.As<IPersistStream>()->Load(stream.get()), S_OK);
  // The table is still held by reopened, so an equal name must lead to that same object and not to
  // a second table.
  EXPECT_EQ(OpenName(loaded.get()).As<IUnknown>().get(), reopened.As<IUnknown>().get());
}

TEST_F(TableViewByName, EditingANameAfterTheOpenChangesNoOpenTable) {
  const ComPtr<IMDDatasetView> name = Name();
  const ComPtr<ITable> table = OpenName(name.get());
  ASSERT_TRUE(table);

  // The lists the opened name holds, edited in place, and its selection moved.
  ComPtr<IStringArray> variables, rows;
  name.As<IMDTableView>()->get_Variables(variables.put());
  name.As<IMDTableView>()->get_RowDimensions(rows.put());
  // The getter handed out the list that the name itself holds, so these edits change the name
  // without any put call. Afterwards it describes count over time and station, with station
  // selected at 0.
  variables->RemoveAll();
  variables->Add(qm::BString(u"count").get());
  rows->Add(qm::BString(u"station").get());
  ASSERT_EQ(name->SelectDimensionIndex(qm::BString(u"station").get(), 0), S_OK);
  // The lists of a full name, edited likewise.
  const ComPtr<IName> full = FullName(table.get());
  ComPtr<IStringArray> full_variables;
  full.As<IMDTableView>()->get_Variables(full_variables.put());
  full_variables->Add(qm::BString(u"station").get());
  // The full name has now lost its selection and gained a variable. A name fetched later must show
  // neither change, so the table may not share its lists or selections with the names it gives
  // out.
  full.As<IMDDatasetView>()->ClearSelections();

  EXPECT_EQ(FieldNames(table.get()), kFields);
  EXPECT_EQ(RowTexts(table.get(), Count(table.get())), kRows);
  // Fetched after both edits, so it shows what the table itself keeps.
  const ComPtr<IName> fresh = FullName(table.get());
  ComPtr<IStringArray> list;
  fresh.As<IMDTableView>()->get_Variables(list.put());
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"sst", "count"}));
  fresh.As<IMDTableView>()->get_RowDimensions(list.put());
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"time"});
  EXPECT_EQ(Selections(fresh.As<IMDDatasetView>().get()), std::vector<std::string>{"station=1"});

  // The edited name is another view, opened as another table.
  const ComPtr<ITable> edited = OpenName(name.get());
  ASSERT_TRUE(edited);
  EXPECT_NE(edited.As<IUnknown>().get(), table.As<IUnknown>().get());
  EXPECT_EQ(FieldNames(edited.get()), (std::vector<std::string>{"OID", "time", "station", "count"}));
  // Both dimensions are iterated now, so the selection on station no longer narrows the view and 3
  // x 2 = 6 rows result.
  EXPECT_EQ(Count(edited.get()), 6);
}

}  // namespace
