// nchost raster: the default and a named raster view of the bundled sample, a block of it with
// its values, the real test files, and arguments it does not take.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

std::string Raster(const std::string& arguments, int* code) {
  return RunCommand(Nchost() + " raster " + arguments + " 2>&1", code);
}

std::string Sample() {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  return sample ? sample : "";
}

TEST(NchostRaster, TheDefaultViewOfTheBundledSample) {
  ASSERT_TRUE(fs::exists(Sample())) << "the build makes the sample";
  int code = -1;
  const std::string out = Raster("'" + Sample() + "'", &code);
  EXPECT_EQ(code, 0) << out;
  for (const char* line :
       {"raster air_temperature_View\n", "  columns 4, rows 3\n", "  extent 95 -15 135 15\n", "  cell size 10 10\n",
        "  spatial reference GEOGCS[\"GCS_WGS_1984\"", "  pixel type 9 (float)\n", "  bands 1\n", "  block 0 0 4 3\n",
        "  band SelfBand: no-data -9999\n", "    minimum 280, maximum 291.200012, mean 287.427274, no-data cells 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(NchostRaster, ANamedViewWithASelectionAndABlockOfValues) {
  int code = -1;
  const std::string out = Raster("'" + Sample() + "' precipitation --select time=1 --block 1,1,2,2 --ascii", &code);
  EXPECT_EQ(code, 0) << out;
  // Packed shorts with a float scale of 0.01; latitude increases, so the top row is the last.
  EXPECT_NE(out.find("  block 1 1 2 2\n  band SelfBand: no-data -32767\n    0.0799999982 0.00999999978\n"
                     "    0.129999995 0.25999999\n"),
            std::string::npos)
      << out;
}

TEST(NchostRaster, TheRealProjectedFiles) {
  NIMBARA_REQUIRE_TESTDATA(file, "projections/polar_stereographic_toa.nc");
  int code = -1;
  const std::string out = Raster("'" + file.string() + "'", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("  columns 256, rows 160\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PROJECTION[\"Stereographic\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("    minimum "), std::string::npos) << out;
}

TEST(NchostRaster, ArgumentsItDoesNotTake) {
  const struct {
    const char* label;
    std::string arguments;
  } rows[] = {
      {"a block without its size", "'" + Sample() + "' --block 1,1"},
      {"a selection without an index", "'" + Sample() + "' --select time"},
      {"an unknown option", "'" + Sample() + "' --frobnicate"},
      {"a variable without x and y", "'" + Sample() + "' time"},
      {"a file that is not there", "/nonexistent/file.nc"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int code = 0;
    const std::string out = Raster(row.arguments, &code);
    EXPECT_NE(code, 0) << out;
    EXPECT_NE(out.find("nchost: "), std::string::npos) << out;
  }
}

}  // namespace
