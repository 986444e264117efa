// The command-line host on the bundled sample and on files it cannot describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// NIMBARA_NCHOST names the program to run. Unset or empty, it leaves the plain name, which the
// shell that runs the command looks up on its PATH.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

TEST(Nchost, DescribesAGeneratedFile) {
  TempDir dir;
  Ncgen(R"(netcdf t {
dimensions: time = 2 ; y = 2 ; x = 3 ;
variables:
  float temp(time, y, x) ; temp:long_name = "Air Temperature" ; temp:units = "K" ;
  float x(x) ;
  char label(y, x) ;
}
)",
        dir / "t.nc");
  // The code starts at -1, which matches none of the expected exit codes, so a run that never sets
  // it cannot pass for a success.
  int code = -1;
  std::string out = RunCommand(Nchost() + " describe " + (dir / "t.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  // The summary line shows the long_name in place of the type, with each dimension's length
  // written after its name.
  EXPECT_NE(out.find("temp: Air Temperature (time=2, y=2, x=3)"), std::string::npos) << out;
  // x is a variable named after its own dimension, a coordinate, so it gets no summary line of the
  // form "x: ...". Its line in the full list reads "float x(x=3)", which has no colon after the x
  // and so does not trip this search.
  EXPECT_EQ(out.find("x:"), std::string::npos) << out;
  // Every variable on a line of its own: type, dimensions, units.
  EXPECT_NE(out.find("float temp(time=2, y=2, x=3)  units: K\n"), std::string::npos) << out;
  // x has no units attribute. The newline right after the parenthesis shows that no empty "units:"
  // is printed for it.
  EXPECT_NE(out.find("float x(x=3)\n"), std::string::npos) << out;
  // A char variable holds strings along its last dimension, so label(y, x) is shown as y strings
  // and the length x=3 is left out.
  EXPECT_NE(out.find("char label(y=2)\n"), std::string::npos) << out;
}

TEST(Nchost, DescribesTheBundledSample) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  // The assertion ends the test here, before a null pointer could be joined to the command string.
  ASSERT_TRUE(sample && fs::exists(sample)) << "the build makes the sample";
  int code = -1;
  std::string out = RunCommand(Nchost() + " describe '" + sample + "' 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  for (const char* line :
       {"  data variables: 3\n", "  air_temperature: Near-surface air temperature (time=4, lat=3, lon=4)\n",
        "  short precipitation(time=4, lat=3, lon=4)  units: kg m-2\n",
        "  double time(time=4)  units: days since 2000-01-01 00:00:00\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(Nchost, FilesItCannotOpenGiveOneLineAndExitCodeOne) {
  TempDir dir;
  std::ofstream(dir / "notes.txt") << "plain text\n";
  const struct {
    const char* label;
    std::string path;
    const char* message;
  } rows[] = {
      {"missing", (dir / "missing.nc").string(), "no such file"},
      {"directory", dir.path().string(), "is a directory"},
      {"not netCDF", (dir / "notes.txt").string(), "is not a netCDF file"},
  };
  // Both commands have to give the same message for the same file, so each row runs once with each
  // of them.
  for (const char* command : {"describe", "raster"}) {  // views: NchostViews
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(command) + ", " + row.label);
      int code = -1;
      std::string out = RunCommand(Nchost() + " " + command + " '" + row.path + "' 2>&1", &code);
      EXPECT_EQ(code, 1);
      EXPECT_NE(out.find(row.message), std::string::npos) << out;
      // Standard error is merged into the output, so exactly one newline means that no second
      // message, from the program or from a library under it, comes along with the expected one.
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
}

// A wrong command line exits with 2, which scripts can tell from the 1 of a file that cannot be
// opened.
TEST(Nchost, UsageErrors) {
  int code = -1;
  RunCommand(Nchost() + " 2>&1", &code);
  EXPECT_EQ(code, 2);
  const std::string out = RunCommand(Nchost() + " frobnicate x 2>&1", &code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("no command frobnicate"), std::string::npos) << out;
  RunCommand(Nchost() + " describe a.nc b.nc 2>&1", &code);
  EXPECT_EQ(code, 2) << "one file only";
}

// Every command, and every option of a command, on a line of its own.
void ExpectUsageOf(const std::string& out, const std::string& command, const std::vector<std::string>& options) {
  // The newline and the two spaces tie the match to the start of a usage line. The space at the
  // end keeps a longer command name with the same beginning from matching.
  EXPECT_NE(out.find("\n  nchost " + command + " "), std::string::npos) << command << "\n" << out;
  for (const std::string& option : options)
    EXPECT_NE(out.find("\n      " + option + " "), std::string::npos) << option << "\n" << out;
}

// Each entry is the option as the usage spells it, placeholder included. ExpectUsageOf looks for
// it literally with a space after it, so a renamed placeholder has to be changed here too.
const std::vector<std::string> kRasterOptions = {
    "--band DIM", "--select DIM=INDEX", "--block X,Y,W,H", "--ascii", "--stats", "--table"};

TEST(Nchost, HelpPrintsTheUsageOfEveryCommandOnStandardOutput) {
  for (const char* help : {"--help", "-h", "help"}) {
    SCOPED_TRACE(help);
    int code = -1;
    // Standard error is thrown away, so usage printed there would not be found and the test would
    // fail.
    const std::string out = RunCommand(Nchost() + " " + help + " 2>/dev/null", &code);
    EXPECT_EQ(code, 0);
    ExpectUsageOf(out, "describe", {});
    ExpectUsageOf(out, "views", {});
    ExpectUsageOf(out, "raster", kRasterOptions);
  }
}

TEST(Nchost, HelpOfOneCommandIsNoFileName) {
  const struct {
    const char* arguments;
    const char* command;
    std::vector<std::string> options;
  } rows[] = {
      {"describe --help", "describe", {}},
      {"views -h", "views", {}},
      {"raster --help", "raster", kRasterOptions},
      {"raster some.nc -h", "raster", kRasterOptions},
  };
  // The row "raster some.nc -h" puts the flag after a file name: help still wins, and the exit
  // code is 0 although the test creates no such file.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    int code = -1;
    const std::string out = RunCommand(Nchost() + " " + row.arguments + " 2>&1", &code);
    EXPECT_EQ(code, 0);
    // Error messages begin with "nchost: ". The usage has the program name followed by a space, so
    // only an error can match.
    EXPECT_EQ(out.find("nchost: "), std::string::npos) << out;
    // The usage of one command may start on the very first line of the output, where the newline
    // that ExpectUsageOf searches for is absent, so one is put in front.
    ExpectUsageOf("\n" + out, row.command, row.options);
  }
}

}  // namespace
