// Values as text in the user's locale, values as doubles, and numbers written as text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "com/dates.h"
#include "com/variant.h"
#include "nimbara/testing.h"
#include "platform/test_profiles.h"
#include "qmbase/string.h"

namespace {

using namespace vexo::testing;

// Adds the time as a fraction of a day to the day number. For 2 January 2003, 12:34:56, that is
// 37623 + 45296 / 86400, about 37623.524. The divisor is a double, as an integer division would
// drop the time.
DATE Date(int64_t year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<double>(platform::OleDayFromCivil(year, month, day)) +
         (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The text VariantToDisplayText gives a value; "" when it fails.
std::u16string Display(const qm::Variant& value, HRESULT* hr = nullptr) {
  // The call gets a copy, so the caller's const value stays out of its reach.
  qm::Variant source(value), out;
  const HRESULT result = VariantToDisplayText(&out, &source, VT_BSTR);
  if (hr) *hr = result;
  // bstrVal is meaningful only when the type is VT_BSTR, so both the result code and the type are
  // checked before it is read.
  return SUCCEEDED(result) && out.vt == VT_BSTR ? std::u16string(BstrView(out.bstrVal)) : u"";
}

// What the platform's own type change makes of a value.
std::u16string ChangeTypeText(const qm::Variant& value) {
  // Uses the user's default locale. A failure is recorded as a test failure, and the result is
  // then "".
  qm::Variant out;
  EXPECT_EQ(VariantChangeTypeEx(&out, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR), S_OK);
  return out.vt == VT_BSTR ? std::u16string(BstrView(out.bstrVal)) : u"";
}

TEST(DisplayText, DatesAreTheShortDateAndTheTimeUnlessMidnight) {
  struct Case {
    const char* label;
    DATE date;
    std::u16string us;
    std::u16string german;
  };
  // In -1.25 the whole part is the day before day 0, 29 December 1899, and the fraction counts
  // forward from its midnight: 0.25 is 6:00. The range ends at 2958465, 31 December 9999, so
  // 2958466 is one day too far. Likewise -657435 is the day before 1 January 100. Such dates give
  // the "<?>" text with S_OK, not a failure.
  const Case cases[] = {
      {"midnight", Date(2003, 1, 2), u"1/2/2003", u"2.1.2003"},
      {"with time", Date(2003, 1, 2, 12, 34, 56), u"1/2/2003 12:34:56 PM", u"2.1.2003 12:34:56"},
      {"morning", Date(2003, 1, 2, 0, 0, 1), u"1/2/2003 12:00:01 AM", u"2.1.2003 00:00:01"},
      {"before day 0 keeps a forward time", -1.25, u"12/29/1899 6:00:00 AM", u"29.12.1899 06:00:00"},
      {"first calendar day", Date(1601, 1, 1), u"1/1/1601", u"1.1.1601"},
      {"last day", Date(9999, 12, 31, 23, 59, 59), u"12/31/9999 11:59:59 PM", u"31.12.9999 23:59:59"},
      {"after 9999", 2958466.0, u"<?>", u"<?>"},
      {"far after", 1e9, u"<?>", u"<?>"},
      {"before 100", -657435.0, u"<?>", u"<?>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Display(qm::Variant::Date(c.date), &hr), c.us);
    EXPECT_EQ(hr, S_OK);
    // Lasts until the end of this pass of the loop, so the next row's first check runs in the US
    // format again.
    test_profiles::ScopedUserLocale german(test_profiles::German());
    EXPECT_EQ(Display(qm::Variant::Date(c.date)), c.german);
  }
}

TEST(DisplayText, DatesBefore1601AreTheTypeChangesText) {
  for (const DATE date : {Date(1600, 12, 31), Date(1600, 12, 31, 8, 0, 0), Date(100, 1, 1)}) {
    SCOPED_TRACE(date);
    const std::u16string expected = ChangeTypeText(qm::Variant::Date(date));
    // Both helpers return "" on failure, so without this check two failures would compare as
    // equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Display(qm::Variant::Date(date)), expected);
  }
  // Pins one result to a fixed text, as the loop only compares the two conversions with each
  // other.
  EXPECT_EQ(ChangeTypeText(qm::Variant::Date(Date(1600, 12, 31))), u"12/31/1600");
}

TEST(DisplayText, OtherValuesAreTheTypeChangeInTheUsersLocale) {
  EXPECT_EQ(Display(qm::Variant::R8(1.5)), u"1.5");
  EXPECT_EQ(Display(qm::Variant::I2(-7)), u"-7");
  {
    test_profiles::ScopedUserLocale german(test_profiles::German());
    EXPECT_EQ(Display(qm::Variant::R8(1.5)), u"1,5");
    EXPECT_EQ(Display(qm::Variant::R4(-0.25f)), u"-0,25");
  }
  // Text to a date, and a date to a number.
  qm::Variant text = qm::Variant::Text(u"1/2/2003"), date;
  // The German locale ended with the block above, so "1/2/2003" is read month first, as 2 January.
  // The date then becomes the number 37623.
  ASSERT_EQ(VariantToDisplayText(&date, &text, VT_DATE), S_OK);
  ASSERT_EQ(date.vt, VT_DATE);
  EXPECT_EQ(date.date, Date(2003, 1, 2));
  qm::Variant number;
  ASSERT_EQ(VariantToDisplayText(&number, &date, VT_R8), S_OK);
  EXPECT_EQ(number.vt, VT_R8);
  EXPECT_EQ(number.dblVal, Date(2003, 1, 2));
  // The change's own failure comes back as it is.
  qm::Variant word = qm::Variant::Text(u"abc");
  // Text that is no number keeps the error code of the type change. There is no marker text here
  // as there is for dates out of range.
  EXPECT_EQ(VariantToDisplayText(&number, &word, VT_R8), DISP_E_TYPEMISMATCH);
}

TEST(DisplayText, NullPointersAreInvalidAndTheChangeMayBeInPlace) {
  qm::Variant v = qm::Variant::Date(Date(2003, 1, 2, 12, 34, 56));
  EXPECT_EQ(VariantToDisplayText(nullptr, &v, VT_BSTR), E_INVALIDARG);
  EXPECT_EQ(VariantToDisplayText(&v, nullptr, VT_BSTR), E_INVALIDARG);
  ASSERT_EQ(VariantToDisplayText(&v, &v, 0, VT_BSTR), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(BstrView(v.bstrVal), u"1/2/2003 12:34:56 PM");
  // Source and target are the same variant, so the old text is needed until the date has been read
  // from it.
  ASSERT_EQ(VariantToDisplayText(&v, &v, VT_DATE), S_OK);  // and back, the text released
  EXPECT_EQ(v.vt, VT_DATE);
  // 3000000 lies past the last valid day, 2958465, so the marker text replaces the date in the
  // same variant.
  qm::Variant far = qm::Variant::Date(3e6);
  ASSERT_EQ(VariantToDisplayText(&far, &far, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(far.bstrVal), u"<?>");
}

TEST(DisplayText, NumericValuesBecomeDoublesAndOthersTheFallback) {
  struct Case {
    const char* label;
    qm::Variant value;
    std::optional<double> number;
  };
  qm::Variant as_int, as_uint;
  as_int.vt = VT_INT;
  as_int.intVal = -9;
  as_uint.vt = VT_UINT;
  // Above the signed 32-bit range: read as a signed integer, it would come out as -294967296.
  as_uint.uintVal = 4000000000u;
  // A double holds 53 significant bits, so 2^53 + 1 rounds to 9007199254740992 and the largest
  // UI8, 2^64 - 1, rounds up to 2^64. The nearest float to 0.1 stays that float's value when
  // widened. Dates and booleans are stored as numbers but count as none here.
  const Case cases[] = {
      {"I1", qm::Variant::I1(-128), -128.0},
      {"UI1", qm::Variant::UI1(255), 255.0},
      {"I2", qm::Variant::I2(-32768), -32768.0},
      {"UI2", qm::Variant::UI2(65535), 65535.0},
      {"I4", qm::Variant::I4(-2147483647 - 1), -2147483648.0},
      {"INT", as_int, -9.0},
      {"UI4", qm::Variant::UI4(4294967295u), 4294967295.0},
      {"UINT", as_uint, 4000000000.0},
      {"R4 widened exactly", qm::Variant::R4(0.1f), static_cast<double>(0.1f)},
      {"R8", qm::Variant::R8(-1e300), -1e300},
      {"I8 rounded", qm::Variant::I8((int64_t{1} << 53) + 1), 9007199254740992.0},
      {"I8 negative", qm::Variant::I8(-5), -5.0},
      {"UI8 above 2^63", qm::Variant::UI8(~uint64_t{0}), 18446744073709551616.0},
      {"DATE", qm::Variant::Date(2.0), std::nullopt},
      {"BOOL", qm::Variant::Bool(true), std::nullopt},
      {"BSTR", qm::Variant::Text(u"5"), std::nullopt},
      {"EMPTY", qm::Variant(), std::nullopt},
      {"NULL", qm::Variant::Null(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One rule seen through three functions: where NumericValue has no number, the others return
    // DBL_MAX or 0.0. Text such as "5" takes the fallback too, as it is not parsed here.
    EXPECT_EQ(NumericValue(c.value), c.number);
    EXPECT_EQ(VariantToDoubleOrMax(&c.value), c.number.value_or(DBL_MAX));
    EXPECT_EQ(VariantToDoubleOrZero(c.value), c.number.value_or(0.0));
  }
  EXPECT_EQ(VariantToDoubleOrMax(nullptr), DBL_MAX);
  qm::Variant text = qm::Variant::Text(u"kept");
  VariantToDoubleOrZero(text);
  // The conversion only reads its argument, so the text is still there afterwards.
  EXPECT_EQ(BstrView(text.bstrVal), u"kept");
}

TEST(DisplayText, TextValuesTakeTheTargetTypeWhenTheyAreNumbers) {
  struct Case {
    const char* label;
    qm::Variant source;
    VARTYPE target;
    VARTYPE vartype;
    double number;        // for a numeric result
    std::u16string text;  // for a text result
  };
  // Only text is converted. " 12.5 " becomes the short 12, and "99999" stays text because a short
  // ends at 32767. A value that is already a number ignores the target, so the double -999 is not
  // narrowed to a float.
  const Case cases[] = {
      {"float", qm::Variant::Text(u"-9999"), VT_R4, VT_R4, -9999.0, u""},
      {"short truncates", qm::Variant::Text(u" 12.5 "), VT_I2, VT_I2, 12.0, u""},
      {"byte", qm::Variant::Text(u"-3"), VT_I1, VT_I1, -3.0, u""},
      {"no number stays text", qm::Variant::Text(u"none"), VT_R4, VT_BSTR, 0, u"none"},
      {"too large for the target stays text", qm::Variant::Text(u"99999"), VT_I2, VT_BSTR, 0, u"99999"},
      {"a text target keeps the text", qm::Variant::Text(u"5"), VT_BSTR, VT_BSTR, 0, u"5"},
      {"numbers keep their own type", qm::Variant::R8(-999.0), VT_R4, VT_R8, -999.0, u""},
      {"and integers too", qm::Variant::I4(7), VT_I2, VT_I4, 7.0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts with other text, so a result that was never written shows up in the type or text
    // check.
    qm::Variant out = qm::Variant::Text(u"overwritten");
    ConvertStringVariant(c.source, c.target, &out);
    ASSERT_EQ(out.vt, c.vartype);
    if (out.vt == VT_BSTR) {
      EXPECT_EQ(BstrView(out.bstrVal), c.text);
    } else {
      EXPECT_EQ(NumericValue(out), c.number);
    }
    // In place gives the same.
    qm::Variant same(c.source);
    ConvertStringVariant(same, c.target, &same);
    EXPECT_EQ(same.vt, c.vartype);
  }
  // From here on the comma is the decimal sign, so the text "1,5" converts to 1.5. Attribute text
  // is stricter: the next test expects no number for "1,5".
  test_profiles::ScopedUserLocale german(test_profiles::German());
  qm::Variant comma = qm::Variant::Text(u"1,5");
  ConvertStringVariant(comma, VT_R8, &comma);
  ASSERT_EQ(comma.vt, VT_R8);
  EXPECT_EQ(comma.dblVal, 1.5);
}

TEST(DisplayText, AnAttributeTextIsANumberOnlyWhenItIsOneDecimalNumber) {
  using namespace std::string_literals;
  struct Case {
    std::u16string text;
    std::optional<double> number;
  };
  // Blanks, tabs and newlines around the number are allowed, but anything else left over refuses
  // the whole text. The s suffix keeps the NUL inside the string, where a plain literal would end.
  // The text is cut there, so "12" counts as a number, while a NUL at the start leaves nothing to
  // read.
  const Case cases[] = {
      {u"0.005", 0.005},
      {u" -32767 ", -32767.0},
      {u"\t3\n", 3.0},
      {u"+2.5", 2.5},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"1e5", 1e5},
      {u"1.e+34", 1e34},
      {u"-1.E-3", -0.001},
      {u"12\0trailing"s, 12.0},     // cut at the NUL
      {u"-1.e+34f", std::nullopt},  // a type suffix
      {u"1.5d", std::nullopt},
      {u"nan", std::nullopt},
      {u"NaN", std::nullopt},
      {u"inf", std::nullopt},
      {u"-Infinity", std::nullopt},
      {u"1e400", std::nullopt},  // beyond the double range
      {u"0x10", std::nullopt},
      {u"1,5", std::nullopt},
      {u"1 2", std::nullopt},
      {u"--1", std::nullopt},
      {u"+-1", std::nullopt},
      {u"1e", std::nullopt},
      {u".", std::nullopt},
      {u"-", std::nullopt},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"\0 5"s, std::nullopt},
      {u"\uFF13", std::nullopt},  // a full-width digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.text));
    EXPECT_EQ(TextAttributeNumber(std::u16string_view(c.text)), c.number);
    // The same text as UTF-8 must give the same answer through the narrow overload. The full-width
    // digit becomes three bytes there and is still refused. The temporary string lives until the
    // call is done, so the view into it stays valid.
    EXPECT_EQ(TextAttributeNumber(std::string_view(qm::Utf16ToUtf8(c.text))), c.number);
  }
}

}  // namespace
