// The raster geometry lines of `nchost describe`.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// Gives each variable a different second or first axis, so that each line of describe shows one
// outcome: a regular grid, an irregular axis, a nearly regular one, an int64 one and one with a
// single value.
TEST(NchostGeometry, DescribeShowsTheGeometryOfEveryGridOrWhyItHasNone) {
  TempDir dir;
  // The steps of u are 1, 1 and 2, which is irregular, while those of w are 1 and 1.005 and still
  // pass; the cell size expected for w is the larger step, not the mean of 1.0025. The axis y is
  // stored downwards, yet the centres are expected from the lowest to the highest.
  Ncgen(R"(netcdf grids {
dimensions: y = 3 ; x = 4 ; u = 4 ; w = 3 ; n = 3 ; one = 1 ;
variables:
  double y(y) ; double x(x) ; double u(u) ; double w(w) ; int64 n(n) ; double one(one) ;
  float temp(y, x) ;
  float uneven(y, u) ;
  float slanted(y, w) ;
  float counted(y, n) ;
  float row(one, x) ;
data: y = 2, 1, 0 ; x = 10, 10.5, 11, 11.5 ; u = 0, 1, 2, 4 ; w = 0, 1, 2.005 ; n = 0, 1, 2 ; one = 5 ;
}
)",
        dir / "grids.nc");
  const char* path = std::getenv("NIMBARA_NCHOST");
  int code = -1;
  const std::string out =
      RunCommand(std::string(path && *path ? path : "nchost") + " describe " + (dir / "grids.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  // Each line among the indented lines under its variable's line (other describe lines may
  // stand there too).
  const std::pair<const char*, const char*> expected[] = {
      {"  float temp(y=3, x=4)", "    raster: 4 x 3 cells of 0.5 x 1, centres from (10, 0) to (11.5, 2)"},
      {"  float uneven(y=3, u=4)", "    raster: none, the axis u is irregular"},
      {"  float slanted(y=3, w=3)", "    raster: 3 x 3 cells of 1.005 x 1, centres from (0, 0) to (2.005, 2)"},
      {"  float counted(y=3, n=3)", "    raster: none, the axes n and y cannot be scanned"},
      {"  float row(one=1, x=4)", "    raster: none, the axis one has no step"},
  };
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const auto& [variable, wanted] : expected) {
    SCOPED_TRACE(variable);
    const auto at = std::find(lines.begin(), lines.end(), variable);
    ASSERT_NE(at, lines.end()) << out;
    bool found = false;
    // rfind at position 0 is a prefix test. The walk ends at the first line indented by fewer than
    // four spaces, so a raster line of the next variable cannot satisfy this one.
    for (auto line = at + 1; line != lines.end() && line->rfind("    ", 0) == 0; ++line) found |= *line == wanted;
    EXPECT_TRUE(found) << out;
  }
  // A variable whose axes have no coordinate variables has no geometry line.
  EXPECT_EQ(out.find("  double x(x=4)\n    raster"), std::string::npos) << out;
}

}  // namespace
