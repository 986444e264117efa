/*
 * Converts stored time values to calendar dates and back through a count of hours, under rules
 * picked by the bits of a flag word. CalendarDateToHours and HoursToCalendarDate do the counting
 * for one leap rule at a time; the value conversions parse the units, then either add exact hours
 * or step whole months. The mixed calendar has no count of its own: a span is split at the 1582
 * switch into a Julian and a Gregorian part, or its months are counted as Gregorian. No state is
 * kept between calls.
 */
#include "units/calendar.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vexo {
namespace {

// The mixed calendar is absent on purpose of the lookup: callers replace it with a single-rule
// calendar before they ask IsAccepted.
constexpr int32_t kAcceptedFlags[] = {k360DayCalendar,     kNoCalendar,      kNoLeapCalendar,
                                      kProlepticGregorian, kAllLeapCalendar, kJulianCalendar};
// Counts for a common year; CalendarDateToHours adds the leap day itself for months after
// February.
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr double kMicrosecondsPerHour = 3.6e9;
constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;
// Day counts stay inside a 32-bit day number, as the date fields of the arithmetic do.
constexpr double kDayLimit = 2147483646.0;

// The two names of the switch instant: the first Gregorian day and its Julian name.
constexpr CalendarDate kFirstGregorianDay{1582, 10, 15, 0.0};
// Both names mark one instant, since Julian 1582-10-04 is followed by Gregorian 1582-10-15.
constexpr CalendarDate kFirstGregorianDayJulianName{1582, 10, 5, 0.0};

bool Has(int32_t flags, int32_t bit) { return (flags & bit) != 0; }
bool IsChronological(int32_t flags) { return Has(flags, kChronological); }
bool HasMonthLengths(int32_t flags) { return Has(flags, kYearOf365) || Has(flags, kYearOf366); }

// Rounds down where C++ division rounds toward zero: -1 by 4 gives -1, not 0. LeapYearsBefore
// needs this for years below 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool IsLeap(int64_t year, int32_t flags) {
  if (Has(flags, kYearOf366)) return true;
  // 1900 is a leap year under the Julian rule only, 2000 under both. A negative multiple of four
  // also leaves remainder 0, so years below 0 need no special case.
  if (!Has(flags, kLeapYears) || year % 4 != 0) return false;
  return Has(flags, kJulianLeapRule) || year % 100 != 0 || year % 400 == 0;
}

// The leap years in [0, year) (negative counts below 0), by the calendar's rule.
int64_t LeapYearsBefore(int64_t year, int32_t flags) {
  // Adding 3 before dividing rounds up, because year 0 is itself a leap year: for year 1 the count
  // is 1. For 1970 the full rule gives 493 - 20 + 5 = 478.
  const int64_t fourth = FloorDiv(year + 3, 4);
  if (Has(flags, kJulianLeapRule)) return fourth;
  return fourth - FloorDiv(year + 99, 100) + FloorDiv(year + 399, 400);
}

// Days of the years base .. year - 1 (negative when year < base): the year-by-year sum in
// closed form.
int64_t DaysBetweenYears(int64_t base, int64_t year, int32_t flags) {
  const int64_t years = year - base;
  if (Has(flags, kYearOf366)) return 366 * years;
  if (!Has(flags, kYearOf365)) return 360 * years;
  if (!Has(flags, kLeapYears)) return 365 * years;
  // From 1970 to 1973 this is 3 * 365 + 479 - 478 = 1096 days, the extra one from 1972.
  return 365 * years + LeapYearsBefore(year, flags) - LeapYearsBefore(base, flags);
}

// Only seeds the year estimate in HoursToCalendarDate, whose loops then correct it, so an average
// is good enough.
double MeanYearLength(int32_t flags) {
  if (Has(flags, kYearOf366)) return 366.0;
  if (!Has(flags, kYearOf365)) return 360.0;
  if (!Has(flags, kLeapYears)) return 365.0;
  return Has(flags, kJulianLeapRule) ? 365.25 : 365.2425;
}

// The month must lie in 1..12, as it indexes the table unchecked.
int32_t MonthLength(int32_t month, bool leap, int32_t flags) {
  if (!HasMonthLengths(flags)) return 30;
  return month == 2 && leap ? 29 : kMonthDays[month - 1];
}

// Dates compare by year, month, day, then hour.
bool Before(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  if (a.day != b.day) return a.day < b.day;
  return a.hour < b.hour;
}

// Proleptic and Julian hours must not be subtracted from each other: each count starts at its own
// calendar's 1970-01-01. The switch instant is day -141427 in the Gregorian count and day -141440
// in the Julian one.
double ProlepticHours(const CalendarDate& d) { return CalendarDateToHours({d, 1970, kProlepticGregorian}); }
double JulianHours(const CalendarDate& d) { return CalendarDateToHours({d, 1970, kJulianCalendar}); }

