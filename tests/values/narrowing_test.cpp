// Narrowing a double to each element type, and element values to double.
#include "values/narrowing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using vexo::NarrowTo;
using vexo::ToDouble;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The limits are written as powers of two because a double holds these exactly, while 2^63 - 1 and
// 2^64 - 1 would round up to them.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// Usable in constant expressions, as the writers' tables need.
static_assert(NarrowTo<uint8_t>(200.7) == 200);
// 200 - 256 = -56: the fraction is dropped first, then the low eight bits are read as signed.
static_assert(NarrowTo<int8_t>(200.7) == -56);
static_assert(NarrowTo<uint32_t>(-1.5) == 4294967295u);
// A plain cast of NaN to an integer is undefined and can't appear in a constant expression, so
// NarrowTo has to test the range before it casts.
static_assert(NarrowTo<int32_t>(kNaN) == std::numeric_limits<int32_t>::min());

// The label names the row in a failure; expected has the target type, so the comparison involves
// no further conversion.
template <class T>
struct Row {
  const char* label;
  double x;
  T expected;
};

// Callers name T explicitly, since it can't be deduced from rows given as nested braces.
template <class T>
void CheckRows(std::initializer_list<Row<T>> rows) {
  for (const Row<T>& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(NarrowTo<T>(row.x), row.expected) << "x = " << row.x;
  }
}

// Two steps: truncate to int32, then keep the low bits. Anything outside int32, NaN included,
// becomes the int32 minimum first, whose low 16 bits are zero; hence 0 for 3e9 and the infinities.
TEST(NarrowTo, EightAndSixteenBitKeepLowBitsOfTheInt32Truncation) {
  // 2147483647.9 truncates to 0x7FFFFFFF, whose low byte 0xFF is -1 here and 255 in the unsigned
  // table.
  CheckRows<int8_t>({
      {"200.7 wraps", 200.7, -56},
      {"toward zero", -1.9, -1},
      {"top", 127.9, 127},
      {"bottom", -128.5, -128},
      {"256", 256.0, 0},
      {"int32 max", 2147483647.9, -1},
      {"int32 min", -2147483648.9, 0},
      {"2^31", kTwo31, 0},
      {"3e9", 3e9, 0},
      {"NaN", kNaN, 0},
      {"+inf", kInf, 0},
      {"-inf", -kInf, 0},
  });
  CheckRows<uint8_t>({
      {"200.7", 200.7, 200},
      {"400 wraps", 400.0, 144},
      {"-1", -1.0, 255},
      {"int32 max", 2147483647.0, 255},
      {"3e9", 3e9, 0},
      {"NaN", kNaN, 0},
      {"+inf", kInf, 0},
  });
  // 40000 - 65536 = -25536, and -32769 wraps the other way to 32767.
  CheckRows<int16_t>({
      {"40000 wraps", 40000.0, -25536},
      {"-32769 wraps", -32769.0, 32767},
      {"65536.5", 65536.5, 0},
      {"int32 max", 2147483647.9, -1},
      {"-2^31 - 1", -kTwo31 - 1.0, 0},
      {"NaN", kNaN, 0},
      {"-inf", -kInf, 0},
  });
  // 1e10 gives 0 because it passes through int32; uint32, which passes through int64, keeps its
  // low bits instead.
  CheckRows<uint16_t>({
      {"-1.5", -1.5, 65535},
      {"70000 wraps", 70000.0, 4464},
      {"1e10", 1e10, 0},
      {"NaN", kNaN, 0},
  });
}

// The minimum stands for every failure but is also a proper result: -2147483648.9 truncates to it
// within range. The result alone can't tell the two apart.
TEST(NarrowTo, Int32TruncatesOrGivesItsMinimum) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  CheckRows<int32_t>({
      {"toward zero", -2.5, -2},
      {"max", 2147483647.9, 2147483647},
      {"2^31", kTwo31, kMin},
      {"min", -2147483648.9, kMin},
      {"below min", -2147483649.0, kMin},
      {"NaN", kNaN, kMin},
      {"+inf", kInf, kMin},
      {"-inf", -kInf, kMin},
  });
}

// The wider int64 step lets values beyond 32 bits wrap: 1e10 - 2 * 2^32 = 1410065408. Outside
// int64 the intermediate value is the int64 minimum, whose low 32 bits are zero.
TEST(NarrowTo, Uint32KeepsLowBitsOfTheInt64Truncation) {
  CheckRows<uint32_t>({
      {"-1.5", -1.5, 4294967295u},
      {"max", 4294967295.9, 4294967295u},
      {"2^32", kTwo32, 0u},
      {"2^32 + 1", kTwo32 + 1.0, 1u},
      {"1e10", 1e10, 1410065408u},
      {"-(2^32 + 1)", -kTwo32 - 1.0, 4294967295u},
      {"-2^63", -kTwo63, 0u},
      {"2^63", kTwo63, 0u},
      {"NaN", kNaN, 0u},
      {"+inf", kInf, 0u},
      {"-inf", -kInf, 0u},
  });
}

