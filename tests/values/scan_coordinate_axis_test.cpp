// The axis scan behind GetRasterGeometry: smallest and largest coordinate, the step, and the
// one-percent test of the steps, over every kind of axis, asked through the workspace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nimbara/testing.h"
#include "workspace/raster_geometry_helpers.h"

namespace {

using namespace nimbara::test;

// Every x axis is a coordinate variable over a dimension of its own name; y is 0, 1.
const char* kAxes = R"(netcdf axes {
dimensions:
  y = 2 ; lon = 4 ; tol_ok = 3 ; tol_bad = 3 ; lat = 3 ; ulat = 3 ; filled = 4 ; nan_nodata = 4 ;
  nan_default = 4 ; nan_step = 2 ; inf_step = 2 ; single = 1 ; packed = 4 ; bytes = 3 ; chars = 3 ;
  longs = 3 ; floats = 3 ; far_apart = 3 ;
variables:
  double y(y) ;
  double lon(lon) ;
  double tol_ok(tol_ok) ;
  double tol_bad(tol_bad) ;
  double lat(lat) ;
  uint ulat(ulat) ;
  double filled(filled) ; filled:_FillValue = -9999. ;
  float nan_nodata(nan_nodata) ; nan_nodata:_FillValue = NaNf ;
  float nan_default(nan_default) ;
  double nan_step(nan_step) ; nan_step:_FillValue = NaN ;
  double inf_step(inf_step) ;
  double single(single) ;
  short packed(packed) ; packed:scale_factor = 0.5f ; packed:add_offset = 100.f ;
  byte bytes(bytes) ;
  char chars(chars) ;
  int64 longs(longs) ;
  float floats(floats) ;
  int far_apart(far_apart) ;
data:
  y = 0, 1 ;
  lon = 0, 0.5, 1.0, 1.5 ;
  tol_ok = 0, 1, 2.005 ;
  tol_bad = 0, 1, 2.02 ;
  lat = 10, 9, 8 ;
  ulat = 10, 9, 8 ;
  filled = 0, 1, -9999, 3 ;
  nan_nodata = 0, 1, NaN, 3 ;
  nan_default = 0, 1, NaN, 3 ;
  nan_step = 0, NaN ;
  inf_step = 0, Infinity ;
  single = 7 ;
  packed = 0, 2, 4, 6 ;
  bytes = 1, 2, 3 ;
  chars = "abc" ;
  longs = 1, 2, 3 ;
  floats = 0, 0.25, 0.5 ;
  far_apart = -2147483647, 0, 2147483647 ;
}
)";

// For an axis whose scan must fail, the numbers keep their zeros and are not compared.
struct AxisCase {
  const char* label;
  const char16_t* x;
  bool scans;
  double minimum = 0, maximum = 0, step = 0;
};

TEST(AxisScan, MinimumMaximumAndStepOfEveryKindOfAxis) {
  TempDir dir;
  auto ws = WorkspaceOver(dir, kAxes);
  // The step reported is the last one, as a positive number: tol_ok has steps 1 and 1.005, half a
  // percent apart, and gives 1.005. tol_bad has 1 and 1.02, two percent apart. For ulat, 9 - 10 in
  // unsigned arithmetic would be 4294967295. packed gives 100 + 0.5 * 6 = 103 at its end. Both
  // steps of far_apart are 2147483647, which a float would round to 2147483648.
  const AxisCase cases[] = {
      {"longitudes", u"lon", true, 0, 1.5, 0.5},
      {"a step within 1 % of the one before", u"tol_ok", true, 0, 2.005, 2.005 - 1.0},
      {"a step beyond 1 % of the one before", u"tol_bad", false},
      {"descending: the step is positive", u"lat", true, 8, 10, 1},
      {"descending unsigned: the step does not wrap", u"ulat", true, 8, 10, 1},
      {"a fill value inside breaks the steps", u"filled", false},
      {"a NaN with a NaN no-data value", u"nan_nodata", false},
      {"a NaN becomes the default no-data value", u"nan_default", false},
      {"a NaN first step", u"nan_step", false},
      {"an infinite first step", u"inf_step", false},
      {"a single value has no step", u"single", true, 7, 7, 0},
      {"packed: unpacked into floats", u"packed", true, 100, 103, 1},
      {"signed bytes", u"bytes", true, 1, 3, 1},
      {"text characters as signed bytes", u"chars", true, 'a', 'c', 1},
      {"64-bit integers have no no-data pair", u"longs", false},
      {"floats in their own type", u"floats", true, 0, 0.5, 0.25},
      {"integer steps beyond 2^31 are exact", u"far_apart", true, -2147483647.0, 2147483647.0, 2147483647.0},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.label);
    // y is the same well-formed axis each time, so a failure comes from the x axis under test.
    const RasterGeometry g = GeometryOf(ws.get(), c.x, u"y");
    if (!c.scans) {
      EXPECT_EQ(g.hr, E_FAIL);
      // A failed scan has no geometry to compare.
      continue;
    }
    ASSERT_EQ(g.hr, S_OK);
    EXPECT_DOUBLE_EQ(g.xmin, c.minimum);
    EXPECT_DOUBLE_EQ(g.xmax, c.maximum);
    // The step of the axis comes out as the cell width.
    EXPECT_DOUBLE_EQ(g.cell_width, c.step);
    EXPECT_DOUBLE_EQ(g.ymin, 0);
    EXPECT_DOUBLE_EQ(g.ymax, 1);
    EXPECT_DOUBLE_EQ(g.cell_height, 1);
  }
}