bool IsExactTime(TimeUnitCode code) {
  return code != TimeUnitCode::kMonths && code != TimeUnitCode::kSeasons && code != TimeUnitCode::kYears;
}

// A unit without a case comes back unscaled, months and years included, so callers test
// IsExactTime first.
double ToHours(TimeUnitCode code, double value) {
  switch (code) {
    case TimeUnitCode::kSeconds:
      return value / 3600.0;
    case TimeUnitCode::kMinutes:
      return value / 60.0;
    case TimeUnitCode::kDays:
      return value * 24.0;
    case TimeUnitCode::kWeeks:
      return value * 168.0;
    default:
      return value;
  }
}

double FromHours(TimeUnitCode code, double hours) {
  switch (code) {
    case TimeUnitCode::kSeconds:
      return hours * 3600.0;
    case TimeUnitCode::kMinutes:
      return hours * 60.0;
    case TimeUnitCode::kDays:
      return hours / 24.0;
    case TimeUnitCode::kWeeks:
      return hours / 168.0;
    default:
      return hours;
  }
}

int32_t MonthsPerStep(TimeUnitCode code) {
  switch (code) {
    case TimeUnitCode::kSeasons:
      return 3;
    case TimeUnitCode::kYears:
      return 12;
    default:
      return 1;
  }
}

// Compares whole flag words, so an unlisted combination of known bits is refused.
bool IsAccepted(int32_t flags) {
  for (const int32_t accepted : kAcceptedFlags) {
    if (flags == accepted) return true;
  }
  return false;
}

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The mixed calendar's date `hours` after the reference `r` (seconds to weeks). At the switch
// instant itself the Gregorian name wins: 1582-10-15, never the Julian 1582-10-05.
bool MixedHoursToDate(const CalendarDate& r, double hours, CalendarDate* date) {
  if (!Before(r, kFirstGregorianDay)) {
    // The offset is the hours from the reference to the switch, zero or negative here. With
    // reference 1582-10-15 and -24 hours, the instant lies 24 hours before the switch and is
    // counted back from Julian 10-05, giving 1582-10-04.
    const double offset = ProlepticHours(kFirstGregorianDay) - ProlepticHours(r);
    if (hours >= offset) return HoursToCalendarDate(ProlepticHours(r) + hours, kProlepticGregorian, date);
    if (!HoursToCalendarDate(JulianHours(kFirstGregorianDayJulianName) + (hours - offset), kJulianCalendar, date))
      return false;
  } else {
    // The offset turns negative for a reference inside the skipped days: 1582-10-10 is read as
    // Julian, lies 120 hours past the switch, and 0 hours after it is named 1582-10-20.
    const double offset = JulianHours(kFirstGregorianDayJulianName) - JulianHours(r);
    if (hours >= offset) {
      return HoursToCalendarDate(ProlepticHours(kFirstGregorianDay) + (hours - offset), kProlepticGregorian, date);
    }
    if (!HoursToCalendarDate(JulianHours(r) + hours, kJulianCalendar, date)) return false;
  }
  // A Julian instant rounded up to the switch is the switch: name it as the Gregorian day.
  if (!Before(*date, kFirstGregorianDayJulianName)) *date = kFirstGregorianDay;
  return true;
}

// Hours from `r` to `date` in the mixed calendar (dates inside the skipped days are Julian).
double MixedHoursBetween(const CalendarDate& r, const CalendarDate& date) {
  const bool r_gregorian = !Before(r, kFirstGregorianDay);
  const bool date_gregorian = !Before(date, kFirstGregorianDay);
  if (r_gregorian && date_gregorian) return ProlepticHours(date) - ProlepticHours(r);
  if (r_gregorian) {
    // The span is cut at the switch so that each difference stays within one count; both parts are
    // zero or negative here.
    return (JulianHours(date) - JulianHours(kFirstGregorianDayJulianName)) +
           (ProlepticHours(kFirstGregorianDay) - ProlepticHours(r));
  }
  if (date_gregorian) {
    return (ProlepticHours(date) - ProlepticHours(kFirstGregorianDay)) +
           (JulianHours(kFirstGregorianDayJulianName) - JulianHours(r));
  }
  return JulianHours(date) - JulianHours(r);
}

}  // namespace

int32_t CalendarFlagsOf(std::u16string_view name) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (const CalendarRow& row : kCalendarTable) {
    // Equal lengths keep the index inside both strings. An empty name matches no row and so falls
    // through to the mixed calendar.
    if (name.size() != row.name.size()) continue;
    size_t i = 0;
    while (i < name.size() && lower(name[i]) == static_cast<char16_t>(row.name[i])) ++i;
    if (i == name.size()) return row.flags;
  }
  return kMixedCalendar;
}

