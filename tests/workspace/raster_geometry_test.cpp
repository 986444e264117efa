// GetRasterGeometry: the raster geometry property set of a view, numbered and scanned cells,
// its failures, and agreement with what the CF conventions make of the coordinates (numpy) and
// with the geotransform of Debian's GDAL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "workspace/raster_geometry_helpers.h"

namespace {

using namespace nimbara::test;

// The tests compare this list with the returned keys as a whole vector, so it fixes the sequence
// of the names as well as the names themselves. Scanned cells put both pixel sizes before the
// extent.
const std::vector<std::string> kScannedKeys = {"Raster_Width", "Raster_Height", "Raster_Pixel_Width",
                                               "Raster_Pixel_Height", "Raster_Extent"};
// The same five names as for scanned cells, but with the extent ahead of the pixel sizes. A test
// that expects this order therefore also shows that the cells were numbered and not scanned.
const std::vector<std::string> kNumberedKeys = {"Raster_Width", "Raster_Height", "Raster_Extent",
                                                "Raster_Pixel_Width", "Raster_Pixel_Height"};

// Each odd dimension or variable here serves a test: time is unlimited and gets no data, so its
// length is 0; len and other have no variable of their own name; names holds text strings. The
// latitudes run from north to south, and lon gets no data in this text because WriteLongitudes
// adds it.
const char* kGlobe = R"(netcdf globe {
dimensions: lat = 180 ; lon = 360 ; time = UNLIMITED ; names = 3 ; len = 4 ; other = 2 ;
variables:
  double lat(lat) ;
  float lon(lon) ;
  float temp(lat, lon) ;
  double time(time) ;
  string names(names) ;
  char codes(names, len) ;
data:
  lat = 89.5, 88.5, 87.5, 86.5, 85.5, 84.5, 83.5, 82.5, 81.5, 80.5, 79.5, 78.5, 77.5, 76.5, 75.5, 74.5, 73.5, 72.5,
    71.5, 70.5, 69.5, 68.5, 67.5, 66.5, 65.5, 64.5, 63.5, 62.5, 61.5, 60.5, 59.5, 58.5, 57.5, 56.5, 55.5, 54.5,
    53.5, 52.5, 51.5, 50.5, 49.5, 48.5, 47.5, 46.5, 45.5, 44.5, 43.5, 42.5, 41.5, 40.5, 39.5, 38.5, 37.5, 36.5,
    35.5, 34.5, 33.5, 32.5, 31.5, 30.5, 29.5, 28.5, 27.5, 26.5, 25.5, 24.5, 23.5, 22.5, 21.5, 20.5, 19.5, 18.5,
    17.5, 16.5, 15.5, 14.5, 13.5, 12.5, 11.5, 10.5, 9.5, 8.5, 7.5, 6.5, 5.5, 4.5, 3.5, 2.5, 1.5, 0.5, -0.5, -1.5,
    -2.5, -3.5, -4.5, -5.5, -6.5, -7.5, -8.5, -9.5, -10.5, -11.5, -12.5, -13.5, -14.5, -15.5, -16.5, -17.5, -18.5,
    -19.5, -20.5, -21.5, -22.5, -23.5, -24.5, -25.5, -26.5, -27.5, -28.5, -29.5, -30.5, -31.5, -32.5, -33.5, -34.5,
    -35.5, -36.5, -37.5, -38.5, -39.5, -40.5, -41.5, -42.5, -43.5, -44.5, -45.5, -46.5, -47.5, -48.5, -49.5, -50.5,
    -51.5, -52.5, -53.5, -54.5, -55.5, -56.5, -57.5, -58.5, -59.5, -60.5, -61.5, -62.5, -63.5, -64.5, -65.5, -66.5,
    -67.5, -68.5, -69.5, -70.5, -71.5, -72.5, -73.5, -74.5, -75.5, -76.5, -77.5, -78.5, -79.5, -80.5, -81.5, -82.5,
    -83.5, -84.5, -85.5, -86.5, -87.5, -88.5, -89.5 ;
}
)";

