// Band statistics and unique values checked against an independent computation: Debian's
// netCDF4 module for Python with numpy (python3-netcdf4, python3-numpy), run by Debian's own
// interpreter over the stored values (band_statistics_reference.py says how it prepares them).
#include <gtest/gtest.h>

#include <netcdf>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "band_statistics_fixture.h"

namespace {

using namespace nimbara::test;

// An empty band means a view without a band dimension. The trailing defaults let short
// initializers leave out the index, which is then 0, and the selections, which are (dimension
// name, index) pairs.
struct Case {
  std::string label;
  std::string variable, x, y, band;
  LONG band_index = 0;
  std::vector<std::pair<std::string, LONG>> selections = {};
};

// One record of the script's output. unique stays empty when the script prints no UNIQUE line for
// the case, and the band is then expected to have no unique values either.
struct Reference {
  long long count = 0;
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
  std::vector<std::pair<LONG, LONG>> unique;
};

// Without the environment variable the path is relative, raster/band_statistics_reference.py, and
// so depends on the working directory.
fs::path ReferenceScript() {
  const char* source = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  return fs::path(source ? source : "") / "raster" / "band_statistics_reference.py";
}

// Single quotes keep the shell from acting on spaces and on the "|" between the fields of a case.
// The text must hold no single quote of its own, as nothing is escaped.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The reference's answers for every case (the test has made sure that it can run).
std::vector<Reference> RunReference(const fs::path& file, const std::vector<Case>& cases) {
  std::string command = Python3() + " " + Quoted(ReferenceScript().string()) + " " + Quoted(file.string());
  // Each case becomes one argument of six fields. Band 0 of packed_float at time 1 gives
  // packed_float|x|y|band|0|time=1, with the comma kept; a case without band or selections leaves
  // those fields empty, as in nan_float|x|y||0| for the NaN floats.
  for (const Case& c : cases) {
    std::string selected;
    for (const auto& [name, index] : c.selections) selected += name + "=" + std::to_string(index) + ",";
    command += " " + Quoted(c.variable + "|" + c.x + "|" + c.y + "|" + c.band + "|" + std::to_string(c.band_index) +
                            "|" + selected);
  }
  int code = 0;
  // The script's error output is dropped, so a failure shows only as a nonzero code. The message
  // below prints the command so that it can be run by hand.
  const std::string output = RunCommand(command + " 2>/dev/null", &code);
  EXPECT_EQ(code, 0) << "the reference failed: " << command;
  std::vector<Reference> references;
  std::istringstream in(output);
  std::string word;
  // CASE opens a record and the word after it is skipped. FIGURES and UNIQUE fill the newest
  // record, so a CASE line must come before them. Other words are passed over.
  while (in >> word) {
    if (word == "CASE") {
      references.emplace_back();
      in >> word;
    } else if (word == "FIGURES") {
      // The figures are read as words and converted with strtod because it accepts "nan", which
      // reading a double from the stream does not.
      std::string minimum, maximum, mean, deviation;
      Reference& r = references.back();
      in >> r.count >> minimum >> maximum >> mean >> deviation;
      r.minimum = std::strtod(minimum.c_str(), nullptr);
      r.maximum = std::strtod(maximum.c_str(), nullptr);
      r.mean = std::strtod(mean.c_str(), nullptr);
      r.deviation = std::strtod(deviation.c_str(), nullptr);
    } else if (word == "UNIQUE") {
      long long value = 0, count = 0;
      in >> value >> count;
      references.back().unique.emplace_back(static_cast<LONG>(value), static_cast<LONG>(count));
    }
  }
  // A fatal ASSERT cannot be used in a function that returns a value, so callers check the size
  // again before they index the result.
  EXPECT_EQ(references.size(), cases.size());
  return references;
}

std::u16string Wide(const std::string& text) { return qm::Utf8ToUtf16(text); }

// A band's statistics and unique values against the reference's.
void ExpectBandMatches(IRasterBand* band, const Reference& r) {
  const Figures f = StatisticsOf(band);
  ExpectClose(f.minimum, r.minimum, "minimum");
  ExpectClose(f.maximum, r.maximum, "maximum");
  ExpectClose(f.mean, r.mean, "mean");
  // A deviation of 0 compares with a floor in the values' own scale.
  const double scale = std::max({std::fabs(r.minimum), std::fabs(r.maximum), 1.0});
  // EXPECT_NEAR cannot pass with a NaN, so that case is checked apart. Otherwise the larger
  // tolerance counts: with values near 300, a deviation of 10 is allowed 1e-8, while a deviation
  // of 0 is still allowed 3e-10 for rounding.
  if (std::isnan(r.deviation))
    EXPECT_TRUE(std::isnan(f.deviation));
  else
    EXPECT_NEAR(f.deviation, r.deviation, std::max(std::fabs(r.deviation) * 1e-9, scale * 1e-12)) << "deviation";
  // Compares whole lists, so the order of the values has to agree as well as the counts.
  EXPECT_EQ(UniqueValuesOf(band), r.unique);
  if (!r.unique.empty()) {
    // Checks the reference against itself: the counts of its unique values must add up to the
    // number of cells behind its figures. Without unique values the sum would be 0, so the check
    // is left out.
    long long counted = 0;
    for (const auto& [value, count] : r.unique) counted += count;
    EXPECT_EQ(counted, r.count);
  }
}

// Runs the script once for all cases of a file and pairs answers with cases by position. A failed
// ASSERT in here leaves only this function, and the calling test goes on.
void CompareWithReference(const fs::path& file, const std::vector<Case>& cases) {
  const std::vector<Reference> references = RunReference(file, cases);
  ASSERT_EQ(references.size(), cases.size());
  BandFile opened(file);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    ViewSpec view{Wide(c.variable), Wide(c.x), Wide(c.y), Wide(c.band)};
    for (const auto& [name, index] : c.selections) view.selections.emplace_back(Wide(name), index);
    auto band = opened.Band(view, c.band_index);
    ASSERT_TRUE(band);
    ExpectBandMatches(band.get(), references[i]);
  }
}

