// A band's statistics scan: tiles and progress, the cells it counts and skips, unpacking in the
// effective type, the modes, cancel, and the faults it refuses before reading.
#include <gtest/gtest.h>

#include <netcdf>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "band_statistics_fixture.h"

namespace {

using namespace nimbara::test;
using Event = platform::ProgressEvent;

// The name is fixed at band.nc, so a second call with the same TempDir targets the same path. A
// test that needs two files at once needs two directories.
fs::path Generate(const TempDir& dir, const std::string& cdl) {
  const fs::path file = dir / "band.nc";
  Ncgen(cdl, file);
  return file;
}

// Population figures of plain values, for fixtures whose values the test writes itself.
struct Expected {
  // FiguresOf fills these by position in a braced return, so their order is part of the contract:
  // two swapped doubles would still compile.
  double minimum, maximum, mean, deviation;
};
// Takes two passes, because the squared distances need the finished mean. The divisor is the
// count, not the count less one: {1, 3} has mean 2, squares 1 + 1, and deviation sqrt(2 / 2) = 1.
// The list must not be empty, since front() seeds both extremes.
Expected FiguresOf(const std::vector<double>& values) {
  double lo = values.front(), hi = values.front(), sum = 0;
  for (double v : values) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return {lo, hi, mean, std::sqrt(squares / static_cast<double>(values.size()))};
}

// Compares through ExpectClose, because FiguresOf need not add in the same order as the scan and
// the last bits of a sum may then differ. The checks are not fatal, so one run reports every
// figure that is off.
void ExpectFigures(IRasterBand* band, const Expected& e) {
  const Figures f = StatisticsOf(band);
  ExpectClose(f.minimum, e.minimum, "minimum");
  ExpectClose(f.maximum, e.maximum, "maximum");
  ExpectClose(f.mean, e.mean, "mean");
  ExpectClose(f.deviation, e.deviation, "standard deviation");
  EXPECT_EQ(f.valid, VARIANT_TRUE);
}

using UniqueCounts = std::vector<std::pair<LONG, LONG>>;

// The band of variable v over x and y of a file made from `cdl`: its figures, whether it keeps
// unique values, and they. A view no raster dataset opens is scanned through the stand-in band.
void ExpectBandOf(const std::string& cdl, const Expected& figures, bool keeps_unique_values,
                  const UniqueCounts& unique, bool stand_in = false) {
  // Declared first and so destroyed last: the band and the file are released before the
  // directory's destructor runs.
  TempDir dir;
  BandFile file(Generate(dir, cdl));
  auto band = stand_in ? file.StandInBand({u"v", u"x", u"y"}) : file.Band({u"v", u"x", u"y"});
  // A fatal check leaves only this helper, so a table-driven test that calls it still goes on to
  // its next case.
  ASSERT_TRUE(band) << "the view does not open";
  ExpectFigures(band.get(), figures);
  EXPECT_EQ(HasUniqueValues(band.get()), keeps_unique_values);
  EXPECT_EQ(UniqueValuesOf(band.get()), unique);
}

// ---- tiles and progress ----

TEST(BandStatisticsTiles, ASliceOf3000By600IsReadInNineTilesWithTheirProgress) {
  TempDir dir;
  const fs::path path = dir / "wide.nc";
  // With tiles of 1024 columns by 256 rows, 3000 columns split into 1024 + 1024 + 952 and 600 rows
  // into 256 + 256 + 88, which makes three by three tiles with short ones at both far edges.
  constexpr size_t kColumns = 3000, kRows = 600;
  std::vector<double> values;
  {
    // The block ends the writer's life before BandFile opens the path; the destructor closes the
    // file, and until then the cells may not all be on disk.
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim y = file.addDim("y", kRows);
    const netCDF::NcDim x = file.addDim("x", kColumns);
    std::vector<short> cells(kColumns * kRows);
    for (size_t i = 0; i < cells.size(); ++i) {
      // The values run from -1000 to 999, so none meets 32767, the no-data value of a short
      // without attributes. The subtraction is unsigned and wraps for small remainders, and the
      // cast to short brings it back: i = 0 gives -1000, i = 1 gives 1919 - 1000 = 919.
      cells[i] = static_cast<short>((i * 7919) % 2000 - 1000);
      values.push_back(cells[i]);
    }
    file.addVar("v", netCDF::ncShort, {y, x}).putVar(cells.data());
  }
  BandFile file(path);
  ProgressRecorder progress(file.impl());
  auto band = file.Band({u"v", u"x", u"y"});
  ExpectFigures(band.get(), FiguresOf(values));

  // The range is in rows, not tiles: 600 rows give 0 to 599 in steps of 1, whatever the number of
  // tiles.
  EXPECT_EQ(progress.Numbers(Event::kMaxRange), std::vector<LONG>{599});
  EXPECT_EQ(progress.Numbers(Event::kMinRange), std::vector<LONG>{0});
  EXPECT_EQ(progress.Numbers(Event::kStepValue), std::vector<LONG>{1});
  // Each tile reports the row just past its bottom edge, so the position stands still across the
  // three tiles of a row band and moves on with the next band. The short last band ends at 600.
  EXPECT_EQ(progress.Numbers(Event::kPosition),
            (std::vector<LONG>{256, 256, 256, 512, 512, 512, 600, 600, 600}));
  // The cancel question is put once for each tile, nine times here.
  EXPECT_EQ(progress.Numbers(Event::kContinue).size(), 9u);
  EXPECT_EQ(progress.Messages(), std::vector<std::string>{"Processing..."});
  // Hidden while it is set up, then shown; a finished scan leaves it to its owner.
  std::vector<Event::Kind> order;
  // Only these three kinds are kept, so their order can be checked without the steps between them.
  // A hide sent at the end of the scan would show up as a fourth entry.
  for (const Event& e : progress.events())
    if (e.kind == Event::kHide || e.kind == Event::kShow || e.kind == Event::kMessage) order.push_back(e.kind);
  EXPECT_EQ(order, (std::vector<Event::Kind>{Event::kHide, Event::kMessage, Event::kShow}));
}

// One slice stored contiguous, as one deflated chunk and in chunks that do not line up with
// the scan's tiles (the scan then holds a band's chunks in the cache): the figures and the
// unique values are the same to the bit.
TEST(BandStatisticsTiles, ChunkedAndDeflatedStorageGivesTheContiguousFigures) {
  constexpr size_t kColumns = 1300, kRows = 600;
  struct Layout {
    const char* label;
    std::vector<size_t> chunks;  // empty: contiguous
    bool deflate;
  };
  // Entry 0 is the reference the others are compared with, so a new layout goes after it. Chunk
  // sizes are rows first, then columns, as the variable's dimensions are. Chunks 7 columns wide
  // cross the tile edge at column 1024: the one that starts at 1022 reaches 1028 and serves two
  // tiles.
  const Layout layouts[] = {
      {"contiguous", {}, false},
      {"one deflated chunk", {kRows, kColumns}, true},
      {"deflated chunks of 100 x 300", {100, 300}, true},
      {"chunks of 300 x 1300", {300, kColumns}, false},
      {"deflated chunks of 600 x 7 (narrower than a tile)", {kRows, 7}, true},
  };
  std::vector<float> floats(kColumns * kRows);
  std::vector<short> shorts(kColumns * kRows);
  std::vector<double> expected_values;
  for (size_t i = 0; i < floats.size(); ++i) {
    // NaN is tested before the fill, so a cell that is a multiple of both 97 and 89, such as 0 or
    // 8633, holds NaN, while cell 89 holds -9999. The other cells lie between 0 and about 1480 and
    // cannot be mistaken for the fill.
    floats[i] = i % 97 == 0 ? std::nanf("") : i % 89 == 0 ? -9999.0f : static_cast<float>((i * 7919) % 4001) * 0.37f;
    // Gives -250 to 249, and since 31 and 500 share no factor, all 500 values occur. The unique
    // values of the short variables therefore have 500 entries to compare.
    shorts[i] = static_cast<short>((i * 31) % 500 - 250);
    // Leaves out just what the scan must skip, NaN and the fill, so the list describes the counted
    // cells alone.
    if (!std::isnan(floats[i]) && floats[i] != -9999.0f) expected_values.push_back(floats[i]);
  }
  TempDir dir;
  const fs::path path = dir / "layouts.nc";
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim y = file.addDim("y", kRows);
    const netCDF::NcDim x = file.addDim("x", kColumns);
    for (size_t k = 0; k < std::size(layouts); ++k) {
      const Layout& layout = layouts[k];
      for (const char* prefix : {"f", "s"}) {
        const bool is_float = prefix[0] == 'f';
        const netCDF::NcType type = is_float ? netCDF::NcType(netCDF::ncFloat) : netCDF::NcType(netCDF::ncShort);
        netCDF::NcVar v = file.addVar(prefix + std::to_string(k), type, {y, x});
        // A copy, because setChunking takes its sizes by non-const reference and the layouts are
        // const.
        std::vector<size_t> chunks = layout.chunks;
        // Layout and compression belong to the variable's definition and have to be set before
        // putVar writes the first cell.
        v.setChunking(chunks.empty() ? netCDF::NcVar::nc_CONTIGUOUS : netCDF::NcVar::nc_CHUNKED, chunks);
        if (layout.deflate) v.setCompression(true, true, 4);
        if (is_float) {
          // Has to come before putVar as well: netCDF-4 refuses a fill value for a variable that
          // already holds data.
          v.putAtt("_FillValue", netCDF::ncFloat, -9999.0f);
          v.putVar(floats.data());
        } else {
          v.putVar(shorts.data());
        }
      }
    }
  }
  BandFile file(path);
  for (const char* prefix : {"f", "s"}) {
    const std::u16string first = qm::Utf8ToUtf16(std::string(prefix) + "0");
    const auto reference = file.Band({first, u"x", u"y"});
    ASSERT_TRUE(reference);
    const Figures expected = StatisticsOf(reference.get());
    // Only the float reference is checked against figures worked out here. For the shorts the test
    // shows that the layouts agree with each other, not that the shared result is right.
    if (prefix[0] == 'f') ExpectFigures(reference.get(), FiguresOf(expected_values));
    const UniqueCounts expected_unique = UniqueValuesOf(reference.get());
    for (size_t k = 1; k < std::size(layouts); ++k) {
      SCOPED_TRACE(std::string(prefix) + ": " + layouts[k].label);
      const auto band = file.Band({qm::Utf8ToUtf16(prefix + std::to_string(k)), u"x", u"y"});
      ASSERT_TRUE(band);
      const Figures f = StatisticsOf(band.get());
      // Exact equality, not ExpectClose: the last bits of a floating-point sum depend on the order
      // of adding. A scan that visited cells in chunk order could miss the mean or the deviation
      // by a bit and fail here.
      EXPECT_EQ(f.minimum, expected.minimum);
      EXPECT_EQ(f.maximum, expected.maximum);
      EXPECT_EQ(f.mean, expected.mean);
      EXPECT_EQ(f.deviation, expected.deviation);
      EXPECT_EQ(UniqueValuesOf(band.get()), expected_unique);
    }
  }
}

