// UDUNITS sessions and the operations that run one: dates of values in UDUNITS time units and
// back, the names of the module's unit table, and a variable's units in UDUNITS's print.
#include "units/units_session.h"

#include <cmath>
#include <string>

#include "com/bstr.h"
#include "com/dates.h"
#include "qmbase/file_system.h"
#include "server/boundary.h"
#include "udunits/units.h"
#include "units/clock_fields.h"
#include "units/date_text.h"
#include "units/unit_table.h"
#include "workspace/display_text.h"
#include "workspace/units_attribute.h"

namespace vexo {
namespace {

namespace ud = platform::udunits;

constexpr std::u16string_view kUnitTableName = u"udunits.dat";

// Day limits of the dates DateToValueUdunits accepts: February has 29 days in every year
// divisible by 4.
constexpr int kValidationMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days of a month in UDUNITS-2's calendar (Julian before 1582-10-15, Gregorian from then on).
int UdunitsMonthDays(int64_t year, int64_t month) {
  const bool julian = year < 1582 || (year == 1582 && month < 10);
  if (julian && month == 2) return year % 4 == 0 ? 29 : 28;
  return static_cast<int>(platform::DaysInMonth(year, static_cast<unsigned>(month)));
}

// The fields of a date UDUNITS-2 decoded, the second rounded to the microsecond and carried
// into minute, hour, day, month and year. False for fields outside what a date can hold.
bool CarriedFields(int year, int month, int day, int hour, int minute, float second, ClockFields* out) {
  if (month < 1 || month > 12 || day < 1 || day > UdunitsMonthDays(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || !std::isfinite(second) || second < 0.0f || second > 61.0f)
    return false;
  const auto microseconds = std::llround(static_cast<double>(second) * 1e6);
  ClockFields f{year, month, day, hour, minute, microseconds / 1'000'000, microseconds % 1'000'000 * 1000};
  f.minute += f.second / 60;
  f.second %= 60;
  f.hour += f.minute / 60;
  f.minute %= 60;
  if (f.hour >= 24) {
    f.hour -= 24;
    if (f.year == 1582 && f.month == 10 && f.day == 4) {
      f.day = 15;  // the day after 1582-10-04 is the first Gregorian day
    } else if (++f.day > UdunitsMonthDays(f.year, f.month)) {
      f.day = 1;
      if (++f.month > 12) {
        f.month = 1;
        ++f.year;
      }
    }
  }
  *out = f;
  return true;
}

}  // namespace

UdunitsSession::UdunitsSession(NetCDFUtil& util) : lock_(UnitsLock) {
  if (util.UnitTablePath().IsEmpty()) util.WriteUnitTable();
  numbers_.emplace();
  std::string path;
  if (!util.UnitTablePath().IsEmpty()) path = util.UnitTablePath().ToUtf8();
  started_ = ud::Init(path.c_str()) == ud::kOk;
}

UdunitsSession::~UdunitsSession() {
  if (started_) (void)ud::Term();  // ending a session cannot fail
}

void NetCDFUtil::WriteUnitTable() {
  qm::String directory;
  if (!UnitTableDirectory(directory)) return;  // the path stays empty: the session fails
  std::u16string path = directory.str() + u"/" + std::u16string(kUnitTableName);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  unit_table_path_ = qm::String(path);
  // An existing table is used as it is, also when its contents differ.
  if (qm::FileStat(path).Exists()) return;
  (void)WriteUnitTableFile(path);  // a table that could not be written fails the session
}

/// The date of `value` in `units` through UDUNITS: S_OK with a VT_DATE; S_FALSE (VT_EMPTY) for
/// units that are no time since a reference date; E_FAIL when UDUNITS cannot start or gives a
/// date a VT_DATE cannot hold (VT_EMPTY); the answer of the number change for a value that
/// is no number; otherwise the answer of the date's text or of its reading back.
HRESULT NetCDFUtil::ValueToDateUdunits(VARIANT value, BSTR units, VARIANT* date) {
  return Boundary([&]() -> HRESULT {
    CheckOut(date);
    VariantInit(date);
    UdunitsSession session(*this);
    if (!session.Started()) return E_FAIL;
    ud::Unit unit;
    const std::string text = qm::Utf16ToUtf8(BstrView(units));
    if (ud::Scan(text.c_str(), &unit) != ud::kOk || ud::IsTime(unit) == 0 || unit.hasorigin == 0) return S_FALSE;
    // A copy: the caller's value (and any text it owns) stays as it is.
    qm::Variant number(value);
    const HRESULT changed = VariantToDisplayText(&number, &number, VT_R8);
    if (FAILED(changed)) return changed;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    float second = 0.0f;
    if (ud::Calendar(number.dblVal, unit, &year, &month, &day, &hour, &minute, &second) != ud::kOk) return E_FAIL;
    ClockFields fields;
    if (!CarriedFields(year, month, day, hour, minute, second, &fields) || !FitsDateTimeObject(fields)) return E_FAIL;
    const FieldsToDateResult result = FieldsToDate(fields, date);
    if (FAILED(result.creation)) return result.creation;
    return result.text == S_OK ? result.conversion : result.text;
  });
}

/// The value of a date text in `units` through UDUNITS: S_OK with the value; S_OK with nothing
/// written for an empty text; S_FALSE for a date that does not exist (a day above its month's
/// limit, February 29 allowed in every year divisible by 4; a year below 1); E_FAIL when UDUNITS
/// cannot start, cannot read the units or cannot convert.
HRESULT NetCDFUtil::DateToValueUdunits(BSTR date, BSTR units, double* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    CriticalSectionLock lock(UnitsLock);
    if (SysStringLen(date) == 0) return S_OK;
    const DateFields d = ParseDate(BstrView(date));
    if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12 || d.year < 1) return S_FALSE;
    const int limit = d.month == 2 && d.year % 4 == 0 ? 29 : kValidationMonthDays[d.month - 1];
    if (d.day > limit) return S_FALSE;
    UdunitsSession session(*this);
    if (!session.Started()) return E_FAIL;
    ud::Unit unit;
    const std::string text = qm::Utf16ToUtf8(BstrView(units));
    if (ud::Scan(text.c_str(), &unit) != ud::kOk) return E_FAIL;
    double result = 0.0;
    if (ud::InvCalendar(d.year, d.month, d.day, d.hour, d.minute, static_cast<double>(d.second), unit, &result) !=
        ud::kOk)
      return E_FAIL;
    *value = result;
    return S_OK;
  });
}

