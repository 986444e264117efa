// Date and time texts of the user-locale profile, their buffer rules, and locale names.
#include "win/date_format.h"

#include <gtest/gtest.h>

#include <string>

#include "qmbase/utf.h"
#include "test_profiles.h"

namespace {

// Does not check the fields, so a row can carry month 13 or hour 24 to the formatter. Day of week
// and milliseconds stay 0.
SYSTEMTIME At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  return t;
}

enum class Kind { kDate, kTime };

struct Row {
  const char* label;
  Kind kind;
  SYSTEMTIME time;
  const char16_t* picture;   // null: the profile's own
  const char16_t* expected;  // null: the call fails
};

// The null locale name means the user's locale, so a ScopedUserLocale in the caller changes the
// outcome. The buffer starts zeroed, which makes the text empty when a call fails without writing.
std::u16string Format(Kind kind, const SYSTEMTIME& time, const char16_t* picture, int* result) {
  char16_t buffer[100] = {};
  *result = kind == Kind::kDate ? GetDateFormatEx(nullptr, 0, &time, picture, buffer, 100, nullptr)
                                : GetTimeFormatEx(nullptr, 0, &time, picture, buffer, 100);
  return buffer;
}

void Check(const Row& row) {
  SCOPED_TRACE(row.label);
  int result = 0;
  const std::u16string text = Format(row.kind, row.time, row.picture, &result);
  // Has to come before the text comparison, which would read through the null pointer.
  if (row.expected == nullptr) {
    EXPECT_EQ(result, 0);
    return;
  }
  // UTF-8 lets the test library print a mismatch as text.
  EXPECT_EQ(qm::Utf16ToUtf8(text), qm::Utf16ToUtf8(row.expected));
  // The returned count includes the terminator: "5 h" gives 4.
  EXPECT_EQ(result, static_cast<int>(text.size() + 1));
}

TEST(DateAndTimeFormat, PicturesOfTheUsProfile) {
  // A null picture gives month, day and four-digit year, or a 12-hour time where hour 0 is 12 AM
  // and 13 is 1 PM. Inside quotes a doubled quote stands for one. ddd and MMM fail instead of
  // leaving a gap, and a letter of the other kind is copied as it is.
  const Row rows[] = {
      {"short date", Kind::kDate, At(2000, 1, 5), nullptr, u"1/5/2000"},
      {"padded", Kind::kDate, At(2000, 1, 5), u"dd/MM/yy", u"05/01/00"},
      {"ISO", Kind::kDate, At(2000, 12, 25), u"yyyy-MM-dd", u"2000-12-25"},
      {"year in the century", Kind::kDate, At(2005, 1, 5), u"y", u"5"},
      {"year 100 in four digits", Kind::kDate, At(100, 1, 1), nullptr, u"1/1/0100"},
      {"quoted literal", Kind::kDate, At(2000, 1, 5), u"'day' d", u"day 5"},
      {"quote inside quotes", Kind::kDate, At(2000, 1, 5), u"d 'o''clock'", u"5 o'clock"},
      {"time letters are literal in dates", Kind::kDate, At(2000, 1, 5), u"d h", u"5 h"},
      {"leap day", Kind::kDate, At(2000, 2, 29), nullptr, u"2/29/2000"},
      {"no leap day", Kind::kDate, At(1900, 2, 29), nullptr, nullptr},
      {"month 13", Kind::kDate, At(2000, 13, 1), nullptr, nullptr},
      {"day names are not written", Kind::kDate, At(2000, 1, 5), u"ddd", nullptr},
      {"month names are not written", Kind::kDate, At(2000, 1, 5), u"MMM", nullptr},
      {"afternoon", Kind::kTime, At(2000, 1, 5, 13, 5, 9), nullptr, u"1:05:09 PM"},
      {"half past midnight", Kind::kTime, At(2000, 1, 5, 0, 30, 0), nullptr, u"12:30:00 AM"},
      {"noon", Kind::kTime, At(2000, 1, 5, 12, 0, 0), nullptr, u"12:00:00 PM"},
      {"24-hour", Kind::kTime, At(2000, 1, 5, 13, 5, 9), u"HH:mm", u"13:05"},
      {"padded 12-hour", Kind::kTime, At(2000, 1, 5, 9, 5, 9), u"hh:mm:ss tt", u"09:05:09 AM"},
      {"short marker", Kind::kTime, At(2000, 1, 5, 13, 0, 0), u"h t", u"1 P"},
      {"date letters are literal in times", Kind::kTime, At(2000, 1, 5, 13, 0, 0), u"H 'h' d", u"13 h d"},
      {"hour 24", Kind::kTime, At(2000, 1, 5, 24, 0, 0), nullptr, nullptr},
      {"second 60", Kind::kTime, At(2000, 1, 5, 0, 0, 60), nullptr, nullptr},
  };
  for (const Row& row : rows) Check(row);
}

