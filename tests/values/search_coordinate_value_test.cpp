// The coordinate search behind GetValueIndex of a variable: exact matches and the walk over
// ascending, descending, packed, byte, unsigned and time axes, asked through the workspace.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "com/dates.h"
#include "nimbara/testing.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Each test builds a small netCDF file from CDL text, opens it through a workspace connection and
// asks at which index a target value lies. Expect runs one Case row against whatever file ws_
// points to at that moment, and checks status and index together. Two tests call the workspace
// directly instead, one for another method and one for another error code.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The axes are chosen for where a comparison could go wrong: flat has no direction, nan_first
// starts with a value that has no order, and uints would be negative as a signed 32-bit type. The
// fill -1 of fill_packed is in stored units, so under the scale 2 its values read 2, -1, 6, 8.
const char* kAxes = R"(netcdf axes {
dimensions: one = 1 ; three = 3 ; four = 4 ; five = 5 ;
variables:
  double up(three) ;
  double down(three) ;
  double flat(three) ;
  double single(one) ;
  float nan_first(three) ;
  int ints(three) ;
  short shorts(three) ;
  short packed(three) ; packed:scale_factor = 0.5f ;
  short tenths(four) ; tenths:scale_factor = 0.1f ;
  short fill_packed(four) ; fill_packed:scale_factor = 2.f ; fill_packed:_FillValue = -1s ;
  byte bytes(three) ;
  char letters(three) ;
  ubyte ubytes(three) ;
  uint uints(three) ;
  int64 longs(three) ;
  double lat(five) ;
  float gappy(four) ;
data:
  up = 10, 20, 30 ;
  down = 30, 20, 10 ;
  flat = 7, 7, 7 ;
  single = 7 ;
  nan_first = NaN, 1, 2 ;
  ints = 0, 10, 20 ;
  shorts = 0, 5, 10 ;
  packed = 0, 2, 4 ;
  tenths = 1, 2, 3, 4 ;
  fill_packed = 1, -1, 3, 4 ;
  bytes = -10, 0, 10 ;
  letters = "ace" ;
  ubytes = 200, 220, 240 ;
  uints = 4000000000, 4000000010, 4000000020 ;
  longs = -5000000000, 0, 5000000000 ;
  lat = 90, 45, 0, -45, -90 ;
  gappy = 0, 1, NaN, 3 ;
}
)";

struct Case {
  const char* label;
  const char16_t* variable;
  qm::Variant target;
  LONG index;  // -1: E_FAIL
};

class CoordinateSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kAxes, dir_ / "axes.nc");
    connection_ = Connected(dir_ / "axes.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    ASSERT_TRUE(ws_);
  }

  void Expect(const Case& c) {
    SCOPED_TRACE(c.label);
    // The call gets a non-const pointer, so the row's own target stays untouched and serves as the
    // reference for the type check below.
    qm::Variant copy(c.target);
    // 77 is neither -1 nor an index on these axes, so a call that leaves the output alone is
    // caught, also when the search is expected to fail.
    LONG index = 77;
    const HRESULT hr = ws_->GetValueIndex(Bstr(std::u16string_view(c.variable)).get(), &copy, &index);
    EXPECT_EQ(hr, c.index < 0 ? E_FAIL : S_OK);
    EXPECT_EQ(index, c.index);
    // The caller's value is searched as a copy.
    EXPECT_EQ(copy.vt, c.target.vt);
  }

  // Members are destroyed in reverse order: the workspace first, then the connection, and the
  // directory holding the file last.
  TempDir dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};

