// Date texts: reading them in the five date orders, writing stored values as dates on a
// 12-hour clock, the round trip between the two, and value lists as texts.
#include "units/date_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/arrays.h"
#include "nimbara/testing.h"
#include "units/time_test_support.h"
#include "workspace/workspace_fixture.h"

namespace {

using nimbara::test::Bstr;
using platform::DateOrder;
using test_profiles::ScopedUserLocale;
using time_test::CreateUtil;
using time_test::Description;
using time_test::ProfileWithOrder;

// Reads one text into a fresh DateFields. What comes back also depends on the user locale in force
// at the call, so a caller sets its ScopedUserLocale first.
vexo::DateFields Parse(std::u16string_view text) {
  vexo::DateFields fields;
  vexo::testing::ParseDate(text, &fields);
  return fields;
}

// Each row pairs a date order with a text and the fields it must give. The hour column holds the
// 24-hour value after the marker is applied: 01 PM becomes 13, 12 AM becomes 0 and 12 PM stays 12.
// Text that can't be read as a number still takes up its place, so in May/x/2000 the year is found
// in the third field.
TEST(ParseDate, ReadsTheFieldsInTheUsersDateOrder) {
  const struct {
    const char* label;
    DateOrder order;
    const char16_t* text;
    vexo::DateFields expected;  // month, day, year, hour, minute, second
  } rows[] = {
      {"year first", DateOrder::kYearMonthDay, u"2000-01-15 10:30:15.5", {1, 15, 2000, 10, 30, 15.5f}},
      {"month first, PM", DateOrder::kMonthDayYear, u"01/15/2000 01:05:09 PM", {1, 15, 2000, 13, 5, 9.0f}},
      {"month first, 12 AM", DateOrder::kMonthDayYear, u"01/15/2000 12:30:00 AM", {1, 15, 2000, 0, 30, 0.0f}},
      {"month first, 12 PM", DateOrder::kMonthDayYear, u"01/15/2000 12:30:00 PM", {1, 15, 2000, 12, 30, 0.0f}},
      {"month first, AM", DateOrder::kMonthDayYear, u"01/15/2000 09:00:00 AM", {1, 15, 2000, 9, 0, 0.0f}},
      {"without a marker", DateOrder::kMonthDayYear, u"01/15/2000 01:05:09", {1, 15, 2000, 1, 5, 9.0f}},
      {"day first, pm", DateOrder::kDayMonthYear, u"15/01/2000 01:05:09 pm", {1, 15, 2000, 13, 5, 9.0f}},
      {"year, day, month", DateOrder::kYearDayMonth, u"2000/15/01 23:59:59", {1, 15, 2000, 23, 59, 59.0f}},
      {"no order reads month first", DateOrder::kNoOrder, u"01/15/2000", {1, 15, 2000, 0, 0, 0.0f}},
      {"a year alone is a month", DateOrder::kMonthDayYear, u"2000", {2000, 0, 0, 0, 0, 0.0f}},
      {"commas and blanks", DateOrder::kMonthDayYear, u"1, 15, 2000", {1, 15, 2000, 0, 0, 0.0f}},
      {"an empty text", DateOrder::kMonthDayYear, u"", {0, 0, 0, 0, 0, 0.0f}},
      {"words read as 0", DateOrder::kMonthDayYear, u"May/x/2000", {0, 0, 2000, 0, 0, 0.0f}},
      {"numbers beyond an int",
       DateOrder::kMonthDayYear,
       u"99999999999/1/99999999999",
       {INT_MAX, 1, INT_MAX, 0, 0, 0.0f}},
      {"a hyphen separates", DateOrder::kYearMonthDay, u"-100-01-02", {1, 2, 100, 0, 0, 0.0f}},
      {"a second beyond a float", DateOrder::kMonthDayYear, u"1/1/2000 1:1:1e99", {1, 1, 2000, 1, 1, 0.0f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The order has to be in place before Parse runs, and the guard lives for one iteration, so no
    // row sees the order of the row before it.
    ScopedUserLocale profile(ProfileWithOrder(row.order));
    const vexo::DateFields got = Parse(row.text);
    EXPECT_EQ(got.month, row.expected.month);
    EXPECT_EQ(got.day, row.expected.day);
    EXPECT_EQ(got.year, row.expected.year);
    EXPECT_EQ(got.hour, row.expected.hour);
    EXPECT_EQ(got.minute, row.expected.minute);
    // An exact comparison works because the expected seconds, such as 15.5 and 59, have exact
    // float values.
    EXPECT_EQ(got.second, row.expected.second);
  }
}

// Writes one stored value as a date text. The units are passed twice, once inside the attribute
// description together with the calendar and once as a text of their own, and both come from the
// same argument so that they can't disagree.
std::u16string Format(INetCDFUtilImpl* util, const std::string& units, const char* calendar, double value,
                      HRESULT* hr = nullptr) {
  qm::BString text;
  qm::Variant v = qm::Variant::R8(value);
  const HRESULT result =
      vexo::testing::FormatDate(util, Description(units, calendar).get(), &v, Bstr(units).get(), text.put());
  // Callers that check for failure pass hr, because the returned text alone doesn't tell which
  // error code came back.
  if (hr) *hr = result;
  return std::u16string(text.view());
}

// The values are hours after midnight of January 15, so each row moves only the clock or the field
// order. The first row is 13 h + 5/60 h + 9/3600 h, a sum that has no exact binary value, so it
// also holds that a tiny error must not shift the printed second from 09 to 08.
TEST(FormatDate, WritesTheDateInTheUsersOrderOnATwelveHourClock) {
  auto util = CreateUtil();
  const std::string units = "hours since 2000-01-15";
  const struct {
    const char* label;
    DateOrder order;
    double hours;
    const char16_t* expected;
  } rows[] = {
      {"afternoon", DateOrder::kMonthDayYear, 13 + 5 / 60.0 + 9 / 3600.0, u"01/15/2000 01:05:09 PM"},
      {"after midnight", DateOrder::kMonthDayYear, 0.5, u"01/15/2000 12:30:00 AM"},
      {"noon", DateOrder::kMonthDayYear, 12, u"01/15/2000 12:00:00 PM"},
      {"midnight", DateOrder::kMonthDayYear, 0, u"01/15/2000 12:00:00 AM"},
      {"day first", DateOrder::kDayMonthYear, 23, u"15/01/2000 11:00:00 PM"},
      {"year first", DateOrder::kYearMonthDay, 11, u"2000/01/15 11:00:00 AM"},
      {"year, day, month", DateOrder::kYearDayMonth, 1, u"2000/15/01 01:00:00 AM"},
      {"no order", DateOrder::kNoOrder, 1, u"01/15/2000 01:00:00 AM"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ScopedUserLocale profile(ProfileWithOrder(row.order));
    // Starting from a failure code means that S_OK below can only have been written by the call.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Format(util.get(), units, "standard", row.hours, &hr), row.expected);
    EXPECT_EQ(hr, S_OK);
  }
}

// Covers units that name no time, a calendar day that has no real date, and null arguments. The
// first two must also leave the text empty.
TEST(FormatDate, FailsForValuesThatGiveNoDate) {
  auto util = CreateUtil();
  HRESULT hr = S_OK;
  EXPECT_EQ(Format(util.get(), "meters", nullptr, 1, &hr), u"");
  EXPECT_EQ(hr, E_FAIL);
  // In a 360-day calendar January has 30 days, so day 30 is February 1 and day 59 is February 30,
  // which no real date can express.
  EXPECT_EQ(Format(util.get(), "days since 2000-01-01", "360_day", 59, &hr), u"");
  EXPECT_TRUE(FAILED(hr));
  qm::BString text;
  EXPECT_EQ(vexo::testing::FormatDate(util.get(), nullptr, nullptr, Bstr(u"days").get(), text.put()), E_POINTER);
}

// Formats a value and reads the text back with the same units and calendar. The text carries whole
// seconds and no fraction, so each value has to fall on a whole second: 11.5 days is noon and
// 185900.25 days is 6 AM. The rows sit where calendars differ, for example 1416 hours in noleap is
// 59 days, which is March 1 because February has 28 days.
TEST(DateTexts, RoundTripInEveryDateOrder) {
  auto util = CreateUtil();
  const struct {
    const char* calendar;
    const char* units;
    double value;
  } rows[] = {
      {"standard", "seconds since 1970-01-01", 0},           // 12:00:00 AM
      {"standard", "seconds since 1970-01-01", 1234567890},  // PM
      {"standard", "days since 1582-10-04", 11.5},           // noon after the switch
      {"standard", "days since 1500-01-01", 185900.25},      // AM, across 1582
      {"noleap", "hours since 2000-01-01", 1416 + 23 + 59 / 60.0 + 59 / 3600.0},
      {"360_day", "minutes since 2000-01-01", 42 * 1440 + 721},           // 12:01 PM
      {"julian", "days since 1900-01-01", 60.75},                         // after its February 29
      {"proleptic_gregorian", "seconds since 1900-01-01 06:00", -86399},  // before the reference
      {"all_leap", "days since 2001-01-01", 366.5},
  };
  for (const DateOrder order : time_test::kAllOrders) {
    // One guard covers both directions. Writing under one order and reading under another would
    // swap month and day, or take the year from the wrong field.
    ScopedUserLocale profile(ProfileWithOrder(order));
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(time_test::OrderName(order)) + " | " + row.calendar + " | " + row.units + " | " +
                   std::to_string(row.value));
      HRESULT hr = E_FAIL;
      const std::u16string text = Format(util.get(), row.units, row.calendar, row.value, &hr);
      // Without a text there is nothing to read back, so a failure here ends the whole test,
      // including the remaining rows and orders.
      ASSERT_EQ(hr, S_OK);
      double back = 0;
      ASSERT_EQ(util->DateToValue(Description(row.units, row.calendar).get(), Bstr(text).get(), &back), S_OK)
          << qm::Utf16ToUtf8(text);
      // The tolerance is in the units of the row. For days, one second is about 1.2e-5, so 1e-6
      // still catches a result that is off by a single second.
      EXPECT_NEAR(back, row.value, 1e-6) << qm::Utf16ToUtf8(text);
    }
  }
}

// ---- value lists ----------------------------------------------------------------------------

class ValueLists : public ::testing::Test {
 protected:
  // Builds one variable for each road through ValuesToDates: time has real dates, days360 begins
  // with day 59 (February 30, no real date) followed by day 60 (March 1), and x has no units, so
  // its values stay numbers.
  void SetUp() override {
    nimbara::test::Ncgen(R"(netcdf lists {
dimensions:
  time = 4 ;
  x = 3 ;
  d = 2 ;
variables:
  double time(time) ;
    time:units = "days since 2000-01-01" ;
    time:calendar = "standard" ;
  double days360(d) ;
    days360:units = "days since 2000-01-01" ;
    days360:calendar = "360_day" ;
  float x(x) ;
data:
  time = 0, 1.5, 31, 59.25 ;
  days360 = 59, 60 ;
  x = 10, 20.5, 30 ;
})",
                         dir_ / "lists.nc");
    // Only the workspace pointer is kept. The pointer to the connection is a temporary that ends
    // with this statement.
    ws_ = nimbara::test::Connected(dir_ / "lists.nc").As<INetCDFWorkspace>();
    ASSERT_TRUE(ws_);
  }

