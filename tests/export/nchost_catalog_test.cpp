// nchost export catalog: the slices of a variable along a dimension written as catalog items
// on that dimension again, and the arguments it refuses without touching any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_fixture.h"

namespace {

using namespace nimbara::test;

std::string ExportCatalogCommand(const std::string& arguments, int* code) {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return RunCommand(std::string(path && *path ? path : "nchost") + " export catalog " + arguments + " 2>&1", code);
}

// Every time step of a projected variable comes back as its slice, at the dates of the source,
// georeferenced as the source is.
TEST(NchostExportCatalog, SlicesAlongTime) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
  const fs::path source = TestDataFile("projections/lcc_test.nc");
  if (!fs::exists(source)) FAIL() << TestDataAbsent("projections/lcc_test.nc");
  TempDir dir;
  const fs::path out = dir / "catalog.nc";
  int code = -1;
  const std::string said = ExportCatalogCommand(
      ShellQuote(source.string()) + " tas --along time --deflate 1 --out " + ShellQuote(out.string()), &code);
  ASSERT_EQ(code, 0) << said;
  EXPECT_NE(said.find("exported tas along time to"), std::string::npos) << said;
  const std::string header = Ncdump(out, "-hs");
  EXPECT_NE(header.find("double tas(time, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("tas:grid_mapping = \"lambert_conformal_conic\" ;"), std::string::npos) << header;
  EXPECT_NE(header.find("tas:_DeflateLevel = 1 ;"), std::string::npos) << header;
  EXPECT_NE(header.find("time:units = \"days since 1899-12-30\" ;"), std::string::npos) << header;
  // The same dates and, row order aside, the same pixels as the source.
  const std::string check =
      Python3() +
      " -c \"import numpy, sys, xarray; s = xarray.open_dataset(sys.argv[1]); o = xarray.open_dataset(sys.argv[2]);"
      " assert (numpy.abs(s.time.values - o.time.values) < numpy.timedelta64(1, 's')).all(), 'dates';"
      " a = s.tas.values; a = a if s.y.values[0] > s.y.values[-1] else a[:, ::-1];"
      " sys.exit(0 if numpy.array_equal(numpy.nan_to_num(a, nan=-1), numpy.nan_to_num(o.tas.values, nan=-1)) else "
      "1)\" " +
      ShellQuote(source.string()) + " " + ShellQuote(out.string());
  const std::string checked = RunCommand(check + " 2>&1", &code);
  EXPECT_EQ(code, 0) << "the exported slices differ from the source's: " << checked;
}

// Refused arguments change no file.
TEST(NchostExportCatalog, RefusedArguments) {
  TempDir dir;
  const fs::path source = dir / "source.nc";
  Ncgen(
      "netcdf s { dimensions: t = 2 ; x = 2 ; y = 2 ; variables: double x(x) ; double y(y) ; float v(t, y, x) ;"
      " data: x = 0, 1 ; y = 0, 1 ; v = 1, 2, 3, 4, 5, 6, 7, 8 ; }",
      source);
  const auto before = fs::file_size(source);
  const fs::path out = dir / "out.nc";
  struct Case {
    std::string arguments;
    int code;
    std::string message;
  };
  const std::string s = ShellQuote(source.string()), o = ShellQuote(out.string());
  const std::vector<Case> cases = {
      {s + " v --along t --out " + s, 1, "names the file exported from"},
      {s + " v --out " + o, 2, "needs --along DIM"},
      {s + " v --along t", 2, "needs --out OUT.nc"},
      {s + " v --along x --out " + o, 1, "names the raster's x or y"},
      {s + " v --along nope --out " + o, 1, ""},
      {s + " v --along t --deflate 10 --out " + o, 2, "--deflate wants a level from 0 to 9"},
  };
  for (const Case& c : cases) {
    int code = -1;
    const std::string said = ExportCatalogCommand(c.arguments, &code);
    EXPECT_EQ(code, c.code) << c.arguments << ": " << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(fs::file_size(source), before) << c.arguments;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

}  // namespace
