// OpenView of raster views whose axis misses a coordinate: no raster of cells some 1e38 wide
// opens, while the same variable on complete axes does.
#include <gtest/gtest.h>

#include "raster_fixture.h"

namespace {

using namespace nimbara::test;

// The axis lat is complete in each view, so the x axis alone decides. The gap is NaN in lon and
// nan3, and the declared fill value -9999 in fill3. The axis even3 declares the same fill value
// but does not hold it, so the attribute by itself must not refuse a view.
TEST(RasterGeometryOpen, AnAxisWithAMissingCoordinateOpensNoRaster) {
  TempDir dir;
  Ncgen(R"(netcdf missing {
dimensions: lat = 2 ; lon = 2 ; nan3 = 3 ; fill3 = 3 ; even3 = 3 ;
variables:
  double lat(lat) ;
  float lon(lon) ;
  double nan3(nan3) ;
  double fill3(fill3) ; fill3:_FillValue = -9999. ;
  double even3(even3) ; even3:_FillValue = -9999. ;
  float v(lat, lon) ;
  float w(lat, nan3) ;
  float u(lat, fill3) ;
  float t(lat, even3) ;
data:
  lat = 0, 1 ; lon = 0, NaNf ; nan3 = 0, NaN, 2 ; fill3 = 0, -9999., 2 ; even3 = 0, 1, 2 ;
}
)",
        dir / "missing.nc");
  const OpenedFile file = OpenThroughFactory(dir / "missing.nc");
  ASSERT_TRUE(file.workspace);
  const struct {
    const char* label;
    ViewRequest view;
    bool opens;
  } rows[] = {
      {"float [0, NaN]", {u"v", u"lon", u"lat"}, false},
      {"double [0, NaN, 2]", {u"w", u"nan3", u"lat"}, false},
      {"double [0, fill, 2]", {u"u", u"fill3", u"lat"}, false},
      {"double [0, 1, 2] with a fill value", {u"t", u"even3", u"lat"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts as a success, so a refusal has to be written by OpenRaster to be seen.
    HRESULT hr = S_OK;
    const auto dataset = OpenRaster(file, row.view, &hr);
    if (row.opens) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(dataset);
    } else {
      // Which failure it is stays open; the code is printed in hex for the reader.
      EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
      EXPECT_FALSE(dataset);
    }
  }
}

}  // namespace
