// nchost raster FILE VARIABLE [--band DIM] --stats and --table: the statistics of every band
// with the scan's progress, and a band's attribute table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// The output of `nchost raster FILE ARGUMENTS` (both streams).
std::string Raster(const fs::path& file, const std::string& arguments, int* code) {
  const std::string out = RunCommand(Nchost() + " raster '" + file.string() + "' " + arguments + " 2>&1", code);
  return out;
}

// The numbers that follow the words of a band's statistics line.
std::vector<double> StatisticsLine(const std::string& out, const std::string& band) {
  const size_t at = out.find(band + ": minimum ");
  if (at == std::string::npos) return {};
  std::istringstream line(out.substr(at, out.find('\n', at) - at));
  std::vector<double> numbers;
  std::string word;
  while (line >> word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') numbers.push_back(value);
  }
  return numbers;
}

TEST(NchostRasterStatistics, EveryBandWithItsProgress) {
  TempDir dir;
  Ncgen(R"(netcdf s { dimensions: band = 2 ; y = 2 ; x = 3 ;
variables: short v(band, y, x) ; v:_FillValue = -1s ;
data: v = 1, 2, 2, 3, 3, 3, 10, 10, -1, -1, 20, 20 ; })",
        dir / "s.nc");
  int code = -1;
  const std::string out = Raster(dir / "s.nc", "v --band band --stats", &code);
  EXPECT_EQ(code, 0) << out;
  struct Case {
    const char* band;
    std::vector<double> numbers;  // minimum, maximum, mean, deviation, unique values
  };
  const Case cases[] = {
      {"Band_1", {1, 3, 14.0 / 6.0, std::sqrt(5.0 / 9.0), 3}},
      {"Band_2", {10, 20, 15, 5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    const std::vector<double> numbers = StatisticsLine(out, c.band);
    ASSERT_EQ(numbers.size(), c.numbers.size()) << out;
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_NEAR(numbers[i], c.numbers[i], 1e-12) << out;
  }
  // Printed once, by the band itself: the block's figures of the same cells are left out.
  EXPECT_NE(out.find("band Band_1: minimum "), std::string::npos) << out;
  size_t minima = 0;
  for (size_t at = out.find("minimum"); at != std::string::npos; at = out.find("minimum", at + 1)) ++minima;
  EXPECT_EQ(minima, 2u) << out;
  // Standard error is no terminal here: no bar, no carriage returns.
  EXPECT_EQ(out.find("Processing"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
}

// On a terminal (a pseudo-terminal of script(1)) the bar is drawn on standard error and ends its
// line at 100 %, so what follows starts a line of its own.
TEST(NchostRasterStatistics, TheProgressBarOnATerminalEndsItsLine) {
  TempDir dir;
  Ncgen(R"(netcdf s { dimensions: band = 2 ; y = 2 ; x = 3 ;
variables: short v(band, y, x) ;
data: v = 1, 2, 2, 3, 3, 3, 10, 10, 10, 10, 20, 20 ; })",
        dir / "s.nc");
  const std::string command = Nchost() + " raster '" + (dir / "s.nc").string() + "' v --band band --stats";
  int code = -1;
  // Standard output goes to a file: what the terminal shows is standard error alone.
  const fs::path stdout_file = dir / "stdout.txt";
  const std::string terminal =
      RunCommand("script -qec \"" + command + " >'" + stdout_file.string() + "'\" /dev/null", &code);
  EXPECT_EQ(code, 0) << terminal;
  EXPECT_NE(terminal.find("Processing (1 of 2)..."), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("Processing (2 of 2)..."), std::string::npos) << terminal;
  size_t bars = 0;
  for (size_t at = terminal.find("100%"); at != std::string::npos; at = terminal.find("100%", at + 1)) {
    ++bars;
    EXPECT_EQ(terminal.compare(at, 6, "100%\r\n"), 0) << terminal;  // the terminal shows "\n" as "\r\n"
  }
  EXPECT_GE(bars, 2u) << terminal;
  std::ifstream saved(stdout_file);
  const std::string out((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(out.find("Processing"), std::string::npos) << out;
  EXPECT_NE(out.find("band Band_2: minimum 10 maximum 20"), std::string::npos) << out;
}

TEST(NchostRasterStatistics, TheAttributeTableOfAnIntegerBand) {
  TempDir dir;
  Ncgen(R"(netcdf t { dimensions: y = 2 ; x = 4 ;
variables: int v(y, x) ; float f(y, x) ;
data: v = 7, 7, -2, 7, 5, -2, 7, 7 ; f = 1, 2, 3, 4, 5, 6, 7, 8 ; })",
        dir / "t.nc");
  int code = -1;
  const std::string out = Raster(dir / "t.nc", "v --table", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("OID Value Count\n0 -2 2\n1 5 1\n2 7 5\n"), std::string::npos) << out;

  const std::string floats = Raster(dir / "t.nc", "f --table", &code);
  EXPECT_EQ(code, 1) << floats;
  EXPECT_NE(floats.find("has no attribute table"), std::string::npos) << floats;
}

}  // namespace