// Longitudes 0.5, 1.5, ..., 359.5 written after ncgen: 360 values are too many to spell out.
void WriteLongitudes(const fs::path& file) {
  // The number before ".5" is the loop index, and the first value goes without a separator: i = 0
  // gives "0.5", i = 1 gives ", 1.5" and i = 359 gives ", 359.5".
  std::string values;
  for (int i = 0; i < 360; ++i) values += (i ? ", " : "") + std::to_string(i) + ".5";
  std::string cdl = kGlobe;
  // The 8 is the length of the text searched for, counting the newline, so both must change
  // together. That text occurs once, at the end of the latitudes. If an edit of kGlobe removed it,
  // find would give npos and replace would throw.
  cdl.replace(cdl.find("-89.5 ;\n"), 8, "-89.5 ;\n  lon = " + values + " ;\n");
  Ncgen(cdl, file);
}

// SetUp runs anew for each test, so every test has its own file and its own interface pointer.
// Members are destroyed in reverse order, which releases ws_ before dir_ goes; keep dir_ declared
// first.
class GlobeGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteLongitudes(dir_ / "globe.nc");
    auto connection = Connected(dir_ / "globe.nc");
    ws_ = QueryAs<INetCDFWorkspaceImpl>(connection.get());
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // ws_ without checking it for null.
    ASSERT_TRUE(ws_);
  }
  TempDir dir_;
  ComPtr<INetCDFWorkspaceImpl> ws_;
};

// The extent runs through the centres of the outermost cells and not along their edges: 0.5 to
// 359.5 and not 0 to 360. The step follows from the same values, (359.5 - 0.5) / 359 = 1. The
// latitudes are stored downwards, so ymin is the last stored value and ymax the first.
TEST_F(GlobeGeometry, ScannedCellsGiveStepsAndTheCentresOfTheOutermostCells) {
  const RasterGeometry g = GeometryOf(ws_.get(), u"lon", u"lat");
  ASSERT_EQ(g.hr, S_OK);
  EXPECT_EQ(g.keys, kScannedKeys);
  EXPECT_EQ(g.columns, 360);
  EXPECT_EQ(g.rows, 180);
  EXPECT_DOUBLE_EQ(g.cell_width, 1.0);   // float longitudes, scanned as floats
  EXPECT_DOUBLE_EQ(g.cell_height, 1.0);  // latitudes stored from north to south: positive
  EXPECT_DOUBLE_EQ(g.xmin, 0.5);
  EXPECT_DOUBLE_EQ(g.xmax, 359.5);
  EXPECT_DOUBLE_EQ(g.ymin, -89.5);
  EXPECT_DOUBLE_EQ(g.ymax, 89.5);
}

// One axis without a coordinate variable is enough to have both numbered: in the first case lat
// has values from 89.5 to -89.5, yet its rows are expected as 0 to 179. Numbering starts at 0 with
// a step of 1, so the far end is the count less one, 3 for the 4 columns of len.
TEST_F(GlobeGeometry, WithoutACoordinateVariableTheCellsAreNumbered) {
  struct Case {
    const char* label;
    const char16_t* x;
    const char16_t* y;
    LONG columns, rows;
  };
  const Case cases[] = {
      {"x names a dimension without a variable, y has one", u"len", u"lat", 4, 180},
      {"both without variables", u"len", u"other", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RasterGeometry g = GeometryOf(ws_.get(), c.x, c.y);
    ASSERT_EQ(g.hr, S_OK);
    EXPECT_EQ(g.keys, kNumberedKeys);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.cell_width, 1.0);
    EXPECT_EQ(g.cell_height, 1.0);
    EXPECT_EQ(g.xmin, 0.0);
    EXPECT_EQ(g.ymin, 0.0);
    EXPECT_EQ(g.xmax, c.columns - 1.0);
    EXPECT_EQ(g.ymax, c.rows - 1.0);
  }
}

