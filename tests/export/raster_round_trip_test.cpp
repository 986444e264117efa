// Round trips: the module's raster views of the projection test files exported and reopened
// through the module keep their geometry, extent, spatial reference and pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/coordinate_systems.h"
#include "raster/raster_fixture.h"

namespace {

using namespace nimbara::test;

std::string ReferenceText(IDataset* dataset) {
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(QueryAs<IGeoDataset>(dataset)->get_SpatialReference(reference.put()), S_OK);
  const auto text = QueryAs<IProjectionTextExport>(reference.get());
  if (!text) return "(none)";
  qm::BString out;
  LONG length = 0;
  EXPECT_EQ(text->ExportToText(out.put(), &length), S_OK);
  return out.ToUtf8();
}

struct Band {
  std::vector<double> pixels;
  std::vector<uint8_t> mask;
};

std::vector<Band> BandsOf(IDataset* dataset) {
  const GeometryFigures g = GeometryOf(dataset);
  LONG count = 0;
  QueryAs<IRasterBandCollection>(dataset)->get_Count(&count);
  std::vector<Band> out;
  for (LONG b = 0; b < count; ++b) {
    const auto block = NewBlock(1, g.columns, g.rows, PixelTypeOf(dataset));
    EXPECT_EQ(ReadBand(dataset, b, 0, 0, block.get()), S_OK);
    out.push_back({PlaneValues(block.get(), 0), PlaneMask(block.get(), 0)});
  }
  return out;
}

TEST(RasterRoundTrip, ProjectionFilesThroughTheModule) {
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
    GeometryFigures before;
    std::string reference_before;
    std::vector<Band> bands_before;
    {
      const OpenedFile source = OpenThroughFactory(file);
      const auto dataset = OpenRaster(source, request);
      ASSERT_TRUE(dataset);
      before = GeometryOf(dataset.get());
      reference_before = ReferenceText(dataset.get());
      bands_before = BandsOf(dataset.get());
      ExportRun run;
      run.out = out;
      run.variable_info = {c.variable, u""};
      run.dimension_names = {c.x, c.y, c.band};
      ASSERT_EQ(run.Export(dataset.get()), S_OK);
    }
    const OpenedFile exported = OpenThroughFactory(out);
    const auto reopened = OpenRaster(exported, request);
    ASSERT_TRUE(reopened);
    const GeometryFigures after = GeometryOf(reopened.get());
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.rows, before.rows);
    const double tolerance = 1e-9 * std::max(std::fabs(before.xmax - before.xmin), std::fabs(before.ymax - before.ymin));
    EXPECT_NEAR(after.xmin, before.xmin, tolerance);
    EXPECT_NEAR(after.ymin, before.ymin, tolerance);
    EXPECT_NEAR(after.xmax, before.xmax, tolerance);
    EXPECT_NEAR(after.ymax, before.ymax, tolerance);
    EXPECT_EQ(ReferenceText(reopened.get()), reference_before);
    const std::vector<Band> bands_after = BandsOf(reopened.get());
    ASSERT_EQ(bands_after.size(), bands_before.size());
    ASSERT_FALSE(bands_before.empty());
    size_t valid = 0;
    for (size_t b = 0; b < bands_before.size(); ++b) {
      EXPECT_EQ(bands_after[b].mask, bands_before[b].mask) << b;
      ASSERT_EQ(bands_after[b].pixels.size(), bands_before[b].pixels.size());
      for (size_t i = 0; i < bands_before[b].pixels.size(); ++i) {
        if (bands_before[b].mask[i] == 0) continue;
        ++valid;
        ASSERT_EQ(bands_after[b].pixels[i], bands_before[b].pixels[i]) << "band " << b << " cell " << i;
      }
    }
    compared += valid;
  }
  EXPECT_GT(compared, 80000u);
}

}  // namespace
