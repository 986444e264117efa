// Round trips of catalogs: each slice of the projection test files' raster views an item of a
// catalog, exported and reopened through the module with the catalog's dimension as bands:
// geometry, extent, spatial reference and every slice's pixels unchanged, and the written grid
// mapping where pyproj places the source's points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/catalog_fixture.h"
#include "export/round_trip_fixture.h"

namespace {

using namespace nimbara::test;

TEST(CatalogRoundTrip, ProjectionFilesThroughTheModule) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
  size_t compared = 0;
  int mappings = 0;
  for (const ProjectionCase& c : ProjectionCases()) {
    SCOPED_TRACE(c.file);
    const std::u16string& along = c.band;  // its slices are the items; none: one item, "RecordID"
    const fs::path file = TestDataFile(std::string("projections/") + c.file);
    if (!fs::exists(file)) {
      ADD_FAILURE() << TestDataAbsent(std::string("projections/") + c.file);
      continue;
    }
    TempDir dir;
    CatalogRun run;
    run.out = dir / "exported.nc";
    run.variable_info = {c.variable, u""};
    run.dimension_names = {c.x, c.y, u""};
    RasterFigures before;
    {
      const OpenedFile source = OpenThroughFactory(file);
      ULONG slice_count = 1;
      if (!along.empty()) {
        ASSERT_EQ(QueryAs<INetCDFWorkspace>(source.workspace.get())->GetSize(Bstr(along).get(), &slice_count), S_OK);
      }
      const auto slices = static_cast<LONG>(slice_count);
      // The items stored last slice first: the export places each by its own field value.
      platform::MemoryCatalogSpec spec;
      if (!along.empty()) spec.fields = {{along, platform::kFieldTypeInteger}};
      for (LONG s = slices - 1; s >= 0; --s) {
        std::vector<std::pair<std::u16string, LONG>> selection;
        if (!along.empty()) selection.emplace_back(along, s);
        const ViewRequest request(c.variable, c.x, c.y, u"", selection, nullptr,
                                  u"slice" + qm::Utf8ToUtf16(std::to_string(s)));
        const auto slice = OpenRaster(source, request);
        ASSERT_TRUE(slice) << "slice " << s;
        const RasterFigures figures = FiguresOf(slice.get());
        if (s == 0) {
          before.geometry = figures.geometry;
          before.reference = figures.reference;
          QueryAs<IGeoDataset>(slice.get())->get_SpatialReference(spec.reference.put());
        }
        before.bands.insert(before.bands.begin(), figures.bands.begin(), figures.bands.end());
        std::vector<qm::Variant> values;
        if (!along.empty()) values.push_back(qm::Variant::I4(s));
        spec.rows.push_back(platform::CatalogRow{slices - s, values, slice.As<IUnknown>()});
      }
      if (!along.empty()) {
        run.fields = {along};
        run.units = {u""};
      }
      ASSERT_EQ(run.Export(MemoryCatalog(spec).get()), S_OK);
    }
    if (ExpectGridMappingOfText(run.out, c.variable, c.x, c.y)) ++mappings;
    const OpenedFile exported = OpenThroughFactory(run.out);
    const auto reopened =
        OpenRaster(exported, ViewRequest(c.variable, c.x, c.y, along.empty() ? u"RecordID" : along));
    ASSERT_TRUE(reopened);
    compared += ExpectSameRaster(before, FiguresOf(reopened.get()));
  }
  EXPECT_GT(compared, 80000u);
  EXPECT_GE(mappings, 4);
}

}  // namespace
