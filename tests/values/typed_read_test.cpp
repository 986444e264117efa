// The typed-read adapter: the library overload per element type, and the size checks made
// before any buffer is sized.
#include <gtest/gtest.h>

#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "nimbara/testing.h"
#include "server/boundary.h"
#include "support/test_support.h"

namespace {

using nimbara::test::Ncgen;
using nimbara::test::TempDir;
using vexo::testing::CheckedProduct;
using vexo::testing::ReadElement;
using vexo::testing::ReadHyperslab;
using vexo::testing::ReadVariable;

// Reads a generated file through the adapter into vectors of the element type under test and
// compares exact values, then feeds it shapes, budgets and indexes it has to refuse. The refusal
// tests start from a buffer of known size, so they can tell a failure before resizing from one
// after it. The integers sit at the limits of their types, where a detour through another type
// would change them.
const char kCdl[] = R"(netcdf typed {
dimensions:
  y = 2 ;
  x = 3 ;
  t = UNLIMITED ;
variables:
  int grid(y, x) ;
  byte b(x) ;
  char c(x) ;
  int64 big(x) ;
  uint64 ubig(x) ;
  uint ui(x) ;
  ushort us(x) ;
  double scalar ;
  int rec(t) ;
data:
  grid = 0, 1, 2, 3, 4, 5 ;
  b = -3, 0, 127 ;
  c = "abc" ;
  big = 9007199254740993, -9223372036854775808, 1 ;
  ubig = 18446744073709551615, 9223372036854775809, 0 ;
  ui = 4294967295, 0, 1 ;
  us = 65535, 0, 1 ;
  scalar = 2.5 ;
  rec = 1, 2 ;
}
)";

class TypedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kCdl, dir_ / "typed.nc");
    file_ = std::make_unique<netCDF::NcFile>((dir_ / "typed.nc").string(), netCDF::NcFile::read);
  }
  netCDF::NcVar Var(const std::string& name) const { return file_->getVar(name); }

  // Declared before file_, so the file is closed before its directory goes.
  TempDir dir_;
  std::unique_ptr<netCDF::NcFile> file_;
};

TEST_F(TypedRead, EachElementTypeReadsThroughItsOwnOverload) {
  std::vector<int64_t> big;
  // 9007199254740993 is 2^53 + 1, which no double holds; read by way of double it would come back
  // as 9007199254740992.
  ReadHyperslab(Var("big"), {0}, {3}, big);
  EXPECT_EQ(big, (std::vector<int64_t>{9007199254740993, std::numeric_limits<int64_t>::min(), 1}));

  std::vector<uint64_t> ubig;
  ReadHyperslab(Var("ubig"), {0}, {3}, ubig);
  EXPECT_EQ(ubig, (std::vector<uint64_t>{18446744073709551615u, 9223372036854775809u, 0}));

  std::vector<uint32_t> ui;
  ReadVariable(Var("ui"), ui);
  EXPECT_EQ(ui, (std::vector<uint32_t>{4294967295u, 0, 1}));

  std::vector<uint16_t> us;
  ReadVariable(Var("us"), us);
  EXPECT_EQ(us, (std::vector<uint16_t>{65535, 0, 1}));

  std::vector<int8_t> b;
  ReadHyperslab(Var("b"), {0}, {3}, b);
  EXPECT_EQ(b, (std::vector<int8_t>{-3, 0, 127}));

  std::vector<char> c;
  ReadHyperslab(Var("c"), {1}, {2}, c);
  EXPECT_EQ(std::string(c.begin(), c.end()), "bc");

  // The library converts a stored int to the buffer's type.
  std::vector<double> grid;
  // Row 1, columns 1 and 2 of a grid three wide: positions 1 * 3 + 1 = 4 and 5, which are also the
  // stored values.
  ReadHyperslab(Var("grid"), {1, 1}, {1, 2}, grid);
  EXPECT_EQ(grid, (std::vector<double>{4.0, 5.0}));

  std::vector<double> scalar;
  // A scalar has no dimensions, so empty vectors are its full shape and still mean one value, the
  // product of no extents.
  ReadHyperslab(Var("scalar"), {}, {}, scalar);
  EXPECT_EQ(scalar, (std::vector<double>{2.5}));

  std::vector<int32_t> rec;
  ReadVariable(Var("rec"), rec);
  EXPECT_EQ(rec, (std::vector<int32_t>{1, 2}));
}

TEST_F(TypedRead, TextAndNumbersDoNotMix) {
  // The element types are both one byte wide, so sizes cannot tell them apart; the refusal is
  // expected as the library's own exception, not as an HResultError.
  std::vector<int8_t> numbers;
  EXPECT_THROW(ReadHyperslab(Var("c"), {0}, {3}, numbers), netCDF::exceptions::NcException);
  std::vector<char> text;
  EXPECT_THROW(ReadHyperslab(Var("b"), {0}, {3}, text), netCDF::exceptions::NcException);
  EXPECT_THROW(ReadElement<int8_t>(Var("c"), {0}), netCDF::exceptions::NcException);
}

