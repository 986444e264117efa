// The slice indexer: which part of a variable a view reads, and the index arithmetic of the
// table builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"

namespace {

using namespace nimbara::test;
using Sizes = std::vector<size_t>;

// A stride is the product of the unmasked sizes after its dimension, and a masked dimension has
// stride 0 and adds no factor. With sizes 4, 5, 6 and the 5 masked, the first stride is therefore
// 6, where the unmasked case gives 5 x 6 = 30.
TEST(SliceIndexer, ComputeStrides) {
  struct Case {
    const char* label;
    Sizes sizes;
    std::vector<bool> mask;
    Sizes strides;
  };
  const Case cases[] = {
      {"a masked middle dimension", {4, 5, 6}, {false, true, false}, {6, 0, 1}},
      {"an empty mask masks nothing", {4, 5, 6}, {}, {30, 6, 1}},
      {"all masked", {4, 5, 6}, {true, true, true}, {0, 0, 0}},
      {"one dimension", {7}, {false}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The strides start at 99, which no case expects, so a slot left unwritten fails the
    // comparison, also where the right stride is 0.
    Sizes strides(c.sizes.size(), 99);
    vexo::testing::ComputeStrides(c.sizes, c.mask, strides);
    EXPECT_EQ(strides, c.strides);
  }
}

TEST(SliceIndexer, LinearOffsetKeepsTheWholeSum) {
  // 1 x 30 + 2 x 6 + 3 x 1 = 45, with the strides that the unmasked case above yields for sizes 4,
  // 5, 6.
  EXPECT_EQ(vexo::testing::LinearOffset({1, 2, 3}, {30, 6, 1}), 45);
  // Without dimensions the sum is empty and the offset is 0, the single cell of a scalar.
  EXPECT_EQ(vexo::testing::LinearOffset({}, {}), 0);
  // Beyond 2^32: whole, where a 32-bit offset would index another cell.
  EXPECT_EQ(vexo::testing::LinearOffset({3, 1}, {size_t{1} << 31, 5}), (int64_t{3} << 31) + 5);
}

// The row number is taken apart from the last size to the first by remainder and division. Row 7
// over {2, 3} gives 7 % 3 = 1, then 7 / 3 = 2 and 2 % 2 = 0, hence {0, 1}. A size of 0 marks a
// dimension that the row does not drive: it is passed over without dividing and takes its fixed
// index, or 0 where no fixed indices are given.
TEST(SliceIndexer, RowToIndices) {
  struct Case {
    const char* label;
    int64_t row;
    Sizes sizes;
    Sizes fixed;
    Sizes indices;
  };
  const Case cases[] = {
      {"mixed radix, last fastest", 7, {2, 3}, {}, {0, 1}},
      {"a size 0 takes the fixed index", 4, {2, 0, 3}, {0, 5, 0}, {1, 5, 1}},
      {"a size 0 without fixed indices takes 0", 4, {2, 0, 3}, {}, {1, 0, 1}},
      {"all sizes 1", 12345, {1, 1, 1}, {}, {0, 0, 0}},
      {"size 0 first never divides", 3, {0, 4}, {2, 0}, {2, 3}},
      {"a row past the product wraps", 6, {2, 3}, {}, {0, 0}},
      {"a row beyond 32 bits", int64_t{5} << 32, {size_t{1} << 33, size_t{1} << 31}, {}, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Sizes indices(c.sizes.size(), 99);
    vexo::testing::RowToIndices(c.row, c.sizes, indices, c.fixed);
    EXPECT_EQ(indices, c.indices);
  }
}

// The last position steps first, and one that reaches its limit returns to 0 and carries to the
// one before it. When no position is left to carry to, the result is false and nothing is reset:
// {1, 2} under limits {2, 3} ends as {2, 3}, an index past the limits that names no cell.
TEST(SliceIndexer, NextIndexSteps) {
  struct Step {
    Sizes before;
    bool more;
    Sizes after;
  };
  struct Case {
    const char* label;
    Sizes limits;
    int32_t n;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"two positions", {2, 3}, 2, {{{0, 2}, true, {1, 0}}, {{1, 2}, false, {2, 3}}, {{0, 0}, true, {0, 1}}}},
      {"one position", {3}, 1, {{{0}, true, {1}}, {{1}, true, {2}}, {{2}, false, {3}}}},
      {"a last limit of 0 carries at once", {2, 0}, 2, {{{0, 0}, true, {1, 0}}, {{1, 0}, false, {2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const Step& step : c.steps) {
      // NextIndex changes the index in place, so it works on a copy and the const step stays as
      // written.
      Sizes index = step.before;
      EXPECT_EQ(vexo::testing::NextIndex(c.limits, index, c.n), step.more);
      EXPECT_EQ(index, step.after);
    }
  }
}

TEST(SliceIndexer, MapNamesToIndicesIgnoresCase) {
  Sizes out(3, 99);
  // The output follows the second list and holds positions in the first: lon is found at 2 and lat
  // at 1 in spite of the case. The absent name yields 0 just as a match at the front would, so a
  // caller cannot tell the two apart from the output.
  vexo::testing::MapNamesToIndices(StringList({u"time", u"LAT", u"lon"}).get(),
                                   StringList({u"lon", u"lat", u"absent"}).get(), out);
  EXPECT_EQ(out, (Sizes{2, 1, 0}));
}

class SliceSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    // The file has no data section, since the cases compare only starts, counts, masks and fixed
    // indices, which follow from the dimensions and the selections.
    Ncgen(R"(netcdf s {
dimensions: time = 4 ; lat = 3 ; lon = 5 ;
variables: float t(time, lat, lon) ; int scalar ;
})",
          dir_.path() / "s.nc");
    opened_ = OpenThroughFactory(dir_.path() / "s.nc");
  }
  TempDir dir_;
  OpenedFile opened_;
};

// An iterated dimension gets its whole size as count and is unmasked; any other has count 1 and is
// masked. The selected index, or 0 without one, goes into both start and fixed, even for an
// iterated dimension. Names match whatever their case.
TEST_F(SliceSetup, RowsSelectionsAndTheRest) {
  struct Case {
    const char* label;
    std::vector<std::u16string> rows;
    std::vector<std::u16string> selected;
    std::vector<LONG> indices;
    Sizes start, count;
    std::vector<bool> mask;
    Sizes fixed;
  };
  const Case cases[] = {
      {"rows lat, lon; time selected", {u"lat", u"lon"}, {u"time"}, {2}, {2, 0, 0}, {1, 3, 5}, {true, false, false},
       {2, 0, 0}},
      {"neither: index 0, count 1, masked", {u"lon"}, {}, {}, {0, 0, 0}, {1, 1, 5}, {true, true, false}, {0, 0, 0}},
      {"iterated and selected: whole, from the selection", {u"TIME"}, {u"time"}, {3}, {3, 0, 0}, {4, 1, 1},
       {false, true, true}, {3, 0, 0}},
      {"two selections of one dimension: the later wins", {}, {u"lat", u"LAT"}, {1, 2}, {0, 2, 0}, {1, 1, 1},
       {true, true, true}, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The vectors must already have one slot for each of the three dimensions of t. Filling them
    // with 99 shows that the zeros in the results were written.
    Sizes start(3, 99), count(3, 99), fixed(3, 99);
    std::vector<bool> mask(3, false);
    EXPECT_EQ(vexo::testing::SetupSliceDimensions(opened_.workspace.get(), StringList(c.rows).get(),
                                                  StringList(c.selected).get(), LongList(c.indices).get(), u"t",
                                                  false, start, count, mask, fixed),
              S_OK);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(fixed, c.fixed);
  }
}

// A scalar has no dimension to iterate, yet the caller passes vectors of length one. Start 0 and
// count 1 then describe a read of its single value, while mask and fixed keep what the caller put
// there. The lists of rows, selections and indices may be null here.
TEST_F(SliceSetup, AScalarHasOnePseudoDimensionAndNoWorkspaceFails) {
  Sizes start(1, 99), count(1, 99), fixed(1, 7);
  std::vector<bool> mask(1, false);
  EXPECT_EQ(vexo::testing::SetupSliceDimensions(opened_.workspace.get(), nullptr, nullptr, nullptr, u"scalar", true,
                                                start, count, mask, fixed),
            S_OK);
  EXPECT_EQ(start, Sizes{0});
  EXPECT_EQ(count, Sizes{1});
  EXPECT_EQ(mask, std::vector<bool>{false});  // as the caller left them
  EXPECT_EQ(fixed, Sizes{7});
  // Without a workspace the call fails with an error code, so a caller must test the result before
  // it uses the four vectors.
  EXPECT_EQ(vexo::testing::SetupSliceDimensions(nullptr, nullptr, nullptr, nullptr, u"t", false, start, count, mask,
                                                fixed),
            E_FAIL);
}

}  // namespace
