// The host's date-time object, and the text-to-date reading it relies on: fractions of a second
// and the five date orders of the user-locale profile.
#include "host/date_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/dates.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "test_profiles.h"

namespace {

// About 1.16e-11 days.
constexpr double kMicrosecondInDays = 1e-6 / 86400.0;

ComPtr<IDateTime> NewDateTime() {
  ComPtr<IDateTime> clock;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_DateTime, clock.put()), S_OK);
  return clock;
}

// Builds the expected date from whole microseconds of the day: 13:05:09 is 47109 seconds, so
// 47109000000. That is beyond 32 bits, which is why hour is widened before the first
// multiplication. Day and time are joined by JoinOleDate and not by plain addition, because before
// day 0 the fraction counts away from zero: 1899-12-29 06:00 is -1.25, not -0.75.
DATE Date(int year, unsigned month, unsigned day, int hour, int minute, int second, int64_t microsecond) {
  const int64_t of_day = ((int64_t{hour} * 60 + minute) * 60 + second) * 1'000'000 + microsecond;
  return platform::JoinOleDate(platform::OleDayFromCivil(year, month, day), of_day);
}

struct Fields {
  SHORT year, month, day, hour, minute, second;
  LONG nanoseconds;
};

// The setters' results are not looked at, so values out of range are judged by what GetText
// answers for the whole. On failure no text may be handed out, and the empty string returned then
// matches the empty text in the failing rows.
std::pair<HRESULT, std::string> TextOf(const Fields& f) {
  auto clock = NewDateTime();
  clock->put_Year(f.year);
  clock->put_Month(f.month);
  clock->put_Day(f.day);
  clock->put_Hour(f.hour);
  clock->put_Minute(f.minute);
  clock->put_Second(f.second);
  clock->put_Nanoseconds(f.nanoseconds);
  qm::BString text;
  const HRESULT hr = clock->GetText(0, text.put());
  if (FAILED(hr)) {
    EXPECT_EQ(text.get(), nullptr);
  }
  return {hr, text.ToUtf8()};
}