TEST_F(TypedRead, VectorsThatDoNotFitTheVariableFailBeforeTheBufferIsSized) {
  // The grid is 2 by 3. Start 1 plus count 3 passes the three columns, and start 3 lies past the
  // two rows even with a count of 0. In the last row 2^62 * 8 is 2^65, which wraps to 0 in 64 bits
  // and would look like an empty read to an unchecked product.
  const struct {
    const char* label;
    std::vector<size_t> start;
    std::vector<size_t> count;
  } rows[] = {
      {"start too short", {0}, {2, 3}}, {"count too long", {0, 0}, {2, 3, 1}},
      {"no vectors", {}, {}},           {"count beyond", {0, 1}, {2, 3}},
      {"start beyond", {3, 0}, {0, 1}}, {"huge count", {0, 0}, {size_t{1} << 62, 8}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The grid has six values, so a size still at 7 shows that the buffer was not resized.
    std::vector<int32_t> buffer(7, -1);
    try {
      ReadHyperslab(Var("grid"), row.start, row.count, buffer);
      ADD_FAILURE() << "read succeeded";
    } catch (const vexo::HResultError& e) {
      EXPECT_EQ(e.code(), E_FAIL);
    }
    EXPECT_EQ(buffer.size(), 7u);
  }
  // A start at a dimension's end with nothing to read is an empty hyperslab.
  std::vector<int32_t> empty(3, -1);
  // Start 2 equals the length of y, which is allowed; the three old values have to go, since
  // nothing was read.
  ReadHyperslab(Var("grid"), {2, 0}, {0, 3}, empty);
  EXPECT_TRUE(empty.empty());
}

// Every buffer the adapter sizes is checked against the memory budget first: at the budget
// the read happens, one value beyond it fails as an allocation and leaves the buffer alone.
TEST_F(TypedRead, BuffersBeyondTheMemoryBudgetAreNotAllocated) {
  std::vector<int32_t> buffer(7, -1);
  // The grid takes 24 bytes: this budget is met exactly, while the 20 bytes set below are one
  // value short.
  vexo::testing::SetMemoryBudget(6 * sizeof(int32_t));
  ReadVariable(Var("grid"), buffer);
  EXPECT_EQ(buffer.size(), 6u);
  vexo::testing::SetMemoryBudget(5 * sizeof(int32_t));
  std::vector<int32_t> refused(7, -1);
  try {
    ReadHyperslab(Var("grid"), {0, 0}, {2, 3}, refused);
    ADD_FAILURE() << "read succeeded";
  } catch (const vexo::HResultError& e) {
    EXPECT_EQ(e.code(), E_OUTOFMEMORY);
  }
  EXPECT_EQ(refused.size(), 7u);
  vexo::testing::SetMemoryBudget(0);
}

TEST_F(TypedRead, OneElement) {
  EXPECT_EQ(ReadElement<int32_t>(Var("grid"), {1, 2}), 5);
  EXPECT_EQ(ReadElement<uint64_t>(Var("ubig"), {0}), 18446744073709551615u);
  EXPECT_EQ(ReadElement<double>(Var("scalar"), {}), 2.5);
  // Row 2 is past the end here, and the next line gives one index for two dimensions.
  EXPECT_THROW(ReadElement<int32_t>(Var("grid"), {2, 0}), vexo::HResultError);
  EXPECT_THROW(ReadElement<int32_t>(Var("grid"), {1}), vexo::HResultError);
}

TEST(CheckedProduct, FailsInsteadOfWrapping) {
  constexpr size_t kTwo32 = size_t{1} << 32;
  constexpr size_t kTwo63 = size_t{1} << 63;
  // An empty optional keeps overflow apart from a true product of 0: 2^32 * 2^32 would wrap to 0.
  // A zero extent settles the product, so the two 2^63 factors after it are no overflow. The
  // largest size_t times 1 still fits and has to be returned.
  const struct {
    const char* label;
    std::vector<size_t> extents;
    std::optional<uint64_t> product;
  } rows[] = {
      {"empty", {}, 1},
      {"plain", {2, 3, 4}, 24},
      {"zero", {0, kTwo63, kTwo63}, 0},
      {"2^63", {kTwo63, 1}, uint64_t{1} << 63},
      {"2^64", {kTwo32, kTwo32}, std::nullopt},
      {"2^63 * 2", {kTwo63, 2}, std::nullopt},
      {"max", {std::numeric_limits<size_t>::max(), 1}, std::numeric_limits<uint64_t>::max()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(CheckedProduct(row.extents), row.product);
  }
}

}  // namespace
