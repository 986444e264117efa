// Helpers of the round trips: what the module reads of a raster view (its spatial reference's
// text, every band's pixels and mask), their comparison, and pyproj's comparison of a written
// grid mapping.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/coordinate_systems.h"
#include "raster/raster_fixture.h"

namespace nimbara::test {

inline std::string ReferenceText(IDataset* dataset) {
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

inline std::vector<Band> BandsOf(IDataset* dataset) {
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
inline Json CrsReference(const fs::path& file, const std::u16string& variable, const std::u16string& x,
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

/// Whether the file holds a grid mapping and a projection text that pyproj compared; then
/// pyproj carried the points of the text's CRS to within 1 mm of the grid mapping's.
inline bool ExpectGridMappingOfText(const fs::path& file, const std::u16string& variable, const std::u16string& x,
                                    const std::u16string& y) {
  const Json crs = CrsReference(file, variable, x, y);
  if (!crs.is_object() || crs.at("grid_mapping") != true || crs.at("text") != true) return false;
  EXPECT_LT(crs.at("moved").get<double>(), 1e-3);
  return true;
}

/// A raster view of each file of the shared projections folder: its variable and the x, y and
/// band dimensions (none: no band dimension).
struct ProjectionCase {
  const char* file;
  std::u16string variable, x, y, band;
};

inline const std::vector<ProjectionCase>& ProjectionCases() {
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

/// What a round trip compares of a raster view.
struct RasterFigures {
  GeometryFigures geometry;
  std::string reference;
  std::vector<Band> bands;
};

inline RasterFigures FiguresOf(IDataset* dataset) {
  return RasterFigures{GeometryOf(dataset), ReferenceText(dataset), BandsOf(dataset)};
}

/// Expects the same size, extent (within 1e-9 of its span), spatial reference, masks and
/// pixels where the masks mark data; the number of data cells compared.
inline size_t ExpectSameRaster(const RasterFigures& before, const RasterFigures& after) {
  const GeometryFigures& b = before.geometry;
  const GeometryFigures& a = after.geometry;
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(a.rows, b.rows);
  const double tolerance = 1e-9 * std::max(std::fabs(b.xmax - b.xmin), std::fabs(b.ymax - b.ymin));
  EXPECT_NEAR(a.xmin, b.xmin, tolerance);
  EXPECT_NEAR(a.ymin, b.ymin, tolerance);
  EXPECT_NEAR(a.xmax, b.xmax, tolerance);
  EXPECT_NEAR(a.ymax, b.ymax, tolerance);
  EXPECT_EQ(after.reference, before.reference);
  EXPECT_EQ(after.bands.size(), before.bands.size());
  EXPECT_FALSE(before.bands.empty());
  size_t valid = 0;
  for (size_t n = 0; n < before.bands.size() && n < after.bands.size(); ++n) {
    const Band& was = before.bands[n];
    const Band& is = after.bands[n];
    EXPECT_EQ(is.mask, was.mask) << "band " << n;
    if (is.pixels.size() != was.pixels.size()) {
      ADD_FAILURE() << "band " << n << " has " << is.pixels.size() << " pixels, not " << was.pixels.size();
      continue;
    }
    for (size_t i = 0; i < was.pixels.size(); ++i) {
      if (was.mask[i] == 0) continue;
      ++valid;
      if (is.pixels[i] != was.pixels[i]) {
        ADD_FAILURE() << "band " << n << " cell " << i << ": " << is.pixels[i] << ", not " << was.pixels[i];
        break;
      }
    }
  }
  return valid;
}

}  // namespace nimbara::test