// A reproducible stream of numbers.
class Numbers {
 public:
  // The state wraps modulo 2^32, and the low 8 bits, the least random ones of such a generator,
  // are dropped, so results lie in 0 to 16777215. The start is fixed and one stream feeds all
  // variables, so an added call changes all data written after it.
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_ = 20240611u;
};

// Packed shorts with fill and missing values over time, band, y and x (more than one tile in
// both directions), NaN floats, an int fill under a float scale and unsigned values above 2^31.
fs::path WriteGeneratedRasters(const TempDir& dir) {
  const fs::path path = dir / "generated.nc";
  // The unsigned int variable below needs the netCDF-4 format. The file closes when this function
  // returns, so the data is complete before the script or the module opens it.
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const netCDF::NcDim time = file.addDim("time", 2);
  const netCDF::NcDim band = file.addDim("band", 3);
  const netCDF::NcDim y = file.addDim("y", 300);
  const netCDF::NcDim x = file.addDim("x", 1100);
  Numbers numbers;
  const size_t plane = 300 * 1100;

  std::vector<short> packed(2 * 3 * plane);
  for (short& v : packed) {
    const uint32_t n = numbers.Next();
    // The fill is tested first, so 660, divisible by both 20 and 33, becomes -32767. Ordinary
    // values run from -30000 to 30000 and never meet either marker; the subtraction wraps in
    // unsigned arithmetic, and the cast to short brings the negative values back.
    v = n % 20 == 0 ? short{-32767} : n % 33 == 0 ? short{-32768} : static_cast<short>(n % 60001 - 30000);
  }
  // Writes the same stored cells under another name. The type of scale picks the type of both
  // attributes, so the three variables differ only in how they unpack.
  auto add_packed = [&](const char* name, auto scale, auto offset) {
    netCDF::NcVar v = file.addVar(name, netCDF::ncShort, {time, band, y, x});
    // Set before putVar, because netCDF-4 refuses a _FillValue once data has been written.
    v.putAtt("_FillValue", netCDF::ncShort, short{-32767});
    v.putAtt("missing_value", netCDF::ncShort, short{-32768});
    if constexpr (std::is_same_v<decltype(scale), float>) {
      v.putAtt("scale_factor", netCDF::ncFloat, scale);
      v.putAtt("add_offset", netCDF::ncFloat, offset);
    } else if constexpr (std::is_same_v<decltype(scale), double>) {
      v.putAtt("scale_factor", netCDF::ncDouble, scale);
      v.putAtt("add_offset", netCDF::ncDouble, offset);
    } else {
      v.putAtt("scale_factor", netCDF::ncShort, scale);
      v.putAtt("add_offset", netCDF::ncShort, offset);
    }
    v.putVar(packed.data());
  };
  add_packed("packed_float", 0.02f, 273.15f);
  add_packed("packed_double", 0.001, -5.5);
  // Unpacked values reach 30000 * 3 - 7 = 89993 and go down to -90007, beyond the range of the
  // short type that the cells and both attributes have.
  add_packed("packed_short", short{3}, short{-7});

  std::vector<float> floats(plane);
  for (float& v : floats) {
    const uint32_t n = numbers.Next();
    // Mixes NaN cells with cells equal to the _FillValue set below; both use the literal 1e20f, so
    // they match exactly. The other values stay under 16778.
    v = n % 17 == 0 ? std::numeric_limits<float>::quiet_NaN() : n % 29 == 0 ? 1e20f : static_cast<float>(n) * 1e-3f;
  }
  netCDF::NcVar f = file.addVar("nan_float", netCDF::ncFloat, {y, x});
  f.putAtt("_FillValue", netCDF::ncFloat, 1e20f);
  f.putVar(floats.data());

  std::vector<int> ints(plane);
  for (int& v : ints) {
    const uint32_t n = numbers.Next();
    // Ordinary values run from -8000000 to 8777215, far from the fill. As a float, -2147483647
    // rounds to -2147483648, so the fill is only exact as a stored int, before the float scale
    // applies.
    v = n % 11 == 0 ? -2147483647 : static_cast<int>(n) - 8000000;
  }
  netCDF::NcVar i = file.addVar("int_fill", netCDF::ncInt, {y, x});
  i.putAtt("_FillValue", netCDF::ncInt, -2147483647);
  i.putAtt("scale_factor", netCDF::ncFloat, 0.5f);
  i.putVar(ints.data());

  std::vector<unsigned int> unsigneds(plane);
  // Gives 2147483000 to 2147484999, on both sides of 2^31 = 2147483648, so part of the cells do
  // not fit a signed 32-bit integer.
  for (unsigned int& v : unsigneds) v = 2147483000u + numbers.Next() % 2000u;
  file.addVar("high_uint", netCDF::ncUint, {y, x}).putVar(unsigneds.data());

  // A curvilinear grid: two-dimensional longitudes and latitudes named by "coordinates".
  const netCDF::NcDim yc = file.addDim("yc", 7);
  const netCDF::NcDim xc = file.addDim("xc", 9);
  std::vector<double> lon(7 * 9), lat(7 * 9);
  std::vector<short> curvilinear(7 * 9);
  // k / 9 is the row and k % 9 the column. Cell 10, in row 1 and column 1, gets longitude 1.1 and
  // latitude 0.9, so both coordinates change along both dimensions.
  for (size_t k = 0; k < curvilinear.size(); ++k) {
    lon[k] = static_cast<double>(k % 9) + 0.1 * static_cast<double>(k / 9);
    lat[k] = static_cast<double>(k / 9) - 0.1 * static_cast<double>(k % 9);
    curvilinear[k] = static_cast<short>(numbers.Next() % 50);
  }
  file.addVar("lon", netCDF::ncDouble, {yc, xc}).putVar(lon.data());
  file.addVar("lat", netCDF::ncDouble, {yc, xc}).putVar(lat.data());
  netCDF::NcVar c = file.addVar("curvilinear", netCDF::ncShort, {yc, xc});
  c.putAtt("coordinates", "lon lat");
  c.putVar(curvilinear.data());
  return path;
}

