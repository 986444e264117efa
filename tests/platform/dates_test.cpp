// OLE DATE arithmetic: calendar fields of a DATE and back, the range of years 100 to 9999,
// negative dates with a time of day and rounding carried into the date.
#include "com/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Plain ints in the order of a timestamp, so a row can be written as a brace list and hold values
// no calendar allows.
struct Fields {
  int year, month, day, hour, minute, second, millisecond;
};

// Puts all eight fields into one string, so one comparison covers them and a mismatch shows the
// whole time.
std::string Text(const SYSTEMTIME& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d dow %d", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
  return buffer;
}

// Leaves wDayOfWeek at 0, which callers must allow for when they compare with a converted time.
SYSTEMTIME Make(const Fields& f) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(f.year);
  t.wMonth = static_cast<WORD>(f.month);
  t.wDay = static_cast<WORD>(f.day);
  t.wHour = static_cast<WORD>(f.hour);
  t.wMinute = static_cast<WORD>(f.minute);
  t.wSecond = static_cast<WORD>(f.second);
  t.wMilliseconds = static_cast<WORD>(f.millisecond);
  return t;
}

// A DATE counts days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

TEST(VariantTimeToSystemTime, SplitsDayAndTimeOnBothSidesOfDayZero) {
  const struct {
    const char* label;
    // The whole part is a signed day and the fraction is a time of day counted forward whatever
    // the sign: -1.25 is day -1, 1899-12-29, at 0.25 * 24 = 6 o'clock, and -0.5 is noon of day 0.
    // The last second of the first day is therefore numerically below its midnight.
    double date;
    // Times are rounded to the nearest millisecond, not cut. A hair above -2.0 is day -1 just
    // before midnight, which rounds up to 24:00 and so becomes day 0, 1899-12-30.
    const char* expected;  // empty: FALSE
  } rows[] = {
      {"day 0", 0.0, "1899-12-30 00:00:00.000 dow 6"},
      {"negative with a time of day", -1.25, "1899-12-29 06:00:00.000 dow 5"},
      {"negative fraction of day 0", -0.5, "1899-12-30 12:00:00.000 dow 6"},
      {"positive fraction", 1.5, "1899-12-31 12:00:00.000 dow 0"},
      {"1900 is no leap year", 60.0, "1900-02-28 00:00:00.000 dow 3"},
      {"the day after", 61.0, "1900-03-01 00:00:00.000 dow 4"},
      {"2000 is a leap year", 36585.0, "2000-02-29 00:00:00.000 dow 2"},
      {"first day", -657434.0, "0100-01-01 00:00:00.000 dow 5"},
      {"last second of the first day", -657434.0 - 86399 * kSecond, "0100-01-01 23:59:59.000 dow 5"},
      {"last second", 2958465.0 + 86399 * kSecond, "9999-12-31 23:59:59.000 dow 5"},
      {"milliseconds", 36526.5 + 0.123 * kSecond, "2000-01-01 12:00:00.123 dow 6"},
      {"ten minutes, not 00:09:59.999", 36526.0 + 10.0 / 1440.0, "2000-01-01 00:10:00.000 dow 6"},
      {"negative, ten minutes", -1.0 - 10.0 / 1440.0, "1899-12-29 00:10:00.000 dow 5"},
      {"23:59:59.9999999 carries", 36527.0 - 1e-12, "2000-01-02 00:00:00.000 dow 0"},
      {"negative 23:59:59.9999999 carries", -1.0 - (1.0 - 1e-12), "1899-12-30 00:00:00.000 dow 6"},
      {"carry out of the year 9999", 2958466.0 - 1e-10, ""},
      {"before year 100", -657435.0, ""},
      {"after year 9999", 2958466.0, ""},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), ""},
      {"infinity", std::numeric_limits<double>::infinity(), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Recognisable values, so a refused date can be shown to leave the output untouched.
    SYSTEMTIME t = Make({1, 1, 1, 1, 1, 1, 1});
    const SYSTEMTIME before = t;
    const INT ok = VariantTimeToSystemTime(row.date, &t);
    if (*row.expected) {
      EXPECT_EQ(ok, TRUE);
      EXPECT_EQ(Text(t), row.expected);
    } else {
      EXPECT_EQ(ok, FALSE);
      EXPECT_EQ(Text(t), Text(before));
    }
  }
  EXPECT_EQ(VariantTimeToSystemTime(0.0, nullptr), FALSE);
}

