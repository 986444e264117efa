// The calendar arithmetic: stored values to calendar dates and back in every calendar of the
// table, against cftime where it has an answer and against hand-computed dates where it has
// none (weeks, months, seasons and years, "none", the 1582 switch).
#include "units/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "nimbara/testing.h"
#include "units/time_test_support.h"
#include "units/time_units.h"

namespace {

using vexo::CalendarDate;
using vexo::testing::CalendarFlagsOf;

// The table is searched with UTF-16 names, so the UTF-8 literals of the tests are converted first.
int32_t Flags(const char* calendar) { return CalendarFlagsOf(qm::Utf8ToUtf16(calendar)); }

std::string Text(const CalendarDate& d) {
  std::ostringstream out;
  // Seventeen significant digits tell any two doubles apart, so an hour just short of 24 is not
  // printed as 24 in a failure message.
  out.precision(17);
  out << d.year << "-" << d.month << "-" << d.day << " hour " << d.hour;
  return out.str();
}

// ---- the calendar table ---------------------------------------------------------------------

TEST(CalendarTable, NamesGiveTheirFlagWordsIgnoringCase) {
  // Spellings of one calendar share one flag word. An empty or unknown name gives the word of
  // "standard", and so does "julian " with its trailing space: names are compared whole and are
  // not trimmed.
  const struct {
    const char* name;
    int32_t flags;
  } rows[] = {
      {"gregorian", 0x21111}, {"standard", 0x21111}, {"proleptic_gregorian", 0x1111},
      {"noleap", 0x1011},     {"no_leap", 0x1011},   {"365_day", 0x1011},
      {"allleap", 0x2011},    {"all_leap", 0x2011},  {"366_day", 0x2011},
      {"360_day", 0x11},      {"julian", 0x11111},   {"none", 0x1000},
      {"NoLeap", 0x1011},     {"JULIAN", 0x11111},   {"", 0x21111},
      {"lunar", 0x21111},     {"julian ", 0x21111},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Flags(row.name), row.flags);
  }
}

// ---- against cftime -------------------------------------------------------------------------

using time_test::CftimeReference;
using time_test::Reference;

struct Instant {
  int year, month, day, hour, minute, second, microsecond;
  // The time of day as one number of hours, the form CalendarDate uses: 06:30:15 gives 6 + 0.5 +
  // 15 / 3600, about 6.504167.
  double Hour() const { return hour + minute / 60.0 + (second + microsecond * 1e-6) / 3600.0; }
};

Instant ReadInstant(const std::string& text) {
  // All fields start at zero, so those missing at the end of the text count as 0.
  Instant i{};
  std::istringstream in(text);
  in >> i.year >> i.month >> i.day >> i.hour >> i.minute >> i.second >> i.microsecond;
  return i;
}

// Expects year, month and day separated by spaces. Text that cannot be read leaves month and day
// at 0, which no calendar date has, so it matches nothing.
bool SameDay(const CalendarDate& d, const std::string& ymd) {
  std::istringstream in(ymd);
  int y = 0, m = 0, day = 0;
  in >> y >> m >> day;
  return d.year == y && d.month == m && d.day == day;
}

// 1 microsecond, plus the rounding of double arithmetic in hours counted from 1970 (for
// "seconds since 0001-01-01" that is several microseconds).
double ToleranceHours(int reference_year, int result_year) {
  // 8784 is the number of hours in 366 days, and the year added keeps the span above zero for 1970
  // itself. For a reference in year 1 and a date nearer to 1970 this is 1970 * 8784, about 1.73e7
  // hours; times 2^-52 that is some 3.8e-9 hours, or 14 microseconds, on top of the fixed one.
  const double hours = (std::max(std::abs(reference_year - 1970), std::abs(result_year - 1970)) + 1) * 8784.0;
  return 1e-6 / 3600.0 + hours * 0x1p-52;
}