// A NaN or a no-data value inside an axis leaves a cell without its coordinate: the scan fails,
// also where the steps on both sides of it are alike (the type's default no-data value, or a
// NaN that the unpacking would turn into it).
TEST(AxisScan, AMissingCoordinateFailsTheScan) {
  // nan and default_nodata are CDL literals, pasted into the generated text as they stand.
  struct Type {
    const char* name;
    const char* nan;
    const char* default_nodata;  // the no-data value of a variable that declares none
  };
  const Type types[] = {{"float", "NaNf", "-3.4028234663852886e+38f"}, {"double", "NaN", "-1.7976931348623157e+308"}};
  // The empty string means that the variable gets no attribute, so its type's default no-data
  // value applies.
  const char* declarations[] = {"", "_FillValue", "missing_value"};
  // Three growing pieces of CDL, joined into one file after the last row has been added.
  std::string dimensions = "y = 2 ;", variables = "double y(y) ;", data = "y = 0, 1 ;";
  struct Row {
    std::string label, name;
    bool scans;
  };
  std::vector<Row> rows;
  // Appends one axis to the CDL pieces and the matching expectation to rows. The dimension and the
  // variable get the same name, which makes the variable a coordinate variable.
  const auto add = [&](const std::string& label, const std::string& type, const std::string& declared,
                       const std::string& fill, const std::vector<std::string>& values, bool scans) {
    // The number is the row's index, so names are unique as long as each call also pushes a row,
    // as the last statement does.
    const std::string name = "v" + std::to_string(rows.size());
    dimensions += " " + name + " = " + std::to_string(values.size()) + " ;";
    variables += " " + type + " " + name + "(" + name + ") ;";
    if (!declared.empty()) variables += " " + name + ":" + declared + " = " + fill + " ;";
    data += " " + name + " = ";
    // Commas go between values and not before the first.
    for (size_t i = 0; i < values.size(); ++i) data += (i ? ", " : "") + values[i];
    data += " ;";
    rows.push_back({label + " (" + type + (declared.empty() ? "" : ", " + declared) + ")", name, scans});
  };
  for (const Type& t : types) {
    // Float literals need the f in CDL, and a _FillValue must have the type of its variable.
    const std::string suffix = std::string(t.name) == "float" ? "f" : "";
    for (const std::string declared : declarations) {
      // Without a declaration the default no-data value itself is placed in the data.
      const std::string fill = declared.empty() ? t.default_nodata : "-9999." + suffix;
      add("a NaN second value", t.name, declared, fill, {"0", t.nan}, false);
      // Leaving the NaN out would hide the gap: 0 and 2 with one cell missing look like an even
      // axis.
      add("a NaN between even steps", t.name, declared, fill, {"0", t.nan, "2"}, false);
      // The step sizes alone would not reveal this value. With -9999 they are 9999 and 10001, well
      // within one percent of each other, and with the type's lowest value they are equal.
      add("the no-data value between even steps", t.name, declared, fill, {"0", fill, "2"}, false);
      // The control for the rows above: the same declaration scans when no value is missing, so
      // the failures come from the data and not from the attribute.
      add("no missing value", t.name, declared, fill, {"0", "1", "2"}, true);
    }
  }
  // An integer axis has no NaN, but its declared fill value must stop the scan in the same way.
  add("a declared fill value of an integer axis", "int", "_FillValue", "-9999", {"0", "-9999", "2"}, false);
  add("an integer axis that declares none", "int", "", "", {"0", "1", "2"}, true);

  TempDir dir;
  // One workspace serves all the rows, so the text is assembled once the pieces are complete.
  auto ws = WorkspaceOver(dir, "netcdf missing {\ndimensions: " + dimensions + "\nvariables: " + variables +
                                   "\ndata: " + data + "\n}\n");
  ASSERT_TRUE(ws);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const RasterGeometry g = GeometryOf(ws.get(), qm::Utf8ToUtf16(row.name), u"y");
    if (!row.scans) {
      // The geometry goes into the message to show what a wrongly accepted axis produced.
      EXPECT_EQ(g.hr, E_FAIL) << "cell width " << g.cell_width << ", x from " << g.xmin << " to " << g.xmax;
      continue;
    }
    ASSERT_EQ(g.hr, S_OK);
    // Exact comparison is fine here: 0, 1 and 2 have no rounding in float or double.
    EXPECT_EQ(g.cell_width, 1);
    EXPECT_EQ(g.xmin, 0);
    EXPECT_EQ(g.xmax, 2);
  }
}

