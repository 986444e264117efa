// Time-unit texts: which are time units, and the unit code and reference date they give.
#include "units/time_units.h"

#include <gtest/gtest.h>

#include <string>

#include "com/com_ptr.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"

namespace {

using nimbara::test::Bstr;
using vexo::CalendarDate;
using vexo::TimeUnitCode;

// Passed as the flags argument of the parser. Under it a reference of two numbers is a year and a
// month, so "2000-01" gives year 2000, month 1, day 1, and a unit without a reference counts from
// 1979-1-1.
constexpr int32_t kWithYears = 0x21111;  // a mixed Julian/Gregorian calendar
// Here the same two numbers are a month and a day and the year stays 0: "01-15" gives year 0,
// month 1, day 15. A missing reference gives 0-1-1, and the unit "years" is refused.
constexpr int32_t kWithoutYears = 0x1000;

// The check on the HRESULT is not fatal, because a fatal gtest assertion cannot be used in a
// function that returns a value. A failed creation therefore reaches the caller as an empty
// pointer, which has to be tested before use.
ComPtr<INetCDFUtilImpl> CreateUtil() {
  ComPtr<INetCDFUtilImpl> util;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  return util;
}

// The first word decides the result, since "hours" passes with nothing after it and "days" passes
// with any of the tails tried. Case matters ("Hours" fails), and short forms must match whole:
// "hr" passes, "hrs" and "dyn" do not.
TEST(IsTimeUnits, AcceptsTheKnownUnitWordsOnly) {
  // A word of 103 characters that only begins with "sec" is still accepted, so seconds are
  // recognised by the start of the word, and a long word must not overrun or upset the reader.
  const std::string long_seconds = "sec" + std::string(100, 'x') + " since 2000-01-01";
  const struct {
    // A std::string rather than a C string, because one row carries a NUL as the first of its 5
    // characters, and a C string would turn that row into a second copy of the empty one.
    std::string text;
    HRESULT expected;
  } rows[] = {
      {"days since 2000-01-01", S_OK},
      {"seconds since 1970-01-01T00:00:00Z", S_OK},
      {"hours", S_OK},
      {"second", S_OK},
      {"secs", S_OK},
      {"minute", S_OK},
      {"mins", S_OK},
      {"mn since 2000-01-01", S_OK},
      {"hr", S_OK},
      {"dy", S_OK},
      {"weeks", S_OK},
      {"wk", S_OK},
      {"months", S_OK},
      {"mo since 2000-01", S_OK},
      {"seasons", S_OK},
      {"years", S_OK},
      {"yr", S_OK},
      {"s since 2000-01-01", S_OK},
      {"  \tdays since 2000-01-01", S_OK},
      {"days\tsince 2000-01-01", S_OK},
      {"days since 2000-01-01 12:00:00 UTC", S_OK},
      {long_seconds, S_OK},
      {"", E_FAIL},
      {"   ", E_FAIL},
      {"degrees_north", E_FAIL},
      {"m", E_FAIL},
      {"hPa", E_FAIL},
      {"Days since 2000-01-01", E_FAIL},
      {"DAYS since 2000-01-01", E_FAIL},
      {"Hours", E_FAIL},
      {"SECONDS since 1970-01-01", E_FAIL},
      {"ms since 2000-01-01", E_FAIL},
      {"mon", E_FAIL},
      {"hrs", E_FAIL},
      {"dyn", E_FAIL},
      {"mol", E_FAIL},
      {"since 2000", E_FAIL},
      {std::string("\0days", 5), E_FAIL},  // the narrow text ends at its NUL
  };
  // One object serves the whole table, and the fatal check keeps the loop from calling through an
  // empty pointer.
  ComPtr<INetCDFUtilImpl> util = CreateUtil();
  ASSERT_TRUE(util);
  for (const auto& row : rows) {
    // The quotes make the empty row and the rows of blanks recognisable in a failure message.
    SCOPED_TRACE("\"" + row.text + "\"");
    EXPECT_EQ(util->IsTimeUnits(Bstr(row.text).get()), row.expected);
  }
  // A null string is a case of its own that no row can express, since a std::string always holds
  // some text. It counts as no unit and gives E_FAIL, not a pointer error.
  EXPECT_EQ(util->IsTimeUnits(nullptr), E_FAIL);
}

// One text the parser must accept: the flags and the text go in, and the remaining fields are what
// it must write to its two outputs.
struct Accepted {
  const char* label;
  int32_t flags;
  // Holds its length, so the row with a NUL keeps all 28 characters: 21 up to the end of the date,
  // the NUL and " 12:00". The expected hour of 0 shows that the part after the NUL is not read.
  std::string text;
  TimeUnitCode code;
  // Signed, and 0 is a real expectation here: it is the year of a reference that names none.
  int32_t year;
  int16_t month;
  int16_t day;
  // The time of day as one number of hours, so 06:30:00 is 6.5. A leap second is allowed, and
  // 23:59:60 adds up to exactly 24.0 although an hour field of 24 is refused.
  double hour;
};

// The rows pin down three steps: the unit word gives the code, zone designators are cut off, and
// the rest is read as a date with an optional time. Cutting is not converting: "12:00:00 -05:00"
// stays at hour 12.
TEST(ParseTimeUnits, ReadsUnitAndReference) {
  // The reference has to be found after a word of 103 characters. Its month and day differ, so a
  // swap of the two would show.
  const std::string long_unit = "sec" + std::string(100, 'x') + " since 2000-02-03";
  // 45 zeros and "12-03-04": cut at 47 characters the date is the year 12 alone.
  const std::string long_date = "days since " + std::string(45, '0') + "12-03-04";
  // 41 zeros of seconds survive the cut at 47; the trailing 1 does not.
  const std::string long_time = "days since 2000-01-01 06:30:" + std::string(50, '0') + "1";
  // Month and day are not checked against the calendar: "2000-13-45" comes back as month 13, day
  // 45, so callers cannot take the fields for a valid date. Time fields do have limits, which the
  // refusal test covers.
  const Accepted rows[] = {
      {"blank form", kWithYears, "days since 2000-01-15 06:30:00", TimeUnitCode::kDays, 2000, 1, 15, 6.5},
      {"short fields", kWithYears, "hours since 1900-1-1", TimeUnitCode::kHours, 1900, 1, 1, 0.0},
      {"T form with Z", kWithYears, "seconds since 1970-01-01T00:00:00Z", TimeUnitCode::kSeconds, 1970, 1, 1, 0.0},
      {"T form", kWithYears, "days since 2000-01-01T12:00:00", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"blank form noon", kWithYears, "days since 2000-01-01 12:00:00", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"no reference, years", kWithYears, "months", TimeUnitCode::kMonths, 1979, 1, 1, 0.0},
      {"no reference, no years", kWithoutYears, "months", TimeUnitCode::kMonths, 0, 1, 1, 0.0},
      {"hours alone", kWithYears, "hours", TimeUnitCode::kHours, 1979, 1, 1, 0.0},
      {"month and day", kWithoutYears, "days since 01-15", TimeUnitCode::kDays, 0, 1, 15, 0.0},
      {"month-day and time", kWithoutYears, "hours since 1-1 6:00", TimeUnitCode::kHours, 0, 1, 1, 6.0},
      {"year and month", kWithYears, "month since 2000-01", TimeUnitCode::kMonths, 2000, 1, 1, 0.0},
      {"mo", kWithYears, "mo since 2000-01", TimeUnitCode::kMonths, 2000, 1, 1, 0.0},
      {"s", kWithYears, "s since 2000-01-01", TimeUnitCode::kSeconds, 2000, 1, 1, 0.0},
      {"mn", kWithYears, "mn since 2000-01-01", TimeUnitCode::kMinutes, 2000, 1, 1, 0.0},
      {"seasons", kWithoutYears, "seasons since 3-1", TimeUnitCode::kSeasons, 0, 3, 1, 0.0},
      {"years", kWithYears, "years since 1-1", TimeUnitCode::kYears, 1, 1, 1, 0.0},
      {"weeks", kWithYears, "wk since 2000-01-01", TimeUnitCode::kWeeks, 2000, 1, 1, 0.0},
      {"leap second", kWithYears, "days since 2000-01-01 23:59:60", TimeUnitCode::kDays, 2000, 1, 1, 24.0},
      {"fractional seconds", kWithYears, "seconds since 2000-01-01 00:00:30.5", TimeUnitCode::kSeconds, 2000, 1, 1,
       30.5 / 3600.0},
      {"fractional seconds, T form", kWithYears, "seconds since 2000-01-01T06:00:36.0Z", TimeUnitCode::kSeconds, 2000,
       1, 1, 6.0 + 36.0 / 3600.0},
      {"extra text after the seconds", kWithYears, "days since 2000-01-01 00:00:00.0 +0:00", TimeUnitCode::kDays, 2000,
       1, 1, 0.0},
      {"negative year", kWithYears, "days since -4713-01-01 12:00:00", TimeUnitCode::kDays, -4713, 1, 1, 12.0},
      {"negative year, T form", kWithYears, "days since -0001-12-31T06:00:00", TimeUnitCode::kDays, -1, 12, 31, 6.0},
      {"fields stored as read", kWithYears, "days since 2000-13-45", TimeUnitCode::kDays, 2000, 13, 45, 0.0},
      // Zone designators are dropped before the reference is read, never applied.
      {"UTC word", kWithYears, "days since 2000-01-01 12:00:00 UTC", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"GMT word", kWithYears, "days since 2000-01-01 12:00:00 GMT", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"Z word", kWithYears, "days since 2000-01-01 12:00:00 Z", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"offset after a date", kWithYears, "days since 2000-01-01 +05:00", TimeUnitCode::kDays, 2000, 1, 1, 0.0},
      {"offset hours after a date", kWithYears, "days since 2000-01-01 -05", TimeUnitCode::kDays, 2000, 1, 1, 0.0},
      {"offset after a time", kWithYears, "days since 2000-01-01 12:00:00 -05:00", TimeUnitCode::kDays, 2000, 1, 1,
       12.0},
      {"offset and UTC", kWithYears, "days since 2000-01-01 12:00 +00:00 UTC", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"attached UTC", kWithYears, "days since 2000-01-01 12:00:00UTC", TimeUnitCode::kDays, 2000, 1, 1, 12.0},
      {"attached Z after a date", kWithYears, "days since 2000-01-01Z", TimeUnitCode::kDays, 2000, 1, 1, 0.0},
      {"attached offset, T form", kWithYears, "days since 2000-01-01T12:00:00+05:30", TimeUnitCode::kDays, 2000, 1, 1,
       12.0},
      {"attached negative offset, T form", kWithYears, "days since 2000-01-01T12:00-05", TimeUnitCode::kDays, 2000, 1,
       1, 12.0},
      {"attached Z, hour only", kWithYears, "hours since 2000-01-01T12Z", TimeUnitCode::kHours, 2000, 1, 1, 12.0},
      {"a date's own dashes stay", kWithoutYears, "days since 1-1", TimeUnitCode::kDays, 0, 1, 1, 0.0},
      {"UT is no designator but harmless", kWithYears, "days since 2000-01-01 12:00 UT", TimeUnitCode::kDays, 2000, 1,
       1, 12.0},
      {"a T after blanks joins nothing", kWithYears, "days since 2000-01-01 06:00:00 Local Time", TimeUnitCode::kDays,
       2000, 1, 1, 6.0},
      {"long unit word", kWithYears, long_unit, TimeUnitCode::kSeconds, 2000, 2, 3, 0.0},
      {"long date word", kWithYears, long_date, TimeUnitCode::kDays, 12, 1, 1, 0.0},
      {"long time word", kWithYears, long_time, TimeUnitCode::kDays, 2000, 1, 1, 6.5},
      {"text ends at NUL", kWithYears, std::string("days since 2000-01-01\0 12:00", 28), TimeUnitCode::kDays, 2000, 1,
       1, 0.0},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE(std::string(row.label) + ": \"" + row.text + "\"");
    TimeUnitCode code{};
    CalendarDate reference;
    // No row expects the year 77, so a parser that reports success without writing the reference
    // is noticed.
    reference.year = 77;
    // Fatal, so the first refused row ends the test. The outputs of a refused text hold nothing
    // worth comparing.
    ASSERT_TRUE(vexo::testing::ParseTimeUnits(row.flags, row.text, &code, &reference));
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(reference.year, row.year);
    EXPECT_EQ(reference.month, row.month);
    EXPECT_EQ(reference.day, row.day);
    // Allows a few units in the last place, because a sum such as 6 + 36/3600 may round
    // differently depending on the order in which it is added up.
    EXPECT_DOUBLE_EQ(reference.hour, row.hour);
  }
}

// Refusals come from the unit word, from the flags ("years since 1-1" passes only with years),
// from a reference without a number, or from a field out of range. A second may be 60 but not
// 60.5.
TEST(ParseTimeUnits, RefusesWhatIsNoTimeUnitOrNoReference) {
  const struct {
    const char* label;
    int32_t flags;
    std::string text;
  } rows[] = {
      {"empty", kWithYears, ""},
      {"blanks", kWithYears, " \t "},
      {"capitalised", kWithYears, "Days since 2000-01-01"},
      {"upper case", kWithYears, "DAYS since 2000-01-01"},
      {"upper case seconds", kWithYears, "SEC since 2000-01-01"},
      {"ms", kWithYears, "ms since 2000-01-01"},
      {"mon", kWithYears, "mon"},
      {"hrs", kWithYears, "hrs since 2000-01-01"},
      {"since as unit", kWithYears, "since 2000"},
      {"no unit", kWithYears, "degrees_north"},
      {"years without years", kWithoutYears, "years since 1-1"},
      {"reference without number", kWithYears, "days since x"},
      {"designator alone", kWithYears, "days since UTC"},
      {"hour 24", kWithYears, "days since 2000-01-01 24:00:00"},
      {"negative hour", kWithYears, "days since 2000-01-01 -1:00:00"},
      {"negative one-digit hour", kWithYears, "days since 2000-01-01 -1:00"},
      {"minute 60", kWithYears, "days since 2000-01-01 12:60"},
      {"second above 60", kWithYears, "days since 2000-01-01 12:00:60.5"},
      {"negative second", kWithYears, "days since 2000-01-01 12:00:-1"},
      {"NaN second", kWithYears, "days since 2000-01-01 12:00:nan"},
      {"infinite second", kWithYears, "days since 2000-01-01 12:00:1e999"},
      {"month beyond its field", kWithYears, "days since 2000-99999-01"},
      {"year beyond its field", kWithYears, "days since 99999999999-01-01"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.label) + ": \"" + row.text + "\"");
    // No text in this table is in weeks, so this value can only survive if the parser leaves the
    // output alone.
    TimeUnitCode code = TimeUnitCode::kWeeks;
    CalendarDate reference;
    reference.year = 77;
    // Not fatal, so one wrongly accepted text does not hide the rows after it.
    EXPECT_FALSE(vexo::testing::ParseTimeUnits(row.flags, row.text, &code, &reference));
    EXPECT_EQ(code, TimeUnitCode::kWeeks);
    // A refusal writes neither output. In "2000-01-01 24:00:00" the year is readable long before
    // the hour is refused, so storing fields while reading would leave 2000 here.
    EXPECT_EQ(reference.year, 77);
  }
}

// The text is one that the parser accepts, so each failure can only come from the null pointer,
// tried for one output at a time.
TEST(ParseTimeUnits, NullOutsFail) {
  TimeUnitCode code{};
  CalendarDate reference;
  EXPECT_FALSE(vexo::testing::ParseTimeUnits(kWithYears, "days since 2000-01-01", nullptr, &reference));
  EXPECT_FALSE(vexo::testing::ParseTimeUnits(kWithYears, "days since 2000-01-01", &code, nullptr));
}

}  // namespace