// The units must contain "since ", whose six characters are stepped over. The conversion stops at
// the first character that is no digit, so "days since 1582-10-04" gives 1582.
int ReferenceYear(const std::string& units) {
  const size_t since = units.find("since ");
  return std::atoi(units.c_str() + since + 6);
}

TEST(CalendarReference, ValuesGiveTheDatesOfCftime) {
  std::string why;
  const std::vector<Reference> cases = CftimeReference(&why);
  // No cases means that the reference could not be made. The reason is passed on, and the test is
  // skipped or, where every test is required, fails.
  if (cases.empty()) NIMBARA_SKIP_OR_FAIL(why);
  int compared = 0;
  for (const Reference& c : cases) {
    // The reference holds both directions in one list; the "d2n" rows belong to
    // DatesGiveTheValuesOfCftime.
    if (c.kind != "n2d") continue;
    SCOPED_TRACE(c.calendar + " | " + c.units + " | " + c.parts[0]);
    const double value = std::strtod(c.parts[0].c_str(), nullptr);
    const Instant expected = ReadInstant(c.parts[1]);
    CalendarDate got;
    ASSERT_TRUE(vexo::testing::ValueToCalendar(Flags(c.calendar.c_str()), c.units, value, &got));
    const double tolerance = ToleranceHours(ReferenceYear(c.units), expected.year);
    std::ostringstream e;
    e << expected.year << "-" << expected.month << "-" << expected.day << " hour " << expected.Hour();
    SCOPED_TRACE("expected " + e.str() + ", got " + Text(got));
    // Two results a microsecond apart can fall on either side of midnight, so comparing hours on
    // the same day is not enough. With 23:59:59.999999 expected and 0.0 of the next day found, the
    // second branch gives 24 - 23.9999999997 + 0, about 2.8e-10 hours. The neighbouring days come
    // with the reference row, which spares this test any calendar arithmetic of its own.
    double difference = 0.0;
    if (got.year == expected.year && got.month == expected.month && got.day == expected.day) {
      difference = std::fabs(got.hour - expected.Hour());
    } else if (SameDay(got, c.parts[3])) {  // ours at the start of the next day
      difference = (24.0 - expected.Hour()) + got.hour;
    } else if (SameDay(got, c.parts[2])) {  // ours at the end of the day before
      difference = (24.0 - got.hour) + expected.Hour();
    } else {
      // A result more than one day off is recorded as a failure, and the loop goes on with the
      // next row without counting this one as compared.
      ADD_FAILURE() << "another day";
      continue;
    }
    EXPECT_LE(difference, tolerance);
    ++compared;
  }
  // A reference without a single "n2d" row would otherwise pass without having compared anything.
  EXPECT_GT(compared, 0);
}

TEST(CalendarReference, DatesGiveTheValuesOfCftime) {
  std::string why;
  const std::vector<Reference> cases = CftimeReference(&why);
  if (cases.empty()) NIMBARA_SKIP_OR_FAIL(why);
  for (const Reference& c : cases) {
    if (c.kind != "d2n") continue;
    SCOPED_TRACE(c.calendar + " | " + c.units + " | " + c.parts[0]);
    // In these rows the first part is the date and the second the value, the reverse of the "n2d"
    // rows.
    const Instant date = ReadInstant(c.parts[0]);
    const double expected = std::strtod(c.parts[1].c_str(), nullptr);
    const CalendarDate d{date.year, static_cast<int16_t>(date.month), static_cast<int16_t>(date.day), date.Hour()};
    double got = 0.0;
    ASSERT_TRUE(vexo::testing::CalendarToValue(Flags(c.calendar.c_str()), d, c.units, &got));
    const std::string unit = c.units.substr(0, c.units.find(' '));
    // The difference is in the unit of the row, while the tolerance is in hours: an error of 0.001
    // seconds becomes about 2.8e-7 hours. A unit other than these three counts as a day, so rows
    // in weeks would need a case of their own.
    const double hours_per_unit = unit == "seconds"   ? 1 / 3600.0
                                  : unit == "minutes" ? 1 / 60.0
                                  : unit == "hours"   ? 1
                                                      : 24;
    EXPECT_LE(std::fabs(got - expected) * hours_per_unit, ToleranceHours(ReferenceYear(c.units), date.year))
        << "expected " << expected << ", got " << got;
  }
}

