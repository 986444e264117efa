// The coordinate tests of NetCDFUtil that read the file: the spacing test of the x and y
// coordinate variables, whether an axis increases, and the bounds of a variable, over every
// element type with NaN, fill and packed values.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <string>

#include "nimbara/testing.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

const char* kValues = R"(netcdf values {
dimensions: one = 1 ; two = 2 ; three = 3 ; four = 4 ; rows = 2 ; empty = UNLIMITED ;
variables:
  double good(three) ;
  double x0123(four) ;
  double y0510(three) ;
  double y102031(three) ;
  double x013(three) ;
  double x_within(three) ;
  double x_beyond(three) ;
  double with_fill(three) ; with_fill:_FillValue = -9999. ;
  double with_missing(three) ; with_missing:missing_value = 5. ;
  float with_nan(three) ;
  double pair(two) ;
  double single(one) ;
  byte b(three) ;
  byte b_falling(three) ;
  char c(three) ;
  char c_high(three) ;
  ubyte ub(three) ;
  ubyte ub_falling(three) ;
  short s(three) ;
  ushort us_falling(three) ;
  int i(three) ;
  int i_uneven(three) ;
  uint ui(three) ;
  uint ui_falling(three) ;
  int64 i64(three) ;
  uint64 u64(three) ;
  uint64 u64_falling(three) ;
  float f(three) ;
  short packed(three) ; packed:scale_factor = 0.1f ;
  short packed_fill(three) ; packed_fill:scale_factor = 0.1f ; packed_fill:_FillValue = -1s ;
  short packed_int(three) ; packed_int:scale_factor = 3s ;
  double rows_even(rows, three) ;
  double rows_uneven(rows, three) ;
  double rows_fill(rows, three) ; rows_fill:_FillValue = -1. ;
  string names(three) ;
  double none(empty) ;
  double scalar ;
data:
  good = 0, 5, 10 ;
  x0123 = 0, 1, 2, 3 ;
  y0510 = 0, 5, 10 ;
  y102031 = 10, 20, 31 ;
  x013 = 0, 1, 3 ;
  x_within = 0, 1, 2.005 ;
  x_beyond = 0, 1, 2.02 ;
  with_fill = 0, -9999, 2 ;
  with_missing = 0, 5, 10 ;
  with_nan = 0, NaN, 2 ;
  pair = 3, 17 ;
  single = 1 ;
  b = -3, -1, 1 ;
  b_falling = -1, -5, -9 ;
  c = "abc" ;
  c_high = "\377\001\002" ;
  ub = 200, 100, 250 ;
  ub_falling = 200, 199, 198 ;
  s = 3, -1, 7 ;
  us_falling = 60000, 1, 2 ;
  i = 3, -1, 7 ;
  i_uneven = 0, 1, 3 ;
  ui = 4000000000, 1, 3000000000 ;
  ui_falling = 10, 9, 8 ;
  i64 = -5000000000, 0, 5000000000 ;
  u64 = 1, 18446744073709551615, 2 ;
  u64_falling = 10, 9, 8 ;
  f = NaN, 1, 2 ;
  packed = 0, 1, 2 ;
  packed_fill = 0, -1, 2 ;
  packed_int = 1, 2, 3 ;
  rows_even = 0, 1, 2, 0, 0.5, 1 ;
  rows_uneven = 0, 1, 2, 0, 1, 3 ;
  rows_fill = 0, 1, 2, 0, -1, 2 ;
  names = "a", "b", "c" ;
  scalar = 4.5 ;
}
)";

// Memory budgets under which the whole-variable walks read everything at once (0: the
// machine's) or in blocks of one, two and three eight-byte values.
constexpr uint64_t kBudgets[] = {0, 8, 16, 24};

class CoordinateChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
    Ncgen(kValues, dir_ / "values.nc");
    connection_ = Connected(dir_ / "values.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    ASSERT_TRUE(ws_);
  }
  TempDir dir_;
  ComPtr<INetCDFUtilImpl> util_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};

