// The calendar arithmetic of time coordinates: the CF calendars as flag words, and stored
// values in "UNIT since DATE" units to calendar dates and back, with the mixed
// Julian/Gregorian calendar switching at 1582-10-15.
#pragma once

#include <cstdint>
#include <string_view>

#include "units/time_units.h"

namespace vexo {

/// Bits of a calendar's flag word.
enum CalendarFlag : int32_t {
  kChronological = 0x1,       // dates have years; without it only month, day and time count
  kBaseYear1970 = 0x10,       // the hour count starts in 1970 (else at the record's base year)
  kLeapYears = 0x100,         // the calendar has leap years
  kYearOf365 = 0x1000,        // 365 days (366 in a leap year), months of their usual lengths
  kYearOf366 = 0x2000,        // every year has 366 days
  kJulianLeapRule = 0x10000,  // every fourth year is a leap year, without century exceptions
  kMixed = 0x20000,           // Julian before 1582-10-15, Gregorian from then on
};
// Neither kYearOf365 nor kYearOf366: 360-day years of twelve 30-day months.

/// The flag words of the calendars the arithmetic accepts.
inline constexpr int32_t k360DayCalendar = kChronological | kBaseYear1970;
inline constexpr int32_t kNoLeapCalendar = k360DayCalendar | kYearOf365;
inline constexpr int32_t kAllLeapCalendar = k360DayCalendar | kYearOf366;
inline constexpr int32_t kProlepticGregorian = kNoLeapCalendar | kLeapYears;
inline constexpr int32_t kJulianCalendar = kProlepticGregorian | kJulianLeapRule;
inline constexpr int32_t kMixedCalendar = kProlepticGregorian | kMixed;
/// "none": no years and no base year, 365-day months for the month and day fields.
inline constexpr int32_t kNoCalendar = kYearOf365;

struct CalendarRow {
  std::string_view name;
  int32_t flags;
};

/// The calendar names of the CF conventions and their flag words, in lookup order.
inline constexpr CalendarRow kCalendarTable[] = {
    {"gregorian", kMixedCalendar}, {"standard", kMixedCalendar},   {"proleptic_gregorian", kProlepticGregorian},
    {"noleap", kNoLeapCalendar},   {"no_leap", kNoLeapCalendar},   {"365_day", kNoLeapCalendar},
    {"allleap", kAllLeapCalendar}, {"all_leap", kAllLeapCalendar}, {"366_day", kAllLeapCalendar},
    {"360_day", k360DayCalendar},  {"julian", kJulianCalendar},    {"none", kNoCalendar},
};

/// The flag word of a calendar name (compared ignoring case); the mixed calendar for an empty
/// name and for one the table does not hold.
[[nodiscard]] int32_t CalendarFlagsOf(std::u16string_view name);

/// A date with the base year of its hour count.
struct CalendarDateRecord {
  CalendarDate date;
  int32_t base_year = 1970;
  int32_t flags = 0;
};

/// Hours from the start of the count (1970-01-01 00:00 with 0x10, the record's base year
/// without it; day 1 of the year for a calendar without years) to the record's date. A month
/// outside 1..12 counts as 1; the day is not checked.
[[nodiscard]] double CalendarDateToHours(const CalendarDateRecord& record);

/// The date `hours` after the start of the count of base year 1970 (the inverse of
/// CalendarDateToHours), the time of day rounded to the microsecond and carried into the date.
/// False for a value that is not finite or lies beyond 2^31 days.
[[nodiscard]] bool HoursToCalendarDate(double hours, int32_t flags, CalendarDate* date);

/// The date of a stored value in `units` (UTF-8) of the calendar `flags`. Seconds to weeks
/// count exact time; months, seasons and years count whole calendar months and land on the
/// first day of a month at 00:00. False when the units do not parse, the flag word is none of
/// the table's, or the result lies beyond the arithmetic's range.
[[nodiscard]] bool ValueToCalendar(int32_t flags, std::string_view units, double value, CalendarDate* date);

/// The stored value of a date in `units` of the calendar `flags` (the inverse of
/// ValueToCalendar). False as ValueToCalendar.
[[nodiscard]] bool CalendarToValue(int32_t flags, const CalendarDate& date, std::string_view units, double* value);

/// A date whose hour reached 24.0 as the start of the next day of the calendar; other dates
/// unchanged. False when the next day lies beyond the arithmetic's range.
[[nodiscard]] bool CarryFullDay(int32_t flags, CalendarDate* date);

}  // namespace vexo
