// The row-major index arithmetic of NetCDFUtil: flat indices to per-dimension indices and
// back, the index tuples of an extent, the odometer, and their 32-bit edges.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/arrays.h"
#include "nimbara/testing.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;
using Longs = std::vector<LONG>;

// Creates a new utility object for each test. The index methods take plain arrays, so no file or
// workspace is opened.
class IndexArithmetic : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
  }
  ComPtr<INetCDFUtilImpl> util_;
};

// Names a shape for the trace of a failure, for example 2x3.
std::string Label(const Longs& sizes) {
  std::string text;
  for (LONG s : sizes) text += (text.empty() ? "" : "x") + std::to_string(s);
  return text;
}

// Takes the answer of FlatToIndices as the reference and holds the other methods against it for
// every flat index. The sizes of 1 matter because such a dimension must stay at 0 and pass each
// carry straight on.
TEST_F(IndexArithmetic, FlatIndicesRoundTripOverShapesOfOneToFiveDimensions) {
  const Longs shapes[] = {{7}, {2, 3}, {3, 1, 4}, {2, 2, 3, 2}, {2, 3, 1, 2, 3}};
  for (Longs sizes : shapes) {
    SCOPED_TRACE(Label(sizes));
    const LONG count = static_cast<LONG>(sizes.size());
    LONG product = 1;
    for (LONG s : sizes) product *= s;
    // The odometer from all zeros visits the same tuples in the same order.
    const Longs limits = sizes;
    std::vector<VARIANT_BOOL> fixed(sizes.size(), VARIANT_FALSE);
    // The walk begins at the tuple of flat index 0 and is advanced at the end of each round, so at
    // the comparison it stands at the same position as flat.
    Longs fixed_index(sizes.size(), 0), walk(sizes.size(), 0);
    for (LONG flat = 0; flat < product; ++flat) {
      // No valid index is -1, so an element that a method leaves unwritten shows up in the
      // comparisons.
      Longs indices(sizes.size(), -1), split(sizes.size(), -1);
      ASSERT_EQ(util_->FlatToIndices(flat, count, sizes.data(), indices.data()), S_OK);
      ASSERT_EQ(util_->SplitFlatIndex(flat, count, sizes.data(), split.data()), S_OK);
      EXPECT_EQ(split, indices);
      EXPECT_EQ(walk, indices) << "flat " << flat;
      LONG back = -1;
      ASSERT_EQ(util_->IndicesToFlat(count, sizes.data(), indices.data(), &back), S_OK);
      EXPECT_EQ(back, flat);
      for (LONG d = 0; d < count; ++d) {
        LONG one = -2;
        EXPECT_EQ(util_->FlatToDimIndex(flat, d, count, sizes.data(), &one), S_OK);
        EXPECT_EQ(one, indices[static_cast<size_t>(d)]);
      }
      const HRESULT step =
          util_->AdvanceIndexVector(count, const_cast<LONG*>(limits.data()), fixed.data(), fixed_index.data(),
                                    walk.data());
      // The step from the last tuple has nowhere to go and must report S_FALSE; each earlier one
      // reports S_OK.
      EXPECT_EQ(step, flat + 1 < product ? S_OK : S_FALSE);
    }
    // Every tuple once, in the same row-major order, from ListIndexTuples.
    Longs starts(sizes.size(), 0);
    ComPtr<ILongArray> tuples;
    ASSERT_EQ(util_->ListIndexTuples(count, starts.data(), sizes.data(), tuples.put()), S_OK);
    LONG n = 0;
    tuples->get_Count(&n);
    // The list is flat, with count longs per tuple, so shape 2x3 gives 6 tuples and 12 longs. A
    // wrong length ends the test before elements are read by position.
    ASSERT_EQ(n, product * count);
    for (LONG flat = 0; flat < product; ++flat) {
      Longs indices(sizes.size());
      util_->FlatToIndices(flat, count, sizes.data(), indices.data());
      for (LONG d = 0; d < count; ++d) {
        LONG value = -1;
        // Tuple number flat starts at flat * count, and d picks the dimension within it.
        tuples->get_Element(flat * count + d, &value);
        EXPECT_EQ(value, indices[static_cast<size_t>(d)]);
      }
    }
    // A flat index at the product lies outside.
    Longs indices(sizes.size(), 9);
    EXPECT_EQ(util_->FlatToIndices(product, count, sizes.data(), indices.data()), E_FAIL);
    // The 9s put in beforehand must survive, as a failing call leaves the output array alone.
    EXPECT_EQ(indices, Longs(sizes.size(), 9));
  }
}

