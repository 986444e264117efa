#include "units/value_to_date.h"

#include <cstdint>

#include "com/bstr.h"
#include "host/property_set.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/calendar.h"
#include "units/clock_fields.h"
#include "units/date_text.h"
#include "units/netcdf_util.h"

namespace vexo {
namespace {

std::u16string TextProperty(IPropertySet* set, std::u16string_view key) {
  qm::BString name(key);
  qm::Variant value;
  if (FAILED(set->GetProperty(name.get(), &value)) || value.vt != VT_BSTR) return {};
  return std::u16string(BstrView(value.bstrVal));
}

// The fields of a date of the own arithmetic for the date-time object; false when the month,
// day or hour is out of range. The year is not checked here.
bool OwnDateFields(int32_t flags, CalendarDate date, ClockFields* fields) {
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  if (!(date.hour >= 0.0 && date.hour <= 24.0)) return false;
  ClockFields f{date.year, date.month, date.day};
  SplitHours(date.hour, &f);
  if (f.hour == 24) {
    // The time rounds to the next midnight: the calendar's next day at 00:00.
    date.hour = 24.0;
    if (!CarryFullDay(flags, &date)) return false;
    f = ClockFields{date.year, date.month, date.day};
  }
  *fields = f;
  return true;
}

bool FitsShort(int value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace

TimeDescriptionTexts ReadTimeDescription(IPropertySet* time_description) {
  TimeDescriptionTexts texts;
  if (time_description == nullptr) return texts;
  texts.units = TextProperty(time_description, u"units");
  texts.calendar = TextProperty(time_description, u"calendar");
  return texts;
}

/// The date of a stored time value by the description's units and calendar: S_OK with a
/// VT_DATE, or with the value unchanged (a deep copy) when the description is null, the units
/// are no time units or the date has no VT_DATE (a year outside 100..9999, a 360-day February
/// 30, a date of "none" whose reference has no year). E_FAIL for an empty or null value. In
/// the mixed calendar, values the own arithmetic cannot turn into a date (units it cannot
/// read, a value beyond its range) are answered by ValueToDateUdunits, whose dates are of that
/// calendar; in every other calendar they keep the value with S_OK. E_POINTER for a null out.
HRESULT NetCDFUtil::ValueToDate(IPropertySet* time_description, VARIANT value, VARIANT* date) {
  return Boundary([&]() -> HRESULT {
    CheckOut(date);
    VariantInit(date);
    ThrowIfFailed(VariantCopy(date, &value));
    if (time_description == nullptr) return S_OK;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return E_FAIL;
    const TimeDescriptionTexts texts = ReadTimeDescription(time_description);
    qm::BString units(texts.units);
    if (IsTimeUnits(units.get()) != S_OK) return S_OK;
    const int32_t flags = CalendarFlagsOf(texts.calendar);
    const double number = VariantNumber(value).value_or(0.0);
    CalendarDate calendar_date;
    ClockFields fields;
    if (ValueToCalendar(flags, qm::Utf16ToUtf8(texts.units), number, &calendar_date)) {
      // A date of a calendar without years has no VT_DATE: it keeps the value, as a date whose
      // text is refused does.
      if ((flags & kChronological) == 0) return S_OK;
      if (OwnDateFields(flags, calendar_date, &fields)) {
        // The rest of the fields fit by construction: only the year can lie beyond a VT_DATE,
        // and the 16-bit setters must not see it.
        if (!FitsDateTimeObject(fields)) return S_OK;
        const FieldsToDateResult result = FieldsToDate(fields, date);
        if (SUCCEEDED(result.creation)) return S_OK;
      }
    }
    // UDUNITS counts in the mixed calendar alone: its date of another calendar's value is wrong.
    if (flags != kMixedCalendar) return S_OK;
    VariantClear(date);
    return ValueToDateUdunits(value, units.get(), date);
  });
}

/// The stored value of a date text (read by ParseDate) in the description's units and calendar,
/// by the same calendar table, default and mixed calendar as ValueToDate. S_OK with the value;
/// S_OK with nothing written for a null description or units that are no time units; E_FAIL
/// for an empty text, a month or day beyond 16 bits, or units the arithmetic cannot read.
/// E_POINTER for a null out.
HRESULT NetCDFUtil::DateToValue(IPropertySet* time_description, BSTR date, double* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    if (time_description == nullptr) return S_OK;
    if (SysStringLen(date) == 0) return E_FAIL;
    const TimeDescriptionTexts texts = ReadTimeDescription(time_description);
    qm::BString units(texts.units);
    if (IsTimeUnits(units.get()) != S_OK) return S_OK;
    const int32_t flags = CalendarFlagsOf(texts.calendar);
    const DateFields d = ParseDate(BstrView(date));
    if (!FitsShort(d.month) || !FitsShort(d.day)) return E_FAIL;
    const CalendarDate calendar_date{d.year, static_cast<int16_t>(d.month), static_cast<int16_t>(d.day),
                                     d.hour + d.minute / 60.0 + static_cast<double>(d.second) / 3600.0};
    double result = 0.0;
    if (!CalendarToValue(flags, calendar_date, qm::Utf16ToUtf8(texts.units), &result)) return E_FAIL;
    *value = result;
    return S_OK;
  });
}

}  // namespace vexo
