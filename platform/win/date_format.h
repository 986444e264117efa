// Date and time texts of the user-locale profile (GetDateFormatEx, GetTimeFormatEx) and the
// locale name of an LCID. Only the profile is known: its name, LOCALE_USER_DEFAULT and the
// profile's own LCID; the process locale is never read.
//
// Pictures: d dd (day), M MM (month), y yy (year in the century), yyyy (the full year, at least
// four digits) for dates; h hh (12-hour clock), H HH (24-hour clock), m mm, s ss, t (first
// letter of the marker), tt (the marker) for times; 'text' is copied as it stands ('' inside
// quotes is one quote); every other character is copied too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/dates.h"
#include "win/locale_profile.h"

inline constexpr LPCWSTR LOCALE_NAME_USER_DEFAULT = nullptr;
inline constexpr LPCWSTR LOCALE_NAME_SYSTEM_DEFAULT = u"!x-sys-default-locale";
constexpr int LOCALE_NAME_MAX_LENGTH = 85;
constexpr DWORD DATE_SHORTDATE = 0x00000001;

/// Writes the date of `time` in `format` (null: the profile's short date picture). Flags may be
/// 0 or DATE_SHORTDATE (the latter only without a format). Returns the characters written
/// including the terminator; with cch 0 the size needed (buffer not touched). 0 on failure:
/// an unknown locale name, other flags, a null time, a month or day that does not exist, a
/// picture element this profile does not write (ddd, MMM, g...), or a buffer too small.
/// The calendar argument is not read.
NIMBARA_PLATFORM_API int GetDateFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                                         LPWSTR buffer, int cch, LPCWSTR calendar);

/// As GetDateFormatEx for the time of day of `time` (null format: the profile's time picture).
/// Flags must be 0. Fails for an hour above 23, a minute or second above 59 or milliseconds
/// above 999; the date fields are not read.
NIMBARA_PLATFORM_API int GetTimeFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                                         LPWSTR buffer, int cch);

/// The profile's locale name (e.g. "en-US") for LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and
/// the profile's own LCID; "" for LOCALE_INVARIANT. Return value as GetDateFormatEx; 0 for any
/// other LCID or a buffer too small. Flags are not read.
NIMBARA_PLATFORM_API int LCIDToLocaleName(LCID locale, LPWSTR name, int cch, DWORD flags);

namespace platform {
/// The texts of GetDateFormatEx and GetTimeFormatEx for a given profile; nothing on the same
/// failures (a null picture is not allowed here: pass the profile's own).
NIMBARA_PLATFORM_API std::optional<std::u16string> FormatDatePicture(std::u16string_view picture,
                                                                     const SYSTEMTIME& time,
                                                                     const UserLocaleProfile& profile);
NIMBARA_PLATFORM_API std::optional<std::u16string> FormatTimePicture(std::u16string_view picture,
                                                                     const SYSTEMTIME& time,
                                                                     const UserLocaleProfile& profile);
}  // namespace platform
