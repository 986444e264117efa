// nchost raster FILE VARIABLE [--band DIM] --stats and --table: the statistics of every band
// with the scan's progress, and a band's attribute table.
#include <gtest/gtest.h>

#include <cmath>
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
  EXPECT_NE(out.find("Processing (1 of 2)..."), std::string::npos) << out;
  EXPECT_NE(out.find("Processing (2 of 2)..."), std::string::npos) << out;
  EXPECT_NE(out.find("100%"), std::string::npos) << out;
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
