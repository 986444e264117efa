// OLE Automation dates: a DATE is a count of days from 1899-12-30 whose fraction is the time
// of day. Before that day the whole part counts backwards but the fraction still runs forwards
// from midnight (-1.25 is 1899-12-29 06:00), so the two parts are split, never floored.
#pragma once

#include <cstdint>

#include "com/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

/// The calendar fields of a DATE, the time of day rounded to the millisecond and carried into
/// the date. TRUE on success; FALSE (with *out untouched) for a null out, a NaN, a date outside
/// 0100-01-01 to 9999-12-31 (-657435 < date < 2958466), or one that rounds past 9999-12-31.
NIMBARA_PLATFORM_API INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* out);

/// The DATE of calendar fields (wDayOfWeek is not read). FALSE (with *out untouched) for a
/// null argument, a year outside 100-9999, a month or day that does not exist, an hour above
/// 23, a minute or second above 59 or milliseconds above 999.
NIMBARA_PLATFORM_API INT SystemTimeToVariantTime(SYSTEMTIME* time, DATE* out);

namespace platform {

inline constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;
/// The first and last whole days of the DATE range (0100-01-01 and 9999-12-31).
inline constexpr int64_t kFirstOleDay = -657434;
inline constexpr int64_t kLastOleDay = 2958465;

/// True when -657435 < date < 2958466, the span whose days are years 100 to 9999.
constexpr bool IsOleDateInRange(DATE date) { return date > -657435.0 && date < 2958466.0; }

constexpr bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

/// Days of a month of the proleptic Gregorian calendar; 0 for a month outside 1-12.
constexpr unsigned DaysInMonth(int64_t year, unsigned month) {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29u : kDays[month - 1];
}

struct CivilDate {
  int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (no validation).
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

/// The date `days` after 1970-01-01 (the inverse of DaysFromCivil).
constexpr CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

/// DaysFromCivil(1899, 12, 30): day 0 of OLE dates counted from 1970-01-01.
inline constexpr int64_t kOleEpochFromUnixDays = -25569;
static_assert(DaysFromCivil(1899, 12, 30) == kOleEpochFromUnixDays);

/// OLE day number (days from 1899-12-30) of a calendar date, and back.
constexpr int64_t OleDayFromCivil(int64_t year, unsigned month, unsigned day) {
  return DaysFromCivil(year, month, day) - kOleEpochFromUnixDays;
}
constexpr CivilDate CivilFromOleDay(int64_t ole_day) { return CivilFromDays(ole_day + kOleEpochFromUnixDays); }

/// 0 = Sunday ... 6 = Saturday; 1899-12-30 was a Saturday.
constexpr unsigned DayOfWeekFromOleDay(int64_t ole_day) { return static_cast<unsigned>(((ole_day % 7) + 7 + 6) % 7); }

/// Splits a DATE into its calendar day (days from 1899-12-30) and the microsecond of that day.
/// The time of day is rounded to the microsecond first, so a value a hair short of midnight
/// belongs to the next day at 00:00 rather than to 23:59:59.999999. False for a value that is
/// not finite or lies beyond a million years; the outs are then untouched.
NIMBARA_PLATFORM_API bool SplitOleDate(DATE date, int64_t* ole_day, int64_t* microsecond_of_day);

/// The DATE of a calendar day and a microsecond of that day (0 <= microsecond < one day):
/// day + fraction from day 0 on, day - fraction before it.
NIMBARA_PLATFORM_API DATE JoinOleDate(int64_t ole_day, int64_t microsecond_of_day);

}  // namespace platform