// ---- hand-computed dates --------------------------------------------------------------------

struct DateCase {
  const char* label;
  const char* calendar;
  const char* units;
  double value;
  // The last member is the time of day in hours with its fraction, so 12.25 stands for 12:15.
  CalendarDate expected;
};

void ExpectDates(const std::vector<DateCase>& rows) {
  for (const DateCase& row : rows) {
    SCOPED_TRACE(row.label);
    CalendarDate got;
    // A failed conversion ends this helper, and the rows after it go unchecked, but the calling
    // test continues.
    ASSERT_TRUE(vexo::testing::ValueToCalendar(Flags(row.calendar), row.units, row.value, &got));
    EXPECT_EQ(got.year, row.expected.year) << Text(got);
    EXPECT_EQ(got.month, row.expected.month) << Text(got);
    EXPECT_EQ(got.day, row.expected.day) << Text(got);
    // The hour is compared within 1e-9, which is 3.6 microseconds, while year, month and day must
    // match exactly.
    EXPECT_NEAR(got.hour, row.expected.hour, 1e-9) << Text(got);
  }
}

// Day 59 tells the calendars apart. January has 31 days, so 28 more reach March 1 where February
// has 28 days, and February 29 where it has 29; with months of 30 days the same count gives
// February 30. In "weeks back", -1.5 weeks are -10.5 days, from January 1 to noon on December 21.
TEST(ValueToCalendar, TheEdgeCasesOfTheCalendars) {
  ExpectDates({
      {"standard, day 0", "standard", "days since 1970-01-01", 0.0, {1970, 1, 1, 0.0}},
      {"standard, 365.5 days", "standard", "days since 1970-01-01", 365.5, {1971, 1, 1, 12.0}},
      {"noleap skips February 29", "noleap", "days since 2000-01-01", 59, {2000, 3, 1, 0.0}},
      {"standard has February 29", "standard", "days since 2000-01-01", 59, {2000, 2, 29, 0.0}},
      {"360_day, 30 days", "360_day", "days since 2000-01-01", 30, {2000, 2, 1, 0.0}},
      {"360_day, 360 days", "360_day", "days since 2000-01-01", 360, {2001, 1, 1, 0.0}},
      {"360_day, February 30", "360_day", "days since 2000-01-01", 59, {2000, 2, 30, 0.0}},
      {"all_leap, 59 days", "all_leap", "days since 2001-01-01", 59, {2001, 2, 29, 0.0}},
      {"all_leap, 366 days", "all_leap", "days since 2001-01-01", 366, {2002, 1, 1, 0.0}},
      {"julian: 1900 is a leap year", "julian", "days since 1900-01-01", 59, {1900, 2, 29, 0.0}},
      {"proleptic: 1900 is not", "proleptic_gregorian", "days since 1900-01-01", 59, {1900, 3, 1, 0.0}},
      {"hours and minutes", "standard", "hours since 2000-01-01 00:00:00", 36.25, {2000, 1, 2, 12.25}},
      {"an unknown calendar is the mixed one", "lunar", "days since 1582-10-04", 1, {1582, 10, 15, 0.0}},
      {"weeks", "standard", "weeks since 2000-01-01", 2, {2000, 1, 15, 0.0}},
      {"weeks back", "proleptic_gregorian", "weeks since 2000-01-01", -1.5, {1999, 12, 21, 12.0}},
  });
}

