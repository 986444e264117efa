// Date texts: stored time values as dates in the order of the user's dates on a 12-hour
// clock, such texts read back into date fields, and value lists as texts.
#pragma once

#include <string_view>

#include "com/variant.h"
#include "host/forward.h"
#include "units/netcdf_util.h"

namespace vexo {

/// The fields of a date text; a field the text does not give is 0.
struct DateFields {
  int month = 0;
  int day = 0;
  int year = 0;
  int hour = 0;
  int minute = 0;
  float second = 0.0f;
};

/// Reads a date text cut at every blank, comma, hyphen, colon and slash (a run of them cuts
/// once): the first three fields are the date in the order of the user's dates (month first
/// when the profile names no order), then hour, minute and the second (a decimal number with
/// '.'). A seventh field "PM" adds 12 to an hour below 12 and "AM" turns 12 into 0 (compared
/// ignoring case). Fields that are not numbers read as 0; numbers beyond an int are cut to its
/// range; a second beyond a float reads as 0. Never fails.
[[nodiscard]] DateFields ParseDate(std::u16string_view text);

/// The date of a stored time value as "MM/DD/YYYY hh:mm:ss AM" (or day first, or year first
/// "YYYY/MM/DD ..." and "YYYY/DD/MM ...", by the user's date order) on a 12-hour clock.
/// E_FAIL when `units` are no time units; otherwise the failure of ValueToDate or of the
/// date-time object (a value that gives no VT_DATE fails there). The caller owns the text.
[[nodiscard]] HRESULT FormatDate(NetCDFUtil& util, IPropertySet* time_description, VARIANT* value, BSTR units,
                                 BSTR* text);

/// The texts of a list of values of `variable`: dates (FormatDate with the variable's time
/// description) when its units are time units, else numbers written by the host's number
/// format, texts as they are, and an empty text for any other value or a date that cannot be
/// written. E_POINTER for a null out, E_FAIL for a null workspace or list; otherwise the
/// answer of the query that hands out the string array (the caller owns it).
[[nodiscard]] HRESULT FormatTimeValues(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR variable, IVariantArray* values,
                                       IUnknown** texts);

}  // namespace vexo