TEST(SystemTimeToVariantTime, ValidatesTheFieldsAndKeepsTheTimeOfDayPositive) {
  const struct {
    const char* label;
    Fields fields;
    bool ok;
    // For days before 0 the time is subtracted: noon of day -657434 is -657434.5. Day 0 at noon
    // comes out as 0.5, although -0.5 reads back as the same moment.
    double date;
  } rows[] = {
      {"before day 0", {1899, 12, 29, 6, 0, 0, 0}, true, -1.25},
      {"day 0 at noon", {1899, 12, 30, 12, 0, 0, 0}, true, 0.5},
      {"first day at noon", {100, 1, 1, 12, 0, 0, 0}, true, -657434.5},
      {"last second", {9999, 12, 31, 23, 59, 59, 0}, true, 2958465.0 + 86399 * kSecond},
      {"leap day 2000", {2000, 2, 29, 0, 0, 0, 0}, true, 36585.0},
      {"no leap day 1900", {1900, 2, 29, 0, 0, 0, 0}, false, 0},
      {"no leap day 2100", {2100, 2, 29, 0, 0, 0, 0}, false, 0},
      {"year 99", {99, 12, 31, 0, 0, 0, 0}, false, 0},
      {"year 10000", {10000, 1, 1, 0, 0, 0, 0}, false, 0},
      {"month 0", {2000, 0, 1, 0, 0, 0, 0}, false, 0},
      {"month 13", {2000, 13, 1, 0, 0, 0, 0}, false, 0},
      {"day 0 of a month", {2000, 1, 0, 0, 0, 0, 0}, false, 0},
      {"April 31", {2000, 4, 31, 0, 0, 0, 0}, false, 0},
      {"hour 24", {2000, 1, 1, 24, 0, 0, 0}, false, 0},
      {"minute 60", {2000, 1, 1, 0, 60, 0, 0}, false, 0},
      {"second 60", {2000, 1, 1, 0, 0, 60, 0}, false, 0},
      {"millisecond 1000", {2000, 1, 1, 0, 0, 0, 1000}, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    SYSTEMTIME t = Make(row.fields);
    // The marker 42 must survive a refusal. Good dates are compared exactly, with no tolerance for
    // rounding.
    DATE date = 42.0;
    EXPECT_EQ(SystemTimeToVariantTime(&t, &date), row.ok ? TRUE : FALSE);
    EXPECT_EQ(date, row.ok ? row.date : 42.0);
  }
  DATE date = 0;
  EXPECT_EQ(SystemTimeToVariantTime(nullptr, &date), FALSE);
  SYSTEMTIME t = Make({2000, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(SystemTimeToVariantTime(&t, nullptr), FALSE);
}

TEST(SystemTimeToVariantTime, IsExactlyInvertedToTheMillisecondAcrossTheRange) {
  // The ends of the range and the days around 0, where the sign of the DATE changes, are among
  // these; with six times each they make 48 round trips.
  const int days[][3] = {{100, 1, 1},    {1601, 1, 1}, {1899, 12, 29}, {1899, 12, 30},
                         {1899, 12, 31}, {1900, 3, 1}, {2000, 2, 29},  {9999, 12, 31}};
  const int times[][4] = {{0, 0, 0, 0},  {0, 0, 0, 1},      {11, 59, 59, 999},
                          {12, 0, 0, 0}, {23, 59, 59, 999}, {7, 7, 7, 7}};
  for (const auto& day : days) {
    for (const auto& time : times) {
      const SYSTEMTIME in = Make({day[0], day[1], day[2], time[0], time[1], time[2], time[3]});
      SCOPED_TRACE(Text(in));
      SYSTEMTIME copy = in;
      DATE date = 0;
      ASSERT_EQ(SystemTimeToVariantTime(&copy, &date), TRUE);
      SYSTEMTIME out{};
      // Near the year 9999 neighbouring doubles lie about 4.7e-10 days apart, some 40
      // microseconds, so a millisecond survives once the result is rounded.
      ASSERT_EQ(VariantTimeToSystemTime(date, &out), TRUE);
      // The conversion computes the weekday while in has 0 there, so it is cleared before
      // comparing.
      out.wDayOfWeek = 0;
      EXPECT_EQ(Text(out), Text(in));
    }
  }
}

TEST(OleDays, EveryDayOfTheRangeFollowsTheDayBefore) {
  platform::CivilDate previous = platform::CivilFromOleDay(platform::kFirstOleDay);
  // With each later day shown to follow its predecessor, this start and the end checked after the
  // loop fix the whole calendar.
  ASSERT_EQ(previous.year, 100);
  for (int64_t day = platform::kFirstOleDay + 1; day <= platform::kLastOleDay; ++day) {
    const platform::CivilDate c = platform::CivilFromOleDay(day);
    const bool next_in_month = c.year == previous.year && c.month == previous.month && c.day == previous.day + 1;
    // A month may end only on its last day, so DaysInMonth decides about February 29; after
    // December the year must go up by one.
    const bool next_month = c.day == 1 && previous.day == platform::DaysInMonth(previous.year, previous.month) &&
                            ((c.month == previous.month + 1 && c.year == previous.year) ||
                             (c.month == 1 && previous.month == 12 && c.year == previous.year + 1));
    ASSERT_TRUE(next_in_month || next_month) << "day " << day;
    ASSERT_EQ(platform::OleDayFromCivil(c.year, c.month, c.day), day);
    previous = c;
  }
  EXPECT_EQ(previous.year, 9999);
  EXPECT_EQ(previous.month, 12u);
  EXPECT_EQ(previous.day, 31u);
}

TEST(OleDays, SplitAndJoinKeepTheMicrosecond) {
  const struct {
    const char* label;
    double date;
    int64_t day;
    // -1.25 gives 6 * 3600 * 1,000,000 = 21,600,000,000. The last row lies 0.4 microseconds before
    // the midnight that ends day -1, so it rounds up and carries to day 0 with 0 left.
    int64_t microsecond;
  } rows[] = {
      {"noon after day 0", 1.5, 1, 43'200'000'000},
      {"six in the morning before day 0", -1.25, -1, 21'600'000'000},
      {"a microsecond", 36526.0 + 1e-6 * kSecond, 36526, 1},
      {"under a microsecond short of midnight", -2.0 + 0.4e-6 * kSecond, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int64_t day = 0, microsecond = 0;
    ASSERT_TRUE(platform::SplitOleDate(row.date, &day, &microsecond));
    EXPECT_EQ(day, row.day);
    EXPECT_EQ(microsecond, row.microsecond);
  }
  // The way back subtracts the fraction for a negative day: -1 - 0.25 = -1.25.
  EXPECT_EQ(platform::JoinOleDate(-1, 21'600'000'000), -1.25);
  EXPECT_EQ(platform::JoinOleDate(0, 43'200'000'000), 0.5);
  int64_t day = 0, microsecond = 0;
  EXPECT_FALSE(platform::SplitOleDate(std::nan(""), &day, &microsecond));
}

}  // namespace