TEST(BandStatisticsTiles, TheMessageNamesTheBandAmongSeveral) {
  TempDir dir;
  const fs::path path = Generate(dir, R"(netcdf m {
dimensions: band = 5 ; y = 2 ; x = 2 ;
variables: int v(band, y, x) ; int w(y, x) ;
data:
 v = 1,1,1,1, 2,2,2,2, 30,31,32,33, 4,4,4,4, 5,5,5,5 ;
 w = 1, 2, 3, 4 ;
})");
  BandFile file(path);
  struct Case {
    const char* label;
    ViewSpec view;
    LONG index;
    std::string message;
    Expected figures;
  };
  // The index counts from 0 and the message from 1, so index 2 reads 30 to 33 and says "3 of 5".
  // The variable w has no band dimension and gets the message without a count.
  const Case cases[] = {
      {"third of five bands", {u"v", u"x", u"y", u"band"}, 2, "Processing (3 of 5)...", FiguresOf({30, 31, 32, 33})},
      {"no band dimension", {u"w", u"x", u"y"}, 0, "Processing...", FiguresOf({1, 2, 3, 4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProgressRecorder progress(file.impl());
    auto band = file.Band(c.view, c.index);
    ExpectFigures(band.get(), c.figures);
    EXPECT_EQ(progress.Messages(), std::vector<std::string>{c.message});
  }
}

TEST(BandStatisticsTiles, CancelAfterTheFirstTileKeepsThatTilesFigures) {
  TempDir dir;
  const fs::path path = dir / "two_tiles.nc";
  std::vector<double> first_tile;
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim y = file.addDim("y", 2);
    // One row of tiles: 1024 columns, then 476. The first tile holds columns 0 to 1023 of both
    // rows, with values 0 to 511.5, while the whole slice reaches 749.5, so a scan that read on
    // would show in the maximum.
    const netCDF::NcDim x = file.addDim("x", 1500);
    std::vector<float> cells(2 * 1500);
    for (size_t i = 0; i < cells.size(); ++i) {
      cells[i] = static_cast<float>(i % 1500) * 0.5f;
      if (i % 1500 < 1024) first_tile.push_back(cells[i]);
    }
    file.addVar("v", netCDF::ncFloat, {y, x}).putVar(cells.data());
  }
  BandFile file(path);
  ProgressRecorder progress(file.impl());
  ASSERT_EQ(platform::CancelAfter(progress.tracker(), 0), S_OK);  // the first question is answered no
  auto band = file.Band({u"v", u"x", u"y"});
  // A cancelled scan still returns S_OK; the caller learns of the cancel from the progress events,
  // not from the result.
  ASSERT_EQ(band->ComputeStatisticsAndHistogram(), S_OK);
  VARIANT_BOOL has = VARIANT_FALSE;
  ASSERT_EQ(band->HasStatistics(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);  // partial figures count as present
  ExpectFigures(band.get(), FiguresOf(first_tile));

  // Read after ExpectFigures on purpose: a single "Processing..." shows that asking for the
  // partial figures started no second scan. The blank message is sent on cancel.
  EXPECT_EQ(progress.Messages(), (std::vector<std::string>{"Processing...", " "}));
  // The question comes before the tile's position is reported, so a cancel at the first tile
  // leaves no position at all.
  EXPECT_TRUE(progress.Numbers(Event::kPosition).empty());
  std::vector<Event::Kind> ending;
  for (const Event& e : progress.events())
    if (e.kind == Event::kHide || e.kind == Event::kClose) ending.push_back(e.kind);
  // The first hide belongs to the setup; the second hide and the close come from the cancel, where
  // a finished scan sends neither hide nor blank message.
  EXPECT_EQ(ending, (std::vector<Event::Kind>{Event::kHide, Event::kHide, Event::kClose}));
}

// ---- the cells counted ----

TEST(BandStatisticsCells, NoDataAndNaNCellsAreNeverCounted) {
  struct Case {
    const char* label;
    std::string cdl;
    Expected figures;
    UniqueCounts unique;  // empty for floating-point values
  };
  // A skipped cell must leave the count as well as the extremes: the first case has mean (1 + 3 +
  // 5 + 1) / 4 = 2.5 over four cells, not six. When both attributes are present, each one's value
  // is skipped.
  const Case cases[] = {
      {"a short _FillValue", R"(netcdf c { dimensions: y = 2 ; x = 3 ;
variables: short v(y, x) ; v:_FillValue = -32767s ;
data: v = 1, -32767, 3, -32767, 5, 1 ; })",
       FiguresOf({1, 3, 5, 1}),
       {{1, 2}, {3, 1}, {5, 1}}},
      {"NaN in a float variable", R"(netcdf c { dimensions: y = 2 ; x = 2 ;
variables: float v(y, x) ;
data: v = 1.5, NaNf, 2.5, NaNf ; })",
       FiguresOf({1.5, 2.5}),
       {}},
      {"a missing_value alone", R"(netcdf c { dimensions: y = 1 ; x = 4 ;
variables: double v(y, x) ; v:missing_value = -9999. ;
data: v = -9999., 10., 20., -9999. ; })",
       FiguresOf({10, 20}),
       {}},
      {"missing_value and _FillValue both", R"(netcdf c { dimensions: y = 1 ; x = 5 ;
variables: int v(y, x) ; v:missing_value = -1 ; v:_FillValue = -2 ;
data: v = -1, -2, 7, 8, -1 ; })",
       FiguresOf({7, 8}),
       {{7, 1}, {8, 1}}},
      {"the default no-data of a short without attributes", R"(netcdf c { dimensions: y = 1 ; x = 3 ;
variables: short v(y, x) ;
data: v = 32767, 4, 6 ; })",
       FiguresOf({4, 6}),
       {{4, 1}, {6, 1}}},
      // Read as float, -2147483647 would round to -2147483648 and no longer equal its fill.
      {"an int fill under a float scale, compared in the stored type", R"(netcdf c { dimensions: y = 1 ; x = 3 ;
variables: int v(y, x) ; v:_FillValue = -2147483647 ; v:scale_factor = 0.5f ;
data: v = -2147483647, 4, 8 ; })",
       FiguresOf({2, 4}),
       {}},
      {"a NaN fill in a double variable", R"(netcdf c { dimensions: y = 1 ; x = 3 ;
variables: double v(y, x) ; v:_FillValue = NaN ;
data: v = NaN, 1., 3. ; })",
       FiguresOf({1, 3}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The flag is derived from the list, which works because each integer case leaves at least one
    // cell to count. An integer case made only of no-data would need a flag of its own.
    ExpectBandOf(c.cdl, c.figures, !c.unique.empty(), c.unique);
  }
}

