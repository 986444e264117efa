// The raster geometry lines of `nchost describe`.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

TEST(NchostGeometry, DescribeShowsTheGeometryOfEveryGridOrWhyItHasNone) {
  TempDir dir;
  Ncgen(R"(netcdf grids {
dimensions: y = 3 ; x = 4 ; u = 4 ; w = 3 ; n = 3 ;
variables:
  double y(y) ; double x(x) ; double u(u) ; double w(w) ; int64 n(n) ;
  float temp(y, x) ;
  float uneven(y, u) ;
  float slanted(y, w) ;
  float counted(y, n) ;
data: y = 2, 1, 0 ; x = 10, 10.5, 11, 11.5 ; u = 0, 1, 2, 4 ; w = 0, 1, 2.005 ; n = 0, 1, 2 ;
}
)",
        dir / "grids.nc");
  const char* path = std::getenv("NIMBARA_NCHOST");
  int code = -1;
  const std::string out =
      RunCommand(std::string(path && *path ? path : "nchost") + " describe " + (dir / "grids.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  for (const char* line : {
           "  float temp(y=3, x=4)\n    raster: 4 x 3 cells of 0.5 x 1, centres from (10, 0) to (11.5, 2)\n",
           "  float uneven(y=3, u=4)\n    raster: none, the axis u is irregular\n",
           "  float slanted(y=3, w=3)\n    raster: 3 x 3 cells of 1.005 x 1, centres from (0, 0) to (2.005, 2)\n",
           "  float counted(y=3, n=3)\n    raster: none, the axes n and y cannot be scanned\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // A variable whose axes have no coordinate variables has no geometry line.
  EXPECT_EQ(out.find("  double x(x=4)\n    raster"), std::string::npos) << out;
}

}  // namespace
