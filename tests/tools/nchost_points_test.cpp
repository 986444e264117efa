// nchost points FILE [VARIABLE ...] [--x X --y Y [--z Z] [--m M]] [--rows ...] [--select ...]
// [--where ...] [--bbox ...] [--head N]: the view's count, extent and fields, the progress of
// the build on a terminal, and the points a where clause and a box let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// An empty variable counts as unset, and the bare name is then looked up on the PATH by the shell.
// The result goes unquoted into the commands, so the path must hold no spaces.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// The file is quoted here, but the arguments are pasted in as shell text. Callers quote what the
// shell would interpret, as in --where 'v > 5', where a bare > would redirect the output.
std::string Points(const fs::path& file, const std::string& arguments, int* code) {
  return RunCommand(Nchost() + " points '" + file.string() + "' " + arguments + " 2>&1", code);
}

// The lines of `out` from the points' header line on.
std::vector<std::string> PointLines(const std::string& out) {
  std::vector<std::string> lines;
  // The leading newline ties the match to the start of a line. Without a header the result is
  // empty, just as for a header with no lines after it.
  size_t at = out.find("\nFID x y z m");
  if (at == std::string::npos) return lines;
  // At the start of each round `at` is the newline before the next line, first the one that ends
  // the header, so the header itself is left out. The test against the size keeps a final newline
  // from adding an empty line.
  for (at = out.find('\n', at + 1); at != std::string::npos && at + 1 < out.size();) {
    const size_t end = out.find('\n', at + 1);
    lines.push_back(out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    at = end;
  }
  return lines;
}

TEST(NchostPoints, TheBundledSample) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  // The null test comes first because a path cannot be built from a null pointer.
  ASSERT_TRUE(sample && fs::exists(sample)) << "the build makes the sample";
  int code = -1;
  // The first time step holds one fill value: eleven points of twelve cells.
  std::string out = Points(sample, "air_temperature --select time=0 --head 20", &code);
  EXPECT_EQ(code, 0) << out;
  // The extent is that of the points, not of cells around them: x from 100 to 130 and y from -10
  // to 10. The spatial reference is matched only by its beginning.
  for (const char* line : {"points air_temperature_View\n", "  count 11\n", "  extent 100 -10 130 10\n",
                           "  spatial reference GEOGCS[\"GCS_WGS_1984\"",
                           "  fields FID(6) Shape(7) lat(2) lon(2) air_temperature(2)\n",
                           "FID x y z m lat lon air_temperature\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  std::vector<std::string> points = PointLines(out);
  ASSERT_EQ(points.size(), 11u) << out;
  // After the FID come x, y, z and m, then the fields. No z or m was asked for, so both are nan.
  // The value is 290.1 stored as a float and printed with ten digits.
  EXPECT_EQ(points.front(), "1 100 -10 nan nan -10 100 290.1000061");
  // The last point lies at x 120 and not 130, because the twelfth cell, at (130, 10), is the one
  // with the fill value.
  EXPECT_EQ(points.back(), "11 120 10 nan nan 10 120 282");
  EXPECT_EQ(out.find("Inserting features"), std::string::npos) << "no terminal, no bar\n" << out;

  // Ten points unless told otherwise, as the help says.
  out = Points(sample, "air_temperature --select time=0", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(PointLines(out).size(), 10u) << out;
}

// Each test gets a fixture object of its own, so SetUp writes p.nc anew into a fresh directory.
class NchostPointsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four stations over two times; v's fill value at (0, station 3) leaves that cell without a
    // point unless a text variable is in the view (a text is never null).
    Ncgen(R"(netcdf p {
dimensions: station = 4 ; time = 2 ; n = 3 ;
variables:
  double lon(station) ; lon:units = "degrees_east" ;
  double lat(station) ; lat:units = "degrees_north" ;
  float alt(station) ;
  double t(time) ;
  float v(time, station) ; v:_FillValue = -1.f ;
  char name(station, n) ;
data:
  lon = 10, 20, 30, 40 ; lat = 50, 51, 52, 53 ; alt = 1, 2, 3, 4 ; t = 0, 1.5 ;
  v = 1, 2, -1, 4, 5, 6, 7, 8 ; name = "ab", "cd", "ef", "gh" ;
}
)",
          dir_ / "p.nc");
  }
  // Fixes the view to v over time and station, with station running fastest. Without a text
  // variable it has 7 points, as the fill value takes one of the 8 cells.
  std::string Run(const std::string& arguments, int* code) {
    return Points(dir_ / "p.nc", "v --x lon --y lat --rows time,station " + arguments, code);
  }
  TempDir dir_;
};

