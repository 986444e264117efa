// VariantChangeTypeEx: narrowing and overflow between numbers, numbers and dates as text in the
// user-locale profile, and text read back.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/variant.h"
#include "qmbase/string.h"
#include "qmbase/utf.h"
#include "test_profiles.h"

namespace {

using qm::Variant;

// Gives the shortest digits that read back as the same value. As a template it keeps a float a
// float: 0.1f prints as 0.1, whereas widened to double it would print 0.10000000149011612.
// std::to_chars writes no terminator, so r.ptr marks the end.
template <class T>
std::string Real(T v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// "VT value" with the value as the union member of the VARTYPE holds it.
std::string Describe(const VARIANT& v) {
  // The type name is part of the text, so comparing two descriptions also compares their types: I4
  // and INT hold the same kind of number but do not compare equal. Reading the member that belongs
  // to vt matters because all of them share storage.
  switch (v.vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_NULL:
      return "NULL";
    case VT_I1:
      // The cast fixes the sign, since plain char is unsigned on some platforms and -128 would
      // then print as 128.
      return "I1 " + std::to_string(static_cast<int8_t>(v.cVal));
    case VT_UI1:
      return "UI1 " + std::to_string(v.bVal);
    case VT_I2:
      return "I2 " + std::to_string(v.iVal);
    case VT_UI2:
      return "UI2 " + std::to_string(v.uiVal);
    case VT_I4:
      return "I4 " + std::to_string(v.lVal);
    case VT_INT:
      return "INT " + std::to_string(v.intVal);
    case VT_UI4:
      return "UI4 " + std::to_string(v.ulVal);
    case VT_UINT:
      return "UINT " + std::to_string(v.uintVal);
    case VT_I8:
      return "I8 " + std::to_string(v.llVal);
    case VT_UI8:
      return "UI8 " + std::to_string(v.ullVal);
    case VT_R4:
      return "R4 " + Real(v.fltVal);
    case VT_R8:
      return "R8 " + Real(v.dblVal);
    case VT_DATE:
      return "DATE " + Real(v.date);
    case VT_BOOL:
      return "BOOL " + std::to_string(v.boolVal);
    case VT_BSTR:
      return "BSTR " + qm::Utf16ToUtf8(BstrView(v.bstrVal));
    // Other types show just their number, so two values of such a type would look alike.
    default:
      return "VT " + std::to_string(v.vt);
  }
}

// One conversion and its outcome. expected is a borrowed pointer, so a row that points into a
// std::string needs that string to live until the row has been checked.
struct Row {
  const char* label;
  Variant source;
  VARTYPE target;
  HRESULT hr;
  const char* expected;  // Describe() of the result; ignored on failure
};

// Converts into a destination that holds a text, so that a failure can be seen to leave it.
void Check(const Row& row, WORD flags = 0) {
  SCOPED_TRACE(row.label);
  Variant destination = Variant::Text(u"untouched");
  EXPECT_EQ(VariantChangeTypeEx(&destination, &row.source, LOCALE_USER_DEFAULT, flags, row.target), row.hr);
  // On failure both the type and the text of the destination must be as before, so a conversion
  // has to finish its work before it clears the destination.
  EXPECT_EQ(Describe(destination), SUCCEEDED(row.hr) ? std::string(row.expected) : "BSTR untouched");
}

Variant Text(const char* utf8) { return Variant::Text(qm::Utf8ToUtf16(utf8)); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The range test applies to the truncated value, not to the source. For I4, 2147483647.9 becomes
// 2147483647 and fits, while 2^31 does not; at the low end -2147483648.9 fits and -2147483649 does
// not. By the same rule -0.5 becomes 0 and fits the unsigned UI1, but -1 overflows.
TEST(VariantChangeTypeEx, NumbersNarrowWithOverflowAndTruncateTowardZero) {
  // The 64-bit limits need care because the largest I8 has no exact double: converted, it rounds
  // up to 2^63, and a comparison with "at most the maximum" would let 2^63 through. The doubles
  // next below 2^63 and 2^64 must still pass. VARIANT_TRUE is -1 and goes into UI1 as 255, unlike
  // the number -1, which overflows. R4 takes NaN and infinity as they are and turns 1e-50 into 0,
  // but refuses a finite value beyond its range.
  const Row rows[] = {
      {"just below 2^31", Variant::R8(2147483647.9), VT_I4, S_OK, "I4 2147483647"},
      {"2^31 into I4", Variant::R8(0x1p31), VT_I4, DISP_E_OVERFLOW, ""},
      {"2^31 into INT", Variant::R8(0x1p31), VT_INT, DISP_E_OVERFLOW, ""},
      {"-2^31 - 0.9", Variant::R8(-2147483648.9), VT_I4, S_OK, "I4 -2147483648"},
      {"-2^31 - 1", Variant::R8(-2147483649.0), VT_I4, DISP_E_OVERFLOW, ""},
      {"2^31 into UI4", Variant::R8(0x1p31), VT_UI4, S_OK, "UI4 2147483648"},
      {"2^32 into UINT", Variant::R8(0x1p32), VT_UINT, DISP_E_OVERFLOW, ""},
      {"2^63 into I8", Variant::R8(0x1p63), VT_I8, DISP_E_OVERFLOW, ""},
      {"largest double below 2^63", Variant::R8(9223372036854774784.0), VT_I8, S_OK, "I8 9223372036854774784"},
      {"-2^63 into I8", Variant::R8(-0x1p63), VT_I8, S_OK, "I8 -9223372036854775808"},
      {"2^64 into UI8", Variant::R8(0x1p64), VT_UI8, DISP_E_OVERFLOW, ""},
      {"largest double below 2^64", Variant::R8(18446744073709549568.0), VT_UI8, S_OK, "UI8 18446744073709549568"},
      {"-0.5 into UI1", Variant::R8(-0.5), VT_UI1, S_OK, "UI1 0"},
      {"-1 into UI1", Variant::R8(-1.0), VT_UI1, DISP_E_OVERFLOW, ""},
      {"2.9 truncates", Variant::R8(2.9), VT_I2, S_OK, "I2 2"},
      {"-2.9 truncates", Variant::R8(-2.9), VT_I2, S_OK, "I2 -2"},
      {"float 255.99 into UI1", Variant::R4(255.99f), VT_UI1, S_OK, "UI1 255"},
      {"NaN into I4", Variant::R8(kNaN), VT_I4, DISP_E_OVERFLOW, ""},
      {"infinity into I8", Variant::R8(kInf), VT_I8, DISP_E_OVERFLOW, ""},
      {"1e39 into R4", Variant::R8(1e39), VT_R4, DISP_E_OVERFLOW, ""},
      {"-1e39 into R4", Variant::R8(-1e39), VT_R4, DISP_E_OVERFLOW, ""},
      {"largest float as double", Variant::R8(3.4028234663852886e38), VT_R4, S_OK, "R4 3.4028235e+38"},
      {"infinity into R4", Variant::R8(kInf), VT_R4, S_OK, "R4 inf"},
      {"NaN into R4", Variant::R8(kNaN), VT_R4, S_OK, "R4 nan"},
      {"1e-50 into R4", Variant::R8(1e-50), VT_R4, S_OK, "R4 0"},
      {"I4 -1 into UI4", Variant::I4(-1), VT_UI4, DISP_E_OVERFLOW, ""},
      {"I4 256 into UI1", Variant::I4(256), VT_UI1, DISP_E_OVERFLOW, ""},
      {"I4 255 into UI1", Variant::I4(255), VT_UI1, S_OK, "UI1 255"},
      {"I2 -129 into I1", Variant::I2(-129), VT_I1, DISP_E_OVERFLOW, ""},
      {"I2 -128 into I1", Variant::I2(-128), VT_I1, S_OK, "I1 -128"},
      {"UI2 65535 into I2", Variant::UI2(65535), VT_I2, DISP_E_OVERFLOW, ""},
      {"UI4 max into I4", Variant::UI4(4294967295u), VT_I4, DISP_E_OVERFLOW, ""},
      {"UI4 max into I8", Variant::UI4(4294967295u), VT_I8, S_OK, "I8 4294967295"},
      {"UI8 2^63 into I8", Variant::UI8(9223372036854775808ull), VT_I8, DISP_E_OVERFLOW, ""},
      {"I8 min into UI8", Variant::I8(std::numeric_limits<int64_t>::min()), VT_UI8, DISP_E_OVERFLOW, ""},
      {"UI8 max into R8", Variant::UI8(std::numeric_limits<uint64_t>::max()), VT_R8, S_OK, "R8 18446744073709551616"},
      {"I8 2^53 + 1 into R4", Variant::I8(9007199254740993), VT_R4, S_OK, "R4 9.007199e+15"},
      {"VARIANT_TRUE into I2", Variant::Bool(true), VT_I2, S_OK, "I2 -1"},
      {"VARIANT_TRUE into UI1", Variant::Bool(true), VT_UI1, S_OK, "UI1 255"},
      {"VARIANT_FALSE into R8", Variant::Bool(false), VT_R8, S_OK, "R8 0"},
      {"5 into BOOL", Variant::I4(5), VT_BOOL, S_OK, "BOOL -1"},
      {"-0.0 into BOOL", Variant::R8(-0.0), VT_BOOL, S_OK, "BOOL 0"},
  };
  for (const Row& row : rows) Check(row);
}

// The whole part of a DATE is the day and the fraction is the time of day, counted forward even
// when the day is negative. So -657434.99 is late on the first day of year 100, not the day
// before, and the limits are open: above -657435 and below 2958466. Integers pass the same check,
// which is why I4 3000000 overflows.
TEST(VariantChangeTypeEx, DatesAreTheirDoubleInsideTheYears100To9999) {
  const Row rows[] = {
      {"DATE to R8", Variant::Date(36526.5), VT_R8, S_OK, "R8 36526.5"},
      {"DATE to I4 truncates", Variant::Date(1.75), VT_I4, S_OK, "I4 1"},
      {"negative DATE to I4", Variant::Date(-1.25), VT_I4, S_OK, "I4 -1"},
      {"DATE to R4", Variant::Date(0.5), VT_R4, S_OK, "R4 0.5"},
      {"R8 to DATE", Variant::R8(-1.25), VT_DATE, S_OK, "DATE -1.25"},
      {"first day of year 100", Variant::R8(-657434.0), VT_DATE, S_OK, "DATE -657434"},
      {"its last hour", Variant::R8(-657434.99), VT_DATE, S_OK, "DATE -657434.99"},
      {"before year 100", Variant::R8(-657435.0), VT_DATE, DISP_E_OVERFLOW, ""},
      {"after year 9999", Variant::R8(2958466.0), VT_DATE, DISP_E_OVERFLOW, ""},
      {"I4 after year 9999", Variant::I4(3000000), VT_DATE, DISP_E_OVERFLOW, ""},
      {"NaN to DATE", Variant::R8(kNaN), VT_DATE, DISP_E_OVERFLOW, ""},
      {"I2 to DATE", Variant::I2(2), VT_DATE, S_OK, "DATE 2"},
  };
  for (const Row& row : rows) Check(row);
}

// EMPTY converts to the zero value of the target, or to an empty text, whereas NULL converts to
// nothing but itself. Two errors are kept apart: DISP_E_TYPEMISMATCH for a known type without a
// conversion, such as VT_CY, and DISP_E_BADVARTYPE for an unknown type or an array.
TEST(VariantChangeTypeEx, EmptyNullAndTypesItDoesNotConvert) {
  const Row rows[] = {
      {"EMPTY to I4", Variant(), VT_I4, S_OK, "I4 0"},
      {"EMPTY to R8", Variant(), VT_R8, S_OK, "R8 0"},
      {"EMPTY to BOOL", Variant(), VT_BOOL, S_OK, "BOOL 0"},
      {"EMPTY to DATE", Variant(), VT_DATE, S_OK, "DATE 0"},
      {"EMPTY to BSTR", Variant(), VT_BSTR, S_OK, "BSTR "},
      {"EMPTY to NULL", Variant(), VT_NULL, S_OK, "NULL"},
      {"NULL to NULL", Variant::Null(), VT_NULL, S_OK, "NULL"},
      {"NULL to I4", Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"NULL to BSTR", Variant::Null(), VT_BSTR, DISP_E_TYPEMISMATCH, ""},
      {"NULL to EMPTY", Variant::Null(), VT_EMPTY, DISP_E_TYPEMISMATCH, ""},
      {"R8 to EMPTY", Variant::R8(1.0), VT_EMPTY, S_OK, "EMPTY"},
      {"R8 to NULL", Variant::R8(1.0), VT_NULL, DISP_E_TYPEMISMATCH, ""},
      {"R8 to currency", Variant::R8(1.0), VT_CY, DISP_E_TYPEMISMATCH, ""},
      {"R8 to an unknown VARTYPE", Variant::R8(1.0), 0x7FF, DISP_E_BADVARTYPE, ""},
      {"R8 to an array", Variant::R8(1.0), VT_ARRAY | VT_R8, DISP_E_BADVARTYPE, ""},
      {"same type is a copy", Text("text"), VT_BSTR, S_OK, "BSTR text"},
  };
  for (const Row& row : rows) Check(row);

  // A valid variant fills the other position, so each call below has exactly one null argument.
  Variant number = Variant::R8(1.0);
  EXPECT_EQ(VariantChangeTypeEx(nullptr, &number, LOCALE_USER_DEFAULT, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeTypeEx(&number, nullptr, LOCALE_USER_DEFAULT, 0, VT_I4), E_INVALIDARG);
}

// A double prints with at most 15 significant digits and a float with 7. The exponent form starts
// when the number needs more digits than that before the point, or when it is below 0.0001:
// 123456789012345 stays plain and 1e15 becomes 1E+15. The float 16777216 has 8 digits, so it is
// rounded to 1.677722E+07. Exponents have at least two digits, and negative zero loses its sign.
TEST(VariantChangeTypeEx, NumbersBecomeTextAsAutomationPrintsThem) {
  const Row rows[] = {
      {"0.1", Variant::R8(0.1), VT_BSTR, S_OK, "BSTR 0.1"},
      {"1e20", Variant::R8(1e20), VT_BSTR, S_OK, "BSTR 1E+20"},
      {"1e15", Variant::R8(1e15), VT_BSTR, S_OK, "BSTR 1E+15"},
      {"15 digits", Variant::R8(123456789012345.0), VT_BSTR, S_OK, "BSTR 123456789012345"},
      {"a third", Variant::R8(1.0 / 3), VT_BSTR, S_OK, "BSTR 0.333333333333333"},
      {"1e-5", Variant::R8(1e-5), VT_BSTR, S_OK, "BSTR 1E-05"},
      {"0.0001", Variant::R8(0.0001), VT_BSTR, S_OK, "BSTR 0.0001"},
      {"-2.5", Variant::R8(-2.5), VT_BSTR, S_OK, "BSTR -2.5"},
      {"negative zero", Variant::R8(-0.0), VT_BSTR, S_OK, "BSTR 0"},
      {"1e-300", Variant::R8(1e-300), VT_BSTR, S_OK, "BSTR 1E-300"},
      {"NaN", Variant::R8(kNaN), VT_BSTR, S_OK, "BSTR NaN"},
      {"float 0.1", Variant::R4(0.1f), VT_BSTR, S_OK, "BSTR 0.1"},
      {"float a third", Variant::R4(1.0f / 3), VT_BSTR, S_OK, "BSTR 0.3333333"},
      {"float of 7 digits", Variant::R4(1234567.0f), VT_BSTR, S_OK, "BSTR 1234567"},
      {"float of 8 digits", Variant::R4(16777216.0f), VT_BSTR, S_OK, "BSTR 1.677722E+07"},
      {"float 1e8", Variant::R4(1e8f), VT_BSTR, S_OK, "BSTR 1E+08"},
      {"I1 -128", Variant::I1(-128), VT_BSTR, S_OK, "BSTR -128"},
      {"UI1 255", Variant::UI1(255), VT_BSTR, S_OK, "BSTR 255"},
      {"I8 min", Variant::I8(std::numeric_limits<int64_t>::min()), VT_BSTR, S_OK, "BSTR -9223372036854775808"},
      {"UI8 max", Variant::UI8(std::numeric_limits<uint64_t>::max()), VT_BSTR, S_OK, "BSTR 18446744073709551615"},
      {"VARIANT_TRUE", Variant::Bool(true), VT_BSTR, S_OK, "BSTR -1"},
  };
  for (const Row& row : rows) Check(row);
  // The flag changes the text of a boolean from its number to a word; without it VARIANT_TRUE
  // prints as -1, as the last row above shows.
  Check({"VARIANT_TRUE with VARIANT_ALPHABOOL", Variant::Bool(true), VT_BSTR, S_OK, "BSTR True"}, VARIANT_ALPHABOOL);

  // Lasts until the end of the test, so checks that expect the US form belong above this line. The
  // comma replaces the point in the exponent form too.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  Check({"German 2.5", Variant::R8(2.5), VT_BSTR, S_OK, "BSTR 2,5"});
  Check({"German float 0.25", Variant::R4(0.25f), VT_BSTR, S_OK, "BSTR 0,25"});
  Check({"German 1.5e-7", Variant::R8(1.5e-7), VT_BSTR, S_OK, "BSTR 1,5E-07"});
}

// These values come back exactly because 15 significant digits are enough to identify them. That
// is not so for doubles in general: a third prints as 0.333333333333333 and would return as a
// different number, so it cannot be added here.
TEST(VariantChangeTypeEx, DoublesSurviveTheTripThroughText) {
  const double values[] = {0.1, -123.456, 1e20, 1e-300, 2.5e-5, 9.99999999999999e307, 123456789012345.0, 4.9e-324};
  for (const bool german : {false, true}) {
    test_profiles::ScopedUserLocale profile(german ? test_profiles::German() : platform::DefaultUserLocale());
    for (double value : values) {
      SCOPED_TRACE(Real(value) + (german ? " (German)" : ""));
      Variant v = Variant::R8(value);
      // Source and destination are the same variant, so the function has to be done with the
      // source before it releases or overwrites the destination.
      ASSERT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_BSTR), S_OK);  // in place
      ASSERT_EQ(v.vt, VT_BSTR);
      ASSERT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_R8), S_OK);
      ASSERT_EQ(v.vt, VT_R8);
      // Exact equality is intended; a tolerance would hide a lost digit.
      EXPECT_EQ(v.dblVal, value);
    }
  }
}

