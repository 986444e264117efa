// The host's user-locale profile: one object that date, time and number texts read.
// Defaults to US English; tests may set another.
#pragma once

#include <string>

#include "com/types.h"

namespace platform {
/// The order of day, month and year in date texts. `kNoOrder` is a profile that names none:
/// texts are then read month first.
enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay, kYearDayMonth, kNoOrder };

struct UserLocaleProfile {
  std::string name = "en-US";             // the locale name (LCIDToLocaleName)
  LCID lcid = 0x0409;
  std::u16string short_date = u"M/d/yyyy";  // GetDateFormatEx picture
  std::u16string time_format = u"h:mm:ss tt";
  std::u16string am = u"AM";
  std::u16string pm = u"PM";
  char16_t decimal_separator = u'.';
  char16_t thousands_separator = u',';
  DateOrder date_order = DateOrder::kMonthDayYear;
};

/// A copy of the current profile.
NIMBARA_PLATFORM_API UserLocaleProfile UserLocale();
NIMBARA_PLATFORM_API void SetUserLocale(const UserLocaleProfile& profile);
/// The US English profile (the default).
NIMBARA_PLATFORM_API UserLocaleProfile DefaultUserLocale();
}  // namespace platform