double CalendarDateToHours(const CalendarDateRecord& record) {
  const int32_t flags = record.flags;
  const bool chronological = IsChronological(flags);
  const int32_t month = record.date.month >= 1 && record.date.month <= 12 ? record.date.month : 1;
  const int64_t base_added = Has(flags, kBaseYear1970) ? 0 : record.base_year;
  const int64_t counted_year = chronological ? int64_t{record.date.year} + base_added : 0;
  // January and February come before the leap day and need no correction. A calendar without years
  // is tested as year 0.
  const int64_t leap_add = IsLeap(counted_year, flags) && month > 2 ? 1 : 0;
  const int64_t day_of_year =
      (HasMonthLengths(flags) ? kDaysBeforeMonth[month - 1] : 30 * (month - 1)) + int64_t{record.date.day} + leap_add;
  int64_t base = 0;
  int64_t year = 0;
  if (chronological) {
    base = Has(flags, kBaseYear1970) ? 1970 : record.base_year;
    year = Has(flags, kBaseYear1970) ? record.date.year : int64_t{record.date.year} + base;
  }
  const int64_t days = DaysBetweenYears(base, year, flags);
  // Day 1 adds no hours, hence the -1. For 1972-03-01 in the proleptic calendar: day of year 59 +
  // 1 + 1 = 61, plus 730 days for two years, gives 790 * 24 = 18960. An excess day or an hour of
  // 24 simply runs on into the following date, which CarryFullDay relies on.
  return static_cast<double>(day_of_year - 1 + days) * 24.0 + record.date.hour;
}

bool HoursToCalendarDate(double hours, int32_t flags, CalendarDate* date) {
  // NaN has to be caught here, as it would pass the range comparison below.
  if (date == nullptr || !std::isfinite(hours)) return false;
  // Floor keeps the time of day positive for instants before the start: -1 hour becomes day -1 at
  // 23:00, which is 1969-12-31.
  double whole_days = std::floor(hours / 24.0);
  if (std::fabs(whole_days) > kDayLimit) return false;
  // The time of day to the microsecond, carried into the day: a value a hair short of
  // midnight is the next day at 00:00.
  int64_t microsecond = std::llround((hours - whole_days * 24.0) * kMicrosecondsPerHour);
  if (microsecond < 0) microsecond = 0;
  if (microsecond >= kMicrosecondsPerDay) {
    whole_days += 1.0;
    microsecond -= kMicrosecondsPerDay;
  }
  const int64_t day = static_cast<int64_t>(whole_days) + 1;  // 1 is the first day of the base year

  const bool chronological = IsChronological(flags);
  const int64_t base = chronological ? 1970 : 0;
  // The year whose days hold `day`: an estimate from the mean year, then at most a step or two.
  int64_t y = base + static_cast<int64_t>(std::floor(static_cast<double>(day - 1) / MeanYearLength(flags)));
  while (DaysBetweenYears(base, y, flags) >= day) --y;
  while (DaysBetweenYears(base, y + 1, flags) < day) ++y;
  // The loops leave y as the year with days before it < day <= days through its end, so this lies
  // between 1 and the year's length.
  int64_t day_of_year = day - DaysBetweenYears(base, y, flags);

  const int64_t year = chronological ? (Has(flags, kBaseYear1970) ? y : y - base) : 0;
  if (!FitsInt32(year)) return false;
  const bool leap = IsLeap(chronological ? y : 0, flags);
  int32_t month = 1;
  // Day 61 of a leap year loses 31 and then 29, leaving March 1.
  while (month < 12 && day_of_year > MonthLength(month, leap, flags)) {
    day_of_year -= MonthLength(month, leap, flags);
    ++month;
  }
  // Written only after the last check, so a false return leaves the caller's date as it was.
  date->year = static_cast<int32_t>(year);
  date->month = static_cast<int16_t>(month);
  date->day = static_cast<int16_t>(day_of_year);
  date->hour = static_cast<double>(microsecond) / kMicrosecondsPerHour;
  return true;
}

