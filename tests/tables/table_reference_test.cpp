// Every field of every row of table views of generated files equals what a python3-netcdf4
// script computes from the stored values (tests/tables/table_reference.py), whose row order and
// row-dimension values xarray's to_dataframe confirms; both insertions give these rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/where_clause.h"
#include "table_fixture.h"

namespace {

using namespace nimbara::test;

constexpr const char* kPython = "/usr/bin/python3";

// The data sit at the edges of their types: the lowest and highest shorts, unsigned values above
// the signed range, a denormal float, NaNs, empty and non-ASCII texts. In time, 8760 hours are 365
// days, and day has a value before its own epoch, -0.75. Most variables run over time and station,
// so that one view can hold them together.
constexpr char kCdl[] = R"(netcdf r {
dimensions:
  time = 4 ; station = 3 ; strlen = 5 ; level = 2 ; bare = 2 ; empty = UNLIMITED ;
variables:
  double time(time) ; time:units = "hours since 2001-02-03 04:05:06" ; time:calendar = "noleap" ;
  double day(time) ; day:units = "days since 1950-01-01" ; day:calendar = "standard" ;
  float station(station) ;
  short packed(time, station) ; packed:scale_factor = 0.01f ; packed:add_offset = 10.f ;
    packed:_FillValue = -1s ; packed:missing_value = -2s ;
  short packed_d(time, station) ; packed_d:scale_factor = 0.001 ; packed_d:_FillValue = 32767s ;
  double dnan(time, station) ;
  ubyte ub(time, station) ;
  byte sb(time, station) ;
  ushort us(time, station) ;
  uint ui(time, station) ;
  int64 i64(time, station) ;
  uint64 u64(time, station) ;
  float f(time, station) ;
  char name(station, strlen) ;
  char name3(time, station, strlen) ;
  string label(station) ;
  int deep(time, level, station) ;
  int over_station(station) ;
  int e(empty) ;
  float bare_var(bare, station) ;
data:
  time = 0, 25.5, 8760, 9000 ;
  day = 0, 1.25, 18262.5, -0.75 ;
  station = 1.5, 2.5, 3.5 ;
  packed = 1234, -1, -2, 0, 5, 32767, -32768, 7, 8, 9, 10, 11 ;
  packed_d = 1, 32767, 3, -4, 5, 6, 7, 8, 9, 10, 11, 12 ;
  dnan = 1.5, NaN, -3, 1e300, 5, 6, 7, 8, 9, 10, 11, -1.7976931348623157e308 ;
  ub = 0, 200, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  sb = -128, -5, 127, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  us = 0, 40000, 65535, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  ui = 0, 3000000000, 4294967295, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  i64 = 0, -1, 9223372036854775807, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  u64 = 0, 18446744073709551615, 9223372036854775808, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  f = 0.1, NaN, -3.4028235e38, 1e-40, 2, 3, 4, 5, 6, 7, 8, 9 ;
  name = "alpha", "b\303\251", "" ;
  name3 = "t0s0", "t0s1", "t0s2", "t1s0", "t1s1", "t1s2", "t2s0", "t2s1", "t2s2", "t3s0", "t3s1", "t3s2" ;
  label = "one", "\316\261\316\262", "" ;
  deep = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 ;
  over_station = 100, 200, 300 ;
  bare_var = 1, 2, 3, 4, 5, 6 ;
}
)";

// A field as the reference prints it.
std::string FieldText(const VARIANT& v) {
  // The longest text of %.17g has 24 characters, and snprintf would cut a longer one short instead
  // of writing past the buffer.
  char buffer[64];
  switch (v.vt) {
    case VT_NULL:
      return "null";
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_I8:
      return std::to_string(v.llVal);
    case VT_R4:
      // Nine significant digits tell any two floats apart, as 17 do for doubles below, so equal
      // texts mean equal values and no tolerance is needed.
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v.fltVal));
      return buffer;
    case VT_R8:
      std::snprintf(buffer, sizeof buffer, "%.17g", v.dblVal);
      return buffer;
    case VT_DATE:
      // Six decimals of a day are steps of 0.0864 seconds, which hides the last bits of rounding
      // in two separate date calculations but not an error of a second.
      std::snprintf(buffer, sizeof buffer, "D%.6f", platform::where::DayNumberOfDate(v.date));
      return buffer;
    case VT_BSTR:
      return qm::Utf16ToUtf8(BstrView(v.bstrVal));
    default:
      // An empty cell also ends here, as vt0, so it cannot pass for a null.
      return "vt" + std::to_string(v.vt);
  }
}

std::vector<std::string> ModuleRows(ITable* table, int32_t count) {
  std::vector<std::string> rows;
  const size_t fields = FieldNames(table).size();
  for (LONGLONG oid = 1; oid <= count; ++oid) {
    ComPtr<IRow> row;
    EXPECT_EQ(table->GetRowByOID(oid, row.put()), S_OK);
    // A missing row ends the list early, which keeps a null row from being read and makes the
    // comparison with the reference fail as well.
    if (!row) break;
    std::string line;
    // Starts at 1 to leave out the OID, which is not among the fields compared with the script's
    // output.
    for (size_t i = 1; i < fields; ++i) {
      qm::Variant value;
      row->get_Value(static_cast<LONG>(i), &value);
      line += (i > 1 ? "|" : "") + FieldText(value);
    }
    rows.push_back(line);
  }
  return rows;
}

std::string Join(const std::vector<std::u16string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + qm::Utf16ToUtf8(name);
  return text;
}

// The selections are two parallel lists: indices[i] belongs to selected[i], and Check reads as
// many indices as there are selected names.
struct ViewCase {
  const char* label;
  std::vector<std::u16string> variables, rows, selected;
  std::vector<LONG> indices;
};

