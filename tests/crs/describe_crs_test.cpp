// nchost describe shows the coordinate system of each variable on a grid mapping or on
// longitude and latitude.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// Runs the real command-line tool on a generated file and searches its printed text, covering four
// outcomes: projected, unknown, geographic and no coordinate system at all. The variable "plain"
// has the same dimensions as "projected" but no grid_mapping, so the attribute alone makes the
// difference.
TEST(NchostDescribe, ShowsTheCoordinateSystemOfGriddedVariables) {
  TempDir dir;
  Ncgen(R"(netcdf t {
dimensions: y = 2 ; x = 3 ; lat = 2 ; lon = 2 ;
variables:
  double x(x) ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  double y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  double lat(lat) ; lat:units = "degrees_north" ;
  double lon(lon) ; lon:units = "degrees_east" ;
  int transverse_mercator ; transverse_mercator:grid_mapping_name = "transverse_mercator" ;
    transverse_mercator:meters_per_unit = 1. ; transverse_mercator:longitude_of_central_meridian = 9. ;
  int rotated ; rotated:grid_mapping_name = "rotated_latitude_longitude" ;
  float projected(y, x) ; projected:grid_mapping = "transverse_mercator" ;
  float on_rotated(y, x) ; on_rotated:grid_mapping = "rotated" ;
  float geographic(lat, lon) ;
  float plain(y, x) ;
}
)",
        dir / "t.nc");
  // An unset or empty variable falls back to "nchost", found through the search path.
  const char* nchost = std::getenv("NIMBARA_NCHOST");
  int code = -1;
  // Error output is merged into the captured text so that a failing run shows its messages in the
  // assertion.
  const std::string out = RunCommand(
      std::string(nchost && *nchost ? nchost : "nchost") + " describe " + (dir / "t.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  // The projected text is checked in two fragments, leaving the geographic part between them open.
  // Central_Meridian 9 comes from the file's longitude_of_central_meridian; the file gives no
  // scale factor, and 1 is expected for it.
  for (const char* expected : {
           "  float projected(y=2, x=3)\n    coordinate system: projected PROJCS[\"Transverse_Mercator\",GEOGCS[",
           "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0],PARAMETER[\"False_Northing\",0],"
           "PARAMETER[\"Central_Meridian\",9],PARAMETER[\"Latitude_Of_Origin\",0],PARAMETER[\"Scale_Factor\",1],"
           "UNIT[\"m\",1]]\n",
           "  float on_rotated(y=2, x=3)\n    coordinate system: unknown\n",
           "  float geographic(lat=2, lon=2)\n    coordinate system: geographic GEOGCS[\"GCS_WGS_1984\",",
       })
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  // A grid without a grid mapping or longitude/latitude axes shows no coordinate system.
  const size_t plain = out.find("  float plain(y=2, x=3)\n");
  // Fatal, because substr would throw if the position were npos.
  ASSERT_NE(plain, std::string::npos) << out;
  // Limits the search to the text from "plain" up to "projected", whose own coordinate system line
  // would otherwise match. If "projected" does not follow, the slice runs to the end of the
  // output.
  const size_t next = out.find("  float projected", plain);
  EXPECT_EQ(out.substr(plain, next - plain).find("coordinate system"), std::string::npos) << out;
}

}  // namespace
