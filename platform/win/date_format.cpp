#include "win/date_format.h"

#include <new>

#include "com/bstr.h"
#include "com/guard.h"
#include "qmbase/string.h"
#include "qmbase/utf.h"

namespace platform {
namespace {

// Selects the set of element letters: an h is plain text under kDate, a d is plain text under
// kTime.
enum class Mode { kDate, kTime };

// Builds the digits from the last one back; the do loop makes 0 come out as "0". min_digits pads
// but never cuts: 7 with 2 gives "07", 2024 with 2 stays "2024".
void AppendNumber(std::u16string& out, unsigned value, size_t min_digits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  if (digits.size() < min_digits) out.append(min_digits - digits.size(), u'0');
  out += digits;
}

// One run of a picture letter ("dd", "yyyy", "tt") written from the time; false when the run
// is not one this profile writes.
bool AppendElement(std::u16string& out, char16_t letter, size_t count, const SYSTEMTIME& t,
                   const UserLocaleProfile& profile) {
  const size_t pad = count >= 2 ? 2 : 1;
  switch (letter) {
    case u'd':
      if (count > 2) return false;
      AppendNumber(out, t.wDay, pad);
      return true;
    case u'M':
      if (count > 2) return false;
      AppendNumber(out, t.wMonth, pad);
      return true;
    case u'y':
      // Year 2005 gives "5" for y, "05" for yy and "2005" for three or more letters.
      if (count <= 2)
        AppendNumber(out, t.wYear % 100u, pad);
      else
        AppendNumber(out, t.wYear, 4);
      return true;
    case u'h': {
      // Hours 0 and 12 both leave 0 here and are written as 12, while 15 becomes 3.
      const unsigned hour = t.wHour % 12u;
      AppendNumber(out, hour == 0 ? 12 : hour, pad);
      return true;
    }
    case u'H':
      AppendNumber(out, t.wHour, pad);
      return true;
    case u'm':
      AppendNumber(out, t.wMinute, pad);
      return true;
    case u's':
      AppendNumber(out, t.wSecond, pad);
      return true;
    case u't': {
      const std::u16string& marker = t.wHour < 12 ? profile.am : profile.pm;
      // Taking the substring from position 0 is valid even on an empty marker, which then adds
      // nothing.
      out += count == 1 ? std::u16string_view(marker).substr(0, 1) : std::u16string_view(marker);
      return true;
    }
    default:
      return false;
  }
}

bool IsPictureLetter(char16_t c, Mode mode) {
  // g has no case in AppendElement, so listing it here makes an unquoted g fail the picture
  // instead of being copied as text.
  if (mode == Mode::kDate) return c == u'd' || c == u'M' || c == u'y' || c == u'g';
  return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
}

// Each pass consumes a quoted literal, one plain character or a whole run of one letter. In kTime
// mode at 15:00 the picture h 'o''clock' yields 3, then the blank, then o'clock with the doubled
// quote written once.
std::optional<std::u16string> Format(std::u16string_view picture, const SYSTEMTIME& t, const UserLocaleProfile& profile,
                                     Mode mode) {
  std::u16string out;
  size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // A quoted literal; '' inside it stands for one quote, an open quote runs to the end.
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += picture[i++];
      }
      continue;
    }
    if (!IsPictureLetter(c, mode)) {
      out += c;
      ++i;
      continue;
    }
    size_t count = 1;
    while (i + count < picture.size() && picture[i + count] == c) ++count;
    if (!AppendElement(out, c, count, t, profile)) return std::nullopt;
    i += count;
  }
  return out;
}

bool IsProfileLocale(LPCWSTR name, const UserLocaleProfile& profile) {
  // The user default is a null pointer, so it has to be settled before a view is built over name.
  if (name == LOCALE_NAME_USER_DEFAULT) return true;
  const std::u16string_view text(name, OleStrLen(name));
  return text == LOCALE_NAME_SYSTEM_DEFAULT || qm::EqualsNoCase(text, qm::Utf8ToUtf16(profile.name));
}

// Windows' answer for a text written into a caller's buffer.
int CopyOut(const std::u16string& text, LPWSTR buffer, int cch) {
  // The count includes the terminator: "1/2/2024" needs 9, so cch 0 answers 9, cch 8 answers 0 and
  // leaves the buffer alone, and cch 9 is filled exactly.
  const auto needed = static_cast<int>(text.size() + 1);
  if (cch == 0) return needed;
  if (cch < needed || buffer == nullptr) return 0;
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return needed;
}

}  // namespace

std::optional<std::u16string> FormatDatePicture(std::u16string_view picture, const SYSTEMTIME& time,
                                                const UserLocaleProfile& profile) {
  if (time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth)) return std::nullopt;
  return Format(picture, time, profile, Mode::kDate);
}

std::optional<std::u16string> FormatTimePicture(std::u16string_view picture, const SYSTEMTIME& time,
                                                const UserLocaleProfile& profile) {
  if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) return std::nullopt;
  return Format(picture, time, profile, Mode::kTime);
}

}  // namespace platform

int GetDateFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int cch,
                    LPCWSTR) {
  if (time == nullptr || cch < 0) return 0;
  if (flags != 0 && (flags != DATE_SHORTDATE || format != nullptr)) return 0;
  return platform::GuardOr(0, [&]() -> int {
    const platform::UserLocaleProfile profile = platform::UserLocale();
    if (!platform::IsProfileLocale(locale_name, profile)) return 0;
    const std::u16string_view picture =
        format ? std::u16string_view(format, OleStrLen(format)) : std::u16string_view(profile.short_date);
    const auto text = platform::FormatDatePicture(picture, *time, profile);
    return text ? platform::CopyOut(*text, buffer, cch) : 0;
  });
}

int GetTimeFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int cch) {
  if (time == nullptr || cch < 0 || flags != 0) return 0;
  return platform::GuardOr(0, [&]() -> int {
    const platform::UserLocaleProfile profile = platform::UserLocale();
    if (!platform::IsProfileLocale(locale_name, profile)) return 0;
    const std::u16string_view picture =
        format ? std::u16string_view(format, OleStrLen(format)) : std::u16string_view(profile.time_format);
    const auto text = platform::FormatTimePicture(picture, *time, profile);
    return text ? platform::CopyOut(*text, buffer, cch) : 0;
  });
}

int LCIDToLocaleName(LCID locale, LPWSTR name, int cch, DWORD) {
  if (cch < 0) return 0;
  return platform::GuardOr(0, [&]() -> int {
    const platform::UserLocaleProfile profile = platform::UserLocale();
    if (locale == LOCALE_INVARIANT) return platform::CopyOut(std::u16string(), name, cch);
    if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != profile.lcid) return 0;
    return platform::CopyOut(qm::Utf8ToUtf16(profile.name), name, cch);
  });
}