// The value is turned into months, at 12 to a year and 3 to a season, and its fraction is cut, so
// 2.7 months count as 2. A count other than zero lands on the first of the month at hour 0: half a
// year from June 15 is 6 months and gives December 1. A count of zero keeps the day and hour of
// the reference. Values within a hair of a whole number are nudged onto it before the cut, or
// 0.99999999995 would count as 0.
TEST(ValueToCalendar, MonthsSeasonsAndYearsAreWholeCalendarMonths) {
  ExpectDates({
      {"a month lands on the first", "standard", "months since 2000-01-15", 1, {2000, 2, 1, 0.0}},
      {"no month is the reference", "standard", "months since 2000-01-15 06:00", 0, {2000, 1, 15, 6.0}},
      {"from January 31", "standard", "months since 2000-01-31", 1, {2000, 2, 1, 0.0}},
      {"a month back", "standard", "months since 2000-01-31", -1, {1999, 12, 1, 0.0}},
      {"half a year", "standard", "years since 2000-06-15", 0.5, {2000, 12, 1, 0.0}},
      {"two years back", "noleap", "years since 2000-01-01", -2, {1998, 1, 1, 0.0}},
      {"the nudge up", "standard", "months since 2000-01-01", 0.99999999995, {2000, 2, 1, 0.0}},
      {"the nudge down", "standard", "months since 2000-01-01", -0.99999999995, {1999, 12, 1, 0.0}},
      {"a fraction is cut", "standard", "months since 2000-01-01", 2.7, {2000, 3, 1, 0.0}},
      {"a season", "standard", "seasons since 2000-01-01", 1, {2000, 4, 1, 0.0}},
      {"a season back", "standard", "seasons since 2000-01-01", -1, {1999, 10, 1, 0.0}},
      {"five seasons", "julian", "seasons since 2000-01-01", 5, {2001, 4, 1, 0.0}},
      {"months of 30 days", "360_day", "months since 2000-01-30", 1, {2000, 2, 1, 0.0}},
      {"months before 1582 count alike", "standard", "months since 1500-01-10", 13, {1501, 2, 1, 0.0}},
  });
}

// This calendar has one year of 365 days, reported as year 0. 400 days leave 35 after one full
// turn, and 35 days after January 1 is February 5; a day back from January 1 wraps to December 31.
TEST(ValueToCalendar, TheCalendarWithoutYearsFoldsIntoOneYear) {
  ExpectDates({
      {"400 days", "none", "days since 1-1", 400, {0, 2, 5, 0.0}},
      {"a day back", "none", "days since 1-1", -1, {0, 12, 31, 0.0}},
      {"hours from a time of day", "none", "hours since 1-1 06:00", 24, {0, 1, 2, 6.0}},
      {"months wrap", "none", "months since 11-1", 3, {0, 2, 1, 0.0}},
  });
  CalendarDate ignored;
  // With no years in the calendar there is nothing for "years since" to count, so the conversion
  // fails instead of returning the reference.
  EXPECT_FALSE(vexo::testing::ValueToCalendar(Flags("none"), "years since 1-1", 1, &ignored));
}

// October 4 is followed directly by October 15. A reference between the two is read as a Julian
// date, ten days behind the Gregorian one: October 10 is shown as October 20 at value 0, five days
// back is the switch on October 15, and six days back is October 4. The offset of -1e-7 seconds is
// less than half a microsecond, so it rounds onto the switch and gives October 15.
TEST(ValueToCalendar, TheSwitchOf1582) {
  ExpectDates({
      {"the switch instant is Gregorian", "standard", "days since 1582-10-04", 1, {1582, 10, 15, 0.0}},
      {"the ten skipped days", "standard", "days since 1582-10-04", 1.5, {1582, 10, 15, 12.0}},
      {"eleven days on", "standard", "days since 1582-10-04", 11, {1582, 10, 25, 0.0}},
      {"before the switch", "standard", "days since 1582-10-04", 0.5, {1582, 10, 4, 12.0}},
      {"from the first Gregorian day", "standard", "days since 1582-10-15", 0, {1582, 10, 15, 0.0}},
      {"a day back across it", "standard", "days since 1582-10-15", -1, {1582, 10, 4, 0.0}},
      {"half a day back", "standard", "days since 1582-10-15", -0.5, {1582, 10, 4, 12.0}},
      {"a hair before the switch", "standard", "seconds since 1582-10-15", -1e-7, {1582, 10, 15, 0.0}},
      {"a reference in the gap is Julian", "standard", "days since 1582-10-10", 0, {1582, 10, 20, 0.0}},
      {"back from the gap", "standard", "days since 1582-10-10", -6, {1582, 10, 4, 0.0}},
      {"the switch from the gap", "standard", "days since 1582-10-10", -5, {1582, 10, 15, 0.0}},
      {"hours from the gap", "standard", "hours since 1582-10-07 12:00", 12, {1582, 10, 18, 0.0}},
  });
}

