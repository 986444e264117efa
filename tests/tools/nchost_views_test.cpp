// nchost views: the default views of the bundled sample, of real files and of files it cannot
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// The path goes between single quotes so that the shell keeps it whole, and error output is merged
// so that a failure shows in the returned text.
std::string Views(const fs::path& file, int* code) {
  return RunCommand(Nchost() + " views '" + file.string() + "' 2>&1", code);
}

TEST(NchostViews, TheBundledSample) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  ASSERT_TRUE(sample && fs::exists(sample)) << "the build makes the sample";
  int code = -1;
  const std::string out = Views(sample, &code);
  EXPECT_EQ(code, 0) << out;
  // The raster lists under "others" only the dimension it does not draw, and its 4 slices are the
  // 4 steps of time. The view name joins the variable, x, y and the chosen slice, time 0. The
  // feature class lists all three dimensions, lat and lon among them.
  const std::string expected = std::string(sample) +
                               "\n"
                               "  raster: air_temperature\n"
                               "    x: lon  y: lat  others: time\n"
                               "    slices: 4\n"
                               "    view name: air_temperature_View_air_temperature_lon_lat_time_0\n"
                               "    opens: yes\n"
                               "  feature class: air_temperature\n"
                               "    x: lon  y: lat  others: time, lat, lon\n"
                               "    opens: \n"
                               "  table: air_temperature\n"
                               "    dimensions: time, lat, lon\n"
                               "    opens: \n";
  // Whether the feature-class and table views open is for their own tests to say: only that a
  // line says it is compared here.
  std::string shown;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The test is on the text gathered so far, so it turns true once the feature-class heading has
    // been passed and stays true for the table after it. The raster comes first and keeps its
    // "opens: yes" for the comparison, so this depends on the order of the three kinds.
    const bool of_feature_or_table = shown.find("  feature class: ") != std::string::npos;
    // Only the answer is cut off. The line itself stays, so a missing "opens" line still makes the
    // comparison fail.
    if (of_feature_or_table && line.rfind("    opens: ", 0) == 0) line = "    opens: ";
    shown += line + "\n";
  }
  EXPECT_EQ(shown, expected) << out;
}

TEST(NchostViews, FilesWithoutSomeKindOfView) {
  NIMBARA_REQUIRE_TESTDATA(point, "dsg/point.cdl");
  TempDir dir;
  NcgenFile(point, dir / "point.nc");
  int code = -1;
  const std::string out = Views(dir / "point.nc", &code);
  // A kind of view that the file cannot offer is listed as "none" and is no error: points along
  // obs give no raster, yet the feature class and the table are still found.
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("  raster: none\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  feature class: temperature\n    x: lon  y: lat  others: obs, time, lat, lon, z\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  table: lat\n    dimensions: obs\n"), std::string::npos) << out;
}

// views and raster agree: a default raster view that does not open says so in both.
TEST(NchostViews, ADefaultRasterViewThatDoesNotOpen) {
  NIMBARA_REQUIRE_TESTDATA(file, "packing/issue671.nc");
  int code = -1;
  const std::string out = Views(file, &code);
  // Listing the views succeeds even when one of them does not open. The raster command below needs
  // that very view and therefore exits with 1.
  EXPECT_EQ(code, 0) << out;
  const size_t raster = out.find("  raster: soil_moisture\n");
  // Without this stop, both searches below would start at npos, both would return npos, and the
  // comparison would pass with nothing found.
  ASSERT_NE(raster, std::string::npos) << out;
  // Both searches start at the raster heading. They give the same position only when the first
  // "opens" line after it is the one that reports an error; with "opens: yes" the shorter text
  // would be found earlier than the longer one.
  EXPECT_EQ(out.find("    opens: no (error ", raster), out.find("    opens: ", raster)) << out;

  const std::string opened = RunCommand(Nchost() + " raster '" + file.string() + "' 2>&1", &code);
  EXPECT_EQ(code, 1) << opened;
  EXPECT_NE(opened.find("nchost: the default raster view, of soil_moisture, cannot be opened"), std::string::npos)
      << opened;
}

TEST(NchostViews, FilesItCannotReadGiveOneLineAndExitCodeOne) {
  TempDir dir;
  std::ofstream(dir / "notes.txt") << "plain text\n";
  const struct {
    const char* label;
    fs::path path;
    const char* message;
  } rows[] = {
      {"missing", dir / "missing.nc", "no such file"},
      {"directory", dir.path(), "is a directory"},
      {"not netCDF", dir / "notes.txt", "is not a netCDF file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int code = -1;
    const std::string out = Views(row.path, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
    // One newline in the merged output means one message and nothing else beside it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  int code = -1;
  // A command without its file is a usage error, hence 2 and not the 1 of the unreadable files
  // above.
  RunCommand(Nchost() + " views 2>&1", &code);
  EXPECT_EQ(code, 2) << "no file named";
}

}  // namespace
