// WritePixelBuffer: every member into every numeric target with the edge values, read back by
// netCDF4-python; the refusals that leave the file as it was; the no-data argument.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "nimbara/testing.h"
#include "qmbase/string.h"
#include "support/test_support.h"
#include "values/written_file.h"

namespace {

using namespace nimbara::test;
using vexo::testing::WritePixelBuffer;
using vexo::testing::WritePixelBufferOfPixelType;

// Writes blocks of pixels into netCDF variables and compares what another reader finds in the
// closed file with expected values worked out here. For floating pixels the integer results come
// from a table of edge values; for integer pixels they are computed by modular arithmetic. Most
// tests queue what they wrote in written_ and end with CheckReadBack, which closes the file, so no
// write can follow it. The refusal tests work the other way round: they fill variables first and
// check that the old contents survive.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr uint64_t kTop = uint64_t{1} << 63;
// Wide enough for the modular arithmetic of every pixel value.
__extension__ using Int128 = __int128;

// The id goes to the writer and the type object creates the variable. Both have to name the same
// type, because a type id other than the variable's is refused.
struct Target {
  int type_id;
  const char* name;
  netCDF::NcType type;
};
const std::vector<Target>& Targets() {
  // The order matters: TheSpecifiedExamples picks its targets by position, such as 4 for int and 9
  // for double, so a new type belongs at the end.
  static const std::vector<Target> targets = {
      {NC_BYTE, "byte", netCDF::ncByte},    {NC_UBYTE, "ubyte", netCDF::ncUbyte},
      {NC_SHORT, "short", netCDF::ncShort}, {NC_USHORT, "ushort", netCDF::ncUshort},
      {NC_INT, "int", netCDF::ncInt},       {NC_UINT, "uint", netCDF::ncUint},
      {NC_INT64, "int64", netCDF::ncInt64}, {NC_UINT64, "uint64", netCDF::ncUint64},
      {NC_FLOAT, "float", netCDF::ncFloat}, {NC_DOUBLE, "double", netCDF::ncDouble},
  };
  return targets;
}

// Floating pixels at the edges, and what each integer target stores for them: truncation
// toward zero, no clamping, the fixed results out of range (-2^31 in 32 bits and its low
// bits below; -2^63 in 64 bits), uint32 through int64, uint64 above 2^63 by its top bit.
struct FloatingEdge {
  double value;
  bool is_float;  // exactly a float too
  // What the integer targets store; results for float and double targets are derived from value in
  // FloatingExpected.
  Num byte, ubyte, shrt, ushrt, int32, uint32, int64, uint64;
};
// 200 in a signed byte is 200 - 256 = -56, and 300 keeps its low eight bits, 44. 4294967295 is out
// of range in 32 bits, so it becomes -2^31, whose low bits give 0 for the small types, while
// uint32 goes through int64 and keeps it. For uint64, 1e20 less 2^63 is still out of range, so the
// fixed -2^63 with its top bit flipped gives 0; NaN and minus infinity are not above 2^63 and keep
// that bit.
const std::vector<FloatingEdge> kFloatingEdges = {
    {0.0, true, I(0), U(0), I(0), U(0), I(0), U(0), I(0), U(0)},
    {-1.0, true, I(-1), U(255), I(-1), U(65535), I(-1), U(4294967295u), I(-1), U(18446744073709551615u)},
    {128.0, true, I(-128), U(128), I(128), U(128), I(128), U(128), I(128), U(128)},
    {200.0, true, I(-56), U(200), I(200), U(200), I(200), U(200), I(200), U(200)},
    {300.0, true, I(44), U(44), I(300), U(300), I(300), U(300), I(300), U(300)},
    {1.9, true, I(1), U(1), I(1), U(1), I(1), U(1), I(1), U(1)},
    {-1.9, true, I(-1), U(255), I(-1), U(65535), I(-1), U(4294967295u), I(-1), U(18446744073709551615u)},
    {300.5, true, I(44), U(44), I(300), U(300), I(300), U(300), I(300), U(300)},
    {kTwo31, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(2147483648u), I(2147483648), U(2147483648u)},
    {-kTwo31 - 1.0, false, I(0), U(0), I(0), U(0), I(INT32_MIN), U(2147483647u), I(-2147483649),
     U(18446744071562067967u)},
    {kTwo63, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(0), I(kMin64), U(kTop)},
    {1e20, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(0), I(kMin64), U(0)},
    {kNaN, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(0), I(kMin64), U(kTop)},
    {kInf, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(0), I(kMin64), U(0)},
    {-kInf, true, I(0), U(0), I(0), U(0), I(INT32_MIN), U(0), I(kMin64), U(kTop)},
    {4294967295.0, false, I(0), U(0), I(0), U(0), I(INT32_MIN), U(4294967295u), I(4294967295), U(4294967295u)},
};

Num FloatingExpected(const FloatingEdge& edge, int type_id, bool float_source) {
  // A float pixel has already lost precision before it is written: 1.9 arrives in a double target
  // as about 1.89999998, so the expectation has to be rounded too.
  const double value = float_source ? static_cast<double>(static_cast<float>(edge.value)) : edge.value;
  switch (type_id) {
    case NC_BYTE:
      return edge.byte;
    case NC_UBYTE:
      return edge.ubyte;
    case NC_SHORT:
      return edge.shrt;
    case NC_USHORT:
      return edge.ushrt;
    case NC_INT:
      return edge.int32;
    case NC_UINT:
      return edge.uint32;
    case NC_INT64:
      return edge.int64;
    case NC_UINT64:
      return edge.uint64;
    case NC_FLOAT:
      return F(static_cast<double>(static_cast<float>(value)));  // the nearest float
    default:
      return F(value);
  }
}

// An integer pixel in a target: its two's-complement low bits for an integer target, its
// value rounded once to the nearest float for a float target, its value for a double.
Num IntegerExpected(Int128 value, int type_id) {
  auto low_bits = [&](int bits, bool is_signed) -> Num {
    // For 64 bits this is 2^64, which needs the 128-bit type.
    const Int128 modulus = static_cast<Int128>(1) << bits;
    // The % operator keeps the sign of its left side, so a negative remainder is lifted first: -1
    // % 256 is -1, plus 256 is 255, and the second % brings non-negative remainders back into
    // range.
    Int128 r = ((value % modulus) + modulus) % modulus;
    // The upper half of the range stands for negative numbers: 200 in 8 bits is at least 128 and
    // becomes -56.
    if (is_signed && r >= modulus / 2) r -= modulus;
    return is_signed ? I(static_cast<int64_t>(r)) : U(static_cast<uint64_t>(r));
  };
  switch (type_id) {
    case NC_BYTE:
      return low_bits(8, true);
    case NC_UBYTE:
      return low_bits(8, false);
    case NC_SHORT:
      return low_bits(16, true);
    case NC_USHORT:
      return low_bits(16, false);
    case NC_INT:
      return low_bits(32, true);
    case NC_UINT:
      return low_bits(32, false);
    case NC_INT64:
      return low_bits(64, true);
    case NC_UINT64:
      return low_bits(64, false);
    case NC_FLOAT:
      // The pixels are at most 32 bits wide, so the step to double is exact and the cast to float
      // is the one rounding: 16777217, which is 2^24 + 1, becomes 16777216.
      return F(static_cast<double>(static_cast<float>(static_cast<double>(value))));
    default:
      return F(static_cast<double>(value));
  }
}

/// One block written into a variable of its own: its name, what it must hold.
struct Written {
  std::string label;
  std::string variable;
  std::vector<Num> expected;
};

class PixelWrites : public ::testing::Test {
 public:
  // Public: the table of floating cases takes the member's address from outside the fixture.
  template <class S>
  void WriteCase(const std::string& label, const std::vector<S>& pixels, const Target& target,
                 std::vector<Num> expected);

 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    // The unsigned, 64-bit and string types used here need the netCDF-4 format; the classic one
    // lacks them.
    file_ = std::make_unique<netCDF::NcFile>(path_.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  }