TEST(DateAndTimeFormat, PicturesOfAGermanProfile) {
  // Has to live through the loop below, because Format asks for the user's locale each time.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  // This profile has no AM or PM marker. Asking for one is no failure: "H tt" at 9 writes 9 and
  // the space, a count of 3.
  const Row rows[] = {
      {"short date", Kind::kDate, At(2000, 1, 5), nullptr, u"5.1.2000"},
      {"time", Kind::kTime, At(2000, 1, 5, 13, 5, 9), nullptr, u"13:05:09"},
      {"morning", Kind::kTime, At(2000, 1, 5, 9, 5, 9), nullptr, u"09:05:09"},
      {"a marker the profile lacks", Kind::kTime, At(2000, 1, 5, 9, 0, 0), u"H tt", u"9 "},
  };
  for (const Row& row : rows) Check(row);
}

TEST(DateAndTimeFormat, BufferSizesFlagsAndLocaleNames) {
  const SYSTEMTIME t = At(2000, 1, 5, 13, 5, 9);
  char16_t buffer[16] = {};
  // "1/5/2000" is 8 characters and its terminator.
  EXPECT_EQ(GetDateFormatEx(nullptr, 0, &t, nullptr, nullptr, 0, nullptr), 9);
  // Nine is the smallest buffer that works; with 8 the call returns 0 and does not report a
  // shortened text.
  EXPECT_EQ(GetDateFormatEx(nullptr, 0, &t, nullptr, buffer, 9, nullptr), 9);
  EXPECT_EQ(std::u16string(buffer), u"1/5/2000");
  EXPECT_EQ(GetDateFormatEx(nullptr, 0, &t, nullptr, buffer, 8, nullptr), 0);
  // "1:05:09 PM" is 10 characters, so 11 are needed and a buffer of 10 is refused.
  EXPECT_EQ(GetTimeFormatEx(nullptr, 0, &t, nullptr, nullptr, 0), 11);
  EXPECT_EQ(GetTimeFormatEx(nullptr, 0, &t, nullptr, buffer, 10), 0);
  // A null time is an error here, not a request for the current time.
  EXPECT_EQ(GetDateFormatEx(nullptr, 0, nullptr, nullptr, buffer, 16, nullptr), 0);
  EXPECT_EQ(GetDateFormatEx(nullptr, 0, &t, nullptr, buffer, -1, nullptr), 0);

  EXPECT_EQ(GetDateFormatEx(nullptr, DATE_SHORTDATE, &t, nullptr, buffer, 16, nullptr), 9);
  // A format flag and a picture exclude each other.
  EXPECT_EQ(GetDateFormatEx(nullptr, DATE_SHORTDATE, &t, u"d", buffer, 16, nullptr), 0);
  EXPECT_EQ(GetDateFormatEx(nullptr, 0x2, &t, nullptr, buffer, 16, nullptr), 0);
  EXPECT_EQ(GetTimeFormatEx(nullptr, 0x2, &t, nullptr, buffer, 16), 0);

  // Locale names match without regard to case. de-DE fails further down because the profile in
  // force is the US one.
  EXPECT_EQ(GetDateFormatEx(u"en-us", 0, &t, nullptr, buffer, 16, nullptr), 9);
  EXPECT_EQ(GetDateFormatEx(LOCALE_NAME_SYSTEM_DEFAULT, 0, &t, nullptr, buffer, 16, nullptr), 9);
  EXPECT_EQ(GetDateFormatEx(u"de-DE", 0, &t, nullptr, buffer, 16, nullptr), 0);
  EXPECT_EQ(GetTimeFormatEx(u"de-DE", 0, &t, nullptr, buffer, 16), 0);

  EXPECT_EQ(LCIDToLocaleName(LOCALE_USER_DEFAULT, buffer, 16, 0), 6);
  EXPECT_EQ(std::u16string(buffer), u"en-US");
  EXPECT_EQ(LCIDToLocaleName(0x0409, nullptr, 0, 0), 6);
  EXPECT_EQ(LCIDToLocaleName(LOCALE_USER_DEFAULT, buffer, 5, 0), 0);
  EXPECT_EQ(LCIDToLocaleName(0x0407, buffer, 16, 0), 0);
  // The invariant locale's name has no characters, so the count of 1 is just the terminator and
  // still differs from the 0 of a failure.
  EXPECT_EQ(LCIDToLocaleName(LOCALE_INVARIANT, buffer, 16, 0), 1);
  EXPECT_EQ(std::u16string(buffer), u"");

  // From here to the end of the test the user's locale is German: 0x0407, refused above, now has a
  // name, and 0x0409, accepted above, is refused.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  char16_t name[LOCALE_NAME_MAX_LENGTH] = {};
  EXPECT_EQ(LCIDToLocaleName(0x0407, name, LOCALE_NAME_MAX_LENGTH, 0), 6);
  EXPECT_EQ(std::u16string(name), u"de-DE");
  EXPECT_EQ(GetDateFormatEx(name, 0, &t, nullptr, buffer, 16, nullptr), 9);
  EXPECT_EQ(std::u16string(buffer), u"5.1.2000");
  EXPECT_EQ(LCIDToLocaleName(0x0409, buffer, 16, 0), 0);
}

}  // namespace