// 1439.99999999999 minutes are less than a nanosecond short of a day. Rounding to the microsecond
// makes that 24:00, which has to become hour 0 of the next day and not stay as hour 24. The other
// rows need the same carry over the end of a year and of a 30-day month.
TEST(ValueToCalendar, TheTimeOfDayIsRoundedToTheMicrosecondAndCarried) {
  ExpectDates({
      {"one minute", "standard", "minutes since 2000-01-01", 1, {2000, 1, 1, 1.0 / 60.0}},
      {"a hair short of midnight", "standard", "minutes since 2000-01-01", 1439.99999999999, {2000, 1, 2, 0.0}},
      {"a hair short of a new year", "noleap", "days since 2000-01-01", 364.9999999999999, {2001, 1, 1, 0.0}},
      {"a hair short of a new 360-day month", "360_day", "days since 2000-01-01", 29.999999999999, {2000, 2, 1, 0.0}},
  });
  CalendarDate d;
  ASSERT_TRUE(vexo::testing::ValueToCalendar(Flags("standard"), "seconds since 2000-01-01", 0.001, &d));
  // There are 3.6e9 microseconds in an hour, so 0.001 seconds come back as 1000. This shows that
  // the rounding does not swallow small real times.
  EXPECT_EQ(std::llround(d.hour * 3.6e9), 1000);  // a millisecond is kept
}

