// The unpack rule on single values, and which member serves a netCDF type id.
#include "values/unpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "values/element_types.h"

namespace {

using vexo::Unpack;
using vexo::UnpackParameters;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Unpack, NoDataValuesStayScaleAndOffsetApplyInTheElementType) {
  const UnpackParameters packed{-32768.0, -999.0, 0.1, 0.0, true};
  EXPECT_EQ(Unpack<int16_t>(125, packed), 12);  // 12.5 truncated
  EXPECT_EQ(Unpack<int16_t>(-125, packed), -12);
  EXPECT_EQ(Unpack<int16_t>(-32768, packed), -32768);                // first no-data value
  EXPECT_EQ(Unpack<int16_t>(-999, packed), -999);                    // second no-data value
  EXPECT_EQ(Unpack<uint8_t>(200, {0.0, 0.0, 2.0, 0.0, true}), 144);  // 400 wraps

  UnpackParameters plain = packed;
  plain.apply = false;
  EXPECT_EQ(Unpack<int16_t>(125, plain), 125);
  EXPECT_EQ(Unpack<uint64_t>(18446744073709551615u, {0.0, 0.0, 1.0, 0.0, false}), 18446744073709551615u);
  EXPECT_EQ(Unpack<int64_t>(9007199254740993, {0.0, 0.0, 1.0, 0.0, false}), 9007199254740993);
}

TEST(Unpack, NaNBecomesTheFirstNoDataValueWhateverTheFlag) {
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "apply" : "no apply");
    const UnpackParameters p{-9999.0, 1.0, 2.0, 3.0, apply};
    EXPECT_EQ(Unpack<float>(std::numeric_limits<float>::quiet_NaN(), p), -9999.0f);
    EXPECT_EQ(Unpack<double>(kNaN, p), -9999.0);
  }
  // A NaN no-data value equals nothing: every value is scaled, a NaN stays NaN.
  const UnpackParameters nan_nodata{kNaN, kNaN, 2.0, 0.0, true};
  EXPECT_EQ(Unpack<double>(4.0, nan_nodata), 8.0);
  EXPECT_TRUE(std::isnan(Unpack<double>(kNaN, nan_nodata)));
  // Integers cannot hold NaN; a NaN first no-data value reaches them only through scaling.
  EXPECT_EQ(Unpack<int32_t>(7, nan_nodata), 14);
}

TEST(Unpack, ComparisonsAreExact) {
  const UnpackParameters p{0.1, -9999.0, 10.0, 0.0, true};
  EXPECT_EQ(Unpack<float>(-9999.0f, p), -9999.0f);
  EXPECT_EQ(Unpack<float>(0.1f, p), 1.0f);  // 0.1f is not the double 0.1
  EXPECT_EQ(Unpack<double>(0.1, p), 0.1);
}

TEST(DispatchOnType, EachIdReachesOneMemberOrNone) {
  const struct {
    int type_id;
    int member;
  } rows[] = {{NC_BYTE, 1},  {NC_CHAR, 1},   {NC_SHORT, 3}, {NC_INT, 5},   {NC_FLOAT, 9},  {NC_DOUBLE, 10},
              {NC_UBYTE, 2}, {NC_USHORT, 4}, {NC_UINT, 6},  {NC_INT64, 7}, {NC_UINT64, 8}, {NC_STRING, 0},
              {NC_NAT, 0},   {NC_VLEN, 0},   {-1, 0},       {32, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE("type id " + std::to_string(row.type_id));
    int calls = 0;
    int member = 0;
    const bool served = vexo::DispatchOnType(row.type_id, [&]<class T>() {
      ++calls;
      member = vexo::MemberOf<T>();
    });
    EXPECT_EQ(served, row.member != 0);
    EXPECT_EQ(calls, row.member != 0 ? 1 : 0);
    EXPECT_EQ(member, row.member);
  }
}

}  // namespace