  void CheckReadBack() {
    // Closing writes out what the library still holds, so the dump sees complete data. file_ is
    // null from here on.
    file_.reset();
    const Json dump = DumpOf(path_);
    for (const Written& w : written_) {
      SCOPED_TRACE(w.label);
      const Json values = VariableOf(dump, w.variable).value("values", Json());
      // A fatal check, because the loop below indexes values by the expected count; on a mismatch
      // the remaining blocks are not compared.
      ASSERT_EQ(values.size(), w.expected.size());
      for (size_t i = 0; i < w.expected.size(); ++i)
        EXPECT_TRUE(Matches(values[i], w.expected[i]))
            << "value " << i << ": " << values[i] << ", expected " << Text(w.expected[i]);
    }
  }

  TempDir dir_;
  // Built from dir_, so it has to be declared after it.
  fs::path path_ = dir_ / "pixels.nc";
  std::unique_ptr<netCDF::NcFile> file_;
  std::vector<Written> written_;
};

template <class S>
void PixelWrites::WriteCase(const std::string& label, const std::vector<S>& pixels, const Target& target,
                            std::vector<Num> expected) {
  // The number of blocks so far makes the name unique, as long as each block is pushed below.
  // Dimension and variable share it, which netCDF permits. The block must not be empty: a length
  // of 0 would create an unlimited dimension.
  const std::string name = "c" + std::to_string(written_.size());
  const netCDF::NcDim dim = file_->addDim(name, pixels.size());
  const netCDF::NcVar var = file_->addVar(name, target.type, {dim});
  // No pixel in the tables equals -9999, so this argument cannot explain any stored value.
  qm::Variant no_data = qm::Variant::R8(-9999.0);
  // A refused block is still recorded below, so it also shows up in the comparison after reading.
  EXPECT_TRUE(WritePixelBuffer(pixels.data(), static_cast<int32_t>(pixels.size()), no_data, var, target.type_id, {0},
                               {pixels.size()}))
      << label;
  written_.push_back({label, name, std::move(expected)});
}

template <class S>
void FloatingIntoEveryTarget(PixelWrites& test,
                             void (PixelWrites::*write)(const std::string&, const std::vector<S>&, const Target&,
                                                        std::vector<Num>),
                             const char* source) {
  const bool float_source = std::is_same_v<S, float>;
  for (const Target& target : Targets()) {
    std::vector<S> pixels;
    std::vector<Num> expected;
    for (const FloatingEdge& edge : kFloatingEdges) {
      // The skipped rows, -2^31 - 1 and 4294967295, round to -2^31 and 2^32 as floats and would no
      // longer match their table entries. 1.9 changes as well, but it truncates to the same
      // integers and stays in.
      if (float_source && !edge.is_float) continue;
      pixels.push_back(static_cast<S>(edge.value));
      expected.push_back(FloatingExpected(edge, target.type_id, float_source));
    }
    (test.*write)(std::string(source) + " into " + target.name, pixels, target, expected);
  }
}

TEST_F(PixelWrites, FloatingPixelsNarrowByTheTable) {
  FloatingIntoEveryTarget<float>(*this, &PixelWrites::WriteCase<float>, "float");
  FloatingIntoEveryTarget<double>(*this, &PixelWrites::WriteCase<double>, "double");
  CheckReadBack();
}

TEST_F(PixelWrites, IntegerPixelsKeepTheirLowBitsOrRoundOnce) {
  auto each_target = [&]<class S>(const char* source, std::vector<S> pixels) {
    for (const Target& target : Targets()) {
      std::vector<Num> expected;
      // Widening to 128 bits keeps the value of signed and unsigned pixels alike, so one function
      // serves all six source types.
      for (const S p : pixels) expected.push_back(IntegerExpected(p, target.type_id));
      WriteCase(std::string(source) + " into " + target.name, pixels, target, expected);
    }
  };
  each_target("uint8", std::vector<uint8_t>{0, 200, 255});
  each_target("int8", std::vector<int8_t>{0, -1, -128, 127});
  each_target("int16", std::vector<int16_t>{-1, 300, -32768, 32767});
  each_target("uint16", std::vector<uint16_t>{300, 65535});
  // 16777217 is the smallest positive integer that float cannot hold, and shows the rounding; the
  // other values show the low bits.
  each_target("int32", std::vector<int32_t>{-1, 2147483647, INT32_MIN, 16777217});
  each_target("uint32", std::vector<uint32_t>{4294967295u, 2147483648u, 16777217u});
  CheckReadBack();
}

TEST_F(PixelWrites, TheSpecifiedExamples) {
  // These positions follow the order of the list in Targets.
  const auto& t = Targets();
  const Target& byte = t[0];
  const Target& ubyte = t[1];
  const Target& shrt = t[2];
  const Target& int32 = t[4];
  const Target& dbl = t[9];
  WriteCase<float>("float block into short", {1.9f, -1.9f, 300.5f}, shrt, {I(1), I(-1), I(300)});
  // The value is truncated first and cut to eight bits afterwards: -1.9 becomes -1 and then 255,
  // 300.5 becomes 300 and then 44.
  WriteCase<float>("float block into ubyte", {1.9f, -1.9f, 300.5f}, ubyte, {U(1), U(255), U(44)});
  WriteCase<double>("double NaN into int", {kNaN}, int32, {I(INT32_MIN)});
  WriteCase<uint32_t>("uint32 into int", {4294967295u}, int32, {I(-1)});
  WriteCase<uint32_t>("uint32 into double", {4294967295u}, dbl, {F(4294967295.0)});
  WriteCase<uint8_t>("uint8 200 into byte", {200}, byte, {I(-56)});
  WriteCase<int16_t>("int16 300 into ubyte", {300}, ubyte, {U(44)});
  CheckReadBack();
}

// Every pixel type reaches its member (by what a value stores in each target type), and a
// type without a member writes nothing.
TEST_F(PixelWrites, TheDispatcherPicksTheMemberOfThePixelType) {
  struct Row {
    int32_t pixel_type;
    std::vector<uint8_t> bytes;  // one pixel
    Num in_double;
  };
  // Copies the object's bytes, so pixels of different types fit in one table and the dispatcher
  // has the type code alone to go by.
  auto bytes_of = [](auto v) {
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  // Values are paired so that a wrong member shows: 200 and -56 are the same byte, and 65535 and
  // -1 the same two bytes, read as unsigned or signed. A double target holds each result exactly,
  // so nothing is hidden by narrowing.
  const std::vector<Row> rows = {
      {0, bytes_of(uint8_t{200}), F(200)}, {3, bytes_of(uint8_t{255}), F(255)},
      {4, bytes_of(int8_t{-56}), F(-56)},  {5, bytes_of(uint16_t{65535}), F(65535)},
      {6, bytes_of(int16_t{-1}), F(-1)},   {7, bytes_of(uint32_t{4294967295u}), F(4294967295.0)},
      {8, bytes_of(int32_t{-2}), F(-2)},   {9, bytes_of(1.5f), F(1.5)},
      {10, bytes_of(0.1), F(0.1)},
  };
  const netCDF::NcDim one = file_->addDim("one", 1);
  for (const Row& row : rows) {
    const std::string name = "p" + std::to_string(row.pixel_type);
    const netCDF::NcVar var = file_->addVar(name, netCDF::ncDouble, {one});
    qm::Variant no_data;
    EXPECT_TRUE(WritePixelBufferOfPixelType(row.pixel_type, row.bytes.data(), 1, no_data, var, NC_DOUBLE, {0}, {1}));
    written_.push_back({"pixel type " + std::to_string(row.pixel_type), name, {row.in_double}});
  }
  const netCDF::NcVar untouched = file_->addVar("untouched", netCDF::ncDouble, {one});
  const double seven = 7.0;
  untouched.putVar(&seven);
  // The pixel, shape and variable are valid for a double, which leaves the pixel type as the
  // reason to refuse; the 7 written before has to survive.
  for (const int32_t pixel_type : {-1, 11, 12}) {
    qm::Variant no_data;
    EXPECT_FALSE(WritePixelBufferOfPixelType(pixel_type, &seven, 1, no_data, untouched, NC_DOUBLE, {0}, {1}))
        << pixel_type;
  }
  written_.push_back({"types without a member", "untouched", {F(7.0)}});
  CheckReadBack();
}

// What the writer refuses answers false and leaves every variable as it was.
TEST_F(PixelWrites, RefusalsWriteNothing) {
  const netCDF::NcDim four = file_->addDim("four", 4);
  const netCDF::NcDim two = file_->addDim("two", 2);
  const netCDF::NcVar ints = file_->addVar("ints", netCDF::ncInt, {four});
  const netCDF::NcVar grid = file_->addVar("grid", netCDF::ncInt, {two, two});
  const netCDF::NcVar text = file_->addVar("text", netCDF::ncChar, {four});
  const netCDF::NcVar strings = file_->addVar("strings", netCDF::ncString, {four});
  const std::vector<int32_t> sevens = {7, 7, 7, 7};
  ints.putVar(sevens.data());
  grid.putVar(sevens.data());
  text.putVar("abcd");

  // None of these is 7, so a stray write would show. There is one pixel more than the n of 4 used
  // in most rows.
  const std::vector<int32_t> pixels = {1, 2, 3, 4, 5};
  struct Row {
    const char* label;
    const netCDF::NcVar* variable;
    int32_t type_id;
    int32_t n;
    std::vector<size_t> start, count;
  };
  // Where the shape is at fault, the other arguments fit: a count of {4} has the right product for
  // the 2 by 2 grid but the wrong rank, and {3} has the right rank but not the product 4. The
  // writes past the end have matching rank and product, and fail because 2 + 4 exceeds 4 and 1 + 2
  // exceeds 2.
  const std::vector<Row> rows = {
      {"NC_STRING has no target", &strings, NC_STRING, 4, {0}, {4}},
      {"type 12 for an int variable", &ints, NC_STRING, 4, {0}, {4}},
      {"a user type id", &ints, 32, 4, {0}, {4}},
      {"NC_CHAR holds text", &text, NC_CHAR, 4, {0}, {4}},
      {"a type id other than the variable's", &ints, NC_SHORT, 4, {0}, {4}},
      {"a count of another rank", &grid, NC_INT, 4, {0}, {4}},
      {"a start of another rank", &grid, NC_INT, 4, {0}, {2, 2}},
      {"a count whose product is not n", &ints, NC_INT, 4, {0}, {3}},
      {"n below zero", &ints, NC_INT, -1, {0}, {4}},
      {"a write past a fixed dimension", &ints, NC_INT, 4, {2}, {4}},
      {"a write past a fixed dimension, 2-D", &grid, NC_INT, 4, {1, 0}, {2, 2}},
      {"a null variable", nullptr, NC_INT, 4, {0}, {4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A default NcVar refers to no variable; it stands in for the row whose pointer is null.
    const netCDF::NcVar null_variable;
    qm::Variant no_data;
    EXPECT_FALSE(WritePixelBuffer(pixels.data(), row.n, no_data, row.variable ? *row.variable : null_variable,
                                  row.type_id, row.start, row.count));
  }
  // Floating pixels refused the same way.
  const std::vector<float> floats = {1.5f, 2.5f, 3.5f, 4.5f};
  qm::Variant no_data;
  // The count asks for five values while n says four.
  EXPECT_FALSE(WritePixelBuffer(floats.data(), 4, no_data, ints, NC_INT, {0}, {5}));
  EXPECT_FALSE(WritePixelBuffer(floats.data(), 4, no_data, text, NC_CHAR, {0}, {4}));

  file_.reset();
  const Json dump = DumpOf(path_);
  const std::vector<Num> kept = {I(7), I(7), I(7), I(7)};
  for (const char* name : {"ints", "grid"}) {
    const Json values = VariableOf(dump, name).value("values", Json());
    ASSERT_EQ(values.size(), 4u) << name;
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Matches(values[i], kept[i])) << name << " " << values[i];
  }
  // The character variable is checked in ncdump's text form, where it appears as one string
  // instead of four numbers.
  const std::string cdl = Ncdump(path_, "-v text");
  EXPECT_NE(cdl.find("text = \"abcd\""), std::string::npos) << cdl;
}

// A converted block beyond the memory budget is refused before it is allocated; a block
// already in the variable's type needs no buffer.
TEST_F(PixelWrites, ABufferBeyondTheMemoryBudgetIsRefused) {
  const netCDF::NcDim n = file_->addDim("n", 64);
  const netCDF::NcVar doubles = file_->addVar("doubles", netCDF::ncDouble, {n});
  const netCDF::NcVar floats = file_->addVar("floats", netCDF::ncFloat, {n});
  const std::vector<float> pixels(64, 2.5f);
  // 64 doubles need 512 bytes, and the budget is one byte less.
  vexo::testing::SetMemoryBudget(64 * sizeof(double) - 1);
  qm::Variant no_data;
  // The results are kept until the budget is back at 0, so the checks do not run under the limit.
  const bool converted = WritePixelBuffer(pixels.data(), 64, no_data, doubles, NC_DOUBLE, {0}, {64});
  const bool as_they_are = WritePixelBuffer(pixels.data(), 64, no_data, floats, NC_FLOAT, {0}, {64});
  vexo::testing::SetMemoryBudget(0);
  EXPECT_FALSE(converted);
  EXPECT_TRUE(as_they_are);
}

// The no-data argument is the writer's own copy: a text or an array in it changes nothing
// written, stays with the caller as it was, and leaks nothing.
TEST_F(PixelWrites, TheNoDataArgumentChangesNothing) {
  const netCDF::NcDim n = file_->addDim("n", 2);
  qm::Variant text = qm::Variant::Text(u"-9999");
  qm::Variant array;
  // The variant is filled by hand: the type has to say array of doubles to match the three-element
  // vector stored next.
  array.vt = VT_ARRAY | VT_R8;
  array.parray = SafeArrayCreateVector(VT_R8, 0, 3);
  ASSERT_NE(array.parray, nullptr);
  int k = 0;
  // The casts give both entries the type the list needs.
  for (const VARIANT* no_data : {static_cast<const VARIANT*>(&text), static_cast<const VARIANT*>(&array)}) {
    const std::string name = "v" + std::to_string(k++);
    const netCDF::NcVar var = file_->addVar(name, netCDF::ncShort, {n});
    // The first pixel equals the number in the text, yet it is stored as -9999 like any other
    // value, and 1.5 is truncated to 1.
    const std::vector<double> pixels = {-9999.0, 1.5};
    EXPECT_TRUE(WritePixelBuffer(pixels.data(), 2, *no_data, var, NC_SHORT, {0}, {2}));
    written_.push_back({name, name, {I(-9999), I(1)}});
  }
  // Checked after both writes: type, text and array descriptor have to be usable by the caller as
  // before.
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(BstrView(text.bstrVal), u"-9999");
  EXPECT_EQ(array.vt, VT_ARRAY | VT_R8);
  EXPECT_EQ(SafeArrayGetDim(array.parray), 1u);
  CheckReadBack();
}

}  // namespace
