// The date-time object as the date conversions use it: calendar fields in, a VT_DATE out
// through the object's text.
#pragma once

#include <cstdint>

#include "com/variant.h"

namespace vexo {

/// The fields of one instant of the Gregorian calendar, the second split off in nanoseconds.
struct ClockFields {
  int64_t year = 0;
  int64_t month = 1;
  int64_t day = 1;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
  int64_t nanoseconds = 0;
};

/// True when every field lies in the range the date-time object's setters take without
/// narrowing and that a VT_DATE can name: year 100..9999, month 1..12, day 1..31, hour 0..23,
/// minute and second 0..59, nanoseconds 0..999,999,999. Whether the day exists in its month is
/// the object's question.
[[nodiscard]] bool FitsDateTimeObject(const ClockFields& fields);

/// The answers of the three steps of FieldsToDate.
struct FieldsToDateResult {
  HRESULT creation = S_OK;      // creating the date-time object
  HRESULT text = E_FAIL;        // asking it for its text
  HRESULT conversion = E_FAIL;  // reading that text back as a VT_DATE
};

/// Creates the date-time object, sets the fields (which must fit, see FitsDateTimeObject), asks
/// for its text and, when it comes, turns it into a VT_DATE in `date` (the module's type
/// change of display texts). `date` is changed only by a successful conversion.
FieldsToDateResult FieldsToDate(const ClockFields& fields, VARIANT* date);

/// A time of day in hours (0 <= hours < 24 after rounding) as hour, minute, second and
/// nanoseconds, split from the value rounded to the microsecond. A value that rounds to 24:00
/// gives hour 24.
void SplitHours(double hours, ClockFields* fields);

}  // namespace vexo