// A coordinate variable over (the other axis, the scan dimension): every row is a run, and the
// steps of all rows form one chain.
std::string RowsCdl(const std::string& x_values) {
  return R"(netcdf rows {
dimensions: y = 2 ; x = 3 ;
variables: double y(y) ; double x(y, x) ;
data: y = 0, 1 ; x = )" +
         x_values + " ;\n}\n";
}

TEST(AxisScan, RowsAlongTheOtherAxisChainTheirSteps) {
  struct RowCase {
    const char* label;
    const char* values;
    bool scans;
    double minimum, maximum;
  };
  // The jump from 2 to 5 between the rows is not a step, because a run ends with its row. The step
  // of 1 is carried over, though, so a second row with steps of 2 fails against the first. The
  // minimum and maximum are taken over both rows.
  const RowCase cases[] = {
      {"rows with the same step", "0, 1, 2, 5, 6, 7", true, 0, 7},
      {"the smallest value in a later row", "5, 6, 7, -1, 0, 1", true, -1, 7},
      {"a later row with another step", "0, 1, 2, 0, 2, 4", false, 0, 0},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The values differ from case to case, so each one gets a directory and a file of its own.
    TempDir dir;
    auto ws = WorkspaceOver(dir, RowsCdl(c.values));
    const RasterGeometry g = GeometryOf(ws.get(), u"x", u"y");
    if (!c.scans) {
      EXPECT_EQ(g.hr, E_FAIL);
      continue;
    }
    ASSERT_EQ(g.hr, S_OK);
    // The columns come from the scan dimension, 3, not from the 6 stored values.
    EXPECT_EQ(g.columns, 3);
    EXPECT_DOUBLE_EQ(g.xmin, c.minimum);
    EXPECT_DOUBLE_EQ(g.xmax, c.maximum);
    EXPECT_DOUBLE_EQ(g.cell_width, 1);
  }
}

TEST(AxisScan, SelectionsFixTheDimensionsThatAreNeitherScannedNorWalked) {
  TempDir dir;
  auto ws = WorkspaceOver(dir, R"(netcdf fixed {
dimensions: t = 2 ; y = 2 ; x = 3 ;
variables: double y(y) ; double x(t, x) ;
data: y = 0, 1 ; x = 0, 1, 2, 10, 12, 14 ;
}
)");
  struct SelectionCase {
    const char* label;
    std::vector<std::pair<std::u16string, LONG>> selections;
    double minimum, maximum, step;
  };
  // t belongs to neither axis, so it stays at index 0 unless selected: 0, 1, 2 without a
  // selection, 10, 12, 14 with t = 1. Selecting x = 2 leaves a single value and thus a step of 0.
  // Index 5 lies beyond t's length of 2 and acts as no selection, not as an error.
  const SelectionCase cases[] = {
      {"no selection: the first row", {}, 0, 2, 1},
      {"the second row selected", {{u"t", 1}}, 10, 14, 2},
      {"the scan dimension selected: a run of one value", {{u"x", 2}}, 2, 2, 0},
      {"an index beyond the dimension selects nothing", {{u"t", 5}}, 0, 2, 1},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Both objects must live until GeometryOf returns, as it receives just their raw pointers.
    auto [names, indices] = Selections(c.selections);
    const RasterGeometry g = GeometryOf(ws.get(), u"x", u"y", names.get(), indices.get());
    ASSERT_EQ(g.hr, S_OK);
    EXPECT_DOUBLE_EQ(g.xmin, c.minimum);
    EXPECT_DOUBLE_EQ(g.xmax, c.maximum);
    EXPECT_DOUBLE_EQ(g.cell_width, c.step);
  }
}

TEST(AxisScan, AnAxisBeyondTheMemoryBudgetIsRefused) {
  TempDir dir;
  auto ws = WorkspaceOver(dir, kAxes);
  // lon scans successfully under the default budget in another test, so the refusal here is due to
  // the limit.
  vexo::testing::SetMemoryBudget(8);
  const RasterGeometry g = GeometryOf(ws.get(), u"lon", u"y");
  // Reset before the check, so that the limit does not stay in force for later tests in the
  // process.
  vexo::testing::SetMemoryBudget(0);
  // A refusal for memory is told apart from an unusable axis, which gives E_FAIL.
  EXPECT_EQ(g.hr, E_OUTOFMEMORY);
}

}  // namespace