TEST(BandStatisticsCells, ValuesAreUnpackedIntoTheEffectiveType) {
  struct Case {
    const char* label;
    std::string cdl;
    Expected figures;
    bool keeps_unique_values;
    std::vector<std::pair<LONG, LONG>> unique;
  };
  // The type of the scale and offset attributes decides the result's type. Short attributes leave
  // 3 and 4 as the integers 35 and 45, while a float or double scale ends the unique values.
  const Case cases[] = {
      {"an integer scale keeps an integer type: 3 x 10 + 5", R"(netcdf c { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; v:scale_factor = 10s ; v:add_offset = 5s ;
data: v = 3, 4 ; })",
       FiguresOf({35, 45}), true, {{35, 1}, {45, 1}}},
      {"a float scale makes floats and keeps no unique values", R"(netcdf c { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; v:scale_factor = 0.25f ;
data: v = 3, 5 ; })",
       FiguresOf({0.75, 1.25}), false, {}},
      {"a double scale and offset round once to double", R"(netcdf c { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; v:scale_factor = 0.1 ; v:add_offset = 273.15 ;
data: v = 1, 2 ; })",
       FiguresOf({1 * 0.1 + 273.15, 2 * 0.1 + 273.15}), false, {}},
      {"a float scale rounds each value to float", R"(netcdf c { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; v:scale_factor = 0.1f ;
data: v = 1, 3 ; })",
       FiguresOf({static_cast<float>(1 * static_cast<double>(0.1f)), static_cast<float>(3 * static_cast<double>(0.1f))}),
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectBandOf(c.cdl, c.figures, c.keeps_unique_values, c.unique);
  }
}

