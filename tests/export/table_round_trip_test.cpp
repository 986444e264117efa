// Round trips: the module's own table views exported and read back; every value equals the
// view's row read through the module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export/record_fixture.h"
#include "tables/table_fixture.h"

namespace {

using namespace nimbara::test;

// The second sst cell equals the fill value, which puts one null among the six rows. The 06:00 in
// the time units gives every date a fractional day number: time 0 becomes 36526.25.
constexpr char kCdl[] = R"(netcdf v {
dimensions: time = 3 ; station = 2 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01 06:00" ;
  float station(station) ;
  float sst(time, station) ; sst:_FillValue = -1.f ;
  short count(time, station) ;
data:
  time = 0, 1.5, 2 ;
  station = 10, 20 ;
  sst = 1.5, -1, 2.5, 3.5, 4.5, 5.5 ;
  count = 1, 2, 3, 4, 5, 6 ;
}
)";

// A cell as the export writes it: null as the no-data value, a date as its day number.
Json Expected(const VARIANT& v) {
  // A float widens to double without loss, so 2.5f compares equal to 2.5. A type with no case here
  // becomes text such as "vt11", which makes the comparison fail with the type number in the
  // message.
  switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
      return -9999;
    case VT_I2:
      return v.iVal;
    case VT_I4:
      return v.lVal;
    case VT_R4:
      return static_cast<double>(v.fltVal);
    case VT_R8:
    case VT_DATE:
      return v.dblVal;
    case VT_BSTR:
      return Utf8(v.bstrVal);
    default:
      return "vt" + std::to_string(v.vt);
  }
}

// Members are destroyed in reverse order of declaration, so opened_ lets go of its file before
// dir_ is destroyed.
class TableRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_ / "v.nc");
    opened_ = OpenThroughFactory(dir_ / "v.nc");
    ASSERT_TRUE(opened_.workspace);
  }
  // Variables and row dimensions have to be set before OpenView, which builds the table from them.
  // A failed open is reported here but does not stop the test, so callers assert the returned
  // pointer before they use it.
  ComPtr<ITable> OpenTable(const std::vector<std::u16string>& variables, const std::vector<std::u16string>& rows) {
    ComPtr<IMDDatasetView> view = ListView(3, opened_.name.get());
    const auto table_view = view.As<IMDTableView>();
    table_view->put_Variables(StringList(variables).get());
    table_view->put_RowDimensions(StringList(rows).get());
    ComPtr<IDataset> dataset;
    EXPECT_EQ(opened_.workspace.As<IMDWorkspace>()->OpenView(qm::BString(u"view").get(), view.get(), dataset.put()),
              S_OK);
    return dataset.As<ITable>();
  }

  TempDir dir_;
  OpenedFile opened_;
};

TEST_F(TableRoundTrip, EveryFieldOfATableViewIsWrittenAsTheViewReadsIt) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<ITable> table = OpenTable({u"sst", u"count"}, {u"time", u"station"});
  ASSERT_TRUE(table);
  std::vector<std::string> names = FieldNames(table.get());
  names.erase(names.begin());  // the object id
  std::vector<std::u16string> fields;
  for (const std::string& n : names) fields.push_back(qm::Utf8ToUtf16(n));
  LONGLONG rows = 0;
  ASSERT_EQ(table->CountRows(nullptr, &rows), S_OK);
  // Three times by two stations; the null sst cell still counts as a row.
  ASSERT_EQ(rows, 6);

  const fs::path out = dir_ / "out.nc";
  const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
  // With no dimension fields named, every field except the object id is written as a variable of
  // its own, one value per row.
  ComPtr<IStringArray> var_fields = Strings(fields), units = Strings({}), dims = Strings({}), dim_units = Strings({});
  ASSERT_EQ(workspace->ExportTable(table.get(), var_fields.get(), units.get(), dims.get(), dim_units.get()), S_OK);
  const Json readers = ReadersOf(out);
  ASSERT_TRUE(readers.is_object());
  for (size_t f = 0; f < fields.size(); ++f) {
    Json expected = Json::array();
    for (LONGLONG oid = 1; oid <= rows; ++oid) {
      ComPtr<IRow> row;
      ASSERT_EQ(table->GetRowByOID(oid, row.put()), S_OK);
      qm::Variant value;
      // names and fields no longer hold the object id, so entry f is field f + 1 of the row.
      ASSERT_EQ(row->get_Value(static_cast<LONG>(f + 1), &value), S_OK);
      expected.push_back(Expected(value));
    }
    EXPECT_EQ(readers.at("netcdf4").at("variables").at(names[f]).at("values"), expected) << names[f];
  }
}

TEST_F(TableRoundTrip, AVariableOnItsOwnDimensionsComesBackAsTheFileHeldIt) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<ITable> table = OpenTable({u"sst"}, {u"time", u"station"});
  ASSERT_TRUE(table);
  const fs::path out = dir_ / "grid.nc";
  const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
  // Naming time and station as dimension fields folds the six rows back into a 3 by 2 sst. The two
  // dimensions are then written once per step, not once per row: three times and two stations.
  ComPtr<IStringArray> vars = Strings({u"sst"}), units = Strings({}), dims = Strings({u"time", u"station"}),
                       dim_units = Strings({});
  ASSERT_EQ(workspace->ExportTable(table.get(), vars.get(), units.get(), dims.get(), dim_units.get()), S_OK);
  const Json readers = ReadersOf(out);
  ASSERT_TRUE(readers.is_object());
  const Json& vars_read = readers.at("netcdf4").at("variables");
  EXPECT_EQ(vars_read.at("sst").at("dimensions"), Json::array({"time", "station"}));
  // The fill cell is null in the view and the export's no-data value in the file.
  EXPECT_EQ(vars_read.at("sst").at("values"), Json::array({1.5, -9999.0, 2.5, 3.5, 4.5, 5.5}));
  EXPECT_EQ(vars_read.at("station").at("values"), Json::array({10.0, 20.0}));
  // The view's dates (2000-01-01 06:00 on) as day numbers since 1899-12-30, decoded by xarray.
  EXPECT_EQ(vars_read.at("time").at("values"), Json::array({36526.25, 36527.75, 36528.25}));
  // Traced for the second step: 36526.25 plus 1.5 days is 36527.75, which is 18:00 on 2 January.
  EXPECT_EQ(readers.at("xarray").at("variables").at("time").at("values"),
            Json::array({"2000-01-01T06:00:00", "2000-01-02T18:00:00", "2000-01-03T06:00:00"}));
}

}  // namespace
