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

TEST(Unpack, NoDataValuesCompareInTheStoredType) {
  // A float variable's no-data value is rounded to float first: a double missing_value of
  // -999.99 marks the stored -999.99f, which the double itself never equals.
  const UnpackParameters p{-999.99, -9999.0, 2.0, 0.0, true};
  EXPECT_EQ(Unpack<float>(-999.99f, p), -999.99f);
  EXPECT_EQ(Unpack<float>(1.5f, p), 3.0f);
  EXPECT_EQ(Unpack<double>(-999.99, p), -999.99);
  // An integer type holds only integral no-data values inside its range.
  EXPECT_EQ(Unpack<int16_t>(-25536, {40000.0, 0.5, 2.0, 0.0, true}), -51072 + 65536);  // 40000 is no short
  EXPECT_EQ(Unpack<int32_t>(0, {0.5, kNaN, 2.0, 1.0, true}), 1);                        // 0.5 is no int
}

TEST(Unpacker, ScalesIntoTheEffectiveTypeAndReportsNoDataCells) {
  // int fill -2147483647 under a float scale: the fill stays unscaled, 2 is scaled.
  const UnpackParameters p{-2147483647.0, -2147483647.0, 0.5, 0.0, true};
  const vexo::Unpacker<int32_t, float> unpack(p, vexo::NanRule::kFirstNoData);
  const int32_t stored[] = {-2147483647, 2, 7};
  float out[3];
  uint8_t nodata[3];
  unpack.Apply(stored, 3, out, nodata);
  EXPECT_EQ(out[0], -2147483647.0f);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_EQ(out[2], 3.5f);
  EXPECT_EQ(nodata[0], 1);
  EXPECT_EQ(nodata[1], 0);

  // float stored, short scale: the product is computed in double and truncated once.
  const vexo::Unpacker<float, int16_t> to_short({kNaN, kNaN, 2.0, 0.0, true}, vexo::NanRule::kKeep);
  EXPECT_EQ(to_short(2.7f), 5);
  EXPECT_EQ(to_short(-1.6f), -3);

  // The NaN rules: the first no-data value, or NaN kept.
  const UnpackParameters nan_case{-9999.0, -1.0, 2.0, 0.0, true};
  EXPECT_EQ((vexo::Unpacker<float, float>(nan_case, vexo::NanRule::kFirstNoData)(std::nanf(""))), -9999.0f);
  EXPECT_TRUE(std::isnan(vexo::Unpacker<float, float>(nan_case, vexo::NanRule::kKeep)(std::nanf(""))));
  EXPECT_TRUE((vexo::Unpacker<float, float>(nan_case, vexo::NanRule::kKeep).IsNoData(std::nanf(""))));
}

TEST(StoredValueOf, ExactConversionsOnly) {
  EXPECT_EQ(vexo::StoredValueOf<int16_t>(-32768.0), int16_t{-32768});
  EXPECT_FALSE(vexo::StoredValueOf<int16_t>(32768.0));
  EXPECT_FALSE(vexo::StoredValueOf<uint8_t>(-1.0));
  EXPECT_EQ(vexo::StoredValueOf<uint8_t>(255.0), uint8_t{255});
  EXPECT_FALSE(vexo::StoredValueOf<uint8_t>(256.0));
  EXPECT_EQ(vexo::StoredValueOf<uint32_t>(4294967295.0), 4294967295u);
  EXPECT_FALSE(vexo::StoredValueOf<int64_t>(9223372036854775808.0));
  EXPECT_EQ(vexo::StoredValueOf<int64_t>(-9223372036854775808.0), INT64_MIN);
  EXPECT_FALSE(vexo::StoredValueOf<uint64_t>(18446744073709551616.0));
  EXPECT_FALSE(vexo::StoredValueOf<float>(kNaN));
  EXPECT_EQ(vexo::StoredValueOf<float>(1e300), std::numeric_limits<float>::infinity());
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
