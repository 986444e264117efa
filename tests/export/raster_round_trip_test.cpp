// Round trips: the module's raster views of the projection test files exported and reopened
// through the module keep their geometry, extent, spatial reference and pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/round_trip_fixture.h"

namespace {

using namespace nimbara::test;

TEST(RasterRoundTrip, ProjectionFilesThroughTheModule) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  struct Case {
    const char* file;
    std::u16string variable, x, y, band;
  };
  const std::vector<Case> cases = {
      {"laea_euro_air_temp.nc", u"air_temperature", u"projection_x_coordinate", u"projection_y_coordinate", u""},
      {"lcc_test.nc", u"tas", u"x", u"y", u"time"},
      {"mercator_false_east_north.nc", u"psl", u"x", u"y", u"time"},
      {"mercator_non_unit_scale.nc", u"wibble", u"projection_x_coordinate", u"projection_y_coordinate", u""},
      {"polar_stereographic_toa.nc", u"data", u"x", u"y", u""},
      {"rotated_pole_land_fraction.nc", u"sftls", u"rlon", u"rlat", u""},
      {"tmerc_origin_attributes.nc", u"tmean", u"x", u"y", u"time"},
  };
  size_t compared = 0;  // valid cells over every file (one file holds only missing cells)
  int mappings = 0;     // exported grid mappings that pyproj compared
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = TestDataFile(std::string("projections/") + c.file);
    if (!fs::exists(file)) {
      ADD_FAILURE() << TestDataAbsent(std::string("projections/") + c.file);
      continue;
    }
    TempDir dir;
    const fs::path out = dir / "exported.nc";
    const ViewRequest request(c.variable, c.x, c.y, c.band);
    RasterFigures before;
    {
      const OpenedFile source = OpenThroughFactory(file);
      const auto dataset = OpenRaster(source, request);
      ASSERT_TRUE(dataset);
      before = FiguresOf(dataset.get());
      ExportRun run;
      run.out = out;
      run.variable_info = {c.variable, u""};
      run.dimension_names = {c.x, c.y, c.band};
      ASSERT_EQ(run.Export(dataset.get()), S_OK);
    }
    // pyproj carries points of the source's projection text into the written grid mapping.
    if (ExpectGridMappingOfText(out, c.variable, c.x, c.y)) ++mappings;
    const OpenedFile exported = OpenThroughFactory(out);
    const auto reopened = OpenRaster(exported, request);
    ASSERT_TRUE(reopened);
    const size_t valid = ExpectSameRaster(before, FiguresOf(reopened.get()));
    compared += valid;
  }
  EXPECT_GT(compared, 80000u);
  EXPECT_GE(mappings, 4);
}

}  // namespace
