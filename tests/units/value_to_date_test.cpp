// ValueToDate and DateToValue through the NetCDFUtil interface: stored values to VT_DATEs by a
// time description, the fall-back to UDUNITS, and date texts back to stored values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "units/time_test_support.h"

namespace {

using nimbara::test::Bstr;
using time_test::CreateUtil;
using time_test::Description;
using time_test::OleDate;

// A DATE counts days, so this is about 1.16e-11. Around the year 2000 neighbouring doubles are
// about 7.3e-12 apart, which leaves the tolerance less than two steps of the type.
constexpr double kMicrosecondInDays = 1e-6 / 86400.0;

// One conversion by a description of units and calendar; the label names the row when it fails.
struct DateRow {
  const char* label;
  const char* units;
  const char* calendar;  // null: no calendar property
  double value;
  DATE expected;
};

// The ASSERTs return from this helper only, so the first row with a wrong result or type ends the
// table, while a wrong date lets the next rows run.
void ExpectDates(const std::vector<DateRow>& rows) {
  auto util = CreateUtil();
  for (const DateRow& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant date;
    ASSERT_EQ(util->ValueToDate(Description(row.units, row.calendar).get(), qm::Variant::R8(row.value), &date), S_OK);
    // The type comes first: a value kept as VT_R8 would otherwise be read through the wrong member
    // of the union.
    ASSERT_EQ(date.vt, VT_DATE);
    EXPECT_NEAR(date.date, row.expected, kMicrosecondInDays);
  }
}

TEST(ValueToDate, GivesTheDatesOfTheCalendars) {
  // The same offset separates the calendars: 59 days after 2000-01-01 is 1 March without leap days
  // (31 + 28) but 29 February in the standard calendar. In the mixed calendar 1582-10-04 is
  // followed by 10-15, so 11 days lead to 10-25. The months row goes back one calendar month and
  // lands on its first day, not on the 31st of the reference date.
  ExpectDates({
      {"standard, day 0", "days since 1970-01-01", "standard", 0.0, OleDate(1970, 1, 1)},
      {"standard, 365.5 days", "days since 1970-01-01", "standard", 365.5, OleDate(1971, 1, 1, 12)},
      {"no calendar is the mixed one", "days since 1582-10-04", nullptr, 11, OleDate(1582, 10, 25)},
      {"an unknown calendar too", "days since 1582-10-04", "lunar", 1.5, OleDate(1582, 10, 15, 12)},
      {"noleap", "days since 2000-01-01", "noleap", 59, OleDate(2000, 3, 1)},
      {"standard", "days since 2000-01-01", "standard", 59, OleDate(2000, 2, 29)},
      {"360_day", "days since 2000-01-01", "360_day", 30, OleDate(2000, 2, 1)},
      {"360_day, a year", "days since 2000-01-01", "360_day", 360, OleDate(2001, 1, 1)},
      {"all_leap", "days since 2001-01-01", "all_leap", 366, OleDate(2002, 1, 1)},
      {"proleptic", "days since 1900-01-01", "proleptic_gregorian", 59, OleDate(1900, 3, 1)},
      {"hours", "hours since 2000-01-01 00:00:00", "standard", 36.25, OleDate(2000, 1, 2, 12, 15)},
      {"the switch instant is 1582-10-15", "days since 1582-10-04", "standard", 1, OleDate(1582, 10, 15)},
      {"months", "months since 2000-01-31", "standard", -1, OleDate(1999, 12, 1)},
      {"a zone is not applied", "days since 1990-1-1 00:00 +05:00", "standard", 0, OleDate(1990, 1, 1)},
  });
}

// Doubles such as 0.99999999999999 minutes must round to the full minute and carry into the larger
// fields: 23.99999999999 hours from 31 December is midnight of 1 January 2000. The 123.456 ms row
// shows that rounding still keeps microseconds.
TEST(ValueToDate, TheTimeOfDayKeepsWholeMinutesAndMilliseconds) {
  auto util = CreateUtil();
  const struct {
    const char* label;
    const char* units;
    double value;
    // The last argument of OleDate is in microseconds, so one millisecond is written as 1000.
    DATE expected;
  } rows[] = {
      {"one minute", "minutes since 2000-01-01", 1, OleDate(2000, 1, 1, 0, 1)},
      {"a minute a hair short", "minutes since 2000-01-01", 0.99999999999999, OleDate(2000, 1, 1, 0, 1)},
      {"a millisecond", "seconds since 2000-01-01", 0.001, OleDate(2000, 1, 1, 0, 0, 0, 1000)},
      {"123.456 ms", "seconds since 2010-05-05 10:00", 0.123456, OleDate(2010, 5, 5, 10, 0, 0, 123456)},
      {"midnight a hair short", "hours since 1999-12-31", 23.99999999999, OleDate(2000, 1, 1)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant date;
    ASSERT_EQ(util->ValueToDate(Description(row.units, "standard").get(), qm::Variant::R8(row.value), &date), S_OK);
    // Exact equality below makes sense only for a VT_DATE, so another type ends the test here.
    ASSERT_EQ(date.vt, VT_DATE);
    // The exact DATE of those fields, not one a microsecond off.
    EXPECT_EQ(date.date, row.expected);
  }
}

// The calendar arithmetic succeeds in these rows, but the resulting day has no VT_DATE. The call
// then gives S_OK with the number itself, and a caller has to look at vt to learn which of the two
// it got.
TEST(ValueToDate, DatesWithoutAVtDateKeepTheValue) {
  auto util = CreateUtil();
  // The offsets are chosen to land just outside the range. 2920000 / 365, 2880000 / 360 and
  // 2928000 / 366 are each 8000 years, from 2000 to 10000. Going back, 1870 years of 360 days are
  // 673200 days, so -673201 falls one day before 0100-01-01. For the days missing from a VT_DATE,
  // offset 59 in the 360_day calendar is 30 + 29, its 30 February.
  const struct {
    const char* label;
    const char* units;
    const char* calendar;
    double value;
  } rows[] = {
      {"360_day February 30", "days since 2000-01-01", "360_day", 59},
      {"all_leap 2001-02-29", "days since 2001-01-01", "all_leap", 59},
      {"julian 1900-02-29", "days since 1900-01-01", "julian", 59},
      {"a calendar without years", "days since 1-1", "none", 400},
      // Years a VT_DATE cannot hold, of every calendar with years.
      {"noleap, the first day of year 1", "days since 0001-01-01 00:00:00", "noleap", 0},
      {"noleap 10000-01-01", "days since 2000-01-01", "noleap", 2920000},
      {"360_day 10000-01-01", "days since 2000-01-01", "360_day", 2880000},
      {"360_day 0099-12-30", "days since 1970-01-01", "360_day", -673201},
      {"all_leap year 10000", "days since 2000-01-01", "all_leap", 2928000},
      {"proleptic year 99", "hours since 1970-01-01", "proleptic_gregorian", -1.64e7},
      {"julian year 50", "days since 0050-06-01", "julian", 0},
      {"standard year 99, Julian", "days since 0099-12-31", "standard", 0.5},
      {"no calendar, year 12000", "days since 1970-01-01", nullptr, 3.66e6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant date;
    EXPECT_EQ(util->ValueToDate(Description(row.units, row.calendar).get(), qm::Variant::R8(row.value), &date), S_OK);
    EXPECT_EQ(date.vt, VT_R8);
    // Compared exactly: the value is handed back, not computed again from the date.
    EXPECT_EQ(date.dblVal, row.value);
  }
}

// For standard, gregorian or no calendar, units or values that the first conversion can't handle
// go on to UDUNITS, whose failure then shows in the result. The other calendars never take that
// path, because UDUNITS would count by the mixed calendar; they keep the value and answer S_OK.
TEST(ValueToDate, OnlyTheMixedCalendarFallsBackToUdunits) {
  auto util = CreateUtil();
  // NaN takes both paths: E_FAIL and VT_EMPTY in the mixed calendar, the value kept in the others.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The outcomes differ by cause. A packed reference date is read by UDUNITS, so 1.5 days after
  // 19900101 is noon on 2 January. A fill value or NaN gives E_FAIL, while units that UDUNITS
  // can't read either give S_FALSE; both leave VT_EMPTY. A year outside the range of a VT_DATE
  // keeps its number even in the mixed calendar.
  const struct {
    const char* label;
    const char* units;
    const char* calendar;  // null: no calendar property
    double value;
    HRESULT hr;
    VARTYPE vt;  // VT_R8: the value kept
    // Read only in the VT_DATE rows; the 0 in the others is a filler.
    DATE expected;
  } rows[] = {
      {"a packed reference date, standard", "days since 19900101", "standard", 1.5, S_OK, VT_DATE,
       OleDate(1990, 1, 2, 12)},
      {"a packed reference date, gregorian", "days since 19900101", "gregorian", 1.5, S_OK, VT_DATE,
       OleDate(1990, 1, 2, 12)},
      {"a packed reference date, no calendar", "days since 19900101", nullptr, 1.5, S_OK, VT_DATE,
       OleDate(1990, 1, 2, 12)},
      {"a packed reference date, noleap", "days since 19900101", "noleap", 1.5, S_OK, VT_R8, 0},
      {"a packed reference date, 360_day", "days since 19900101", "360_day", 1.5, S_OK, VT_R8, 0},
      {"a packed reference date, all_leap", "days since 19900101", "all_leap", 1.5, S_OK, VT_R8, 0},
      {"a packed reference date, proleptic", "days since 19900101", "proleptic_gregorian", 1.5, S_OK, VT_R8, 0},
      {"a packed reference date, julian", "days since 19900101", "julian", 1.5, S_OK, VT_R8, 0},
      {"a year beyond 9999", "days since 1970-01-01", "standard", 2.49e7, S_OK, VT_R8, 0},
      {"a year before 100", "days since 0050-01-01", "standard", 0, S_OK, VT_R8, 0},
      {"a fill value, standard", "days since 1970-01-01", "standard", 9.96921e36, E_FAIL, VT_EMPTY, 0},
      {"a fill value, noleap", "days since 1970-01-01", "noleap", 9.96921e36, S_OK, VT_R8, 0},
      {"a fill value, 360_day", "days since 1970-01-01", "360_day", 9.96921e36, S_OK, VT_R8, 0},
      {"NaN, standard", "days since 1970-01-01", "standard", kNaN, E_FAIL, VT_EMPTY, 0},
      {"NaN, all_leap", "days since 1970-01-01", "all_leap", kNaN, S_OK, VT_R8, 0},
      {"NaN, proleptic", "days since 1970-01-01", "proleptic_gregorian", kNaN, S_OK, VT_R8, 0},
      {"units neither reads, standard", "days since 2000-01-01 24:00", "standard", 0, S_FALSE, VT_EMPTY, 0},
      {"units neither reads, noleap", "days since 2000-01-01 24:00", "noleap", 0, S_OK, VT_R8, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant date;
    EXPECT_EQ(util->ValueToDate(Description(row.units, row.calendar).get(), qm::Variant::R8(row.value), &date), row.hr);
    EXPECT_EQ(date.vt, row.vt);
    // A VT_EMPTY result carries no number, so its type is all there is to check.
    if (row.vt == VT_DATE) {
      EXPECT_NEAR(date.date, row.expected, kMicrosecondInDays);
    } else if (row.vt == VT_R8) {
      // NaN is unequal to itself, so a kept NaN needs the second test.
      EXPECT_TRUE(date.dblVal == row.value || (std::isnan(date.dblVal) && std::isnan(row.value))) << date.dblVal;
    }
  }
}

// Runs through reference cases for dates near both ends of the range and checks the choice between
// a VT_DATE and the kept number as well as the date itself.
TEST(ValueToDate, TheYearsAtAndBeyondTheEdgesOfAVtDateAgainstCftime) {
  std::string why;
  // An empty list means there is nothing to compare with; why then carries the reason into the
  // skip or failure message.
  const std::vector<time_test::Reference> cases = time_test::CftimeReference(&why, "far-years");
  if (cases.empty()) NIMBARA_SKIP_OR_FAIL(why);
  auto util = CreateUtil();
  for (const time_test::Reference& c : cases) {
    if (c.kind != "far") continue;
    // For these cases parts[0] is the value, parts[1] the expected date as separate fields, and
    // parts[2] tells whether a VT_DATE can hold it.
    SCOPED_TRACE(c.calendar + " | " + c.units + " | " + c.parts[0] + " | " + c.parts[1]);
    const double value = std::strtod(c.parts[0].c_str(), nullptr);
    qm::Variant date;
    ASSERT_EQ(util->ValueToDate(Description(c.units, c.calendar.c_str()).get(), qm::Variant::R8(value), &date), S_OK);
    // "0" marks a date outside the range: the number must come back unchanged, and the date fields
    // aren't read.
    if (c.parts[2] == "0") {
      ASSERT_EQ(date.vt, VT_R8);
      EXPECT_EQ(date.dblVal, value);
      continue;
    }
    // Seven fields separated by blanks, from the year down to the microseconds, in the order that
    // OleDate takes them.
    std::istringstream in(c.parts[1]);
    int year = 0, hour = 0, minute = 0, second = 0;
    unsigned month = 0, day = 0;
    int64_t microsecond = 0;
    in >> year >> month >> day >> hour >> minute >> second >> microsecond;
    ASSERT_EQ(date.vt, VT_DATE);
    // Near year 9999 a DATE resolves to about 40 microseconds.
    EXPECT_NEAR(date.date, OleDate(year, month, day, hour, minute, second, microsecond), 1e-9);
  }
}

TEST(ValueToDate, ValuesAndDescriptionsThatAreNoTimes) {
  auto util = CreateUtil();
  // One variant serves all the calls below, so each check reads it straight after the call that it
  // belongs to.
  qm::Variant date;
  // No description: the value as it came.
  EXPECT_EQ(util->ValueToDate(nullptr, qm::Variant::I4(7), &date), S_OK);
  // The type is kept too: without a description an integer isn't widened to a double.
  EXPECT_EQ(date.vt, VT_I4);
  EXPECT_EQ(date.lVal, 7);
  // Empty and null values fail.
  EXPECT_EQ(util->ValueToDate(Description("days since 2000-01-01").get(), qm::Variant(), &date), E_FAIL);
  // A description that would work can't rescue a missing value; both kinds of missing value fail
  // and aren't counted as 0.
  EXPECT_EQ(util->ValueToDate(Description("days since 2000-01-01").get(), qm::Variant::Null(), &date), E_FAIL);
  // Units that are no time units, or no text, leave the value.
  EXPECT_EQ(util->ValueToDate(Description("meters").get(), qm::Variant::R4(2.5f), &date), S_OK);
  // Still a float, so the value was passed on and not converted on the way.
  EXPECT_EQ(date.vt, VT_R4);
  // Built by hand, because Description takes the units as text and this case needs a number under
  // that key.
  ComPtr<IPropertySet> numeric_units;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, numeric_units.put()), S_OK);
  qm::BString key(u"units");
  numeric_units->SetProperty(key.get(), qm::Variant::R8(3.0));
  EXPECT_EQ(util->ValueToDate(numeric_units.get(), qm::Variant::R8(1.0), &date), S_OK);
  EXPECT_EQ(date.vt, VT_R8);
  // The output pointer is required even when there is nothing to convert.
  EXPECT_EQ(util->ValueToDate(nullptr, qm::Variant::R8(1.0), nullptr), E_POINTER);
}

// Follows one text through the three outcomes, a date, an unchanged value and the UDUNITS path,
// and checks after each that the caller's string survived.
TEST(ValueToDate, TheCallersValueIsNeverChanged) {
  auto util = CreateUtil();
  // A text value counts as 0 and gives the reference date; the caller's text stays its own.
  qm::Variant text = qm::Variant::Text(u"42");
  // A borrowed pointer, still owned by text. Comparing addresses later shows that the string
  // wasn't replaced, which comparing characters alone would miss.
  const BSTR owned = text.bstrVal;
  qm::Variant date;
  ASSERT_EQ(util->ValueToDate(Description("days since 2000-01-01").get(), text, &date), S_OK);
  ASSERT_EQ(date.vt, VT_DATE);
  EXPECT_EQ(date.date, OleDate(2000, 1, 1));
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(text.bstrVal, owned);
  EXPECT_EQ(BstrView(text.bstrVal), u"42");
  // Unchanged values are handed out as copies of their own.
  qm::Variant copy;
  ASSERT_EQ(util->ValueToDate(Description("meters").get(), text, &copy), S_OK);
  ASSERT_EQ(copy.vt, VT_BSTR);
  // Equal characters at a different address: each variant owns its own string, so clearing one
  // leaves the other valid.
  EXPECT_NE(copy.bstrVal, owned);
  EXPECT_EQ(BstrView(copy.bstrVal), u"42");
  // UDUNITS changes a copy of the value into a number.
  qm::Variant udunits_date;
  // This method takes the units as plain text instead of a property set, and so reaches UDUNITS
  // directly.
  EXPECT_EQ(util->ValueToDateUdunits(text, Bstr(u"days since 1990-1-1").get(), &udunits_date), S_OK);
  EXPECT_EQ(udunits_date.vt, VT_DATE);
  EXPECT_EQ(text.bstrVal, owned);
  EXPECT_EQ(BstrView(text.bstrVal), u"42");
}

// Each type carries 3, so each must give 2000-01-04. A VT_DATE input counts as its number of days
// and isn't taken for a finished date.
TEST(ValueToDate, EveryNumericTypeIsRead) {
  auto util = CreateUtil();
  const qm::Variant values[] = {qm::Variant::I1(3), qm::Variant::UI1(3), qm::Variant::I2(3),  qm::Variant::UI2(3),
                                qm::Variant::I4(3), qm::Variant::UI4(3), qm::Variant::I8(3),  qm::Variant::UI8(3),
                                qm::Variant::R4(3), qm::Variant::R8(3),  qm::Variant::Date(3)};
  for (const qm::Variant& value : values) {
    SCOPED_TRACE(value.vt);
    qm::Variant date;
    ASSERT_EQ(util->ValueToDate(Description("days since 2000-01-01").get(), value, &date), S_OK);
    ASSERT_EQ(date.vt, VT_DATE);
    // Whole days are exact in a double, so no tolerance is needed.
    EXPECT_EQ(date.date, OleDate(2000, 1, 4));
  }
}

// Text and booleans aren't converted here: they give S_FALSE and 0. ValueToDate differs in that it
// accepts a text and counts it as 0.
TEST(VariantToDouble, NumbersAndDatesOnly) {
  auto util = CreateUtil();
  // The 64-bit rows pass the 53 bits of a double: 2^64 - 1 rounds up to 2^64, and -(2^53 + 1) is a
  // tie that goes to the even -2^53.
  const struct {
    const char* label;
    qm::Variant value;
    HRESULT hr;
    double expected;
  } rows[] = {
      {"short", qm::Variant::I2(-5), S_OK, -5},
      {"float", qm::Variant::R4(2.5f), S_OK, 2.5},
      {"date", qm::Variant::Date(36526.25), S_OK, 36526.25},
      {"unsigned 64-bit", qm::Variant::UI8(18446744073709551615ull), S_OK, 18446744073709551615.0},
      {"signed 64-bit", qm::Variant::I8(-9007199254740993ll), S_OK, -9007199254740992.0},
      {"text", qm::Variant::Text(u"3"), S_FALSE, 0},
      {"bool", qm::Variant::Bool(true), S_FALSE, 0},
      {"empty", qm::Variant(), S_FALSE, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts at -1 so that the 0 of the S_FALSE rows proves that the method wrote it.
    double result = -1;
    // A copy, because the method takes a pointer to a variant it may change and the rows are
    // const.
    qm::Variant value = row.value;
    EXPECT_EQ(util->VariantToDouble(&value, &result), row.hr);
    EXPECT_EQ(result, row.expected);
  }
  double result = -1;
  EXPECT_EQ(util->VariantToDouble(nullptr, &result), E_POINTER);
  // The result is set to 0 even when the value pointer is null, so a caller that ignores the error
  // doesn't read its old number.
  EXPECT_EQ(result, 0.0);
  qm::Variant value = qm::Variant::I4(1);
  EXPECT_EQ(util->VariantToDouble(&value, nullptr), E_POINTER);
}

// ---- date texts to values -------------------------------------------------------------------

TEST(DateToValue, UsesTheCalendarTableAndTheMixedCalendar) {
  auto util = CreateUtil();
  // One span of 509 years tells the calendars apart. noleap gives 509 * 365 = 185785 days. julian
  // adds 128 leap days for 185913; proleptic_gregorian lacks those of 1500, 1700, 1800 and 1900,
  // for 185909. The mixed calendar keeps 1500 as a leap year but drops the ten days of 1582, for
  // 185900.
  const struct {
    const char* label;
    const char* units;
    const char* calendar;
    const char16_t* text;  // month-first, as the default profile reads dates
    double expected;
  } rows[] = {
      {"the switch instant", "days since 1582-10-04", "standard", u"10/15/1582", 1},
      {"after the switch", "days since 1582-10-04", "gregorian", u"10/25/1582", 11},
      {"no calendar is the mixed one", "days since 1500-01-01", nullptr, u"01/01/2009", 185900},
      {"standard across 1582", "days since 1500-01-01 00:00:00", "standard", u"1/1/2009", 185900},
      {"proleptic", "days since 1500-01-01", "proleptic_gregorian", u"1/1/2009", 185909},
      {"noleap", "days since 1500-01-01", "noleap", u"1/1/2009", 185785},
      {"all_leap", "days since 1500-01-01", "all_leap", u"1/1/2009", 186294},
      {"360_day", "days since 1500-01-01", "360_day", u"1/1/2009", 183240},
      {"julian", "days since 1500-01-01", "julian", u"1/1/2009", 185913},
      {"360_day February 30", "days since 2000-01-01", "360_day", u"2/30/2000", 59},
      {"a time, PM", "hours since 2000-01-01", "standard", u"01/02/2000 01:30:00 PM", 37.5},
      {"seconds with a fraction", "seconds since 2000-01-01", "standard", u"1/1/2000 0:0:1.5", 1.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    double value = -1;
    // The text is read by the calendar of the description, which is why 2/30/2000 is a date in the
    // 360_day row: 30 + 29 = 59 days.
    ASSERT_EQ(util->DateToValue(Description(row.units, row.calendar).get(), Bstr(row.text).get(), &value), S_OK);
    // The tolerance is in the units of the row, be they days, hours or seconds.
    EXPECT_NEAR(value, row.expected, 1e-6);
  }
}

// Two kinds of answer without a value: S_OK when there is no time description to apply, and E_FAIL
// when there is one but its reference date or the text can't be read.
TEST(DateToValue, WhatItAnswersWithoutAValue) {
  auto util = CreateUtil();
  // The -1 stays through the whole test, as no call here may write to it. S_OK alone therefore
  // doesn't tell a caller that a value was stored; it must set its own variable beforehand.
  double value = -1;
  EXPECT_EQ(util->DateToValue(nullptr, Bstr(u"1/1/2000").get(), &value), S_OK);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(util->DateToValue(Description("days since 2000-01-01").get(), Bstr(u"").get(), &value), E_FAIL);
  EXPECT_EQ(util->DateToValue(Description("days since 2000-01-01").get(), nullptr, &value), E_FAIL);
  // Units that aren't time units count as no description, so the text isn't even required to fit
  // them.
  EXPECT_EQ(util->DateToValue(Description("meters").get(), Bstr(u"1/1/2000").get(), &value), S_OK);
  EXPECT_EQ(value, -1);
  // These are time units, but with an impossible hour in the reference date, so the call fails
  // instead of passing as in the row for meters.
  EXPECT_EQ(util->DateToValue(Description("days since 2000-01-01 25:00").get(), Bstr(u"1/1/2000").get(), &value),
            E_FAIL);
  EXPECT_EQ(util->DateToValue(Description("days since 2000-01-01").get(), Bstr(u"1/99999/2000").get(), &value), E_FAIL);
  // The failed calls left the output alone as well.
  EXPECT_EQ(value, -1);
  EXPECT_EQ(util->DateToValue(Description("days since 2000-01-01").get(), Bstr(u"1/1/2000").get(), nullptr), E_POINTER);
}

}  // namespace