// Text that is not a number gives DISP_E_TYPEMISMATCH, and a number too large for the target gives
// DISP_E_OVERFLOW. Too small is no error: -1e-400 becomes -0. Blanks around the number are
// ignored, but whatever else is left over after it makes the text invalid.
TEST(VariantChangeTypeEx, TextBecomesNumbers) {
  // Whole numbers must not pass through a double on the way to I8 or UI8: 9223372036854775807
  // would round to 2^63 and overflow, yet it has to arrive exactly. Text with a fraction or an
  // exponent is truncated like a double, so "2.5" gives 2 and "1e3" gives 1000. "NaN", "inf" and
  // "0x10" are refused although C's strtod reads them, so its result alone cannot decide what
  // counts as a number.
  const Row rows[] = {
      {"blanks around", Text(" \t42 "), VT_I4, S_OK, "I4 42"},
      {"plus sign", Text("+7"), VT_I2, S_OK, "I2 7"},
      {"-0.5 into UI1 truncates", Text("-0.5"), VT_UI1, S_OK, "UI1 0"},
      {"2.5 into I4 truncates", Text("2.5"), VT_I4, S_OK, "I4 2"},
      {"exponent into I4", Text("1e3"), VT_I4, S_OK, "I4 1000"},
      {"exponent into R8", Text("1.5E+2"), VT_R8, S_OK, "R8 150"},
      {"point first", Text(".5"), VT_R8, S_OK, "R8 0.5"},
      {"point last", Text("5."), VT_R8, S_OK, "R8 5"},
      {"I8 max exactly", Text("9223372036854775807"), VT_I8, S_OK, "I8 9223372036854775807"},
      {"I8 min exactly", Text("-9223372036854775808"), VT_I8, S_OK, "I8 -9223372036854775808"},
      {"2^63 into I8", Text("9223372036854775808"), VT_I8, DISP_E_OVERFLOW, ""},
      {"UI8 max exactly", Text("18446744073709551615"), VT_UI8, S_OK, "UI8 18446744073709551615"},
      {"2^64 into UI8", Text("18446744073709551616"), VT_UI8, DISP_E_OVERFLOW, ""},
      {"2^64 into R8", Text("18446744073709551616"), VT_R8, S_OK, "R8 18446744073709551616"},
      {"-1 into UI4", Text("-1"), VT_UI4, DISP_E_OVERFLOW, ""},
      {"300 into UI1", Text("300"), VT_UI1, DISP_E_OVERFLOW, ""},
      {"beyond double", Text("1e400"), VT_R8, DISP_E_OVERFLOW, ""},
      {"below double", Text("-1e-400"), VT_R8, S_OK, "R8 -0"},
      {"beyond float", Text("3.5e38"), VT_R4, DISP_E_OVERFLOW, ""},
      {"True", Text(" true "), VT_BOOL, S_OK, "BOOL -1"},
      {"number into BOOL", Text("0"), VT_BOOL, S_OK, "BOOL 0"},
      {"word", Text("abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"empty", Text(""), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"blanks only", Text("  "), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"comma in a US profile", Text("1,5"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"exponent without digits", Text("1e"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"point alone", Text("."), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"two numbers", Text("1 2"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"two signs", Text("--1"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"NaN", Text("NaN"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"infinity", Text("inf"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"hexadecimal", Text("0x10"), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"word into BOOL", Text("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
  };
  for (const Row& row : rows) Check(row);

  // Set by hand to get a BSTR variant whose pointer is null. It is treated like the empty text: a
  // type mismatch, not the 0 that EMPTY gives.
  Variant null_text;
  null_text.vt = VT_BSTR;
  null_text.bstrVal = nullptr;
  Check({"null BSTR", null_text, VT_I4, DISP_E_TYPEMISMATCH, ""});

  // Here the point is the thousands separator, and "1.5" is refused outright, read neither as 1.5
  // nor as 15. The format object's StringToValue accepts the point under this profile, so that
  // leniency is not part of this function.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  Check({"German comma", Text("1,5"), VT_R8, S_OK, "R8 1.5"});
  Check({"German point", Text("1.5"), VT_R8, DISP_E_TYPEMISMATCH, ""});
}

// 2000-01-15 is day 36540; 13:05:09 is 47109 seconds into it.
constexpr double kJan15 = 36540.0;
constexpr double kAt130509 = 36540.0 + 47109.0 / 86400.0;

// The time is rounded to whole seconds and left out at midnight. The rounding can carry into the
// day: 1.0 - 1e-11 is less than a microsecond before day 1, so it prints as 12/31/1899 with no
// time. For -1.25 the day is -1, 12/29/1899, and the .25 counts forward from midnight to 6:00:00
// AM. Years have at least four digits, hence 1/1/0100.
TEST(VariantChangeTypeEx, DatesBecomeTextInTheProfile) {
  const Row rows[] = {
      {"midnight prints the date alone", Variant::Date(kJan15), VT_BSTR, S_OK, "BSTR 1/15/2000"},
      {"date and time", Variant::Date(kAt130509), VT_BSTR, S_OK, "BSTR 1/15/2000 1:05:09 PM"},
      {"noon", Variant::Date(kJan15 + 0.5), VT_BSTR, S_OK, "BSTR 1/15/2000 12:00:00 PM"},
      {"day 0", Variant::Date(0.0), VT_BSTR, S_OK, "BSTR 12/30/1899"},
      {"negative with a time of day", Variant::Date(-1.25), VT_BSTR, S_OK, "BSTR 12/29/1899 6:00:00 AM"},
      {"a hair before midnight", Variant::Date(1.0 - 1e-11), VT_BSTR, S_OK, "BSTR 12/31/1899"},
      {"first day", Variant::Date(-657434.0), VT_BSTR, S_OK, "BSTR 1/1/0100"},
      {"last second", Variant::Date(2958465.0 + 86399.0 / 86400.0), VT_BSTR, S_OK, "BSTR 12/31/9999 11:59:59 PM"},
      {"after year 9999", Variant::Date(2958466.0), VT_BSTR, DISP_E_OVERFLOW, ""},
      {"before year 100", Variant::Date(-657435.0), VT_BSTR, DISP_E_OVERFLOW, ""},
      {"NaN", Variant::Date(kNaN), VT_BSTR, DISP_E_OVERFLOW, ""},
  };
  for (const Row& row : rows) Check(row);

  // The same two values now print day first, with a two-digit 24-hour clock and no marker.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  Check({"German date and time", Variant::Date(kAt130509), VT_BSTR, S_OK, "BSTR 15.1.2000 13:05:09"});
  Check({"German negative", Variant::Date(-1.25), VT_BSTR, S_OK, "BSTR 29.12.1899 06:00:00"});
}

TEST(VariantChangeTypeEx, TextBecomesDates) {
  // These strings must outlive the loop over the rows, which keep just their c_str() pointers.
  // Without seconds, 13:05 is 47100 seconds into the day.
  const std::string at1305 = "DATE " + Real(36540.0 + 47100.0 / 86400.0);
  const std::string at130509 = "DATE " + Real(kAt130509);
  // A date is read in the profile's order or in ISO order. Two-digit years go to the century
  // around 2000, 99 to 1999 and 05 to 2005, but 0099 in four digits means year 99 and is out of
  // range. 1900 has no leap day because a century year needs to be divisible by 400. "12/29/1899
  // 6:00 AM" gives -1.25, not -0.75, as the time adds to the size of a negative day. An impossible
  // or out-of-range date in text is a type mismatch, not an overflow.
  const Row rows[] = {
      {"profile date", Text("1/15/2000"), VT_DATE, S_OK, "DATE 36540"},
      {"profile date and time", Text("1/15/2000 1:05:09 PM"), VT_DATE, S_OK, at130509.c_str()},
      {"lower-case marker", Text("1/15/2000 1:05:09 pm"), VT_DATE, S_OK, at130509.c_str()},
      {"24-hour time", Text("01/15/2000 13:05:09"), VT_DATE, S_OK, at130509.c_str()},
      {"ISO with minutes", Text(" 2000-01-15 13:05 "), VT_DATE, S_OK, at1305.c_str()},
      {"ISO with seconds", Text("2000-01-15 13:05:09"), VT_DATE, S_OK, at130509.c_str()},
      {"ISO date", Text("2000-01-15"), VT_DATE, S_OK, "DATE 36540"},
      {"before day 0", Text("12/29/1899 6:00 AM"), VT_DATE, S_OK, "DATE -1.25"},
      {"12 AM is midnight", Text("1/15/2000 12:00 AM"), VT_DATE, S_OK, "DATE 36540"},
      {"12 PM is noon", Text("1/15/2000 12:00 PM"), VT_DATE, S_OK, "DATE 36540.5"},
      {"leap day 2000", Text("2/29/2000"), VT_DATE, S_OK, "DATE 36585"},
      {"no leap day 1900", Text("2/29/1900"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"two-digit year 99", Text("1/1/99"), VT_DATE, S_OK, "DATE 36161"},
      {"two-digit year 05", Text("1/1/05"), VT_DATE, S_OK, "DATE 38353"},
      {"month 13", Text("13/1/2000"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"year 10000", Text("1/1/10000"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"year 99 in four digits", Text("1/1/0099"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"hour 25", Text("1/1/2000 25:00"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"13 PM", Text("1/1/2000 13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"minute without digits", Text("1/1/2000 10:"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"trailing word", Text("1/1/2000 10:00 later"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"glued time", Text("1/1/200010:00"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"two fields", Text("1/2"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"a number", Text("36540"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"empty", Text(""), VT_DATE, DISP_E_TYPEMISMATCH, ""},
  };
  for (const Row& row : rows) Check(row);

  // ISO order works under this profile as well, but the US form does not, so text written under
  // one profile may be unreadable under another.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  Check({"German date and time", Text("15.1.2000 13:05:09"), VT_DATE, S_OK, at130509.c_str()});
  Check({"German ISO", Text("2000-01-15"), VT_DATE, S_OK, "DATE 36540"});
  Check({"US order in a German profile", Text("1/15/2000"), VT_DATE, DISP_E_TYPEMISMATCH, ""});
}

TEST(VariantChangeTypeEx, WholeSecondDatesSurviveTheTripThroughText) {
  // The text keeps whole seconds, so a date with a fraction of a second would not survive. The
  // values cover a negative day with a time, noon on the first day of year 100 and the last second
  // of 9999. Days 60 and 61 are February 28 and March 1, 1900, where a calendar that wrongly gave
  // 1900 a leap day would slip by one.
  const double dates[] = {kAt130509, -1.25, -657434.0 - 0.5, 2958465.0 + 86399.0 / 86400.0, 60.0, 61.0};
  for (const bool german : {false, true}) {
    test_profiles::ScopedUserLocale profile(german ? test_profiles::German() : platform::DefaultUserLocale());
    for (double date : dates) {
      SCOPED_TRACE(Real(date) + (german ? " (German)" : ""));
      Variant v = Variant::Date(date);
      ASSERT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_BSTR), S_OK);
      // The conversion leaves the variant alone when it fails, so the message shows the text that
      // could not be read.
      ASSERT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_DATE), S_OK) << Describe(v);
      // The tolerance of 1e-9 days is about 86 microseconds: enough for the rounding in seconds /
      // 86400, far too little to hide a wrong second.
      EXPECT_NEAR(v.date, date, 1e-9);
    }
  }
}

}  // namespace
