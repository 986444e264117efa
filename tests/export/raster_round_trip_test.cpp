// Round trips: the module's raster views of the projection test files exported as a raster and
// as a mosaic and reopened through the module keep their geometry, extent, spatial reference and
// pixels, and pyproj finds the written grid mapping where the source's system puts its points.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export/catalog_fixture.h"
#include "export/round_trip_fixture.h"
#include "host/memory_mosaic.h"

namespace {

using namespace nimbara::test;

/// Exports each projection file's raster view with `export_view` and reopens the written file's
/// view of the same names through the module.
void RoundTripProjectionFiles(
    const std::function<void(IDataset*, const ProjectionCase&, const fs::path&)>& export_view) {
  size_t compared = 0;  // valid cells over every file (one file holds only missing cells)
  int mappings = 0;     // exported grid mappings that pyproj compared
  for (const ProjectionCase& c : ProjectionCases()) {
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
      export_view(dataset.get(), c, out);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (ExpectGridMappingOfText(out, c.variable, c.x, c.y)) ++mappings;
    const OpenedFile exported = OpenThroughFactory(out);
    const auto reopened = OpenRaster(exported, request);
    ASSERT_TRUE(reopened);
    compared += ExpectSameRaster(before, FiguresOf(reopened.get()));
  }
  EXPECT_GT(compared, 80000u);
  EXPECT_GE(mappings, 4);
}

TEST(RasterRoundTrip, ProjectionFilesThroughTheModule) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  RoundTripProjectionFiles([](IDataset* dataset, const ProjectionCase& c, const fs::path& out) {
    ExportRun run;
    run.out = out;
    run.variable_info = {c.variable, u""};
    run.dimension_names = {c.x, c.y, c.band};
    ASSERT_EQ(run.Export(dataset), S_OK);
  });
}

// A mosaic on a view's own grid whose one item is that view: the file reopens as the view, the
// record dimension of the item at its only index.
TEST(MosaicRoundTrip, ProjectionFilesThroughTheModule) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  RoundTripProjectionFiles([](IDataset* dataset, const ProjectionCase& c, const fs::path& out) {
    const GeometryFigures g = GeometryOf(dataset);
    platform::MemoryMosaicSpec spec;
    spec.columns = g.columns;
    spec.rows = g.rows;
    LONG bands = 0;
    QueryAs<IRasterBandCollection>(dataset)->get_Count(&bands);
    spec.bands = bands;
    spec.pixel_type = PixelTypeOf(dataset);
    spec.xmin = g.xmin;
    spec.ymin = g.ymin;
    spec.cell_width = (g.xmax - g.xmin) / g.columns;
    spec.cell_height = (g.ymax - g.ymin) / g.rows;
    ASSERT_EQ(QueryAs<IGeoDataset>(dataset)->get_SpatialReference(spec.reference.put()), S_OK);
    // Blocks that do not divide the grid, so that edge blocks are clipped.
    spec.block_width = 48;
    spec.block_height = 40;
    spec.catalog.rows = {platform::CatalogRow{1, {}, ComPtr<IUnknown>(dataset)}};
    ComPtr<IUnknown> mosaic;
    ASSERT_EQ(platform::CreateMemoryMosaic(spec, mosaic.put()), S_OK);
    CatalogRun run;
    run.out = out;
    run.variable_info = {c.variable, u""};
    run.dimension_names = {c.x, c.y, c.band};
    ASSERT_EQ(run.Export(mosaic.get()), S_OK);
  });
}

}  // namespace