TEST(DateTimeObject, ItsTextIsIsoWithTheFractionOfTheSecond) {
  // The fraction has at most seven digits, steps of 100 nanoseconds, and loses its trailing zeros:
  // 500000000 gives ".5", 1000 gives ".000001", and 99 is below one step, so even the point is
  // left out. Years run from 100 to 9999. A part that is out of range fails and is not carried
  // over: second 60 does not become the next minute.
  const struct {
    const char* label;
    Fields fields;
    HRESULT hr;
    const char* text;
  } rows[] = {
      {"whole seconds", {2000, 1, 15, 13, 5, 9, 0}, S_OK, "2000-01-15 13:05:09"},
      {"half a second", {2000, 1, 15, 13, 5, 9, 500000000}, S_OK, "2000-01-15 13:05:09.5"},
      {"microseconds", {2000, 1, 15, 13, 5, 9, 123456000}, S_OK, "2000-01-15 13:05:09.123456"},
      {"seven digits", {2000, 1, 15, 0, 0, 0, 999999900}, S_OK, "2000-01-15 00:00:00.9999999"},
      {"one microsecond", {1999, 12, 31, 23, 59, 59, 1000}, S_OK, "1999-12-31 23:59:59.000001"},
      {"below the seventh digit", {2000, 1, 1, 0, 0, 0, 99}, S_OK, "2000-01-01 00:00:00"},
      {"the first year", {100, 1, 1, 0, 0, 0, 0}, S_OK, "0100-01-01 00:00:00"},
      {"the last day", {9999, 12, 31, 23, 59, 59, 0}, S_OK, "9999-12-31 23:59:59"},
      {"February 29", {2000, 2, 29, 0, 0, 0, 0}, S_OK, "2000-02-29 00:00:00"},
      {"February 30", {2000, 2, 30, 0, 0, 0, 0}, E_FAIL, ""},
      {"no leap year", {2001, 2, 29, 0, 0, 0, 0}, E_FAIL, ""},
      {"a century", {1900, 2, 29, 0, 0, 0, 0}, E_FAIL, ""},
      {"year 99", {99, 12, 31, 0, 0, 0, 0}, E_FAIL, ""},
      {"year 10000", {10000, 1, 1, 0, 0, 0, 0}, E_FAIL, ""},
      {"month 0", {2000, 0, 1, 0, 0, 0, 0}, E_FAIL, ""},
      {"hour 24", {2000, 1, 1, 24, 0, 0, 0}, E_FAIL, ""},
      {"minute 60", {2000, 1, 1, 0, 60, 0, 0}, E_FAIL, ""},
      {"second 60", {2000, 1, 1, 0, 0, 60, 0}, E_FAIL, ""},
      {"a whole second of nanoseconds", {2000, 1, 1, 0, 0, 0, 1000000000}, E_FAIL, ""},
      {"negative nanoseconds", {2000, 1, 1, 0, 0, 0, -1}, E_FAIL, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto [hr, text] = TextOf(row.fields);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(text, row.text);
  }
  EXPECT_EQ(NewDateTime()->GetText(0, nullptr), E_POINTER);
}

TEST(DateTimeObject, IsSetFromAVtDateAndItsTextReadsBackAsTheSameDate) {
  // Includes both ends of the range, a leap day and two dates before day 0, where the sign of the
  // fraction is easy to get wrong.
  const DATE dates[] = {
      Date(2000, 1, 15, 13, 5, 9, 0),        Date(2000, 1, 15, 13, 5, 9, 250000), Date(1899, 12, 29, 6, 0, 0, 1000),
      Date(100, 1, 1, 0, 0, 0, 0),           Date(9999, 12, 31, 23, 59, 59, 0),   Date(1582, 10, 15, 0, 0, 0, 7),
      Date(2024, 2, 29, 12, 34, 56, 789012),
  };
  for (const DATE date : dates) {
    SCOPED_TRACE(date);
    auto clock = NewDateTime();
    qm::Variant value = qm::Variant::Date(date);
    ASSERT_EQ(clock->SetDate(value), S_OK);
    qm::BString text;
    ASSERT_EQ(clock->GetText(0, text.put()), S_OK);
    qm::Variant read = qm::Variant::Text(text.view());
    // Converted in place, with one variant as source and target.
    ASSERT_EQ(VariantChangeTypeEx(&read, &read, LOCALE_USER_DEFAULT, 0, VT_DATE), S_OK) << text.ToUtf8();
    // Compared exactly, not within a tolerance: the text must carry enough of the fraction for the
    // reading to arrive at the very same double.
    EXPECT_EQ(read.date, date) << text.ToUtf8();
  }
  auto clock = NewDateTime();
  ASSERT_EQ(clock->SetDate(qm::Variant::Date(Date(2000, 1, 15, 13, 5, 9, 0))), S_OK);
  SHORT year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  clock->get_Year(&year);
  clock->get_Month(&month);
  clock->get_Day(&day);
  clock->get_Hour(&hour);
  clock->get_Minute(&minute);
  clock->get_Second(&second);
  EXPECT_EQ((std::vector<SHORT>{year, month, day, hour, minute, second}), (std::vector<SHORT>{2000, 1, 15, 13, 5, 9}));
  EXPECT_EQ(clock->get_Year(nullptr), E_POINTER);
}

TEST(DateTimeObject, RefusesWhatIsNoDateAndAnswersOnlyItsOperations) {
  auto clock = NewDateTime();
  // A valid date is set first, so that the check of the year below can show that the refused calls
  // changed nothing.
  ASSERT_EQ(clock->SetDate(qm::Variant::Date(Date(2000, 1, 1, 0, 0, 0, 0))), S_OK);
  // 36526 is the day number of 2000-01-01, but the variant is VT_R8; the type is checked, not just
  // the value.
  EXPECT_EQ(clock->SetDate(qm::Variant::R8(36526.0)), E_INVALIDARG);
  // One day before the first valid day, 0100-01-01, which is -657434. The next line is one day
  // after the last, 9999-12-31, which is 2958465.
  EXPECT_EQ(clock->SetDate(qm::Variant::Date(-657435.0)), E_INVALIDARG);
  EXPECT_EQ(clock->SetDate(qm::Variant::Date(2958466.0)), E_INVALIDARG);
  SHORT year = 0;
  clock->get_Year(&year);
  EXPECT_EQ(year, 2000);  // unchanged by the refused dates
  EXPECT_EQ(clock->Reserved13(), E_NOTIMPL);
  EXPECT_EQ(clock->Reserved26(), E_NOTIMPL);
  EXPECT_EQ(clock->Reserved34(), E_NOTIMPL);
}

// ---- text to dates ---------------------------------------------------------------------------

DATE FromText(const char16_t* text, HRESULT* hr) {
  qm::Variant source = qm::Variant::Text(text);
  qm::Variant out;
  *hr = VariantChangeTypeEx(&out, &source, LOCALE_USER_DEFAULT, 0, VT_DATE);
  // 0.0 is also a real date, day 0 or 1899-12-30, so only hr tells a failure from that day.
  return out.vt == VT_DATE ? out.date : 0.0;
}

TEST(VariantChangeTypeEx, TextKeepsTheFractionOfTheSecond) {
  // Digits past the microsecond are rounded, not cut: .1234567 is 123456.7 microseconds and
  // becomes 123457, while .000000499999 is just under half of one and becomes 0. Rounding can
  // carry through to the date, so .9999996 at the end of 1999 gives 2000-01-01, and the same carry
  // on the last valid day has nowhere to go and fails. A fraction needs digits and may follow only
  // the seconds.
  const struct {
    const char* label;
    const char16_t* text;
    HRESULT hr;
    DATE expected;
  } rows[] = {
      {"ISO, half a second", u"2000-01-15 13:05:09.5", S_OK, Date(2000, 1, 15, 13, 5, 9, 500000)},
      {"seven digits round to the microsecond", u"2000-01-15 13:05:09.1234567", S_OK,
       Date(2000, 1, 15, 13, 5, 9, 123457)},
      {"nine digits and more", u"2000-01-15 13:05:09.000000499999", S_OK, Date(2000, 1, 15, 13, 5, 9, 0)},
      {"rounding into the next day", u"1999-12-31 23:59:59.9999996", S_OK, Date(2000, 1, 1, 0, 0, 0, 0)},
      {"the profile's order with a marker", u"1/15/2000 1:05:09.25 PM", S_OK, Date(2000, 1, 15, 13, 5, 9, 250000)},
      {"before day 0", u"1899-12-29 06:00:00.001", S_OK, Date(1899, 12, 29, 6, 0, 0, 1000)},
      {"past the last day", u"9999-12-31 23:59:59.9999999", DISP_E_TYPEMISMATCH, 0},
      {"a point without digits", u"2000-01-15 13:05:09.", DISP_E_TYPEMISMATCH, 0},
      {"a fraction of a minute", u"2000-01-15 13:05.5", DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = E_FAIL;
    const DATE got = FromText(row.text, &hr);
    EXPECT_EQ(hr, row.hr);
    if (row.hr == S_OK) {
      // For dates around 2000 neighbouring doubles are about 7.3e-12 days apart, more than this
      // tolerance of about 1.2e-12, so there the match has to be exact. Close to day 0 doubles are
      // much finer and the tolerance allows for small rounding differences.
      EXPECT_NEAR(got, row.expected, kMicrosecondInDays / 10);
    }
  }
}

TEST(VariantChangeTypeEx, TextIsReadInEachDateOrderOfTheProfile) {
  // All five texts mean January 15, with the parts placed as the order asks. A profile with
  // kNoOrder reads month, day, year, like the first row.
  const struct {
    platform::DateOrder order;
    const char16_t* text;
  } rows[] = {
      {platform::DateOrder::kMonthDayYear, u"01/15/2000"}, {platform::DateOrder::kDayMonthYear, u"15/01/2000"},
      {platform::DateOrder::kYearMonthDay, u"2000/01/15"}, {platform::DateOrder::kYearDayMonth, u"2000/15/01"},
      {platform::DateOrder::kNoOrder, u"01/15/2000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.text));
    platform::UserLocaleProfile profile = platform::DefaultUserLocale();
    profile.date_order = row.order;
    // Named so that it lives to the end of the loop body and covers both readings; an unnamed
    // temporary would be gone after its own statement.
    test_profiles::ScopedUserLocale scoped(profile);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(FromText(row.text, &hr), Date(2000, 1, 15, 0, 0, 0, 0));
    EXPECT_EQ(hr, S_OK);
    // Text in ISO form does not follow the profile: under kYearDayMonth, reading this one by the
    // profile's order would make 15 the month.
    EXPECT_EQ(FromText(u"2000-01-15 12:00:00", &hr), Date(2000, 1, 15, 12, 0, 0, 0)) << "ISO in every order";
  }
}

}  // namespace
