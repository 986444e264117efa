// nchost export raster: a selected slice written with its deflate level and units, and the
// arguments it refuses without touching any file.
#include <gtest/gtest.h>

#include <string>

#include "export/export_fixture.h"

namespace {

using namespace nimbara::test;

std::string ExportCommand(const std::string& arguments, int* code) {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return RunCommand(std::string(path && *path ? path : "nchost") + " export raster " + arguments + " 2>&1", code);
}

// The slice time=2 of a three-dimensional variable becomes a (y, x) variable holding exactly
// that slice, deflated at the level given, with the source variable's units.
TEST(NchostExport, ASelectedSliceWithDeflate) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  const fs::path source = TestDataFile("projections/lcc_test.nc");
  if (!fs::exists(source)) FAIL() << TestDataAbsent("projections/lcc_test.nc");
  TempDir dir;
  const fs::path out = dir / "slice.nc";
  int code = -1;
  const std::string said =
      ExportCommand(ShellQuote(source.string()) + " tas --select time=2 --deflate 1 --out " + ShellQuote(out.string()),
                    &code);
  ASSERT_EQ(code, 0) << said;
  EXPECT_NE(said.find("exported tas to"), std::string::npos) << said;
  const std::string header = Ncdump(out, "-hs");
  EXPECT_NE(header.find("double tas(y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("tas:units = \"Celsius\" ;"), std::string::npos) << header;
  EXPECT_NE(header.find("tas:_DeflateLevel = 1 ;"), std::string::npos) << header;
  // The exported rows run from the top; the source's y axis ascends.
  const std::string check = Python3() +
                            " -c \"import netCDF4, numpy, sys; s = netCDF4.Dataset(sys.argv[1]); o = netCDF4.Dataset(sys.argv[2]);"
                            " a = s['tas'][2]; a = a if s['y'][0] > s['y'][-1] else a[::-1];"
                            " sys.exit(0 if numpy.array_equal(numpy.ma.filled(a, -1), numpy.ma.filled(o['tas'][:], -1)) else 1)\" " +
                            ShellQuote(source.string()) + " " + ShellQuote(out.string());
  RunCommand(check, &code);
  EXPECT_EQ(code, 0) << "the exported slice differs from the source's";
}

// Refused arguments change no file: an output naming the source, no output, a level beyond 9.
TEST(NchostExport, RefusedArguments) {
  TempDir dir;
  const fs::path source = dir / "source.nc";
  Ncgen("netcdf s { dimensions: x = 2 ; y = 2 ; variables: double x(x) ; double y(y) ; float v(y, x) ;"
        " data: x = 0, 1 ; y = 0, 1 ; v = 1, 2, 3, 4 ; }",
        source);
  const auto before = fs::file_size(source);
  struct Case {
    std::string arguments;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ShellQuote(source.string()) + " v --out " + ShellQuote(source.string()), 1, "names the file exported from"},
      {ShellQuote(source.string()) + " v --out " + ShellQuote((dir / "." / "source.nc").string()), 1,
       "names the file exported from"},
      {ShellQuote(source.string()) + " v", 2, "needs --out"},
      {ShellQuote(source.string()) + " v --deflate 10 --out " + ShellQuote((dir / "o.nc").string()), 2,
       "--deflate wants a level from 0 to 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    int code = -1;
    const std::string said = ExportCommand(c.arguments, &code);
    EXPECT_EQ(code, c.code) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
  }
  EXPECT_EQ(fs::file_size(source), before);
  EXPECT_FALSE(fs::exists(dir / "o.nc"));
  int code = -1;
  RunCommand("ncdump " + ShellQuote(source.string()) + " > /dev/null", &code);
  EXPECT_EQ(code, 0);
}

}  // namespace