TEST_F(NchostPointsFile, ZMAndATextVariable) {
  int code = -1;
  const std::string out =
      Points(dir_ / "p.nc", "v name --x lon --y lat --z alt --m t --rows time,station --head 100", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("  count 7\n  extent 10 50 40 53\n"), std::string::npos) << "the count is the first variable's\n"
                                                                              << out;
  EXPECT_NE(out.find("  fields FID(6) Shape(7) time(1) station(1) v(2) name(4)\n"), std::string::npos) << out;
  // Point 5 reads: x 10 and y 50, z 1 from alt, m 1.5 from t, then time 2 and station 1 as indices
  // counted from 1, v 5 and the name. Point 3 is the cell with the fill value, kept with a null v,
  // so the later FIDs are one higher than in a view of v alone.
  EXPECT_EQ(PointLines(out), std::vector<std::string>({"1 10 50 1 0 1 1 1 ab", "2 20 51 2 0 1 2 2 cd",
                                                       "3 30 52 3 0 1 3 null ef", "4 40 53 4 0 1 4 4 gh",
                                                       "5 10 50 1 1.5 2 1 5 ab", "6 20 51 2 1.5 2 2 6 cd",
                                                       "7 30 52 3 1.5 2 3 7 ef", "8 40 53 4 1.5 2 4 8 gh"}));
}

TEST_F(NchostPointsFile, WhereBoxAndHead) {
  // The FIDs are those of the whole view, not positions in the result: v > 5 gives 5, 6 and 7. The
  // box 20,50.5,30,52 has (20, 51) on its left edge and (30, 52) on its upper right corner, and
  // both are selected.
  const struct {
    const char* label;
    const char* arguments;
    std::vector<std::string> points;
  } rows[] = {
      {"all", "", {"1 10 50 nan nan 1 1 1", "2 20 51 nan nan 1 2 2", "3 40 53 nan nan 1 4 4",
                   "4 10 50 nan nan 2 1 5", "5 20 51 nan nan 2 2 6", "6 30 52 nan nan 2 3 7",
                   "7 40 53 nan nan 2 4 8"}},
      {"a where clause", "--where 'v > 5'", {"5 20 51 nan nan 2 2 6", "6 30 52 nan nan 2 3 7", "7 40 53 nan nan 2 4 8"}},
      {"a box, bounds included", "--bbox 20,50.5,30,52", {"2 20 51 nan nan 1 2 2", "5 20 51 nan nan 2 2 6",
                                                          "6 30 52 nan nan 2 3 7"}},
      {"both", "--where 'v > 5' --bbox 15,50.5,35,52.5", {"5 20 51 nan nan 2 2 6", "6 30 52 nan nan 2 3 7"}},
      {"a box that holds nothing", "--bbox 0,0,1,1", {}},
      {"the first two", "--head 2", {"1 10 50 nan nan 1 1 1", "2 20 51 nan nan 1 2 2"}},
      {"none", "--head 0", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int code = -1;
    const std::string out = Run(row.arguments, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("  count 7\n"), std::string::npos) << "the count is the set-up's, whatever is searched\n"
                                                          << out;
    EXPECT_EQ(PointLines(out), row.points) << out;
  }
}

TEST_F(NchostPointsFile, BadArgumentsGiveOneLineAndExitCodeOne) {
  const struct {
    const char* label;
    std::string arguments;
    const char* message;
  } rows[] = {
      {"a box of three numbers", "v --x lon --y lat --bbox 1,2,3", "--bbox wants XMIN,YMIN,XMAX,YMAX"},
      {"a negative head", "v --x lon --y lat --head -1", "--head wants a count"},
      {"x without y", "v --x lon", "--x and --y go together"},
      {"no such variable", "nothing --x lon --y lat", "the search fails"},
      {"a where clause the store refuses", "v --x lon --y lat --rows time,station --where 'v >'", "the search fails"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int code = -1;
    // The order of the redirections matters: standard error takes over the pipe first and only
    // then is standard output dropped. The other way round both would be lost.
    const std::string out = RunCommand(Nchost() + " points '" + (dir_ / "p.nc").string() + "' " + row.arguments +
                                           " 2>&1 >/dev/null",
                                       &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
    // One newline means one line, so a usage text printed after the message would fail here.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// On a terminal (a pseudo-terminal of script(1)) the build's progress is drawn on standard
// error and its line ended; standard output carries the points alone.
TEST_F(NchostPointsFile, InsertingFeaturesOnATerminal) {
  // The single quotes are read by the inner shell that script starts, as the whole command later
  // stands between double quotes.
  const std::string command = Nchost() + " points '" + (dir_ / "p.nc").string() + "' v --x lon --y lat --rows time,station";
  const fs::path stdout_file = dir_ / "stdout.txt";
  int code = -1;
  // Standard output is redirected inside the pseudo-terminal's command, so the terminal receives
  // standard error alone. The option -q silences script's own messages, -e passes on the exit code
  // of the command, and /dev/null takes the typescript.
  const std::string terminal =
      RunCommand("script -qec \"" + command + " >'" + stdout_file.string() + "'\" /dev/null", &code);
  EXPECT_EQ(code, 0) << terminal;
  EXPECT_NE(terminal.find("Inserting features... ["), std::string::npos) << terminal;
  // The terminal turns the program's "\n" into "\r\n".
  EXPECT_EQ(terminal.substr(terminal.size() - 2), "\r\n") << "the bar's line is ended\n" << terminal;
  std::ifstream saved(stdout_file);
  const std::string out((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(out.find("Inserting"), std::string::npos) << out;
  EXPECT_EQ(PointLines(out).size(), 7u) << out;
}

}  // namespace