TEST_F(CoordinateSearch, AscendingAndDescendingAxes) {
  // On up, 25 gives 1, the last index whose value is not above it; on down it also gives 1, but as
  // the first index whose value is below it. Targets outside the range give an end of the axis: 35
  // is 2 on up and 0 on down. With no direction to walk, 8 fails on flat and single, while the
  // exact 7 on single is found.
  const Case cases[] = {
      {"ascending exact", u"up", qm::Variant::R8(20), 1},
      {"ascending between", u"up", qm::Variant::R8(25), 1},
      {"ascending below every value", u"up", qm::Variant::R8(5), 0},
      {"ascending above every value", u"up", qm::Variant::R8(35), 2},
      {"ascending NaN target ends by the direction count", u"up", qm::Variant::R8(kNaN), 2},
      {"descending exact", u"down", qm::Variant::R8(10), 2},
      {"descending between: the first index below the target", u"down", qm::Variant::R8(25), 1},
      {"descending between, lower", u"down", qm::Variant::R8(15), 2},
      {"descending above every value gives the first index", u"down", qm::Variant::R8(35), 0},
      {"descending below every value gives the last index", u"down", qm::Variant::R8(5), 2},
      {"latitudes above the pole", u"lat", qm::Variant::R8(100), 0},
      {"latitudes below the pole", u"lat", qm::Variant::R8(-100), 4},
      {"latitudes exact", u"lat", qm::Variant::R8(45), 1},
      {"latitudes between", u"lat", qm::Variant::R8(50), 1},
      {"latitudes between, southern", u"lat", qm::Variant::R8(-10), 3},
      {"constant axis", u"flat", qm::Variant::R8(8), -1},
      {"single value, not found", u"single", qm::Variant::R8(8), -1},
      {"single value, exact", u"single", qm::Variant::R8(7), 0},
      {"a NaN first value", u"nan_first", qm::Variant::R8(5), 0},
      {"a NaN first value, exact later", u"nan_first", qm::Variant::R4(1), 1},
      // The walk skips the NaN and answers the index before the next value, the NaN's own.
      {"a NaN inside is skipped", u"gappy", qm::Variant::R8(2.5), 2},
      {"a NaN inside, exact after it", u"gappy", qm::Variant::R8(3), 3},
      {"a text target", u"up", qm::Variant::Text(u"20"), 1},
      {"a text that is no number", u"up", qm::Variant::Text(u"north"), -1},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(CoordinateSearch, IntegerPackedByteAndUnsignedAxes) {
  // 65536 cut to 16 bits would be 0 and match index 0, so the answer 2 shows that it counts as
  // above every value. packed reads 0, 1, 2 after scaling, so target 2 is index 2, not the index
  // of the stored 2. In tenths, 3 times 0.1f rounded to float equals 0.3f, while the same values
  // compared as doubles would differ.
  const Case cases[] = {
      {"the target is narrowed to the integer type", u"ints", qm::Variant::R8(10.7), 1},
      {"an integer axis walks for a target between", u"ints", qm::Variant::R8(15), 1},
      {"a NaN target matches no stored 0", u"shorts", qm::Variant::R8(kNaN), 2},
      {"a target beyond the type does not wrap onto 0", u"shorts", qm::Variant::R8(65536), 2},
      {"packed: compared unpacked", u"packed", qm::Variant::R8(2), 2},
      {"packed: the walk over unpacked values", u"packed", qm::Variant::R8(1.5), 1},
      {"packed: a float scale of 0.1 meets 0.3 as floats", u"tenths", qm::Variant::R8(0.3), 2},
      {"packed: a fill value stays unscaled", u"fill_packed", qm::Variant::R8(-1), 1},
      {"packed: scaled around the fill", u"fill_packed", qm::Variant::R8(6), 2},
      {"signed bytes", u"bytes", qm::Variant::R8(0), 1},
      {"signed bytes between", u"bytes", qm::Variant::R8(-5), 0},
      {"text characters as signed bytes", u"letters", qm::Variant::R8('c'), 1},
      {"unsigned bytes", u"ubytes", qm::Variant::R8(220), 1},
      {"unsigned bytes between", u"ubytes", qm::Variant::R8(230), 1},
      {"unsigned bytes above", u"ubytes", qm::Variant::R8(250), 2},
      {"unsigned 32-bit above 2^31", u"uints", qm::Variant::R8(4000000010.0), 1},
      {"unsigned 32-bit between", u"uints", qm::Variant::R8(4000000015.0), 1},
      {"64-bit values", u"longs", qm::Variant::I8(0), 1},
      {"64-bit values between", u"longs", qm::Variant::R8(1e9), 1},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(CoordinateSearch, GetIndexByValueSearchesACopy) {
  LONG index = 77;
  EXPECT_EQ(ws_->GetIndexByValue(Bstr(u"down").get(), qm::Variant::R8(20), &index), S_OK);
  EXPECT_EQ(index, 1);
}

TEST_F(CoordinateSearch, AVariableBeyondTheMemoryBudgetIsRefused) {
  // up holds three doubles, 24 bytes, so 16 are too few.
  vexo::testing::SetMemoryBudget(16);
  qm::Variant value = qm::Variant::R8(20);
  LONG index = 77;
  const HRESULT hr = ws_->GetValueIndex(Bstr(u"up").get(), &value, &index);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  // The refusal has its own status, yet the 77 is overwritten with -1 as in a failed search.
  EXPECT_EQ(index, -1);
}

// Time axes: stored values become dates through ValueToDate, targets through the type change.
const char* kTimes = R"(netcdf times {
dimensions: three = 3 ; four = 4 ; five = 5 ; filled_four = 4 ;
variables:
  double hours(three) ; hours:units = "hours since 2000-01-01 00:00:00" ;
  double days360(four) ; days360:units = "days since 2000-02-28" ; days360:calendar = "360_day" ;
  double early(five) ; early:units = "days since 1899-12-28 00:00:00" ;
  int counts(three) ; counts:units = "days since 2000-01-01" ;
  double filled(filled_four) ; filled:units = "hours since 2000-01-01" ; filled:_FillValue = 9.969209968386869e36 ;
data:
  hours = 0, 6, 12 ;
  days360 = 0, 1, 2, 3 ;
  early = 0, 0.5, 1, 1.25, 1.5 ;
  counts = 0, 1, 2 ;
  filled = 0, _, 12, 18 ;
}
)";

// Joins a day number with the microseconds since midnight. The hour is widened before multiplying
// because 6 hours are already 21,600,000,000 microseconds, more than 32 bits hold.
double OleDate(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
  return platform::JoinOleDate(platform::OleDayFromCivil(year, month, day),
                               (int64_t{hour} * 60 + minute) * 60 * 1'000'000);
}

TEST_F(CoordinateSearch, TimeAxesCompareAsDates) {
  Ncgen(kTimes, dir_ / "times.nc");
  auto connection = Connected(dir_ / "times.nc");
  // Expect searches through ws_, so it has to point at the times file before the rows run.
  ws_ = QueryAs<INetCDFWorkspace>(connection.get());
  // early holds 28 December 0:00 and 12:00, then 29 December 0:00, 6:00 and 12:00. As DATE doubles
  // these are -2, -2.5, -1, -1.25 and -1.5, which neither rise nor fall throughout. In days360 the
  // offsets 0 to 3 are 28, 29 and 30 February and 1 March; noon on the 29th gives 2, the index
  // just before the next real date.
  const Case cases[] = {
      {"hours: exact date", u"hours", qm::Variant::Date(OleDate(2000, 1, 1, 6)), 1},
      {"hours: between", u"hours", qm::Variant::Date(OleDate(2000, 1, 1, 9)), 1},
      {"hours: before every value", u"hours", qm::Variant::Date(OleDate(1999, 12, 31)), 0},
      {"hours: after every value", u"hours", qm::Variant::Date(OleDate(2000, 1, 2)), 2},
      {"hours: a date text through the type change", u"hours", qm::Variant::Text(u"1/1/2000 12:00:00 PM"), 2},
      {"integer days: exact", u"counts", qm::Variant::Date(OleDate(2000, 1, 2)), 1},
      // The default fill lies beyond every date: it counts as NaN and is skipped.
      {"a fill value: exact after it", u"filled", qm::Variant::Date(OleDate(2000, 1, 1, 12)), 2},
      {"a fill value: the value after it", u"filled", qm::Variant::Date(OleDate(2000, 1, 1, 13)), 2},
      // 30 February of the 360-day calendar has no date: it counts as NaN and is skipped.
      {"360_day: exact after the missing day", u"days360", qm::Variant::Date(OleDate(2000, 3, 1)), 3},
      {"360_day: between, next to the missing day", u"days360", qm::Variant::Date(OleDate(2000, 2, 29, 12)), 2},
      // Before 1899-12-30 a DATE double does not order by time; the day count does.
      {"before the OLE epoch: between", u"early", qm::Variant::Date(OleDate(1899, 12, 29, 3)), 2},
      {"before the OLE epoch: exact", u"early", qm::Variant::Date(OleDate(1899, 12, 29, 6)), 3},
      {"before the OLE epoch: after a time of day", u"early", qm::Variant::Date(OleDate(1899, 12, 28, 18)), 1},
  };
  for (const Case& c : cases) Expect(c);
}

}  // namespace