TEST_F(CoordinateChecks, TheSpacingTestOfTheXAndYCoordinates) {
  struct Case {
    const char16_t* x;
    const char16_t* y;
    VARIANT_BOOL irregular;
  };
  const Case cases[] = {
      {u"x0123", u"y0510", VARIANT_FALSE},
      {u"x0123", u"y102031", VARIANT_TRUE},
      {u"x013", u"y0510", VARIANT_TRUE},
      {u"x013", u"absent", VARIANT_TRUE},  // y is not looked at
      {u"x_within", u"y0510", VARIANT_FALSE},
      {u"x_beyond", u"absent", VARIANT_TRUE},
      {u"absent", u"y102031", VARIANT_FALSE},  // x cannot be examined
      {u"good", u"absent", VARIANT_FALSE},     // y cannot be examined
      {u"with_fill", u"good", VARIANT_TRUE},
      {u"with_missing", u"good", VARIANT_TRUE},
      {u"with_nan", u"good", VARIANT_TRUE},
      {u"pair", u"good", VARIANT_FALSE},
      {u"single", u"good", VARIANT_TRUE},
      {u"b", u"good", VARIANT_FALSE},
      {u"b_falling", u"good", VARIANT_FALSE},
      {u"c", u"good", VARIANT_FALSE},
      {u"ub_falling", u"good", VARIANT_FALSE},
      {u"us_falling", u"good", VARIANT_TRUE},
      {u"i_uneven", u"good", VARIANT_TRUE},
      {u"ui_falling", u"good", VARIANT_FALSE},  // falling unsigned steps wrap alike
      {u"u64_falling", u"good", VARIANT_FALSE},
      {u"i64", u"good", VARIANT_FALSE},  // 64-bit integers have no no-data pair: not examined
      {u"packed", u"good", VARIANT_FALSE},
      {u"packed_fill", u"good", VARIANT_TRUE},
      {u"packed_int", u"good", VARIANT_FALSE},  // 3, 6, 9 in the short type
      {u"rows_even", u"good", VARIANT_FALSE},
      {u"rows_uneven", u"good", VARIANT_TRUE},
      {u"rows_fill", u"good", VARIANT_TRUE},
      {u"scalar", u"good", VARIANT_FALSE},
      {u"names", u"good", VARIANT_FALSE},  // text strings have no no-data pair: not examined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.x) + " / " + qm::Utf16ToUtf8(c.y));
    VARIANT_BOOL irregular = 7;
    EXPECT_EQ(util_->CheckCoordinateVariables(ws_.get(), nullptr, Bstr(std::u16string_view(c.x)).get(),
                                              Bstr(std::u16string_view(c.y)).get(), &irregular),
              S_OK);
    EXPECT_EQ(irregular, c.irregular);
  }
  VARIANT_BOOL irregular = VARIANT_TRUE;
  EXPECT_EQ(util_->CheckCoordinateVariables(nullptr, nullptr, Bstr(u"x0123").get(), Bstr(u"y0510").get(), &irregular),
            E_FAIL);
  EXPECT_EQ(util_->CheckCoordinateVariables(ws_.get(), nullptr, Bstr(u"x0123").get(), Bstr(u"y0510").get(), nullptr),
            E_POINTER);
  vexo::testing::SetMemoryBudget(8);
  const HRESULT budget =
      util_->CheckCoordinateVariables(ws_.get(), nullptr, Bstr(u"x0123").get(), Bstr(u"y0510").get(), &irregular);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(budget, E_OUTOFMEMORY);
}

TEST_F(CoordinateChecks, AnAxisIncreasesWhenMostValuesLieAboveTheFirst) {
  struct Case {
    const char16_t* name;
    HRESULT hr;
    VARIANT_BOOL increasing;
  };
  const Case cases[] = {
      {u"good", S_OK, VARIANT_TRUE},
      {u"y102031", S_OK, VARIANT_TRUE},
      {u"b_falling", S_OK, VARIANT_FALSE},
      {u"ub", S_OK, VARIANT_TRUE},        // one below 200, one above: a tie increases
      {u"c", S_OK, VARIANT_TRUE},
      {u"c_high", S_OK, VARIANT_FALSE},   // text characters compare as unsigned 8-bit
      {u"s", S_OK, VARIANT_TRUE},         // -1 below 3, 7 above
      {u"us_falling", S_OK, VARIANT_FALSE},
      {u"i_uneven", S_OK, VARIANT_TRUE},
      {u"ui", S_OK, VARIANT_FALSE},       // 4000000000 first: both others below
      {u"u64", S_OK, VARIANT_TRUE},
      {u"i64", S_OK, VARIANT_TRUE},
      {u"f", S_OK, VARIANT_FALSE},        // nothing lies above a NaN
      {u"rows_even", S_OK, VARIANT_TRUE},  // the whole variable: four above the first 0, one not
      {u"single", S_OK, VARIANT_TRUE},
      {u"none", S_OK, VARIANT_TRUE},
      {u"scalar", S_OK, VARIANT_TRUE},
      {u"names", S_OK, VARIANT_TRUE},  // text strings count nothing
      {u"absent", E_FAIL, VARIANT_TRUE},
  };
  // The same answers whether a variable is read at once or in blocks of a few values.
  for (const uint64_t budget : kBudgets) {
    SCOPED_TRACE("memory budget " + std::to_string(budget));
    vexo::testing::SetMemoryBudget(budget);
    for (const Case& c : cases) {
      SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
      VARIANT_BOOL increasing = 7;
      EXPECT_EQ(util_->IsAxisIncreasing(ws_.get(), Bstr(std::u16string_view(c.name)).get(), &increasing), c.hr);
      EXPECT_EQ(increasing, c.increasing);
    }
  }
  VARIANT_BOOL increasing = VARIANT_FALSE;
  vexo::testing::SetMemoryBudget(4);
  const HRESULT budget = util_->IsAxisIncreasing(ws_.get(), Bstr(u"good").get(), &increasing);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(budget, E_OUTOFMEMORY) << "not one double fits";
  EXPECT_EQ(util_->IsAxisIncreasing(nullptr, Bstr(u"good").get(), &increasing), E_FAIL);
}

