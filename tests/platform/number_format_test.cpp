// The number-format host object: numbers to text and text to numbers in the profile.
#include "host/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "com/com_ptr.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "qmbase/utf.h"
#include "test_profiles.h"

namespace {

using qm::Variant;

// Holds one format object per test, created before the body runs. A failed creation is a fatal
// failure in SetUp, so gtest skips the body and format_ is not used while null.
class NumberFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qm::QmCreateInstance(CLSID_NumberFormat, format_.put()), S_OK); }

  ComPtr<INumberFormat> format_;
};

// Dates and booleans are refused with E_FAIL here although VariantChangeTypeEx turns both into
// text, so the object has to look at the type itself.
TEST_F(NumberFormatTest, WritesNumbersAsTheProfileDoes) {
  const struct {
    const char* label;
    Variant value;
    HRESULT hr;
    const char16_t* text;
  } rows[] = {
      {"double", Variant::R8(2.5), S_OK, u"2.5"},
      {"large double", Variant::R8(1e20), S_OK, u"1E+20"},
      {"integer", Variant::I4(-3), S_OK, u"-3"},
      {"float", Variant::R4(0.1f), S_OK, u"0.1"},
      {"UI8 max", Variant::UI8(std::numeric_limits<uint64_t>::max()), S_OK, u"18446744073709551615"},
      {"text is not a number", Variant::Text(u"2.5"), E_FAIL, nullptr},
      {"empty is not a number", Variant(), E_FAIL, nullptr},
      {"a date is not a number", Variant::Date(1.0), E_FAIL, nullptr},
      {"a boolean is not a number", Variant::Bool(true), E_FAIL, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::BString text(u"stale");
    // The out pointer goes in holding an old string, so the failure rows show that ValueToString
    // sets it to null instead of leaving it alone.
    BSTR raw = text.Detach();
    const BSTR stale = raw;
    EXPECT_EQ(format_->ValueToString(row.value, &raw), row.hr);
    qm::BString owned = qm::BString::Attach(raw);
    // ValueToString overwrites the pointer without freeing the old string, as is usual for a COM
    // out parameter, so the saved copy releases it here.
    SysFreeString(stale);
    if (row.text)
      EXPECT_EQ(qm::Utf16ToUtf8(owned.view()), qm::Utf16ToUtf8(row.text));
    else
      EXPECT_EQ(owned.get(), nullptr);
  }
  EXPECT_EQ(format_->ValueToString(Variant::R8(1.0), nullptr), E_POINTER);

  // The object already exists when the profile changes, so it has to read the separator at call
  // time and not keep the one from its creation.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  qm::BString text;
  ASSERT_EQ(format_->ValueToString(Variant::R8(2.5), text.put()), S_OK);
  EXPECT_EQ(text.view(), u"2,5");
}

// Under the German profile "2,5" and "2.5" both give 2.5, so the C form is accepted beside the
// profile form; "1.234,5" fits neither and fails.
TEST_F(NumberFormatTest, ReadsTheProfileFormAndTheCForm) {
  const struct {
    const char* label;
    bool german;
    const char16_t* text;  // null: a null BSTR
    HRESULT hr;
    double value;
  } rows[] = {
      {"point", false, u"2.5", S_OK, 2.5},
      {"blanks and exponent", false, u" -1e3 ", S_OK, -1000.0},
      {"integer", false, u"42", S_OK, 42.0},
      {"word", false, u"abc", E_FAIL, 0},
      {"empty", false, u"", E_FAIL, 0},
      {"null", false, nullptr, E_FAIL, 0},
      {"beyond double", false, u"1e400", E_FAIL, 0},
      {"comma in a US profile", false, u"2,5", E_FAIL, 0},
      {"trailing letters", false, u"2.5kg", E_FAIL, 0},
      {"German comma", true, u"2,5", S_OK, 2.5},
      {"point in a German profile", true, u"2.5", S_OK, 2.5},
      {"both separators", true, u"1.234,5", E_FAIL, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    test_profiles::ScopedUserLocale profile(row.german ? test_profiles::German() : platform::DefaultUserLocale());
    qm::BString text;
    if (row.text) text = qm::BString(row.text);
    VARIANT value;
    // The result starts as the integer 7, so a failed call has to reset it to VT_EMPTY to pass.
    value.vt = VT_I4;
    value.lVal = 7;
    EXPECT_EQ(format_->StringToValue(text.get(), &value), row.hr);
    if (SUCCEEDED(row.hr)) {
      ASSERT_EQ(value.vt, VT_R8);
      EXPECT_EQ(value.dblVal, row.value);
    } else {
      EXPECT_EQ(value.vt, VT_EMPTY);
    }
  }
  EXPECT_EQ(format_->StringToValue(nullptr, nullptr), E_POINTER);
}

}  // namespace