bool ValueToCalendar(int32_t flags, std::string_view units, double value, CalendarDate* date) {
  if (date == nullptr) return false;
  TimeUnitCode code;
  CalendarDate r;
  if (!ParseTimeUnits(flags, units, &code, &r)) return false;
  if (flags == kMixedCalendar) {
    if (IsExactTime(code)) return MixedHoursToDate(r, ToHours(code, value), date);
    flags = kProlepticGregorian;  // whole months count alike on both sides of the switch
  }
  if (!IsAccepted(flags)) return false;
  const double reference_hours = CalendarDateToHours({r, 1970, flags});
  if (IsExactTime(code)) return HoursToCalendarDate(reference_hours + ToHours(code, value), flags, date);

  // The small nudge away from zero saves products that fall just short of a whole month:
  // 0.0833333333333 years times 12 is 0.9999999999996, which would otherwise truncate to 0. A real
  // fraction is dropped, so 1.5 seasons count 4 months.
  const double steps = MonthsPerStep(code) * value + (value < 0 ? -1e-10 : 1e-10);
  if (!std::isfinite(steps) || std::fabs(steps) > 2147483647.0) return false;
  const auto months = static_cast<int64_t>(std::trunc(steps));
  // Zero returns the reference itself with its day and time; other values land on the first of a
  // month.
  if (value == 0.0) {
    *date = r;
    return true;
  }
  CalendarDate start;
  // Passing the reference through hours normalizes it, so that start.month is a real month even if
  // the day ran past its month's end.
  if (!HoursToCalendarDate(reference_hours, flags, &start)) return false;
  const int64_t t = start.month + months;
  // Floor division by 12 on a month number that may be zero or negative. One month before January
  // 2000 gives t = 0, years = -1 and month 0 + 12 = 12, so 1999-12-01.
  const int64_t years = t - 1 >= 0 ? (t - 1) / 12 : t / 12 - 1;
  const int64_t year = int64_t{start.year} + years;
  if (!FitsInt32(year)) return false;
  const CalendarDate first{static_cast<int32_t>(year), static_cast<int16_t>(t - 12 * years), 1, 0.0};
  const int32_t base = IsChronological(flags) ? 1970 : 0;
  // Going through hours also sets the year back to 0 for a calendar without years.
  return HoursToCalendarDate(CalendarDateToHours({first, base, flags}), flags, date);
}

bool CalendarToValue(int32_t flags, const CalendarDate& date, std::string_view units, double* value) {
  if (value == nullptr) return false;
  TimeUnitCode code;
  CalendarDate r;
  if (!ParseTimeUnits(flags, units, &code, &r)) return false;
  if (flags == kMixedCalendar) {
    if (IsExactTime(code)) {
      *value = FromHours(code, MixedHoursBetween(r, date));
      return true;
    }
    // Matches the choice in ValueToCalendar, so that both directions count months alike.
    flags = kProlepticGregorian;
  }
  if (!IsAccepted(flags)) return false;
  const double reference_hours = CalendarDateToHours({r, 1970, flags});
  const double date_hours = CalendarDateToHours({date, 1970, flags});
  if (IsExactTime(code)) {
    double delta = date_hours - reference_hours;
    if (!IsChronological(flags)) {
      // A calendar without years folds the difference into one year.
      const double year_hours = Has(flags, kYearOf365) ? 8760.0 : Has(flags, kLeapYears) ? 8784.0 : 8640.0;
      // From December 31 to January 1 the raw difference is -8736 hours; adding one 8760-hour year
      // makes it 24.
      if (delta < 0 || delta >= year_hours) delta -= std::floor(delta / year_hours) * year_hours;
    }
    *value = FromHours(code, delta);
    return true;
  }
  CalendarDate from, to;
  if (!HoursToCalendarDate(reference_hours, flags, &from) || !HoursToCalendarDate(date_hours, flags, &to)) return false;
  int64_t months = 0;
  if (IsChronological(flags)) {
    // Only year and month count, not the day: January 31 to February 1 is one month.
    months = (int64_t{to.year} - from.year) * 12 - from.month + to.month;
  } else {
    months = to.month - from.month;
    // November to February is 2 - 11 = -9, wrapped to 3.
    if (months < 0) months += 12;
  }
  // Dividing the magnitude drops incomplete steps, so 14 months make 1 year; the sign is put back
  // from the order of the two instants.
  int64_t n = std::llabs(months) / MonthsPerStep(code);
  if (IsChronological(flags) && date_hours < reference_hours) n = -n;
  *value = static_cast<double>(n);
  return true;
}

bool CarryFullDay(int32_t flags, CalendarDate* date) {
  if (date == nullptr || date->hour < 24.0) return true;
  int32_t arithmetic = flags;
  // The mixed calendar needs one rule for the count, chosen by the side of the switch the date
  // lies on.
  if (flags == kMixedCalendar) arithmetic = Before(*date, kFirstGregorianDay) ? kJulianCalendar : kProlepticGregorian;
  if (!IsAccepted(arithmetic)) return false;
  CalendarDate next;
  if (!HoursToCalendarDate(CalendarDateToHours({*date, 1970, arithmetic}), arithmetic, &next)) return false;
  // Julian 1582-10-04 at 24:00 counts on to Julian 10-05, which is the switch itself and must
  // carry its Gregorian name.
  if (flags == kMixedCalendar && arithmetic == kJulianCalendar && !Before(next, kFirstGregorianDayJulianName))
    next = kFirstGregorianDay;
  *date = next;
  return true;
}

}  // namespace vexo