TEST(BandStatisticsReference, GeneratedRastersAgreeWithNumpy) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("numpy");
  TempDir dir;
  const fs::path file = WriteGeneratedRasters(dir);
  std::vector<Case> cases;
  for (const char* variable : {"packed_float", "packed_double", "packed_short"}) {
    for (LONG b = 0; b < 3; ++b) {
      cases.push_back({std::string(variable) + " band " + std::to_string(b) + " at time 1", variable, "x", "y",
                       "band", b, {{"time", 1}}});
    }
    // Selects nothing along time, unlike the cases above, so it covers the index used when a view
    // leaves a dimension open.
    cases.push_back({std::string(variable) + " band 1 at time 0", variable, "x", "y", "band", 1});
  }
  cases.push_back({"NaN floats with a fill value", "nan_float", "x", "y", ""});
  cases.push_back({"an int fill under a float scale", "int_fill", "x", "y", ""});
  cases.push_back({"unsigned values around 2^31", "high_uint", "x", "y", ""});
  // lon and lat are variables here, while the dimensions of the data are xc and yc.
  cases.push_back({"auxiliary coordinates stand for their dimensions", "curvilinear", "lon", "lat", ""});
  CompareWithReference(file, cases);
}

// v(time, lat, lon): about 10, 20 and 30 in the three time steps, a fill cell in each.
constexpr const char* kThreeSteps = R"(netcdf steps {
dimensions: time = 3 ; lat = 2 ; lon = 3 ;
variables:
  double time(time) ;
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  short v(time, lat, lon) ; v:_FillValue = -1s ;
data:
  time = 0, 1, 2 ; lat = 0, 1 ; lon = 0, 1, 2 ;
  v = 10, 10, 11, 12, 10, -1,  20, 21, 21, -1, 22, 20,  -1, 30, 30, 30, 31, 33 ;
}
)";