// In each case one of the two names is usable and the other is not, so the failure can be traced
// to a single axis.
TEST_F(GlobeGeometry, Failures) {
  struct Case {
    const char* label;
    const char16_t* x;
    const char16_t* y;
  };
  const Case cases[] = {
      {"a dimension of length 0", u"lon", u"time"},
      {"a name that is neither a dimension nor a variable", u"nowhere", u"lat"},
      {"coordinates of text strings", u"names", u"lat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GeometryOf(ws_.get(), c.x, c.y).hr, E_FAIL);
  }
  // Both names are good here, which leaves the null output pointers as the sole reason to fail.
  // The expected code differs from the E_FAIL of an axis that gives no geometry.
  EXPECT_EQ(ws_->GetRasterGeometry(Bstr(u"lon").get(), Bstr(u"lat").get(), nullptr, nullptr, nullptr), E_POINTER);
}

// The steps of x are 1, 1 and 2 while y is even, so x alone denies the geometry. For
// IsIrregularlySpaced the same axis is no error: the call succeeds and its answer is true.
TEST(RasterGeometry, AnUnevenAxisHasNoGeometryAndIsIrregular) {
  TempDir dir;
  auto ws = WorkspaceOver(dir, R"(netcdf uneven {
dimensions: y = 2 ; x = 4 ;
variables: double y(y) ; double x(x) ;
data: y = 0, 1 ; x = 0, 1, 2, 4 ;
}
)");
  EXPECT_EQ(GeometryOf(ws.get(), u"x", u"y").hr, E_FAIL);
  // Starting from the opposite of the expected answer makes the test fail if the call succeeds
  // without writing its output.
  VARIANT_BOOL irregular = VARIANT_FALSE;
  EXPECT_EQ(ws->IsIrregularlySpaced(Bstr(u"x").get(), &irregular), S_OK);
  EXPECT_EQ(irregular, VARIANT_TRUE);
}

// ---- agreement with the CF meaning of the coordinates and with GDAL ----

constexpr const char* kPython = "/usr/bin/python3";
// The exit status by which the reference script reports a Python module it cannot import.
// RunReference treats it as a reason to skip and any other nonzero status as a failure, so the
// script must use the same number.
constexpr int kModuleMissing = 77;

// One output line of the script, filled from left to right by RunReference. The numbers are
// present for a CASE with status OK and for a GDAL line; in other lines they keep their zeros. A
// GDAL line has no status, so that stays empty.
struct ReferenceLine {
  std::string kind;    // CASE, GDAL, NOGDAL
  std::string status;  // of a CASE: OK, FAIL (no geometry), NOCF (the module's own rule gives one)
  std::string variable, x, y;
  LONG columns = 0, rows = 0;
  double values[6] = {};      // cell width, cell height, xmin, ymin, xmax, ymax
  double tolerances[4] = {};  // of the cell width, the cell height, the x and the y extent
  std::string rest;
};

using ReferenceLines = std::map<std::string, std::vector<ReferenceLine>>;  // by file

// One run of the reference script over all files; empty, with `why`, when it cannot run here.
ReferenceLines RunReference(const std::string& mode, const std::vector<fs::path>& files, std::string* why) {
  // Without the variable the script path is relative, and so is looked up from the directory the
  // test runs in.
  const char* source = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(source ? source : "") / "workspace" / "raster_geometry_reference.py";
  if (!fs::exists(kPython)) {
    *why = "Debian's python3 is not installed";
    return {};
  }
  std::string command = std::string(kPython) + " '" + script.string() + "' " + mode;
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  int code = 0;
  // Standard error is thrown away, so that warnings of the Python libraries cannot get in among
  // the lines parsed below.
  const std::string output = RunCommand(command + " 2>/dev/null", &code);
  // This must come before the check for 0, or a machine without the module would report a failed
  // script instead of a reason to skip.
  if (code == kModuleMissing) {
    *why = mode == "gdal" ? "python3-gdal is not installed" : "python3-netcdf4 or python3-numpy is not installed";
    return {};
  }
  // This does not end the function: the test is marked as failed, but the lines that were printed
  // are still parsed, and `why` stays untouched.
  EXPECT_EQ(code, 0) << "the reference script failed";
  ReferenceLines lines;
  // Points at the list of the file being read. Insertions into a std::map leave its other elements
  // in place, so the pointer stays good while files are added. Lines ahead of the first FILE line
  // are dropped because it is still null.
  std::vector<ReferenceLine>* current = nullptr;
  std::istringstream in(output);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    ReferenceLine line;
    fields >> line.kind;
    if (line.kind == "FILE") {
      std::string path;
      // The rest of the line is taken whole, so a path may contain blanks. It becomes the key that
      // CompareWithReferences looks up with file.string(), so the script must print the path just
      // as it was given.
      std::getline(fields >> std::ws, path);
      current = &lines[path];
      continue;
    }
    fields >> line.variable >> line.x >> line.y;
    if (line.kind == "CASE") fields >> line.status;
    // For the grid north_up below, the numbers of an OK line stand for 3 columns, 4 rows, then
    // 0.5, 1, 0.25, 0.5, 1.25, 3.5 as cell width, cell height, xmin, ymin, xmax, ymax, then the
    // four tolerances. Reading them from a line without numbers would put the stream in a failed
    // state and lose the rest of its text.
    if (line.status == "OK" || line.kind == "GDAL") {
      fields >> line.columns >> line.rows;
      for (double& v : line.values) fields >> v;
      for (double& t : line.tolerances) fields >> t;
    }
    // What remains keeps its leading blank, which is why the trace in CompareWithReferences
    // appends it without a separator.
    std::getline(fields, line.rest);
    if (current) current->push_back(line);
  }
  return lines;
}