/// Every unit name of the module's unit table in file order, joined by `separator` (none after
/// the last), and the first name. S_OK; E_FAIL when UDUNITS cannot start or the table cannot
/// be listed. The caller owns both texts.
HRESULT NetCDFUtil::ScanUnits(BSTR separator, BSTR* all, BSTR* first) {
  return Boundary([&]() -> HRESULT {
    InitOut(all);
    InitOut(first);
    UdunitsSession session(*this);
    if (!session.Started()) return E_FAIL;
    if (VEXO_OpenUnits(unit_table_path_.ToUtf8().c_str()) != 0) return E_FAIL;
    std::u16string list;
    std::u16string first_name;
    bool listed_one = false;
    char name[512];
    while (VEXO_ScanUnit(name, sizeof name, nullptr, nullptr) == 0) {
      const std::u16string wide = qm::Utf8ToUtf16(name);
      if (listed_one) {
        list += BstrView(separator);
      } else {
        first_name = wide;
        listed_one = true;
      }
      list += wide;
    }
    VEXO_CloseUnits();
    qm::BString all_text(list);
    qm::BString first_text(first_name);
    *all = all_text.Detach();
    *first = first_text.Detach();
    return S_OK;
  });
}

/// The variable's units (lower-cased) as UDUNITS prints them by name and definition, with "1.0 "
/// before a unit whose factor is exactly 1 ("1.0 meter", "1000 meter", "0.3048 meter"). S_OK;
/// E_FAIL, with a null text, for a null workspace, a variable without a units text, units
/// UDUNITS cannot read, or when UDUNITS cannot start. The caller owns the text.
HRESULT NetCDFUtil::CanonicalUnits(INetCDFWorkspace* ws, BSTR variable, BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    if (ws == nullptr) return E_FAIL;
    // Read before UnitsLock: the read takes NetCDFAccessLock, which comes first.
    const qm::BString units_name = UnitsAttributeName(ws);
    qm::Variant units;
    if (FAILED(ws->GetAttributeValue(variable, units_name.get(), 0, &units)) || units.vt != VT_BSTR) return E_FAIL;
    const std::string lowered = qm::Utf16ToUtf8(qm::ToLowerAscii(BstrView(units.bstrVal)));
    std::u16string result;
    {
      UdunitsSession session(*this);
      if (!session.Started()) return E_FAIL;
      ud::Unit unit;
      char* printed = nullptr;
      if (ud::Scan(lowered.c_str(), &unit) == ud::kOk && ud::Print(unit, &printed) == ud::kOk) {
        result = qm::Utf8ToUtf16(printed);
        if (unit.factor == 1.0) result = u"1.0 " + result;
      }
    }
    if (result.empty()) return E_FAIL;
    qm::BString out(result);
    *text = out.Detach();
    return S_OK;
  });
}

}  // namespace vexo
