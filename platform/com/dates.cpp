/*
 * Converts between OLE dates, split day and time values, and SYSTEMTIME. An OLE date counts days,
 * and its fraction is the time of day, running forwards even when the day is negative. Both
 * directions go through whole microseconds, so the sign rule stays in SplitOleDate and
 * JoinOleDate.
 */
#include "com/dates.h"

#include <cmath>

namespace platform {

bool SplitOleDate(DATE date, int64_t* ole_day, int64_t* microsecond_of_day) {
  if (ole_day == nullptr || microsecond_of_day == nullptr) return false;
  // Keeps out NaN, infinities and dates about a million years away, so the integer conversions
  // below cannot overflow.
  if (!std::isfinite(date) || std::fabs(date) >= 365.25e6) return false;
  const double whole = std::trunc(date);
  // Subtracting the whole part is exact; the fraction runs forwards from midnight on both sides
  // of day 0.
  const double fraction = std::fabs(date - whole);
  auto day = static_cast<int64_t>(whole);
  auto microsecond = static_cast<int64_t>(std::llround(fraction * static_cast<double>(kMicrosecondsPerDay)));
  // Rounding can reach a full 86400000000 microseconds, which is midnight of the next day.
  if (microsecond >= kMicrosecondsPerDay) {
    ++day;
    microsecond -= kMicrosecondsPerDay;
  }
  *ole_day = day;
  *microsecond_of_day = microsecond;
  return true;
}

DATE JoinOleDate(int64_t ole_day, int64_t microsecond_of_day) {
  const double fraction = static_cast<double>(microsecond_of_day) / static_cast<double>(kMicrosecondsPerDay);
  const auto day = static_cast<double>(ole_day);
  // Before day 0 the time is subtracted: day -1 at 06:00 is -1.25, not -0.75.
  return ole_day >= 0 ? day + fraction : day - fraction;
}

}  // namespace platform

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* out) {
  if (out == nullptr || !platform::IsOleDateInRange(date)) return FALSE;
  int64_t day = 0;
  int64_t microsecond = 0;
  if (!platform::SplitOleDate(date, &day, &microsecond)) return FALSE;
  constexpr int64_t kMillisecondsPerDay = platform::kMicrosecondsPerDay / 1000;
  // Rounds to the nearest millisecond: 1499 microseconds give 1, and 1500 give 2.
  int64_t millisecond = (microsecond + 500) / 1000;
  if (millisecond >= kMillisecondsPerDay) {
    ++day;
    millisecond -= kMillisecondsPerDay;
  }
  // Tested again because the carry may have moved the last valid day out of range.
  if (day < platform::kFirstOleDay || day > platform::kLastOleDay) return FALSE;
  const platform::CivilDate civil = platform::CivilFromOleDay(day);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(civil.year);
  st.wMonth = static_cast<WORD>(civil.month);
  st.wDay = static_cast<WORD>(civil.day);
  st.wDayOfWeek = static_cast<WORD>(platform::DayOfWeekFromOleDay(day));
  st.wHour = static_cast<WORD>(millisecond / 3'600'000);
  st.wMinute = static_cast<WORD>(millisecond / 60'000 % 60);
  st.wSecond = static_cast<WORD>(millisecond / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(millisecond % 1000);
  *out = st;
  return TRUE;
}

INT SystemTimeToVariantTime(SYSTEMTIME* time, DATE* out) {
  if (time == nullptr || out == nullptr) return FALSE;
  // The weekday field is not read; the date alone decides the result.
  const SYSTEMTIME& t = *time;
  if (t.wYear < 100 || t.wYear > 9999) return FALSE;
  if (t.wDay < 1 || t.wDay > platform::DaysInMonth(t.wYear, t.wMonth)) return FALSE;
  if (t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) return FALSE;
  const int64_t day = platform::OleDayFromCivil(t.wYear, t.wMonth, t.wDay);
  const int64_t millisecond = ((int64_t{t.wHour} * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
  *out = platform::JoinOleDate(day, millisecond * 1000);
  return TRUE;
}