TEST(BandStatisticsCells, UniqueValuesTakeTheLow32BitsOfWiderValues) {
  struct Case {
    const char* label;
    const char* type;
    const char* data;
    Expected figures;
    std::vector<std::pair<LONG, LONG>> unique;
    bool stand_in = false;  // no raster pixel type holds 64-bit integers
  };
  // The figures keep the full value and only the unique keys are cut: 4294967301 is 2^32 + 5 and
  // becomes 5, and 8589934594 is 2 x 2^32 + 2 and becomes 2. Keys are sorted as signed, so
  // 3000000000, stored as -1294967296, comes before 7. The octal 341 is 225, or -31 as a signed
  // byte.
  const Case cases[] = {
      {"byte", "byte", "-3, 4", FiguresOf({-3, 4}), {{-3, 1}, {4, 1}}},
      {"ubyte", "ubyte", "200, 3", FiguresOf({200, 3}), {{3, 1}, {200, 1}}},
      {"ushort", "ushort", "60000, 1", FiguresOf({60000, 1}), {{1, 1}, {60000, 1}}},
      {"uint at and above 2^31", "uint", "3000000000, 7", FiguresOf({3e9, 7}),
       {{static_cast<LONG>(3000000000u - 4294967296u), 1}, {7, 1}}},
      {"int64 beyond 32 bits", "int64", "4294967301, -1", FiguresOf({4294967301.0, -1}), {{-1, 1}, {5, 1}}, true},
      {"uint64 beyond 32 bits", "uint64", "8589934594, 1", FiguresOf({8589934594.0, 1}), {{1, 1}, {2, 1}}, true},
      // The library reads no text as numbers: characters are read as text and taken as signed bytes.
      {"text characters as signed bytes", "char", "\"A\\341\"", FiguresOf({65, -31}), {{-31, 1}, {65, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectBandOf(std::string("netcdf c { dimensions: y = 1 ; x = 2 ; variables: ") + c.type +
                     " v(y, x) ; data: v = " + c.data + " ; }",
                 c.figures, true, c.unique, c.stand_in);
  }
}

TEST(BandStatisticsCells, TheSelectedIndexOfAnotherDimensionIsScanned) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf s { dimensions: time = 3 ; y = 1 ; x = 2 ;
variables: int v(time, y, x) ;
data: v = 1, 2, 10, 20, 100, 200 ; })"));
  struct Case {
    const char* label;
    LONG index;
    Expected figures;
  };
  const Case cases[] = {
      {"time 1", 1, FiguresOf({10, 20})},
      {"time 2", 2, FiguresOf({100, 200})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto band = file.Band({u"v", u"x", u"y", u"", {{u"time", c.index}}});
    ExpectFigures(band.get(), c.figures);
  }
  SCOPED_TRACE("no selection reads index 0");
  // The temporary band lives until the end of the full expression, so the raw pointer stays valid
  // for the whole call.
  ExpectFigures(file.Band({u"v", u"x", u"y"}).get(), FiguresOf({1, 2}));
}

TEST(BandStatisticsCells, AnEmptySliceGivesEmptyStatistics) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf e { dimensions: y = UNLIMITED ; x = 3 ;
variables: short v(y, x) ; })"));
  ProgressRecorder progress(file.impl());
  auto band = file.StandInBand({u"v", u"x", u"y"});  // no raster dataset opens over no rows
  // Called directly so the result code can be checked: a slice without cells is a success, not a
  // fault.
  ASSERT_EQ(vexo::testing::BandComputeStatistics(band.get(), 1), S_OK);
  const Figures f = StatisticsOf(band.get());
  // Tested with isnan because NaN equals nothing, itself included, and FiguresOf cannot take an
  // empty list.
  EXPECT_TRUE(std::isnan(f.minimum) && std::isnan(f.maximum) && std::isnan(f.mean) && std::isnan(f.deviation));
  EXPECT_TRUE(UniqueValuesOf(band.get()).empty());
  EXPECT_TRUE(progress.Numbers(Event::kPosition).empty());
}