TEST(NarrowTo, SixtyFourBitEdges) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Doubles just below 2^63 are 1024 apart, so kTwo63 - 1024 is the largest one that still fits in
  // int64.
  CheckRows<int64_t>({
      {"toward zero", -1.9, -1},
      {"below 2^63", kTwo63 - 1024.0, 9223372036854774784},
      {"2^63", kTwo63, kMin},
      {"-2^63", -kTwo63, kMin},
      {"1e19", 1e19, kMin},
      {"-1e19", -1e19, kMin},
      {"NaN", kNaN, kMin},
      {"+inf", kInf, kMin},
      {"-inf", -kInf, kMin},
  });
  // The bit pattern of the int64 minimum read as unsigned; it is also the true result for 2^63.
  constexpr uint64_t kHigh = uint64_t{1} << 63;
  // Negative values wrap as int64 does, and 2^63 up to 2^64 converts directly. Beyond that the two
  // sides differ: too large gives 0, while too negative or NaN gives kHigh.
  CheckRows<uint64_t>({
      {"0.9", 0.9, 0u},
      {"-1.5 wraps", -1.5, 18446744073709551615u},
      {"below 2^63", kTwo63 - 1024.0, 9223372036854774784u},
      {"2^63", kTwo63, kHigh},
      {"2^63 + 2048", kTwo63 + 2048.0, kHigh + 2048u},
      {"below 2^64", kTwo64 - 2048.0, 18446744073709549568u},
      {"2^64", kTwo64, 0u},
      {"1e20", 1e20, 0u},
      {"+inf", kInf, 0u},
      {"-2^63", -kTwo63, kHigh},
      {"-1e19", -1e19, kHigh},
      {"NaN", kNaN, kHigh},
      {"-inf", -kInf, kHigh},
  });
}

TEST(NarrowTo, FloatRoundsAndDoubleKeeps) {
  EXPECT_EQ(NarrowTo<float>(0.1), 0.1f);
  // 2^24 + 1 lies halfway between two floats and goes to the even one, 2^24.
  EXPECT_EQ(NarrowTo<float>(16777217.0), 16777216.0f);
  EXPECT_EQ(NarrowTo<float>(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowTo<float>(-kInf), -std::numeric_limits<float>::infinity());
  // NaN compares unequal even to itself, so isnan replaces EXPECT_EQ.
  EXPECT_TRUE(std::isnan(NarrowTo<float>(kNaN)));
  EXPECT_EQ(NarrowTo<double>(0.1), 0.1);
  EXPECT_EQ(NarrowTo<double>(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(NarrowTo<double>(kNaN)));
}

// Round to nearest at the edges of the float range; beyond it the signed infinity. The
// expected values are those numpy.float32 gives for the same doubles.
TEST(NarrowTo, FloatEdgesOfTheRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  constexpr double kMaxD = static_cast<double>(kMax);  // 0x1.fffffep127
  constexpr double kHalfway = 0x1.ffffffp127;           // kMax plus half its last place
  // Near the maximum, floats are 2^104 apart. Adding 2^102 is a quarter of that and rounds back
  // down, while half of it, 2^103, already gives infinity. At the other end 1e-45 rounds to the
  // smallest subnormal, 2^-149, and 7e-46 lies just under half of that and gives 0.
  CheckRows<float>({
      {"largest float", kMaxD, kMax},
      {"above it, rounds down", kMaxD + 0x1p102, kMax},
      {"just below halfway", std::nextafter(kHalfway, 0.0), kMax},
      {"halfway rounds to infinity", kHalfway, kInfF},
      {"1e300", 1e300, kInfF},
      {"+inf", kInf, kInfF},
      {"negative largest", -kMaxD, -kMax},
      {"negative, just below halfway", -std::nextafter(kHalfway, 0.0), -kMax},
      {"negative halfway", -kHalfway, -kInfF},
      {"-1e300", -1e300, -kInfF},
      {"smallest subnormal", 1e-45, 0x1p-149f},
      {"below half the smallest subnormal", 7e-46, 0.0f},
  });
  // -0.0 equals 0.0 in a comparison, so only signbit can show that the sign was kept, here and
  // when a tiny negative value underflows to zero.
  EXPECT_TRUE(std::signbit(NarrowTo<float>(-0.0)));
  EXPECT_TRUE(std::signbit(NarrowTo<float>(-1e-300)));
  EXPECT_TRUE(std::isnan(NarrowTo<float>(-kNaN)));
}

TEST(ToDouble, ExactUpTo32BitsAndRoundedAbove) {
  EXPECT_EQ(ToDouble(std::numeric_limits<int32_t>::min()), -kTwo31);
  EXPECT_EQ(ToDouble(std::numeric_limits<uint32_t>::max()), kTwo32 - 1.0);
  EXPECT_EQ(ToDouble(int64_t{9007199254740993}), 9007199254740992.0);  // 2^53 + 1: ties to even
  // 2^64 - 1 rounds up to 2^64, which NarrowTo<uint64_t> turns into 0, so the largest values don't
  // survive a trip through double and back.
  EXPECT_EQ(ToDouble(std::numeric_limits<uint64_t>::max()), kTwo64);
  // A single set bit is exact in a double, however high it stands.
  EXPECT_EQ(ToDouble(uint64_t{1} << 63), kTwo63);
  EXPECT_EQ(ToDouble(int8_t{-128}), -128.0);
}

}  // namespace
