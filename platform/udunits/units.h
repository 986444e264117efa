// The UDUNITS version-1 calls the module makes, built on UDUNITS-2, and the host's three
// listing additions.
//
// Conversions run on UDUNITS-2's installed XML database, read once per process on the first
// Init and kept, so a session costs microseconds. UDUNITS-2 reads the numbers of its database
// and of unit texts through the C library with the calling thread's locale: the caller runs
// every session with '.' as the thread's decimal point. Its error messages are silenced. The
// functions have names of their own: libudunits2 exports the version-1 names too.
//
// Every call returns 0 on success and a non-zero status otherwise; calls between Init and
// Term form a session. The calls are serialised inside; the state of a listing is one per
// process.
#pragma once

#include <memory>

#include "com/types.h"

namespace platform::udunits {

enum Status : int {
  kOk = 0,
  kNoDatabase = 1,   // UDUNITS-2's database could not be read
  kNoTable = 2,      // the unit table named to Init is no readable regular file
  kNoSession = 3,    // called outside a session
  kUnknownUnit = 4,  // the text is no unit
  kNoOrigin = 5,     // the unit is no time since a reference date
  kBadValue = 6,     // a value that is not finite, before or after the conversion
};

/// A scanned unit. `factor` is the unit's multiple of its base unit (the leading number of its
/// definition-style print, 1 when the print has none); `hasorigin` is 1 for a time since a
/// reference date.
class NIMBARA_PLATFORM_API Unit {
 public:
  Unit();
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  double factor = 1.0;
  int hasorigin = 0;

  struct Handle;
  const Handle* handle() const { return handle_.get(); }

 private:
  friend int Scan(const char* text, Unit* unit);
  std::unique_ptr<Handle> handle_;
};

/// Starts a session: reads UDUNITS-2's database when no earlier Init has, then checks that
/// `table_path` (UTF-8) names a readable regular file. kNoDatabase or kNoTable otherwise.
NIMBARA_PLATFORM_API int Init(const char* table_path);
/// Reads a unit text (UTF-8, blanks around it trimmed) into `unit`.
NIMBARA_PLATFORM_API int Scan(const char* text, Unit* unit);
/// Non-zero for a unit of time, with or without a reference date.
NIMBARA_PLATFORM_API int IsTime(const Unit& unit);
/// The calendar date of `value` in a time unit with a reference date, in UDUNITS-2's calendar
/// (Julian before 1582-10-15, Gregorian from then on), the second rounded as UDUNITS-2 decodes
/// it. kNoOrigin for another unit, kBadValue for a value that is not finite.
NIMBARA_PLATFORM_API int Calendar(double value, const Unit& unit, int* year, int* month, int* day, int* hour,
                                  int* minute, float* second);
/// The value of a date in a time unit with a reference date (the inverse of Calendar).
NIMBARA_PLATFORM_API int InvCalendar(int year, int month, int day, int hour, int minute, double second,
                                     const Unit& unit, double* value);
/// The definition-style print of a unit with names ("1000 meter", "kelvin from 273.15"). The
/// text is kept by the adapter until the next Print or Term.
NIMBARA_PLATFORM_API int Print(const Unit& unit, char** text);
/// Ends the session.
NIMBARA_PLATFORM_API int Term();

}  // namespace platform::udunits

/// Opens a unit table (UTF-8 path) for listing its unit names: the first word of each
/// definition line, in file order. 0 when the table could be read.
NIMBARA_PLATFORM_API int VEXO_OpenUnits(const char* table_path);
/// The next name into `name` (cut to `size` - 1 bytes and ended by a NUL): 0, or non-zero when
/// no name is left. `plural` receives 1 when the table marks the name P (its plural adds an
/// s), `base` 1 for a line without a definition (a base unit); either may be null.
NIMBARA_PLATFORM_API int VEXO_ScanUnit(char* name, int size, int* plural, int* base);
/// Ends the listing.
NIMBARA_PLATFORM_API void VEXO_CloseUnits();