TEST_F(IndexArithmetic, TheCasesOfTheContract) {
  Longs sizes = {2, 3}, indices(2, -1);
  // In a 2x3 shape the last dimension varies fastest: 5 / 3 = 1 is the first index and 5 % 3 = 2
  // the second. Index 6 equals the product and is refused.
  EXPECT_EQ(util_->FlatToIndices(5, 2, sizes.data(), indices.data()), S_OK);
  EXPECT_EQ(indices, (Longs{1, 2}));
  EXPECT_EQ(util_->FlatToIndices(6, 2, sizes.data(), indices.data()), E_FAIL);
  EXPECT_EQ(util_->SplitFlatIndex(5, 2, sizes.data(), indices.data()), S_OK);
  EXPECT_EQ(indices, (Longs{1, 2}));
  // Beyond the product the split wraps around.
  EXPECT_EQ(util_->SplitFlatIndex(7, 2, sizes.data(), indices.data()), S_OK);
  // 7 % 3 = 1 gives the last index; the quotient 2 is then taken modulo the first size, 2 % 2 = 0.
  // FlatToIndices refuses such an index, while SplitFlatIndex never checks it against the product.
  EXPECT_EQ(indices, (Longs{0, 1}));
  Longs at = {1, 2};
  LONG flat = -1;
  // The way back is 1 * 3 + 2 = 5.
  EXPECT_EQ(util_->IndicesToFlat(2, sizes.data(), at.data(), &flat), S_OK);
  EXPECT_EQ(flat, 5);

  Longs starts = {0, 0}, square = {2, 2};
  ComPtr<ILongArray> tuples;
  ASSERT_EQ(util_->ListIndexTuples(2, starts.data(), square.data(), tuples.put()), S_OK);
  Longs listed;
  LONG n = 0;
  tuples->get_Count(&n);
  for (LONG i = 0; i < n; ++i) {
    LONG v = 0;
    tuples->get_Element(i, &v);
    listed.push_back(v);
  }
  EXPECT_EQ(listed, (Longs{0, 0, 0, 1, 1, 0, 1, 1}));

  // Starts other than 0: each dimension goes back to its start on reaching its size.
  Longs offset_starts = {1, 1}, extent = {2, 3};
  // The sizes alone set the number of tuples: 2 * 3 = 6, although only {1, 1} and {1, 2} lie
  // between the starts and the sizes. Those two therefore repeat three times.
  ASSERT_EQ(util_->ListIndexTuples(2, offset_starts.data(), extent.data(), tuples.put()), S_OK);
  listed.clear();
  tuples->get_Count(&n);
  for (LONG i = 0; i < n; ++i) {
    LONG v = 0;
    tuples->get_Element(i, &v);
    listed.push_back(v);
  }
  EXPECT_EQ(listed, (Longs{1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2}));

  // An empty dimension gives an empty list.
  Longs empty = {2, 0};
  // A size of 0 is valid here, unlike in FlatToIndices and SplitFlatIndex, where it is a failure.
  ASSERT_EQ(util_->ListIndexTuples(2, starts.data(), empty.data(), tuples.put()), S_OK);
  tuples->get_Count(&n);
  EXPECT_EQ(n, 0);
}