// Such numbers reach the conversion when a variable holds fill values. It has to return false
// without stepping through years one at a time or overflowing an integer. 2.2e9 days lie just
// above 2^31, about 2.147e9, and 400000 days are over a thousand years, which takes the last year
// of a signed 32-bit integer past its range.
TEST(ValueToCalendar, ValuesBeyondTheArithmeticFailQuickly) {
  const struct {
    const char* label;
    const char* units;
    double value;
  } rows[] = {
      {"a fill value of days", "days since 1970-01-01", 9.96921e36},
      {"a fill value of months", "months since 1970-01-01", 9.96921e36},
      {"minus a fill value", "seconds since 1970-01-01", -9.96921e36},
      {"NaN", "days since 1970-01-01", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", "hours since 1970-01-01", std::numeric_limits<double>::infinity()},
      {"beyond 2^31 days", "days since 1970-01-01", 2.2e9},
      {"a year beyond 32 bits", "days since 2147483647-01-01", 400000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The calendar without years is included on purpose: folding 2.2e9 days into one year would
    // give a date, but the value still has to be refused.
    for (const char* calendar : {"standard", "noleap", "360_day", "julian", "none"}) {
      SCOPED_TRACE(calendar);
      CalendarDate d;
      EXPECT_FALSE(vexo::testing::ValueToCalendar(Flags(calendar), row.units, row.value, &d));
    }
  }
}

// The value is an ordinary 1, so the units alone cause the failure: empty text, a unit without a
// reference, an hour of 24, a bare "years", and a reference without a unit.
TEST(ValueToCalendar, UnitsItCannotReadFail) {
  for (const char* units : {"", "meters", "days since 2000-01-01 24:00", "years", "since 2000-01-01"}) {
    SCOPED_TRACE(units);
    CalendarDate d;
    EXPECT_FALSE(vexo::testing::ValueToCalendar(Flags("none"), units, 1, &d));
  }
}

// ---- dates to values ------------------------------------------------------------------------

TEST(CalendarToValue, HandComputedValues) {
  // Months are counted from the year and month numbers alone: December 31 to January 31 is 1, and
  // January 1 to January 31 is 0. In the calendar without years a negative span gets one year
  // added: from December 31 to January 1 is -364 + 365 = 1 day, and from November to February is
  // -9 + 12 = 3 months. October 10, 1582 is read as Julian, the same day as Gregorian October 20,
  // and so lies 5 days after October 15.
  const struct {
    const char* label;
    const char* calendar;
    const char* units;
    CalendarDate date;
    double expected;
  } rows[] = {
      {"a whole month", "standard", "months since 1999-12-31", {2000, 1, 31, 0.0}, 1},
      {"no whole month", "standard", "months since 2000-01-01", {2000, 1, 31, 0.0}, 0},
      {"seasons", "standard", "seasons since 2000-01-01", {2000, 7, 15, 0.0}, 2},
      {"years back", "standard", "years since 2000-06-15", {1998, 6, 1, 0.0}, -2},
      {"months back in 360 days", "360_day", "months since 2000-03-01", {1999, 12, 30, 0.0}, -3},
      {"February 30", "360_day", "days since 2000-01-01", {2000, 2, 30, 0.0}, 59},
      {"weeks", "julian", "weeks since 2000-01-01", {2000, 1, 11, 12.0}, 1.5},
      {"none folds into one year", "none", "days since 1-1", {0, 2, 5, 0.0}, 35},
      {"none folds a negative span", "none", "days since 12-31", {0, 1, 1, 0.0}, 1},
      {"none, months", "none", "months since 11-15", {0, 2, 1, 0.0}, 3},
      {"the switch instant", "standard", "days since 1582-10-04", {1582, 10, 15, 0.0}, 1},
      {"after the switch", "standard", "days since 1582-10-04", {1582, 10, 25, 0.0}, 11},
      {"before the switch", "standard", "days since 1582-10-04", {1582, 10, 4, 12.0}, 0.5},
      {"back across the switch", "standard", "days since 1582-10-15", {1582, 10, 4, 0.0}, -1},
      {"a date in the gap is Julian", "standard", "days since 1582-10-15", {1582, 10, 10, 0.0}, 5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    double got = 0.0;
    ASSERT_TRUE(vexo::testing::CalendarToValue(Flags(row.calendar), row.date, row.units, &got));
    EXPECT_NEAR(got, row.expected, 1e-9);
  }
}

TEST(CalendarToValue, IsTheInverseOfValueToCalendarInEveryCalendar) {
  // The fractions are all sums of powers of two, so the inputs are exact doubles and the
  // differences found come from the conversion. As days, the largest values reach more than two
  // thousand years to either side of the reference, across the switch of 1582.
  const double values[] = {-800000.75, -3000.5, -1, 0, 0.25, 59, 365.5, 4000.125, 900000.5};
  // The loop runs over the table that the library itself uses, so a calendar added there is tested
  // without a change here.
  for (const auto& row : vexo::kCalendarTable) {
    // 400 days and 35 days give the same date in that calendar, so the original value cannot be
    // recovered.
    if (row.flags == 0x1000) continue;  // "none" folds every span into one year
    const std::string name(row.name);
    // Only units of fixed length can be turned back. Months and years land on the first of a month
    // and lose the fraction of the value.
    for (const char* units : {"days since 1500-01-01", "hours since 1990-06-15 12:00", "seconds since 2000-01-01"}) {
      for (const double value : values) {
        SCOPED_TRACE(name + " | " + units + " | " + std::to_string(value));
        CalendarDate d;
        ASSERT_TRUE(vexo::testing::ValueToCalendar(row.flags, units, value, &d));
        double back = 0.0;
        ASSERT_TRUE(vexo::testing::CalendarToValue(row.flags, d, units, &back));
        // The fixed part allows for the time of day being rounded to the microsecond, which is
        // 1e-6 when the unit is seconds. The relative part grows with the value: for -800000.75 it
        // adds 8e-7.
        EXPECT_NEAR(back, value, std::fabs(value) * 1e-12 + 1e-6);
      }
    }
  }
}

}  // namespace
