// The workspace's two unpacking reads, GetVariableValues (the whole variable) and GetValue (one
// cell), on packed variables whose stored values the library would round, truncate or refuse
// when converting them to the effective type: both read the stored type and agree cell by cell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "list_helpers.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

constexpr double kInf = std::numeric_limits<double>::infinity();

const char* kPacked = R"(netcdf packed {
dimensions: x = 3 ;
variables:
  int v(x) ; v:scale_factor = 0.5f ; v:_FillValue = -2147483647 ;
  uint u(x) ; u:scale_factor = 0.5f ; u:_FillValue = 4294967295U ;
  double fill_tenth(x) ; fill_tenth:scale_factor = 2.f ; fill_tenth:_FillValue = 0.1 ;
  float t(x) ; t:scale_factor = 1 ; t:_FillValue = 1e20f ;
  double d(x) ; d:scale_factor = 1.f ;
  float f(x) ; f:scale_factor = 2s ;
  float m(x) ; m:scale_factor = 2.f ; m:missing_value = -999.99 ;
  short big_fill(x) ; big_fill:scale_factor = 2.f ; big_fill:missing_value = 40000 ;
  float nan_plain(x) ; nan_plain:_FillValue = -999.f ;
data:
  v = 7, _, 2147483647 ;
  u = 3, _, 4294967294 ;
  fill_tenth = 0.1, 1.5, -3 ;
  t = _, 2.5, -7.9 ;
  d = 1e300, 2, -1e300 ;
  f = 2.7, 3.2, -1.6 ;
  m = -999.99, 1.5, 2 ;
  big_fill = -25536, 3, 0 ;
  nan_plain = NaN, 1.5, _ ;
}
)";

// The packed file, generated for each test, and a workspace connected to it.
class Unpacking : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kPacked, dir_ / "packed.nc");
    connection_ = Connected(dir_ / "packed.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    ASSERT_TRUE(ws_);
  }

  TempDir dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};

// Equal numbers of the VARTYPE (a NaN equals a NaN).
void ExpectSameValue(const VARIANT& got, VARTYPE vt, double expected) {
  ASSERT_EQ(got.vt, vt);
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(AsDouble(got))) << AsDouble(got);
  } else if (vt == VT_R4) {
    EXPECT_EQ(got.fltVal, static_cast<float>(expected));
  } else {
    EXPECT_EQ(AsDouble(got), expected);
  }
}

TEST_F(Unpacking, WholeVariableAndSingleCellsAgreeOnEveryCell) {
  const struct {
    const char* label;
    const char16_t* name;
    VARTYPE vt;
    std::vector<double> values;
  } rows[] = {
      // The fill is compared as the stored int, not as the float the library would make of it.
      {"int fill under a float scale stays unscaled", u"v", VT_R4, {3.5, -2147483647.0, 1073741823.5}},
      {"uint fill under a float scale", u"u", VT_R4, {1.5, 4294967295.0, 2147483647.0}},
      {"double fill 0.1 under a float scale", u"fill_tenth", VT_R4, {0.1, 3.0, -6.0}},
      // Read as int the library would refuse 1e20 (a range error); the fill narrows instead.
      {"float fill 1e20 under an integer scale", u"t", VT_I4, {-2147483648.0, 2.0, -7.0}},
      // Read as float the library would refuse 1e300; beyond the float range: infinity.
      {"doubles beyond the float range under a float scale", u"d", VT_R4, {kInf, 2.0, -kInf}},
      // Truncated once from the product in double, not from a stored value truncated first.
      {"float under a short scale", u"f", VT_I2, {5.0, 6.0, -3.0}},
      // The double missing value is rounded to float before it is compared.
      {"double missing value on a float variable", u"m", VT_R4, {-999.99, 3.0, 4.0}},
      // 40000 is no short: it matches nothing, so the stored -25536 (its low 16 bits) is scaled.
      {"a fill outside the stored type matches nothing", u"big_fill", VT_R4, {-51072.0, 6.0, 0.0}},
  };
  // One row at a time, so that a failed row does not hide the rows after it.
  auto check = [&](const auto& row) {
    ComPtr<IVariantArray> array;
    ASSERT_EQ(ws_->GetVariableValues(Bstr(row.name).get(), array.put()), S_OK);
    const std::vector<qm::Variant> whole = Values(array.get());
    ASSERT_EQ(whole.size(), row.values.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE("cell " + std::to_string(i));
      ExpectSameValue(whole[i], row.vt, row.values[i]);
      qm::Variant one;
      ASSERT_EQ(ws_->GetValue(static_cast<LONG>(i), Bstr(row.name).get(), &one), S_OK);
      ExpectSameValue(one, row.vt, row.values[i]);
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    check(row);
  }
}

TEST_F(Unpacking, OnlyTheWholeVariableReplacesAStoredNaN) {
  const std::vector<double> whole_expected = {-999.0, 1.5, -999.0};       // NaN: the first no-data value
  const std::vector<double> cell_expected = {std::nan(""), 1.5, -999.0};  // as stored
  ComPtr<IVariantArray> array;
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"nan_plain").get(), array.put()), S_OK);
  const std::vector<qm::Variant> whole = Values(array.get());
  ASSERT_EQ(whole.size(), 3u);
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    ExpectSameValue(whole[i], VT_R4, whole_expected[i]);
    qm::Variant one;
    ASSERT_EQ(ws_->GetValue(static_cast<LONG>(i), Bstr(u"nan_plain").get(), &one), S_OK);
    ExpectSameValue(one, VT_R4, cell_expected[i]);
  }
}

}  // namespace