// Our geometry against a reference line with its tolerances.
void ExpectGeometry(const RasterGeometry& g, const ReferenceLine& r) {
  EXPECT_EQ(g.columns, r.columns);
  EXPECT_EQ(g.rows, r.rows);
  const double values[6] = {g.cell_width, g.cell_height, g.xmin, g.ymin, g.xmax, g.ymax};
  const char* names[6] = {"cell width", "cell height", "xmin", "ymin", "xmax", "ymax"};
  // Six values share four tolerances: both ends of an axis use the one of its extent, so xmin (2)
  // and xmax (4) take entry 2, and ymin (3) and ymax (5) take entry 3.
  const int tolerance_of[6] = {0, 1, 2, 3, 2, 3};
  for (int i = 0; i < 6; ++i) {
    // The bound is inclusive, so a tolerance of 0 asks for equality. A NaN on our side fails as
    // well, since no comparison with NaN holds.
    EXPECT_LE(std::fabs(values[i] - r.values[i]), r.tolerances[tolerance_of[i]])
        << names[i] << ": " << values[i] << " against " << r.values[i];
  }
}

// Compares every grid of the files with the CF reference and every grid that GDAL opens with
// GDAL's geotransform; answers the names of the files GDAL checked (nothing, with `skipped`,
// when a reference cannot run here).
std::set<std::string> CompareWithReferences(const std::vector<fs::path>& files, std::string* skipped) {
  const ReferenceLines cf = RunReference("cf", files, skipped);
  if (!skipped->empty()) return {};
  // A missing GDAL does not stop the function: `skipped` is set and the map is empty, but the loop
  // still checks the files against the CF reference. The caller learns of the gap afterwards.
  const ReferenceLines gdal = RunReference("gdal", files, skipped);
  std::set<std::string> checked_by_gdal;
  for (const fs::path& file : files) {
    auto connection = Connected(file);
    auto ws = QueryAs<INetCDFWorkspaceImpl>(connection.get());
    // Asks for the geometry with the x and y names of the reference line, so both sides speak of
    // the same pair of axes.
    const auto ours = [&](const ReferenceLine& r) {
      return GeometryOf(ws.get(), qm::Utf8ToUtf16(r.x), qm::Utf8ToUtf16(r.y));
    };
    const auto found = cf.find(file.string());
    EXPECT_TRUE(found != cf.end() && !found->second.empty()) << "no grid in " << file;
    // The expectation above records the failure without leaving the loop; this guard keeps `found`
    // from being dereferenced at the end of the map and lets the other files be compared.
    if (found == cf.end()) continue;
    for (const ReferenceLine& r : found->second) {
      // A curvilinear pair or unwritten coordinates have no CF geometry; the module's rule
      // (the first row and column, the values as stored) gives one, which is not checked here.
      if (r.status == "NOCF") continue;
      SCOPED_TRACE(file.filename().string() + " " + r.variable + " x=" + r.x + " y=" + r.y + r.rest);
      const RasterGeometry g = ours(r);
      // Agreement on a refusal counts too: where the coordinates give no geometry, a success of
      // the module is the error.
      if (r.status != "OK") {
        EXPECT_TRUE(FAILED(g.hr)) << "a geometry the coordinates do not give: cell width " << g.cell_width;
        continue;
      }
      EXPECT_EQ(g.hr, S_OK);
      if (SUCCEEDED(g.hr)) ExpectGeometry(g, r);
    }
    const auto opened = gdal.find(file.string());
    // A file without GDAL lines passes silently here. GeneratedGrids catches an unexpected gap
    // through the returned set.
    if (opened == gdal.end()) continue;
    for (const ReferenceLine& r : opened->second) {
      if (r.kind != "GDAL") continue;
      SCOPED_TRACE(file.filename().string() + " " + r.variable + " against GDAL");
      const RasterGeometry g = ours(r);
      EXPECT_EQ(g.hr, S_OK);
      if (SUCCEEDED(g.hr)) ExpectGeometry(g, r);
      // The name goes in even if the comparison above failed, so the set says which files GDAL
      // gave a geotransform for and not which ones agreed. The stem matches GeneratedGrid::name
      // because the files are named after it.
      checked_by_gdal.insert(file.stem().string());
    }
  }
  return checked_by_gdal;
}

