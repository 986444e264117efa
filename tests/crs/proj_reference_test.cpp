// An independent reference: PROJ reads the projection text of every projected system the
// module builds, and points projected through it land where PROJ puts them from a definition
// written from the same CF attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "crs/crs_fixture.h"
#include "crs/projected_rows.h"

#ifdef NIMBARA_HAVE_PROJ
#include <proj.h>
#endif

namespace {

using namespace nimbara::test;

#ifdef NIMBARA_HAVE_PROJ

struct PjFree {
  void operator()(PJ* p) const { proj_destroy(p); }
  void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
using Pj = std::unique_ptr<PJ, PjFree>;
using PjContext = std::unique_ptr<PJ_CONTEXT, PjFree>;

/// Longitude and latitude in degrees of the system's own geographic system to its easting and
/// northing; null when PROJ cannot build the operation.
Pj ForwardOf(PJ_CONTEXT* ctx, PJ* crs) {
  const Pj geodetic(proj_crs_get_geodetic_crs(ctx, crs));
  if (!geodetic) return nullptr;
  const Pj operation(proj_create_crs_to_crs_from_pj(ctx, geodetic.get(), crs, nullptr, nullptr));
  if (!operation) return nullptr;
  return Pj(proj_normalize_for_visualization(ctx, operation.get()));
}

double AttributeDouble(const std::vector<Attribute>& attributes, const std::string& name, size_t element) {
  for (const Attribute& a : attributes) {
    if (a.name != name) continue;
    return std::visit(
        [&](const auto& v) -> double {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            ADD_FAILURE() << name << " is a text";
            return 0.0;
          } else if constexpr (std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<float>>) {
            return static_cast<double>(v.at(element));
          } else {
            return static_cast<double>(v);
          }
        },
        a.value);
  }
  ADD_FAILURE() << "no attribute " << name;
  return 0.0;
}

/// The row's PROJ definition: its terms with the attributes' doubles, on the WGS 84 datum
/// (every projected system sits on code 4326) unless it names its own sphere.
std::string ProjDefinition(const ProjectedRow& row) {
  std::string out = row.proj_fixed;
  for (const ProjTerm& term : row.proj_terms) {
    char value[64];
    std::snprintf(value, sizeof value, "%.17g", AttributeDouble(row.attributes, term.attribute, term.element));
    out += std::string(" +") + term.key + "=" + value;
  }
  if (out.find("+R=") == std::string::npos) out += " +datum=WGS84";
  return out + " +units=m +no_defs +type=crs";
}

#endif

TEST(ProjReference, EveryProjectedRowProjectsAsProjDoes) {
  NIMBARA_REQUIRE_PROJ();
#ifdef NIMBARA_HAVE_PROJ
  const PjContext ctx(proj_context_create());
  ASSERT_TRUE(ctx);
  for (const ProjectedRow& row : ProjectedRows()) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    WriteGrid(dir / "grid.nc", ProjectedGrid(row.grid_mapping_name, row.attributes));
    const std::string wkt =
        qm::Utf16ToUtf8(Summarize(SpatialReferenceOf(dir / "grid.nc", "data", "x", "y").get()).text);
    ASSERT_EQ(wkt.rfind("PROJCS[", 0), 0u) << wkt;

    const Pj from_text(proj_create_from_wkt(ctx.get(), wkt.c_str(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(from_text) << "PROJ does not read " << wkt;
    const std::string definition = ProjDefinition(row);
    const Pj from_cf(proj_create(ctx.get(), definition.c_str()));
    ASSERT_TRUE(from_cf) << definition;
    const Pj text_forward = ForwardOf(ctx.get(), from_text.get());
    const Pj cf_forward = ForwardOf(ctx.get(), from_cf.get());
    ASSERT_TRUE(text_forward && cf_forward);

    for (double dlon = -4.0; dlon <= 4.0; dlon += 2.0) {
      for (double dlat = -4.0; dlat <= 4.0; dlat += 2.0) {
        const double lon = row.center_longitude + dlon, lat = row.center_latitude + dlat;
        SCOPED_TRACE(testing::Message() << "lon " << lon << " lat " << lat);
        const PJ_COORD a = proj_trans(text_forward.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
        const PJ_COORD b = proj_trans(cf_forward.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
        ASSERT_TRUE(std::isfinite(a.xy.x) && std::isfinite(a.xy.y)) << wkt;
        ASSERT_TRUE(std::isfinite(b.xy.x) && std::isfinite(b.xy.y)) << definition;
        EXPECT_NEAR(a.xy.x, b.xy.x, 1e-3) << wkt << "\n" << definition;
        EXPECT_NEAR(a.xy.y, b.xy.y, 1e-3) << wkt << "\n" << definition;
      }
    }
  }
#endif
}

}  // namespace
