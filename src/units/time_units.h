// Time units: "UNIT since DATE [TIME]" texts of netCDF time coordinates, read into a unit
// code and a reference date for the calendar arithmetic.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexo {

/// The code of a time-unit word.
enum class TimeUnitCode : int32_t {
  kMinutes = 1,
  kHours = 2,
  kDays = 3,
  kWeeks = 4,
  kMonths = 5,
  kSeasons = 6,
  kYears = 7,
  kSeconds = 8,
};

/// A date of the calendar arithmetic. `year` is 0 in a calendar without years; `hour` counts
/// hours since the start of the day, minutes and seconds folded in.
struct CalendarDate {
  int32_t year = 0;
  int16_t month = 1;
  int16_t day = 1;
  double hour = 0.0;
};

/// Reads a UTF-8 units text (cut at its first NUL) into its unit code and reference date.
/// A calendar has years when `flags & 0x11` is not 0. Without a reference date the reference
/// is 1979-01-01 (with years) or month 1, day 1 (without). A trailing zone designator (Z, UTC,
/// GMT, +-hh[:mm] after the date or time) is dropped, unapplied; the ISO form is read only
/// where a T joins date and time. Returns false, leaving the outs alone, for a text without a
/// word, an unknown unit word, years in a calendar without years, a reference that reads no
/// number or a number too large for its field, an hour outside 0..23, a minute outside 0..59,
/// a second outside 0..60 (both included), and null outs.
bool ParseTimeUnits(int32_t flags, std::string_view units, TimeUnitCode* code,
                    CalendarDate* reference);

}  // namespace vexo