TEST(RasterGeometryReference, RealProjectedGrids) {
  NIMBARA_REQUIRE_TESTDATA(folder, "projections");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".nc") files.push_back(entry.path());
  std::string skipped;
  (void)CompareWithReferences(files, &skipped);  // which of them GDAL opens is GDAL's business
  // The skip comes after the comparison, so without GDAL the agreement with the CF reference has
  // already been checked.
  if (!skipped.empty()) NIMBARA_SKIP_OR_FAIL(skipped);
}

// Generated grids, each with CF axis attributes so that GDAL recognises its axes, and whether
// GDAL must give each a geotransform to compare with.
struct GeneratedGrid {
  // Also the stem of the generated file and the entry looked for in the set of files GDAL checked,
  // so it must be unique within kGrids.
  const char* name;
  bool opened_by_gdal;
  const char* cdl;
};
// Some values need unpacking or rounding first. In packed, x = 0, 2, 4, 6 means 10, 10.5, 11,
// 11.5, a step of 0.5, and y = 4, 2, 0 means 2, 1, 0. In large_float_offsets a float near 5400000
// moves in steps of 0.5, so 5400000.3 is stored as 5400000.5. In missing_coordinates the three
// variables a, b and c pair y with a NaN at the end, a NaN in the middle and a fill value in the
// middle.
const GeneratedGrid kGrids[] = {
    {"north_up", true, R"(netcdf north_up {
dimensions: lat = 4 ; lon = 3 ;
variables:
  double lat(lat) ; lat:units = "degrees_north" ;
  double lon(lon) ; lon:units = "degrees_east" ;
  float temp(lat, lon) ;
data: lat = 3.5, 2.5, 1.5, 0.5 ; lon = 0.25, 0.75, 1.25 ;
})"},
    {"south_up", true, R"(netcdf south_up {
dimensions: y = 4 ; x = 5 ;
variables:
  double y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  double x(x) ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  float data(y, x) ;
data: y = -1.5, -0.5, 0.5, 1.5 ; x = 10, 12, 14, 16, 18 ;
})"},
    {"packed", false, R"(netcdf packed {
dimensions: y = 3 ; x = 4 ;
variables:
  short x(x) ; x:scale_factor = 0.25 ; x:add_offset = 10. ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  short y(y) ; y:scale_factor = 0.5f ; y:_FillValue = -1s ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  float data(y, x) ;
data: x = 0, 2, 4, 6 ; y = 4, 2, 0 ;
})"},
    {"packed_double", false, R"(netcdf packed_double {
dimensions: y = 3 ; x = 4 ;
variables:
  short x(x) ; x:scale_factor = 0.25 ; x:add_offset = 10. ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  int y(y) ; y:scale_factor = 100. ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  float data(y, x) ;
data: x = 0, 2, 4, 6 ; y = 40, 20, 0 ;
})"},
    {"float_near_even", true, R"(netcdf float_near_even {
dimensions: y = 3 ; x = 10 ;
variables:
  float y(y) ; y:units = "degrees_north" ;
  float x(x) ; x:units = "degrees_east" ;
  float data(y, x) ;
data: y = 45.1, 45.2, 45.3 ; x = 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 ;
})"},
    {"large_float_offsets", true, R"(netcdf large_float_offsets {
dimensions: y = 3 ; x = 6 ;
variables:
  float y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  float x(x) ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  float data(y, x) ;
data: y = 5400000.3, 5399000.3, 5398000.3 ; x = 500000.1, 501000.1, 502000.1, 503000.1, 504000.1, 505000.1 ;
})"},
    {"latlon_2d", false, R"(netcdf latlon_2d {
dimensions: y = 3 ; x = 4 ;
variables:
  float lat(y, x) ; lat:units = "degrees_north" ;
  float lon(y, x) ; lon:units = "degrees_east" ;
  float temp(y, x) ; temp:coordinates = "lon lat" ;
data:
  lat = 50, 50, 50, 50, 51, 51, 51, 51, 52, 52, 52, 52 ;
  lon = 10, 11, 12, 13, 10, 11, 12, 13, 10, 11, 12, 13 ;
})"},
    {"no_x_variable", false, R"(netcdf no_x_variable {
dimensions: y = 3 ; x = 4 ;
variables:
  double y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  float data(y, x) ;
data: y = 0, 1, 2 ;
})"},
    {"single_row", false, R"(netcdf single_row {
dimensions: y = 1 ; x = 4 ;
variables:
  double y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  double x(x) ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  float data(y, x) ;
data: y = 5 ; x = 0, 2, 4, 6 ;
})"},
    // No CF geometry: the module must refuse these too.
    {"uneven", false, R"(netcdf uneven {
dimensions: y = 2 ; x = 4 ;
variables:
  double y(y) ; y:units = "degrees_north" ;
  double x(x) ; x:units = "degrees_east" ;
  float data(y, x) ;
data: y = 0, 1 ; x = 0, 1, 2, 4 ;
})"},
    {"missing_coordinates", false, R"(netcdf missing_coordinates {
dimensions: y = 2 ; x = 2 ; x3 = 3 ; f3 = 3 ;
variables:
  double y(y) ; y:units = "degrees_north" ;
  float x(x) ; x:units = "degrees_east" ;
  double x3(x3) ; x3:units = "degrees_east" ;
  float f3(f3) ; f3:units = "degrees_east" ; f3:_FillValue = -9999.f ;
  float a(y, x) ;
  float b(y, x3) ;
  float c(y, f3) ;
data: y = 0, 1 ; x = 0, NaNf ; x3 = 0, NaN, 2 ; f3 = 0, -9999.f, 2 ;
})"},
};

TEST(RasterGeometryReference, GeneratedGrids) {
  TempDir dir;
  std::vector<fs::path> files;
  for (const GeneratedGrid& grid : kGrids) {
    files.push_back(dir / (std::string(grid.name) + ".nc"));
    Ncgen(grid.cdl, files.back());
  }
  std::string skipped;
  const std::set<std::string> checked_by_gdal = CompareWithReferences(files, &skipped);
  // This must precede the counts: when a reference cannot run the set is empty, and every grid
  // marked as opened by GDAL would be reported as missed.
  if (!skipped.empty()) NIMBARA_SKIP_OR_FAIL(skipped);
  for (const GeneratedGrid& grid : kGrids) {
    // Checked in both directions: a grid that GDAL stops opening fails, and so does one marked
    // false that it begins to open. Without this the loss of a GDAL comparison would go unnoticed.
    EXPECT_EQ(checked_by_gdal.count(grid.name), grid.opened_by_gdal ? 1u : 0u) << grid.name;
  }
}

}  // namespace