// A fixed dimension keeps its index, and a carry passes over it to the next free dimension on its
// left.
TEST_F(IndexArithmetic, TheOdometerSkipsFixedDimensions) {
  struct Case {
    const char* label;
    Longs limits;
    std::vector<VARIANT_BOOL> fixed;
    Longs fixed_index;
    std::vector<Longs> walk;  // after the start, one entry per step
    // The state after the last step differs by case. With several dimensions and the first one
    // free, that one is left at its limit, as in {2, 0}. With the first dimension fixed, or with a
    // single dimension, the free indices go back to 0.
    Longs end;                // the indices after the S_FALSE step
  };
  const Case cases[] = {
      {"nothing fixed", {2, 3}, {VARIANT_FALSE, VARIANT_FALSE}, {0, 0},
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}, {2, 0}},
      {"the first dimension fixed", {2, 3}, {VARIANT_TRUE, VARIANT_FALSE}, {1, 0}, {{1, 0}, {1, 1}, {1, 2}}, {1, 0}},
      {"the last dimension fixed", {2, 3}, {VARIANT_FALSE, VARIANT_TRUE}, {0, 2}, {{0, 2}, {1, 2}}, {2, 2}},
      {"a fixed dimension in the middle", {2, 5, 2}, {VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE}, {0, 4, 0},
       {{0, 4, 0}, {0, 4, 1}, {1, 4, 0}, {1, 4, 1}}, {2, 4, 0}},
      {"one dimension", {3}, {VARIANT_FALSE}, {0}, {{0}, {1}, {2}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LONG count = static_cast<LONG>(c.limits.size());
    // The method takes pointers to writable data, so the constant case is copied. The indices
    // start at the first tuple of the walk, which is why the loop begins at 1.
    Longs limits = c.limits, fixed_index = c.fixed_index, indices = c.walk.front();
    std::vector<VARIANT_BOOL> fixed = c.fixed;
    for (size_t i = 1; i < c.walk.size(); ++i) {
      ASSERT_EQ(util_->AdvanceIndexVector(count, limits.data(), fixed.data(), fixed_index.data(), indices.data()), S_OK);
      EXPECT_EQ(indices, c.walk[i]);
    }
    EXPECT_EQ(util_->AdvanceIndexVector(count, limits.data(), fixed.data(), fixed_index.data(), indices.data()),
              S_FALSE);
    EXPECT_EQ(indices, c.end);
  }
}

// Bad numbers give E_FAIL, as opposed to the E_POINTER of a null array.
TEST_F(IndexArithmetic, CountsSizesAndResultsOutsideTheirRangeFail) {
  // The product of the huge sizes is 2^32, so neither their flat indices nor their tuple count fit
  // in 32 bits in full: index {65535, 65535} would be 2^32 - 1.
  Longs sizes = {2, 3}, negative = {2, -3}, zero = {2, 0}, huge = {65536, 65536}, indices(2, 9);
  Longs untouched(2, 9);
  LONG flat = 77, index = 77;
  struct Case {
    const char* label;
    HRESULT got;
  };
  Longs inside = {1, 1}, outside = {2, 0}, below = {-1, 0}, last = {65535, 65535};
  // The last index steps to its limit and wraps to 0, and the carry would then raise the first
  // index past 2^31 - 1.
  Longs near_max = {INT_MAX, INT_MAX - 1};
  Longs starts = {0, 0};
  std::vector<VARIANT_BOOL> free_dims(2, VARIANT_FALSE);
  Longs fixed_index = {0, 0};
  Longs at_max = {INT_MAX - 2, INT_MAX - 1};
  Longs max_limits = {INT_MAX, INT_MAX};
  ComPtr<ILongArray> tuples;
  // The calls run while this array is built, in the order written, and share their output
  // variables. The checks after the loop therefore cover all of them at once.
  const Case cases[] = {
      {"FlatToIndices: no dimensions", util_->FlatToIndices(0, 0, sizes.data(), indices.data())},
      {"FlatToIndices: a negative size", util_->FlatToIndices(0, 2, negative.data(), indices.data())},
      {"FlatToIndices: a size of 0", util_->FlatToIndices(0, 2, zero.data(), indices.data())},
      {"FlatToIndices: a negative flat index", util_->FlatToIndices(-1, 2, sizes.data(), indices.data())},
      {"FlatToDimIndex: a dimension beyond the count", util_->FlatToDimIndex(0, 2, 2, sizes.data(), &index)},
      {"FlatToDimIndex: a negative dimension", util_->FlatToDimIndex(0, -1, 2, sizes.data(), &index)},
      {"FlatToDimIndex: a flat index beyond", util_->FlatToDimIndex(6, 1, 2, sizes.data(), &index)},
      {"IndicesToFlat: an index beyond its dimension", util_->IndicesToFlat(2, sizes.data(), outside.data(), &flat)},
      {"IndicesToFlat: a negative index", util_->IndicesToFlat(2, sizes.data(), below.data(), &flat)},
      {"IndicesToFlat: a flat index beyond 2^31-1", util_->IndicesToFlat(2, huge.data(), last.data(), &flat)},
      {"IndicesToFlat: no dimensions", util_->IndicesToFlat(0, sizes.data(), inside.data(), &flat)},
      {"SplitFlatIndex: a size of 0", util_->SplitFlatIndex(1, 2, zero.data(), indices.data())},
      {"SplitFlatIndex: a negative flat index", util_->SplitFlatIndex(-1, 2, sizes.data(), indices.data())},
      {"SplitFlatIndex: no dimensions", util_->SplitFlatIndex(1, 0, sizes.data(), indices.data())},
      {"ListIndexTuples: more than 2^31-1 longs", util_->ListIndexTuples(2, starts.data(), huge.data(), tuples.put())},
      {"ListIndexTuples: a negative size", util_->ListIndexTuples(2, starts.data(), negative.data(), tuples.put())},
      {"ListIndexTuples: no dimensions", util_->ListIndexTuples(0, starts.data(), sizes.data(), tuples.put())},
      {"AdvanceIndexVector: no dimensions",
       util_->AdvanceIndexVector(0, sizes.data(), free_dims.data(), fixed_index.data(), indices.data())},
      {"AdvanceIndexVector: a negative limit",
       util_->AdvanceIndexVector(2, negative.data(), free_dims.data(), fixed_index.data(), indices.data())},
      {"AdvanceIndexVector: an index past 2^31-1",
       util_->AdvanceIndexVector(2, max_limits.data(), free_dims.data(), fixed_index.data(), near_max.data())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.got, E_FAIL);
  }
  EXPECT_EQ(indices, untouched);
  EXPECT_EQ(flat, 77);
  // FlatToDimIndex differs from the others: on failure it sets its output to -1, where flat,
  // indices and near_max keep what they held.
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(tuples);
  EXPECT_EQ(near_max, (Longs{INT_MAX, INT_MAX - 1}));
  // On each side of the 32-bit edge: the largest flat index that fits, and the step that does.
  Longs edge_sizes = {INT_MAX};
  // The size itself is 2^31 - 1, so the largest index inside it is one less, and it fits.
  Longs edge_index = {INT_MAX - 1};
  EXPECT_EQ(util_->IndicesToFlat(1, edge_sizes.data(), edge_index.data(), &flat), S_OK);
  EXPECT_EQ(flat, INT_MAX - 1);
  EXPECT_EQ(util_->AdvanceIndexVector(2, max_limits.data(), free_dims.data(), fixed_index.data(), at_max.data()), S_OK);
  EXPECT_EQ(at_max, (Longs{INT_MAX - 1, 0})) << "the last index carried into the first";
}

TEST_F(IndexArithmetic, ListIndexTuplesChecksTheMemoryBudget) {
  Longs starts = {0, 0}, sizes = {100, 100};
  ComPtr<ILongArray> tuples;
  // The list would need 100 * 100 * 2 = 20000 longs, 80000 bytes, far above a budget of 1000.
  vexo::testing::SetMemoryBudget(1000);
  const HRESULT hr = util_->ListIndexTuples(2, starts.data(), sizes.data(), tuples.put());
  // The budget outlives the call, so it is reset before the checks; otherwise it would also limit
  // the tests that run later.
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_FALSE(tuples);
}

// Apart from the null pointer, the counts and flat indices are valid, so E_POINTER can't be
// confused with the failures for bad numbers.
TEST_F(IndexArithmetic, NullArraysArePointerErrors) {
  Longs sizes = {2, 3}, indices(2);
  LONG flat = 0;
  ComPtr<ILongArray> tuples;
  EXPECT_EQ(util_->FlatToIndices(0, 2, nullptr, indices.data()), E_POINTER);
  EXPECT_EQ(util_->FlatToIndices(0, 2, sizes.data(), nullptr), E_POINTER);
  EXPECT_EQ(util_->FlatToDimIndex(0, 0, 2, sizes.data(), nullptr), E_POINTER);
  EXPECT_EQ(util_->IndicesToFlat(2, sizes.data(), indices.data(), nullptr), E_POINTER);
  EXPECT_EQ(util_->SplitFlatIndex(0, 2, sizes.data(), nullptr), E_POINTER);
  EXPECT_EQ(util_->ListIndexTuples(2, sizes.data(), sizes.data(), nullptr), E_POINTER);
  EXPECT_EQ(util_->ListIndexTuples(2, nullptr, sizes.data(), tuples.put()), E_POINTER);
  EXPECT_EQ(util_->AdvanceIndexVector(2, sizes.data(), nullptr, sizes.data(), indices.data()), E_POINTER);
  EXPECT_EQ(util_->IndicesToFlat(2, nullptr, indices.data(), &flat), E_POINTER);
}

}  // namespace
