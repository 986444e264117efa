// nchost raster: the default and a named raster view of the bundled sample, a block of it with
// its values, the real test files, and arguments it does not take.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// Unlike a helper that takes a path, this one expects the file within the arguments, already
// quoted for the shell. Messages and results come back in one string.
std::string Raster(const std::string& arguments, int* code) {
  return RunCommand(Nchost() + " raster " + arguments + " 2>&1", code);
}

// An unset variable gives an empty string, since a std::string cannot be made from a null pointer.
// No file has an empty path, so the existence check of the first test then fails with its message.
std::string Sample() {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  return sample ? sample : "";
}

// No variable is named, and the view is expected to be made from air_temperature.
TEST(NchostRaster, TheDefaultViewOfTheBundledSample) {
  ASSERT_TRUE(fs::exists(Sample())) << "the build makes the sample";
  int code = -1;
  const std::string out = Raster("'" + Sample() + "'", &code);
  EXPECT_EQ(code, 0) << out;
  // The extent runs over whole cells: 4 columns of 10 from 95 to 135 put the centres at 100 to
  // 130. The maximum is 291.2 as a float, printed with all its digits.
  for (const char* line :
       {"raster air_temperature_View\n", "  columns 4, rows 3\n", "  extent 95 -15 135 15\n", "  cell size 10 10\n",
        "  spatial reference GEOGCS[\"GCS_WGS_1984\"", "  pixel type 9 (float)\n", "  bands 1\n", "  block 0 0 4 3\n",
        "  band SelfBand: no-data -9999\n",
        "    minimum 280, maximum 291.20001220703125, mean 287.4272738370028, no-data cells 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(NchostRaster, ANamedViewWithASelectionAndABlockOfValues) {
  int code = -1;
  // The block is X,Y,W,H, so 1,1,2,2 leaves out the first column and the top row and prints two
  // rows of two values.
  const std::string out = Raster("'" + Sample() + "' precipitation --select time=1 --block 1,1,2,2 --ascii", &code);
  EXPECT_EQ(code, 0) << out;
  // Packed shorts with a float scale of 0.01; latitude increases, so the top row is the last.
  EXPECT_NE(out.find("  block 1 1 2 2\n  band SelfBand: no-data -32767\n    0.0799999982 0.00999999978\n"
                     "    0.129999995 0.25999999\n"),
            std::string::npos)
      << out;
}

TEST(NchostRaster, TheRealProjectedFiles) {
  // The macro also declares `file`, the path used below.
  NIMBARA_REQUIRE_TESTDATA(file, "projections/polar_stereographic_toa.nc");
  int code = -1;
  const std::string out = Raster("'" + file.string() + "'", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("  columns 256, rows 160\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PROJECTION[\"Stereographic\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("    minimum "), std::string::npos) << out;
}

TEST(NchostRaster, ArgumentsItDoesNotTake) {
  TempDir dir;
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before
  // the program runs.
  std::ofstream(dir / "notes.txt") << "plain text\n";
  // The message is looked for anywhere in the output. Entries that end in a newline also fix where
  // the message ends, so that nothing may follow the name on its line.
  const struct {
    const char* label;
    std::string arguments;
    const char* message;
  } rows[] = {
      {"a block without its size", "'" + Sample() + "' --block 1,1", "--block wants X,Y,W,H"},
      {"a selection without an index", "'" + Sample() + "' --select time", "--select wants DIM=INDEX"},
      {"an unknown option", "'" + Sample() + "' --frobnicate", "unknown argument --frobnicate"},
      {"a variable without x and y", "'" + Sample() + "' time", "time has no x and y"},
      {"an unknown variable", "'" + Sample() + "' temperature", "nchost: no variable temperature\n"},
      {"an unknown band dimension", "'" + Sample() + "' air_temperature --band depth",
       "nchost: air_temperature has no dimension depth\n"},
      {"an unknown band dimension of the default view", "'" + Sample() + "' --band depth",
       "nchost: air_temperature has no dimension depth\n"},
      {"a selection of an unknown dimension", "'" + Sample() + "' air_temperature --select depth=1",
       "nchost: air_temperature has no dimension depth\n"},
      {"a file that is not there", "/nonexistent/file.nc", "no such file"},
      {"a directory", "'" + dir.path().string() + "'", "is a directory"},
      {"not a netCDF file", "'" + (dir / "notes.txt").string() + "'", "is not a netCDF file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts at 0, the value of success, so the expected 1 has to come from the run itself.
    int code = 0;
    const std::string out = Raster(row.arguments, &code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("nchost: "), std::string::npos) << out;
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
  }
}

// The view keeps a selection inside its dimension; the user is told which index is shown.
TEST(NchostRaster, ASelectionPastTheEndIsClampedAndSaysSo) {
  TempDir dir;
  std::string steps;
  // Step t holds the values t and t + 100, so the figures tell which step was read: step 11 has
  // minimum 11, maximum 111 and mean 61.
  for (int t = 0; t < 12; ++t) steps += (t ? ", " : "") + std::to_string(t) + ", " + std::to_string(t + 100);
  Ncgen("netcdf c { dimensions: time = 12 ; y = 1 ; x = 2 ;\nvariables: float v(time, y, x) ;\ndata: v = " + steps +
            " ; }",
        dir / "c.nc");
  const std::string file = "'" + (dir / "c.nc").string() + "' v";
  int code = -1;
  // Only standard error is kept, because standard output is dropped after the pipe has been handed
  // over. The whole text can then be compared, which also rules out a second message.
  const std::string clamped = RunCommand(Nchost() + " raster " + file + " --select time=99 2>&1 >/dev/null", &code);
  EXPECT_EQ(code, 0) << clamped;
  EXPECT_EQ(clamped, "nchost: time has 12 steps: the index 99 was clamped to 11\n");
  const std::string last = Raster(file + " --select time=11", &code);
  EXPECT_NE(last.find("    minimum 11, maximum 111, mean 61, no-data cells 0\n"), std::string::npos) << last;
  // Standard output must be the same for both indices, so the note about the clamped index may
  // appear on standard error only.
  EXPECT_EQ(RunCommand(Nchost() + " raster " + file + " --select time=99 2>/dev/null", &code),
            RunCommand(Nchost() + " raster " + file + " --select time=11 2>/dev/null", &code));
  const std::string in_range = RunCommand(Nchost() + " raster " + file + " --select time=11 2>&1 >/dev/null", &code);
  EXPECT_EQ(in_range, "") << "an index inside the dimension gets no note";
}

// A band whose variable names no fill has the type's lowest value as its no-data value: no
// value a user would look for among the figures.
TEST(NchostRaster, NoDataLabels) {
  TempDir dir;
  // Neither d nor f has a _FillValue, and they differ in type because the lowest value of a double
  // and of a float have different labels.
  Ncgen(R"(netcdf n { dimensions: y = 1 ; x = 2 ;
variables: double d(y, x) ; float f(y, x) ; double filled(y, x) ; filled:_FillValue = -1.5 ;
data: d = 1, 2 ; f = 1, 2 ; filled = 1, 2 ; })",
        dir / "n.nc");
  // The label in parentheses replaces the number only where no fill value is named; a named one,
  // such as -1.5, is printed as it is.
  const struct {
    const char* variable;
    const char* line;
  } rows[] = {
      {"d", "  band SelfBand: no-data none (-DBL_MAX)\n"},
      {"f", "  band SelfBand: no-data none (-FLT_MAX)\n"},
      {"filled", "  band SelfBand: no-data -1.5\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variable);
    int code = -1;
    const std::string out = Raster("'" + (dir / "n.nc").string() + "' " + row.variable, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find(row.line), std::string::npos) << out;
  }
}

}  // namespace