// The host's road to a band dimension: the default view (index 0 of time selected), time made
// its band dimension on the dataset's own name, and the name opened again. Each band is then
// the time step of its index, also where the selection names that step.
TEST(BandStatisticsReference, ABandDimensionThatIsAlsoSelected) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("numpy");
  TempDir dir;
  const fs::path file = dir / "steps.nc";
  Ncgen(kThreeSteps, file);
  std::vector<Case> cases;
  // The reference gets no selection: time is the band dimension and the band index alone picks the
  // step. The means without the fill cell are 10.6, 20.8 and 30.8, so a band that reads the wrong
  // step cannot match.
  for (LONG step = 0; step < 3; ++step)
    cases.push_back({"time step " + std::to_string(step), "v", "lon", "lat", "time", step});
  const std::vector<Reference> references = RunReference(file, cases);
  ASSERT_EQ(references.size(), cases.size());

  BandFile opened(file);
  ComPtr<IDataset> first;
  ASSERT_EQ(opened.impl()->OpenDefaultView(1, first.put()), S_OK);
  ComPtr<IName> name;
  ASSERT_EQ(first->get_FullName(name.put()), S_OK);
  // Changes the name object only; the bands along time come from the dataset that OpenDataset
  // makes from this name below.
  ASSERT_EQ(QueryAs<IMDRasterDatasetView>(name.get())->put_BandDimension(Bstr(u"time").get()), S_OK);
  ComPtr<IStringArray> selected;
  ASSERT_EQ(QueryAs<IMDDatasetView>(name.get())->GetSelectedDimensionNames(selected.put()), S_OK);
  ASSERT_EQ(Names(selected.get()), std::vector<std::string>{"time"}) << "the default view's selection stays";
  ComPtr<IUnknown> dataset;
  ASSERT_EQ(name->OpenDataset(dataset.put()), S_OK);
  const auto bands = QueryAs<IRasterBandCollection>(dataset.get());
  LONG count = 0;
  ASSERT_EQ(bands->get_Count(&count), S_OK);
  // Stops here on another count, because the loop indexes cases and references by step.
  ASSERT_EQ(count, 3);
  for (LONG step = 0; step < count; ++step) {
    SCOPED_TRACE(cases[static_cast<size_t>(step)].label);
    ComPtr<IRasterBand> band;
    ASSERT_EQ(bands->Item(step, band.put()), S_OK);
    ExpectBandMatches(band.get(), references[static_cast<size_t>(step)]);
  }
}

TEST(BandStatisticsReference, RealRastersAgreeWithNumpy) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("numpy");
  NIMBARA_REQUIRE_TESTDATA(folder, "");
  struct RealFile {
    const char* relative;
    std::vector<Case> cases;
  };
  const RealFile files[] = {
      {"packing/issue671.nc", {{"packed shorts with a fill", "soil_moisture", "numCells", "numRows", ""}}},
      {"projections/laea_euro_air_temp.nc",
       {{"floats", "air_temperature", "projection_x_coordinate", "projection_y_coordinate", ""}}},
      {"projections/lcc_test.nc",
       {{"doubles of the first month", "tas", "x", "y", "time", 0},
        {"doubles of the last month", "tas", "x", "y", "time", 11}}},
      {"projections/rotated_pole_land_fraction.nc", {{"a 64-bit offset file", "sftls", "rlon", "rlat", ""}}},
      {"projections/polar_stereographic_toa.nc", {{"floats", "data", "x", "y", ""}}},
      {"projections/tmerc_origin_attributes.nc", {{"a float fill", "tmean", "x", "y", "time", 0}}},
  };
  for (const RealFile& real : files) {
    SCOPED_TRACE(real.relative);
    const fs::path file = TestDataFile(real.relative);
    // A file that is absent ends the whole test, while a mismatch inside CompareWithReference
    // still lets the next file run.
    ASSERT_FALSE(file.empty()) << TestDataAbsent(real.relative);
    CompareWithReference(file, real.cases);
  }
}

}  // namespace