class TableReference : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    NIMBARA_REQUIRE_PYTHON_MODULE("cftime");
    NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
    RegisterModule();
  }
  // A failed ASSERT in Check returns before the budget is put back there. This call keeps the
  // budget of 16 from staying in force after the test.
  void TearDown() override { vexo::testing::SetMemoryBudget(0); }

  void Check(const fs::path& file, const ViewCase& c) {
    SCOPED_TRACE(c.label);
    const char* source = std::getenv("NIMBARA_TEST_SOURCE_DIR");
    const fs::path script = fs::path(source ? source : "") / "tables" / "table_reference.py";
    // Single quotes keep each argument whole in the shell, also when a path contains spaces or a
    // list is empty. An empty list of rows still has to arrive as an argument, or the selections
    // would move into its place.
    std::string command = std::string(kPython) + " '" + script.string() + "' '" + file.string() + "' '" +
                          Join(c.variables) + "' '" + Join(c.rows) + "'";
    for (size_t i = 0; i < c.selected.size(); ++i)
      command += " '" + qm::Utf16ToUtf8(c.selected[i]) + "=" + std::to_string(c.indices[i]) + "'";
    int code = -1;
    // Error output is merged into the captured text so that the assertion below can show why the
    // script failed.
    const std::string output = RunCommand(command + " 2>&1", &code);
    ASSERT_EQ(code, 0) << output.substr(0, 2000);
    std::vector<std::string> expected;
    std::istringstream in(output);
    // One line stands for one row. A script that prints nothing gives an empty list, which is what
    // the size-0 dimension needs.
    for (std::string line; std::getline(in, line);) expected.push_back(line);

    OpenedFile opened = OpenThroughFactory(file);
    // Kept so that the buffered pass runs under the budget found here and the next Check starts
    // from the same one.
    const uint64_t budget = vexo::testing::MemoryBudget();
    for (const bool forced : {false, true}) {
      SCOPED_TRACE(forced ? "row by row, the columns beyond the budget" : "buffered");
      // A budget that holds one element but no column sends the build down the row-by-row path.
      vexo::testing::SetMemoryBudget(forced ? 16 : budget);
      ComPtr<ITable> table;
      int32_t count = -1;
      // The row-by-row argument is false in both passes, so the budget alone decides the path.
      // This covers the choice itself, which a forced flag would bypass.
      ASSERT_EQ(vexo::testing::BuildTable(opened.workspace.get(), StringList(c.variables).get(),
                                          StringList(c.rows).get(), StringList(c.selected).get(),
                                          LongList(c.indices).get(), false, table.put(), &count),
                S_OK);
      // Both passes are held against the same reference and not against each other, so an error
      // common to both paths still shows.
      EXPECT_EQ(ModuleRows(table.get(), count), expected);
    }
    vexo::testing::SetMemoryBudget(budget);
  }

  TempDir dir_;
};

TEST_F(TableReference, GeneratedViewsMatchTheReference) {
  const fs::path file = dir_.path() / "r.nc";
  // Written once for all cases; Check opens it anew for each view.
  Ncgen(kCdl, file);
  const ViewCase cases[] = {
      {"every cell kind",
       {u"packed", u"packed_d", u"dnan", u"ub", u"sb", u"us", u"ui", u"i64", u"u64", u"f", u"name", u"name3",
        u"label", u"day", u"over_station"},
       {u"time", u"station"},
       {},
       {}},
      {"a selected level", {u"deep"}, {u"time", u"station"}, {u"level"}, {1}},
      {"a dimension iterated and selected", {u"deep", u"packed"}, {u"time", u"level", u"station"}, {u"level"}, {1}},
      {"a bare dimension", {u"bare_var"}, {u"bare", u"station"}, {}, {}},
      {"a size-0 dimension", {u"e"}, {u"empty"}, {}, {}},
      {"a variable named like a row dimension", {u"packed", u"station", u"name"}, {u"station"}, {u"time"}, {2}},
      {"text over three dimensions with a selection", {u"name3", u"label"}, {u"station"}, {u"time"}, {3}},
      {"text first, over two row dimensions", {u"name3", u"ub"}, {u"time", u"station"}, {}, {}},
  };
  for (const ViewCase& c : cases) Check(file, c);
}

}  // namespace

namespace {

TEST_F(TableReference, ViewsOfTheSharedTestDataMatchTheReference) {
  NIMBARA_REQUIRE_TESTDATA(dsg, "dsg/timeseries-orthogonal.cdl");
  NIMBARA_REQUIRE_TESTDATA(nans, "cdl/ref_tst_nans.cdl");
  NIMBARA_REQUIRE_TESTDATA(packed, "packing/issue671.nc");
  // The CDL sources are turned into files in the temporary directory, whereas the packed file is
  // NetCDF already and is read where it lies.
  const fs::path series = dir_.path() / "series.nc";
  const fs::path with_nans = dir_.path() / "nans.nc";
  NcgenFile(dsg, series);
  NcgenFile(nans, with_nans);
  Check(series, {"a time series over stations", {u"humidity", u"lon", u"lat", u"station_name"},
                 {u"time", u"station"}, {}, {}});
  Check(series, {"the stations", {u"station_name", u"alt"}, {u"station"}, {}, {}});
  Check(with_nans, {"NaNs", {u"fvar", u"dvar"}, {u"dim"}, {}, {}});
  // numCells is iterated while numRows stays at index 1500, so the read has to start far inside
  // the variable and not at its first value.
  Check(packed, {"packed shorts", {u"soil_moisture"}, {u"numCells"}, {u"numRows"}, {1500}});
}

}  // namespace