  // Holds copies of both texts, since the BStrings they are read from end when Values returns.
  struct Answer {
    HRESULT hr;
    std::u16string list, selection;
  };
  // Calls ValuesToDates with a semicolon as separator. A null ws stands for the workspace of the
  // fixture, so a null workspace can't be passed on through this helper; FailuresKeepTheSelection
  // calls the method directly for that.
  Answer Values(const char16_t* variable, bool by_index, const char16_t* selected, INetCDFWorkspace* ws = nullptr) {
    qm::BString list, selection;
    const HRESULT hr = util_->ValuesToDates(ws ? ws : ws_.get(), Bstr(variable).get(), Bstr(u";").get(),
                                            by_index ? VARIANT_TRUE : VARIANT_FALSE, Bstr(selected).get(), list.put(),
                                            selection.put());
    return {hr, std::u16string(list.view()), std::u16string(selection.view())};
  }

  // Members are destroyed in reverse order, so the workspace is released before the folder that
  // holds its file goes away. Keep dir_ first.
  nimbara::test::TempDir dir_;
  ComPtr<INetCDFWorkspace> ws_;
  ComPtr<INetCDFUtilImpl> util_ = CreateUtil();
};

// No locale guard is set here, so the month-first texts rely on the date order that is in force by
// default.
TEST_F(ValueLists, DatesAndTheSelection) {
  // Days 0, 1.5, 31 and 59.25 after January 1, 2000: half a day gives noon, day 31 is February 1,
  // and day 59 is February 29 because 2000 is a leap year, with the quarter day giving 6 AM.
  const std::u16string dates =
      u"01/01/2000 12:00:00 AM;01/02/2000 12:00:00 PM;02/01/2000 12:00:00 AM;02/29/2000 06:00:00 AM";
  // A selection is matched by the date it means and given back in the spelling of the list, so
  // 2/1/2000 returns as 02/01/2000 12:00:00 AM. By index, the list holds positions instead of
  // values. An item without a date stays as an empty entry before its separator, which keeps the
  // later items at their positions.
  const struct {
    const char* label;
    const char16_t* variable;
    bool by_index;
    const char16_t* selected;
    std::u16string list, selection;
  } rows[] = {
      {"nothing selected: the first item", u"time", false, u"", dates, u"01/01/2000 12:00:00 AM"},
      {"a date text as written", u"time", false, u"02/01/2000 12:00:00 AM", dates, u"02/01/2000 12:00:00 AM"},
      {"a date written otherwise", u"time", false, u"2/1/2000", dates, u"02/01/2000 12:00:00 AM"},
      {"no match keeps the text", u"time", false, u"3/3/2003", dates, u"3/3/2003"},
      {"by index", u"time", true, u"2", u"0;1;2;3", u"2"},
      {"by index, no match", u"time", true, u"7", u"0;1;2;3", u"7"},
      {"numbers", u"x", false, u"20.5", u"10;20.5;30", u"20.5"},
      {"numbers, nothing selected", u"x", false, u"", u"10;20.5;30", u"10"},
      {"a date without a VT_DATE is empty", u"days360", false, u"", u";03/01/2000 12:00:00 AM", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const Answer got = Values(row.variable, row.by_index, row.selected);
    EXPECT_EQ(got.hr, S_OK);
    EXPECT_EQ(qm::Utf16ToUtf8(got.list), qm::Utf16ToUtf8(row.list));
    EXPECT_EQ(qm::Utf16ToUtf8(got.selection), qm::Utf16ToUtf8(row.selection));
  }
}

// A caller may show the selection even after an error, so the text passed in must come back
// unchanged while the list stays empty. A null workspace counts as a failure, a null list pointer
// as a pointer error.
TEST_F(ValueLists, FailuresKeepTheSelection) {
  Answer got = Values(u"nosuch", false, u"pick");
  EXPECT_EQ(got.hr, E_FAIL);
  EXPECT_EQ(got.list, u"");
  EXPECT_EQ(got.selection, u"pick");
  qm::BString list, selection;
  EXPECT_EQ(util_->ValuesToDates(nullptr, Bstr(u"time").get(), Bstr(u";").get(), VARIANT_FALSE, Bstr(u"p").get(),
                                 list.put(), selection.put()),
            E_FAIL);
  EXPECT_EQ(selection.view(), u"p");
  EXPECT_EQ(util_->ValuesToDates(ws_.get(), Bstr(u"time").get(), Bstr(u";").get(), VARIANT_FALSE, Bstr(u"").get(),
                                 nullptr, selection.put()),
            E_POINTER);
}

TEST_F(ValueLists, FormatTimeValuesGivesOneTextPerValue) {
  ComPtr<IVariantArray> values;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_VariantArray, values.put()), S_OK);
  // The values come from the caller and not from the file; the variable only decides how they are
  // written. The mix of a double, an integer and a text shows the conversion of each.
  for (const qm::Variant& v : {qm::Variant::R8(1.5), qm::Variant::I4(31), qm::Variant::Text(u"x")}) values->Add(v);
  // Formats the current contents of values and joins the texts with bars. It captures values by
  // reference, so the element added further down appears in the next call.
  const auto texts_of = [&](const char16_t* variable) {
    ComPtr<IUnknown> texts;
    EXPECT_EQ(vexo::testing::FormatTimeValues(util_.get(), ws_.get(), Bstr(variable).get(), values.get(), texts.put()),
              S_OK);
    std::u16string joined;
    const auto list = texts.As<IStringArray>();
    LONG n = 0;
    if (list) list->get_Count(&n);
    for (LONG i = 0; i < n; ++i) {
      qm::BString t;
      list->get_Element(i, t.put());
      // The bar goes before each element but the first, even when the text is empty, so an empty
      // last text still shows as a trailing bar.
      joined += (i ? u"|" : u"") + std::u16string(t.view());
    }
    return qm::Utf16ToUtf8(joined);
  };
  // A text value of a time variable counts as 0 days.
  EXPECT_EQ(texts_of(u"time"), "01/02/2000 12:00:00 PM|02/01/2000 12:00:00 AM|01/01/2000 12:00:00 AM");
  // Without time units the values are written as they are, and the text passes through.
  EXPECT_EQ(texts_of(u"x"), "1.5|31|x");
  // A boolean has no text form here, yet it still yields an empty entry, so the result keeps one
  // text per value.
  values->Add(qm::Variant::Bool(true));
  EXPECT_EQ(texts_of(u"x"), "1.5|31|x|");

  // A null workspace or value list is a plain failure; only the missing output pointer gives
  // E_POINTER.
  ComPtr<IUnknown> texts;
  EXPECT_EQ(vexo::testing::FormatTimeValues(util_.get(), nullptr, Bstr(u"x").get(), values.get(), texts.put()), E_FAIL);
  EXPECT_EQ(vexo::testing::FormatTimeValues(util_.get(), ws_.get(), Bstr(u"x").get(), nullptr, texts.put()), E_FAIL);
  EXPECT_EQ(vexo::testing::FormatTimeValues(util_.get(), ws_.get(), Bstr(u"x").get(), values.get(), nullptr),
            E_POINTER);
}

}  // namespace
