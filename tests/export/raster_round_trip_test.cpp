// Round trips: the module's raster views of the projection test files exported as a raster and
// as a mosaic and reopened through the module keep their geometry, extent, spatial reference and
// pixels, and pyproj finds the written grid mapping where the source's system puts its points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "export/catalog_fixture.h"
#include "export/export_fixture.h"
#include "host/coordinate_systems.h"
#include "host/memory_mosaic.h"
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

/// tests/export/crs_reference.py on an exported file: its grid mapping against its projection text.
Json CrsReference(const fs::path& file, const std::u16string& variable, const std::u16string& x,
                  const std::u16string& y) {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "export" / "crs_reference.py";
  int code = -1;
  std::string command = Python3() + " " + ShellQuote(script.string()) + " " + ShellQuote(file.string());
  for (const auto* name : {&variable, &x, &y}) command += " " + ShellQuote(qm::Utf16ToUtf8(*name));
  const std::string output = RunCommand(command, &code);
  EXPECT_EQ(code, 0) << output;
  return code == 0 ? Json::parse(output) : Json();
}

struct ProjectionCase {
  const char* file;
  std::u16string variable, x, y, band;
};

const std::vector<ProjectionCase>& ProjectionCases() {
  static const std::vector<ProjectionCase> cases = {
      {"laea_euro_air_temp.nc", u"air_temperature", u"projection_x_coordinate", u"projection_y_coordinate", u""},
      {"lcc_test.nc", u"tas", u"x", u"y", u"time"},
      {"mercator_false_east_north.nc", u"psl", u"x", u"y", u"time"},
      {"mercator_non_unit_scale.nc", u"wibble", u"projection_x_coordinate", u"projection_y_coordinate", u""},
      {"polar_stereographic_toa.nc", u"data", u"x", u"y", u""},
      {"rotated_pole_land_fraction.nc", u"sftls", u"rlon", u"rlat", u""},
      {"tmerc_origin_attributes.nc", u"tmean", u"x", u"y", u"time"},
  };
  return cases;
}

/// What a raster view shows: its geometry, spatial reference and bands.
struct Snapshot {
  GeometryFigures geometry;
  std::string reference;
  std::vector<Band> bands;
};

Snapshot SnapshotOf(IDataset* dataset) { return {GeometryOf(dataset), ReferenceText(dataset), BandsOf(dataset)}; }

/// Expects the reopened view to show what the source showed; the number of valid cells compared.
size_t ExpectSameView(const Snapshot& before, const Snapshot& after) {
  EXPECT_EQ(after.geometry.columns, before.geometry.columns);
  EXPECT_EQ(after.geometry.rows, before.geometry.rows);
  const GeometryFigures& g = before.geometry;
  const double tolerance = 1e-9 * std::max(std::fabs(g.xmax - g.xmin), std::fabs(g.ymax - g.ymin));
  EXPECT_NEAR(after.geometry.xmin, g.xmin, tolerance);
  EXPECT_NEAR(after.geometry.ymin, g.ymin, tolerance);
  EXPECT_NEAR(after.geometry.xmax, g.xmax, tolerance);
  EXPECT_NEAR(after.geometry.ymax, g.ymax, tolerance);
  EXPECT_EQ(after.reference, before.reference);
  EXPECT_EQ(after.bands.size(), before.bands.size());
  EXPECT_FALSE(before.bands.empty());
  if (after.bands.size() != before.bands.size()) return 0;
  size_t valid = 0;
  for (size_t b = 0; b < before.bands.size(); ++b) {
    EXPECT_EQ(after.bands[b].mask, before.bands[b].mask) << b;
    EXPECT_EQ(after.bands[b].pixels.size(), before.bands[b].pixels.size());
    if (after.bands[b].pixels.size() != before.bands[b].pixels.size()) continue;
    for (size_t i = 0; i < before.bands[b].pixels.size(); ++i) {
      if (before.bands[b].mask[i] == 0) continue;
      ++valid;
      if (after.bands[b].pixels[i] != before.bands[b].pixels[i]) {
        ADD_FAILURE() << "band " << b << " cell " << i << ": " << after.bands[b].pixels[i] << " instead of "
                      << before.bands[b].pixels[i];
        break;
      }
    }
  }
  return valid;
}

/// pyproj carries points of the source's projection text into the written grid mapping; whether
/// the file had both to compare.
bool ExpectGridMappingAgrees(const fs::path& out, const ProjectionCase& c) {
  const Json crs = CrsReference(out, c.variable, c.x, c.y);
  if (!crs.is_object() || crs.at("grid_mapping") != true || crs.at("text") != true) return false;
  EXPECT_LT(crs.at("moved").get<double>(), 1e-3);
  return true;
}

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
    Snapshot before;
    {
      const OpenedFile source = OpenThroughFactory(file);
      const auto dataset = OpenRaster(source, request);
      ASSERT_TRUE(dataset);
      before = SnapshotOf(dataset.get());
      export_view(dataset.get(), c, out);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (ExpectGridMappingAgrees(out, c)) ++mappings;
    const OpenedFile exported = OpenThroughFactory(out);
    const auto reopened = OpenRaster(exported, request);
    ASSERT_TRUE(reopened);
    compared += ExpectSameView(before, SnapshotOf(reopened.get()));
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