TEST_F(CoordinateChecks, BoundsAreTheStoredValuesOfEveryElementType) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char16_t* name;
    HRESULT hr;
    double minimum, maximum;
  };
  const Case cases[] = {
      {u"b", S_OK, -3, 1},
      {u"c_high", S_OK, 1, 255},
      {u"ub", S_OK, 100, 250},
      {u"s", S_OK, -1, 7},
      {u"us_falling", S_OK, 1, 60000},
      {u"i", S_OK, -1, 7},
      {u"ui", S_OK, 1, 4000000000.0},
      {u"i64", S_OK, -5000000000.0, 5000000000.0},
      {u"u64", S_OK, 1, 18446744073709551615.0},
      {u"with_nan", S_OK, 0, 2},         // a NaN after the first value compares false
      {u"f", S_OK, kNaN, kNaN},          // a NaN first value gives NaN bounds
      {u"with_fill", S_OK, -9999, 2},    // no no-data value is applied
      {u"packed", S_OK, 0, 2},           // nor scale and offset
      {u"rows_uneven", S_OK, 0, 3},
      {u"scalar", S_OK, 4.5, 4.5},
      {u"rows", S_OK, 1, 2},             // a bare dimension: 1 and its length
      {u"names", E_FAIL, -7, -8},
      {u"none", E_FAIL, -7, -8},
      {u"absent", E_FAIL, -7, -8},
  };
  for (const uint64_t budget : kBudgets) {
    SCOPED_TRACE("memory budget " + std::to_string(budget));
    vexo::testing::SetMemoryBudget(budget);
    for (const Case& c : cases) {
      SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
      double minimum = -7, maximum = -8;
      EXPECT_EQ(util_->GetValueBounds(ws_.get(), Bstr(std::u16string_view(c.name)).get(), &minimum, &maximum), c.hr);
      if (std::isnan(c.minimum)) {
        EXPECT_TRUE(std::isnan(minimum));
        EXPECT_TRUE(std::isnan(maximum));
      } else {
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
      }
    }
  }
  double minimum = 0, maximum = 0;
  EXPECT_EQ(util_->GetValueBounds(nullptr, Bstr(u"good").get(), &minimum, &maximum), E_FAIL);
  vexo::testing::SetMemoryBudget(4);
  const HRESULT budget = util_->GetValueBounds(ws_.get(), Bstr(u"good").get(), &minimum, &maximum);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(budget, E_OUTOFMEMORY) << "not one double fits";
}

// An axis of 2^24 records, once read one library call per value: the default view of its
// raster and the bounds read it in blocks. The file is written without fill values, so its
// records are zeros the file system keeps as a hole.
TEST(LongAxis, IsReadInBlocksOnTheRasterRoad) {
  TempDir dir;
  const fs::path path = dir / "long.nc";
  constexpr size_t kRows = size_t{1} << 24;
  int id = -1, old_fill = 0, y_dim = -1, x_dim = -1, y_var = -1, x_var = -1, v_var = -1;
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_set_fill(id, NC_NOFILL, &old_fill), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "y", NC_UNLIMITED, &y_dim), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "x", 2, &x_dim), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "y", NC_FLOAT, 1, &y_dim, &y_var), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "x", NC_FLOAT, 1, &x_dim, &x_var), NC_NOERR);
  const int dims[] = {y_dim, x_dim};
  ASSERT_EQ(nc_def_var(id, "v", NC_BYTE, 2, dims, &v_var), NC_NOERR);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  const float x[] = {0, 1};
  ASSERT_EQ(nc_put_var_float(id, x_var, x), NC_NOERR);
  const size_t last = kRows - 1;
  const float zero = 0;
  ASSERT_EQ(nc_put_var1_float(id, y_var, &last, &zero), NC_NOERR);  // the record count
  ASSERT_EQ(nc_close(id), NC_NOERR);

  const char* nchost = std::getenv("NIMBARA_NCHOST");
  int code = -1;
  // `timeout` ends a host that keeps reading (exit code 124).
  const std::string out = RunCommand(
      "timeout 30 '" + std::string(nchost && *nchost ? nchost : "nchost") + "' raster '" + path.string() + "' 2>&1",
      &code);
  EXPECT_NE(code, 124) << out;

  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  const auto connection = Connected(path);
  const auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  VARIANT_BOOL increasing = VARIANT_FALSE;
  EXPECT_EQ(util->IsAxisIncreasing(ws.get(), Bstr(u"y").get(), &increasing), S_OK);
  EXPECT_EQ(increasing, VARIANT_FALSE) << "a value equal to the first counts as down";
  double minimum = -1, maximum = -1;
  vexo::testing::SetMemoryBudget(1 << 20);  // sixteen blocks
  EXPECT_EQ(util->GetValueBounds(ws.get(), Bstr(u"y").get(), &minimum, &maximum), S_OK);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 0);
}

}  // namespace
