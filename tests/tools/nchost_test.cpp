// The command-line host on the bundled sample and on files it cannot describe.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// An unset or empty variable falls back to the bare name, which the shell looks up on PATH.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// The three variables differ in kind: temp has a long name and units, x carries the name of its
// own dimension, and label is a char array. Standard error is merged into the output, so a failing
// command shows its message in the assertion text.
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
  int code = -1;
  std::string out = RunCommand(Nchost() + " describe " + (dir / "t.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("temp: Air Temperature (time=2, y=2, x=3)"), std::string::npos) << out;
  // No text "x:" may occur at all, so x gets no entry of the form "temp: Air Temperature". It
  // still has its line among the variables, as "float x(x=3)".
  EXPECT_EQ(out.find("x:"), std::string::npos) << out;
  // Every variable on a line of its own: type, dimensions, units.
  EXPECT_NE(out.find("float temp(time=2, y=2, x=3)  units: K\n"), std::string::npos) << out;
  EXPECT_NE(out.find("float x(x=3)\n"), std::string::npos) << out;
  // The variable is declared as label(y, x), but the last dimension of a char array holds the
  // characters of each text and is not printed.
  EXPECT_NE(out.find("char label(y=2)\n"), std::string::npos) << out;
}

TEST(Nchost, DescribesTheBundledSample) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  // Stops here when the variable is unset, since a null pointer must not reach the string
  // concatenation below.
  ASSERT_TRUE(sample && fs::exists(sample)) << "the build makes the sample";
  int code = -1;
  std::string out = RunCommand(Nchost() + " describe '" + sample + "' 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  for (const char* line : {"  data variables: 3\n",
                           "  air_temperature: Near-surface air temperature (time=4, lat=3, lon=4)\n",
                           "  short precipitation(time=4, lat=3, lon=4)  units: kg m-2\n",
                           "  double time(time=4)  units: days since 2000-01-01 00:00:00\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// A missing path, a folder and a plain text file each give their own message but the same exit
// code. Counting line ends over both output streams shows that nothing else is printed beside the
// message.
TEST(Nchost, FilesItCannotDescribeGiveOneLineAndExitCodeOne) {
  TempDir dir;
  std::ofstream(dir / "notes.txt") << "plain text\n";
  const struct {
    const char* label;
    std::string path;
    const char* message;
  } rows[] = {
      {"missing", (dir / "missing.nc").string(), "no such file"},
      {"directory", dir.path().string(), "is a directory"},
      {"not netCDF", (dir / "notes.txt").string(), "is not a readable netCDF file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int code = -1;
    std::string out = RunCommand(Nchost() + " describe '" + row.path + "' 2>&1", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// A missing command and an unknown one both exit with 2, which sets them apart from the 1 given
// for a file that cannot be described.
TEST(Nchost, UsageErrors) {
  int code = -1;
  RunCommand(Nchost() + " 2>&1", &code);
  EXPECT_EQ(code, 2);
  RunCommand(Nchost() + " frobnicate x 2>&1", &code);
  EXPECT_EQ(code, 2);
}

}  // namespace