// ---- the modes and what is held ----

TEST(BandStatisticsModes, StatisticsAreComputedOnceAndKept) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf k { dimensions: y = 1 ; x = 2 ;
variables: float v(y, x) ; data: v = 1, 3 ; })"));
  ProgressRecorder progress(file.impl());
  auto band = file.Band({u"v", u"x", u"y"});
  // Starts as the opposite of the expected answer, so a call that left it untouched would fail the
  // check.
  VARIANT_BOOL has = VARIANT_TRUE;
  ASSERT_EQ(band->HasStatistics(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  ExpectFigures(band.get(), FiguresOf({1, 3}));
  const size_t scanned = progress.events().size();
  // Without this, a recorder that caught nothing would make the later comparison of counts pass as
  // 0 == 0.
  EXPECT_GT(scanned, 0u);
  ExpectFigures(band.get(), FiguresOf({1, 3}));  // a new statistics object, no second scan
  ASSERT_EQ(band->ComputeStatisticsAndHistogram(), S_OK);
  EXPECT_EQ(progress.events().size(), scanned);
  ASSERT_EQ(band->HasStatistics(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
}

TEST(BandStatisticsModes, UniqueValuesOfFloatsAnswerAtOnceAndKeepTheStatistics) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf f { dimensions: y = 1 ; x = 2 ;
variables: float v(y, x) ; data: v = 1, 3 ; })"));
  ProgressRecorder progress(file.impl());
  auto band = file.Band({u"v", u"x", u"y"});
  ExpectFigures(band.get(), FiguresOf({1, 3}));
  // Drops the events of the statistics scan above, so that an empty list afterwards speaks for the
  // unique-value request alone.
  progress.Clear();
  EXPECT_EQ(vexo::testing::BandComputeStatistics(band.get(), 2), S_OK);
  VARIANT_BOOL has = VARIANT_FALSE;
  EXPECT_EQ(vexo::testing::BandHasUniqueValues(band.get(), &has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_TRUE(progress.events().empty()) << "no scan ran";
  ASSERT_EQ(band->HasStatistics(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
}

TEST(BandStatisticsModes, AUniqueValueScanOfIntegersRebuildsBoth) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf i { dimensions: y = 1 ; x = 3 ;
variables: int v(y, x) ; data: v = 2, 2, 9 ; })"));
  ProgressRecorder progress(file.impl());
  auto band = file.Band({u"v", u"x", u"y"});
  // Unique values are asked for first here, the reverse of the other tests, so the statistics can
  // only have come from this scan.
  EXPECT_EQ(UniqueValuesOf(band.get()), (std::vector<std::pair<LONG, LONG>>{{2, 2}, {9, 1}}));
  VARIANT_BOOL has = VARIANT_FALSE;
  ASSERT_EQ(band->HasStatistics(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);  // the same scan filled the accumulator
  const size_t scanned = progress.events().size();
  ExpectFigures(band.get(), FiguresOf({2, 2, 9}));
  EXPECT_EQ(progress.events().size(), scanned);
}

TEST(BandStatisticsModes, RefusedScansReadNothing) {
  TempDir dir;
  const fs::path path = Generate(dir, R"(netcdf r { dimensions: band = 2 ; y = 1 ; x = 2 ;
variables: int v(band, y, x) ; float lon(x) ; data: v = 1, 2, 3, 4 ; lon = 0, 1 ; })");
  BandFile file(path);
  auto dataset = file.Dataset({u"v", u"x", u"y"});
  struct Case {
    const char* label;
    ComPtr<IRasterBand> band;
    LONG mode;
    // True where the request is at fault and not the band: mode 3 is refused, yet the band's own
    // statistics can still be computed.
    bool has_statistics_later = false;  // a statistics scan of the same band succeeds
  };
  const Case cases[] = {
      // Views a raster dataset refuses to open: only a stand-in band can be over them.
      {"an unknown variable", file.StandInBand({u"nothing", u"x", u"y"}), 1},
      {"an x that is no dimension of the variable", file.StandInBand({u"v", u"lon", u"y"}), 1},
      {"a y that is no dimension of the variable", file.StandInBand({u"v", u"x", u"time"}), 1},
      {"a band dimension that is none of the variable's", file.StandInBand({u"v", u"x", u"y", u"depth"}), 1},
      {"a mode that is neither 1 nor 2", file.Band({u"v", u"x", u"y"}), 3, true},
      {"no workspace",
       ComPtr<IRasterBand>::Attach(vexo::testing::CreateStatisticsBand(nullptr, dataset.get(), 0, u"SelfBand")), 1},
      {"no dataset",
       ComPtr<IRasterBand>::Attach(vexo::testing::CreateStatisticsBand(file.workspace(), nullptr, 0, u"SelfBand")),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProgressRecorder progress(file.impl());
    ASSERT_TRUE(c.band);
    // The event, HasStatistics and get_Statistics checks have to stay in this order, as
    // get_Statistics may itself scan and would then add events and fill the statistics.
    EXPECT_EQ(vexo::testing::BandComputeStatistics(c.band.get(), c.mode), E_FAIL);
    EXPECT_TRUE(progress.events().empty());
    VARIANT_BOOL has = VARIANT_TRUE;
    ASSERT_EQ(c.band->HasStatistics(&has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    ComPtr<IUnknown> statistics;
    // Returns S_OK even when the scan behind it is refused; the failure shows only as a null
    // object, so callers must test the pointer.
    EXPECT_EQ(c.band->get_Statistics(statistics.put()), S_OK);
    EXPECT_EQ(static_cast<bool>(statistics), c.has_statistics_later);
  }
}

TEST(BandStatisticsModes, AScanConnectsADisconnectedWorkspace) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf d { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; data: v = 5, 7 ; })"));
  auto band = file.Band({u"v", u"x", u"y"});
  // A name's open disconnects the workspace after it, as the raster names do.
  ASSERT_EQ(QueryAs<IWorkspaceConnection>(file.workspace())->Disconnect(), S_OK);
  ExpectFigures(band.get(), FiguresOf({5, 7}));
}

TEST(BandStatisticsModes, TileBuffersBeyondTheMemoryBudgetAreRefused) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf b { dimensions: y = 4 ; x = 300 ;
variables: double v(y, x) ; })"));
  auto band = file.Band({u"v", u"x", u"y"});
  // The slice is smaller than a full tile, so the buffer is 4 x 300 cells of 8 bytes, 9600 bytes,
  // against a budget of 9599.
  vexo::testing::SetMemoryBudget(4 * 300 * 8 - 1);  // one byte short of the tile
  // Not fatal, so that the budget is put back by the next line even when this check fails.
  EXPECT_EQ(vexo::testing::BandComputeStatistics(band.get(), 1), E_OUTOFMEMORY);
  // Zero lifts the limit. The same band then scans without trouble, which shows that the refusal
  // left nothing behind to block a retry.
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(vexo::testing::BandComputeStatistics(band.get(), 1), S_OK);
}

}  // namespace
