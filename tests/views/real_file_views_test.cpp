// Default variables and x/y coordinates of the real files of the shared test data. The
// expected answers were worked out by hand from each file's CF attributes (coordinate
// variables, "coordinates", "grid_mapping", standard names, the spacing of the coordinate
// values) and the rules of the default views; they are written down here, not computed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "units/netcdf_util.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;
using Texts = std::vector<std::string>;

constexpr LONG kRaster = 1, kFeatures = 2, kTable = 3;

struct Default {
  const char* variable;  // null: no variable suits (E_FAIL)
  Texts roles;
  Texts others;
};

struct RealFile {
  const char* path;  // in the shared test data
  Default raster;
  // True when the spacing test looks at a coordinate variable on the way to the raster
  // answer, so that the answer rests on it.
  bool raster_rests_on_spacing;
  Default features;
  Default table;
};

const RealFile kFiles[] = {
    // Projected grids: x and y by their standard names, evenly spaced.
    {"projections/laea_euro_air_temp.nc",
     {"air_temperature", {"projection_x_coordinate", "projection_y_coordinate", ""}, {}},
     true,
     {"air_temperature",
      {"projection_x_coordinate", "projection_y_coordinate"},
      {"projection_y_coordinate", "projection_x_coordinate", "forecast_period", "forecast_reference_time", "pressure",
       "time"}},
     {"air_temperature", {"projection_y_coordinate", "projection_x_coordinate"}, {}}},
    // lat(y, x) comes first but is a coordinate of tas, which suits; the scalar mapping has no
    // dimensions.
    {"projections/lcc_test.nc",
     {"tas", {"x", "y", ""}, {"time"}},
     true,
     {"tas", {"x", "y"}, {"time", "y", "x", "lat", "lon"}},
     {"lat", {"y", "x"}, {}}},
    {"projections/mercator_false_east_north.nc",
     {"psl", {"x", "y", ""}, {"time"}},
     true,
     {"psl", {"x", "y"}, {"time", "y", "x"}},
     {"psl", {"time", "y", "x"}, {}}},
    {"projections/mercator_non_unit_scale.nc",
     {"wibble", {"projection_x_coordinate", "projection_y_coordinate", ""}, {}},
     true,
     {"wibble", {"projection_x_coordinate", "projection_y_coordinate"},
      {"projection_y_coordinate", "projection_x_coordinate"}},
     {"projection_x_coordinate", {"projection_x_coordinate"}, {}}},
    // y decreasing, "coordinates" naming a scalar time.
    {"projections/polar_stereographic_toa.nc",
     {"data", {"x", "y", ""}, {}},
     true,
     {"data", {"x", "y"}, {"y", "x", "time"}},
     {"data", {"y", "x"}, {}}},
    // rlon and rlat by their names. sftls's two-dimensional lon fails the spacing test, so
    // the raster falls back to the coordinate lat; as a feature class sftls suits.
    {"projections/rotated_pole_land_fraction.nc",
     {"lat", {"rlon", "rlat", ""}, {}},
     true,
     {"sftls", {"lon", "lat"}, {"rlat", "rlon", "lon", "lat"}},
     {"lat", {"rlat", "rlon"}, {}}},
    // climatology_bounds(time, nv): no names, no standard names; nv has no coordinate
    // variable, so there is nothing to test the spacing of.
    {"projections/tmerc_origin_attributes.nc",
     {"climatology_bounds", {"nv", "time", ""}, {}},
     false,
     {"climatology_bounds", {"nv", "time"}, {"time", "nv"}},
     {"climatology_bounds", {"time", "nv"}, {}}},

    // Discrete sampling geometries: one-dimensional data has no raster.
    {"dsg/point.cdl",
     {nullptr, {}, {}},
     false,
     {"temperature", {"lon", "lat"}, {"obs", "time", "lat", "lon", "z"}},
     {"lat", {"obs"}, {}}},
    // lon(profile) holds two unwritten values: a row of two values is evenly spaced.
    {"dsg/profile-orthogonal.cdl",
     {"temperature", {"lon", "lat", ""}, {"profile", "depth"}},
     true,
     {"temperature", {"lon", "lat"}, {"profile", "depth", "time", "lat", "lon", "z"}},
     {"depth", {"depth"}, {}}},
    // lon(station) holds ten unwritten values: equal values are evenly spaced.
    {"dsg/timeseries-orthogonal.cdl",
     {"humidity", {"lon", "lat", ""}, {"time", "station"}},
     true,
     {"humidity", {"lon", "lat"}, {"time", "station", "lat", "lon", "alt"}},
     {"alt", {"station"}, {}}},
    // lat(traj, obs) comes first but is a coordinate of temperature, whose lon and lat lie on
    // traj and obs.
    {"dsg/trajectory-complete.cdl",
     {"temperature", {"lon", "lat", ""}, {}},
     true,
     {"temperature", {"lon", "lat"}, {"traj", "obs", "time", "lat", "lon"}},
     {"lat", {"traj", "obs"}, {}}},

    // lon and lat lie on yc and xc, the raster's own dimensions.
    {"cdl/cc_2dim-grid.cdl",
     {"T", {"lon", "lat", ""}, {"lev"}},
     true,
     {"T", {"lon", "lat"}, {"lev", "yc", "xc", "lon", "lat"}},
     {"T", {"lev", "yc", "xc"}, {}}},
    // no_reason(time, time) has one name twice; "bad name" is looked up as "bad" and is
    // therefore its own single dimension.
    {"cdl/cc_chap2.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"bad name", {"bad name"}, {}}},
    // Packed short water_temp; its 20 longitudes are unwritten, hence equal.
    {"cdl/cc_example-grid.cdl",
     {"water_temp", {"lon", "lat", ""}, {"time", "height"}},
     true,
     {"water_temp", {"lon", "lat"}, {"time", "height", "lat", "lon"}},
     {"height", {"height"}, {}}},
    // x and y hold one value each: fewer than two values never pass the spacing test. lat is
    // temp's coordinate, so pres is the feature class.
    {"cdl/cc_grid_mapping_coordinates.cdl",
     {nullptr, {}, {}},
     true,
     {"pres", {"x", "y"}, {"z", "y", "x"}},
     {"lat", {"y", "x"}, {}}},
    {"cdl/cc_ints64.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"temp_counts", {"time"}, {}}},
    // sea_surface_height's lon holds one value: no raster.
    {"cdl/cc_mapping.cdl",
     {nullptr, {}, {}},
     true,
     {"sea_surface_height", {"lon", "lat"}, {"locations", "time", "lat", "lon"}},
     {"lat", {"locations"}, {}}},
    // xlon and xlat are two-dimensional variables named like the dimensions; lat and lon are
    // temperature's coordinates.
    {"cdl/cc_multi-dim-coordinates.cdl",
     {"temperature", {"xlon", "xlat", ""}, {}},
     true,
     {"temperature", {"xlon", "xlat"}, {"xlon", "xlat", "lat", "lon"}},
     {"lat", {"xlon", "xlat"}, {}}},
    // lon and lat are temperature's coordinates over rlat and rlon.
    {"cdl/cc_rotated_pole_grid.cdl",
     {"temperature", {"lon", "lat", ""}, {"lev"}},
     true,
     {"temperature", {"lon", "lat"}, {"lev", "rlat", "rlon", "lon", "lat"}},
     {"lat", {"rlat", "rlon"}, {}}},
    {"cdl/cc_string_type_variable.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"j", {"lon"}, {}}},
    {"cdl/example_good.cdl",
     {"P", {"lon", "lat", ""}, {"frtime"}},
     true,
     {"P", {"lon", "lat"}, {"frtime", "lat", "lon"}},
     {"P", {"frtime", "lat", "lon"}, {}}},
    {"cdl/ref_inttags4.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"i64", {"d"}, {}}},
    // Strings are no raster; v3(d2, d2) has one name twice; the scalar v1 has no rows.
    {"cdl/ref_niltest.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"v2", {"d1"}, {}}},
    // t3_bnds(t3, bnds): x = bnds, y = t3 by position; bnds has no coordinate variable.
    {"cdl/ref_times.cdl",
     {"t3_bnds", {"bnds", "t3", ""}, {}},
     false,
     {"t3_bnds", {"bnds", "t3"}, {"t3", "bnds"}},
     {"t1_360_days", {"time"}, {}}},
    // Text only.
    {"cdl/ref_tst_chardata.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"c1", {"D1"}, {}}},
    // Longitudes -140, -118, -96, -84, -52: not evenly spaced, so no raster.
    {"cdl/ref_tst_econst2.cdl",
     {nullptr, {}, {}},
     true,
     {"Z", {"lon", "lat"}, {"time", "lat", "lon"}},
     {"Z", {"time", "lat", "lon"}, {}}},
    {"cdl/ref_tst_nans.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"dvar", {"dim"}, {}}},
    {"cdl/ref_tst_string_data.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"description", {"line"}, {}}},
    // b(t, m): x = m, y = t by position; neither has a coordinate variable.
    {"cdl/small2.cdl", {"b", {"m", "t", ""}, {}}, false, {"b", {"m", "t"}, {"t", "m"}}, {"b", {"t", "m"}, {}}},
    {"cdl/tst_bug321.cdl",
     {"pr", {"lon", "lat", ""}, {"time"}},
     true,
     {"pr", {"lon", "lat"}, {"time", "lat", "lon"}},
     {"lat", {"lat"}, {}}},
    {"cdl/tst_calendars.cdl",
     {"t3_bnds", {"bnds", "t3", ""}, {}},
     false,
     {"t3_bnds", {"bnds", "t3"}, {"t3", "bnds"}},
     {"t1_360_days", {"time"}, {}}},
    // A text variable's rows are its first dimension.
    {"cdl/tst_charfill.cdl", {nullptr, {}, {}}, false, {nullptr, {}, {}}, {"IDENTIFIER", {"iseq"}, {}}},
    // A compound variable: no raster type, but a feature class by position.
    {"cdl/unlimtest2.cdl",
     {nullptr, {}, {}},
     false,
     {"crop_harvest", {"npractices", "nyears"}, {"ncounty_ids", "nyears", "npractices"}},
     {"crop_harvest", {"ncounty_ids", "nyears", "npractices"}, {}}},
};

// x and y of single variables: kind 1 is given the variable's dimensions, kind 2 its
// coordinate variables.
struct XYRow {
  const char* path;
  const char* variable;
  LONG kind;
  const char* x;  // null: E_FAIL
  const char* y;
};

const XYRow kXYRows[] = {
    {"projections/laea_euro_air_temp.nc", "air_temperature", kRaster, "projection_x_coordinate",
     "projection_y_coordinate"},
    // grid_mapping: the first pair of standard names is y and x, before lat and lon.
    {"projections/lcc_test.nc", "tas", kRaster, "x", "y"},
    {"projections/lcc_test.nc", "tas", kFeatures, "x", "y"},
    {"projections/mercator_false_east_north.nc", "psl", kRaster, "x", "y"},
    {"projections/mercator_non_unit_scale.nc", "wibble", kRaster, "projection_x_coordinate", "projection_y_coordinate"},
    {"projections/polar_stereographic_toa.nc", "data", kRaster, "x", "y"},
    // grid_longitude and grid_latitude are no pair; longitude and latitude are.
    {"projections/rotated_pole_land_fraction.nc", "sftls", kRaster, "lon", "lat"},
    {"projections/rotated_pole_land_fraction.nc", "lat", kRaster, "rlon", "rlat"},
    // x and y have long names only: the standard names of lat and lon decide.
    {"projections/tmerc_origin_attributes.nc", "tmean", kRaster, "lon", "lat"},
    {"projections/tmerc_origin_attributes.nc", "climatology_bounds", kRaster, "nv", "time"},
    {"dsg/point.cdl", "temperature", kFeatures, "lon", "lat"},
    {"dsg/point.cdl", "temperature", kRaster, nullptr, nullptr},
    {"dsg/profile-orthogonal.cdl", "temperature", kRaster, "lon", "lat"},
    {"dsg/timeseries-orthogonal.cdl", "humidity", kRaster, "lon", "lat"},
    {"dsg/trajectory-complete.cdl", "temperature", kRaster, "lon", "lat"},
    {"dsg/trajectory-complete.cdl", "lat", kRaster, "obs", "traj"},
    {"cdl/cc_2dim-grid.cdl", "T", kRaster, "lon", "lat"},
    {"cdl/cc_2dim-grid.cdl", "quality_control", kRaster, "xc", "yc"},
    {"cdl/cc_chap2.cdl", "no_reason", kRaster, nullptr, nullptr},
    {"cdl/cc_example-grid.cdl", "water_temp", kRaster, "lon", "lat"},
    {"cdl/cc_grid_mapping_coordinates.cdl", "temp", kRaster, "x", "y"},
    {"cdl/cc_grid_mapping_coordinates.cdl", "pres", kRaster, "x", "y"},
    {"cdl/cc_mapping.cdl", "sea_surface_height", kRaster, "lon", "lat"},
    // xlon and xlat come before lon and lat in the list and hold the patterns.
    {"cdl/cc_multi-dim-coordinates.cdl", "temperature", kRaster, "xlon", "xlat"},
    {"cdl/cc_rotated_pole_grid.cdl", "temperature", kRaster, "lon", "lat"},
    {"cdl/example_good.cdl", "P", kRaster, "lon", "lat"},
    {"cdl/ref_tst_econst2.cdl", "Z", kRaster, "lon", "lat"},
    {"cdl/small2.cdl", "b", kRaster, "m", "t"},
    {"cdl/tst_bug321.cdl", "pr", kRaster, "lon", "lat"},
    {"cdl/tst_calendars.cdl", "t3_bnds", kRaster, "bnds", "t3"},
    {"cdl/unlimtest2.cdl", "crop_harvest", kFeatures, "npractices", "nyears"},
};

std::string Describe(const Default& d) {
  if (d.variable == nullptr) return "(none)";
  std::string text = d.variable;
  for (const Texts* list : {&d.roles, &d.others}) {
    text += " |";
    for (const std::string& t : *list) text += " '" + t + "'";
  }
  return text;
}

class RealFileViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new TempDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    files_.clear();
  }
  void SetUp() override {
    if (TestData().empty()) NIMBARA_SKIP_OR_FAIL("shared test data absent");
  }

  // The netCDF file of a test data path: the file itself, or its CDL turned into netCDF-4 once.
  static fs::path NetCDFOf(const std::string& relative) {
    const fs::path source = TestDataFile(relative);
    if (source.extension() != ".cdl") return source;
    auto found = files_.find(relative);
    if (found != files_.end()) return found->second;
    const fs::path out = *dir_ / (source.stem().string() + ".nc");
    NcgenFile(source, out);
    return files_[relative] = out;
  }

  // The default of a kind as Describe writes it.
  static std::string Find(INetCDFWorkspaceImpl* impl, LONG kind) {
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    if (FAILED(impl->FindDefaultVariable(kind, variable.put(), roles.put(), others.put())))
      return Describe({nullptr, {}, {}});
    const std::string name = variable.ToUtf8();
    return Describe({name.c_str(), Names(roles.get()), Names(others.get())});
  }

  static TempDir* dir_;
  static std::map<std::string, fs::path> files_;
};
TempDir* RealFileViews::dir_ = nullptr;
std::map<std::string, fs::path> RealFileViews::files_;

TEST_F(RealFileViews, DefaultFeatureClassAndTableVariables) {
  for (const RealFile& file : kFiles) {
    SCOPED_TRACE(file.path);
    OpenedFile opened = OpenThroughFactory(NetCDFOf(file.path));
    ASSERT_TRUE(opened.impl);
    EXPECT_EQ(Find(opened.impl.get(), kFeatures), Describe(file.features)) << "feature class";
    EXPECT_EQ(Find(opened.impl.get(), kTable), Describe(file.table)) << "table";
    if (!file.raster_rests_on_spacing) {
      EXPECT_EQ(Find(opened.impl.get(), kRaster), Describe(file.raster)) << "raster";
    }
  }
}

TEST_F(RealFileViews, DefaultRastersThatRestOnTheSpacingOfTheirCoordinates) {
  for (const RealFile& file : kFiles) {
    if (!file.raster_rests_on_spacing) continue;
    SCOPED_TRACE(file.path);
    OpenedFile opened = OpenThroughFactory(NetCDFOf(file.path));
    ASSERT_TRUE(opened.impl);
    EXPECT_EQ(Find(opened.impl.get(), kRaster), Describe(file.raster));
  }
}

TEST_F(RealFileViews, XYCoordinatesOfVariables) {
  for (const XYRow& row : kXYRows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.variable);
    OpenedFile opened = OpenThroughFactory(NetCDFOf(row.path));
    ASSERT_TRUE(opened.impl);
    qm::BString variable = Bstr(std::string(row.variable));
    ComPtr<IStringArray> names;
    if (row.kind == kRaster) {
      ASSERT_EQ(opened.queries->GetVariableDimensions(variable.get(), names.put()), S_OK);
    } else {
      ASSERT_EQ(opened.impl->GetCoordinateVariables(variable.get(), names.put()), S_OK);
    }
    qm::BString x, y;
    const HRESULT hr = opened.impl->FindXYCoordinates(variable.get(), names.get(), row.kind, x.put(), y.put());
    if (row.x == nullptr) {
      EXPECT_EQ(hr, E_FAIL);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(x.ToUtf8(), row.x);
    EXPECT_EQ(y.ToUtf8(), row.y);
  }
}

}  // namespace
