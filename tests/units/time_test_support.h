// Helpers of the time tests: NetCDFUtil objects, time descriptions, expected VT_DATEs, the
// system python3 with cftime, and user-locale profiles of each date order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/dates.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "platform/test_profiles.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"

namespace time_test {

inline ComPtr<INetCDFUtilImpl> CreateUtil() {
  ComPtr<INetCDFUtilImpl> util;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  return util;
}

/// A time description with "units" and, unless `calendar` is null, "calendar".
inline ComPtr<IPropertySet> Description(const std::string& units, const char* calendar = nullptr) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
  qm::BString units_key(u"units");
  set->SetProperty(units_key.get(), qm::Variant::Text(qm::Utf8ToUtf16(units)));
  if (calendar != nullptr) {
    qm::BString calendar_key(u"calendar");
    set->SetProperty(calendar_key.get(), qm::Variant::Text(qm::Utf8ToUtf16(calendar)));
  }
  return set;
}

/// The VT_DATE of a Gregorian date and time, to the microsecond.
inline DATE OleDate(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                    int64_t microsecond = 0) {
  const int64_t of_day = ((int64_t{hour} * 60 + minute) * 60 + second) * 1'000'000 + microsecond;
  return platform::JoinOleDate(platform::OleDayFromCivil(year, month, day), of_day);
}

/// The system python3 when it can import cftime; empty otherwise.
inline std::string PythonWithCftime() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (candidate[0] == '/' && ::access(candidate, X_OK) != 0) continue;
    int code = -1;
    nimbara::test::RunCommand(std::string(candidate) + " -c 'import cftime' 2>/dev/null", &code);
    if (code == 0) return candidate;
  }
  return {};
}

/// One line of the cftime reference script: its kind, calendar, units and the fields after them.
struct Reference {
  std::string kind, calendar, units;
  std::vector<std::string> parts;
};

/// The lines of units/cftime_reference.py run with `arguments`; empty, with `why`, when the
/// reference cannot run here.
inline std::vector<Reference> CftimeReference(std::string* why, const std::string& arguments = {}) {
  const std::string python = PythonWithCftime();
  if (python.empty()) {
    *why = "python3 with cftime absent: no reference for the calendars";
    return {};
  }
  const char* dir = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const std::string script = std::string(dir ? dir : ".") + "/units/cftime_reference.py";
  int code = -1;
  const std::string output = nimbara::test::RunCommand(python + " '" + script + "' " + arguments, &code);
  if (code != 0) {
    *why = "the cftime reference script failed (exit " + std::to_string(code) + ")";
    return {};
  }
  std::vector<Reference> cases;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) parts.push_back(field);
    if (parts.size() < 5) continue;
    cases.push_back(Reference{parts[0], parts[1], parts[2], std::vector<std::string>(parts.begin() + 3, parts.end())});
  }
  return cases;
}

/// A profile of each date order, texts otherwise as US English.
inline platform::UserLocaleProfile ProfileWithOrder(platform::DateOrder order) {
  platform::UserLocaleProfile p = platform::DefaultUserLocale();
  p.date_order = order;
  return p;
}

inline const char* OrderName(platform::DateOrder order) {
  switch (order) {
    case platform::DateOrder::kMonthDayYear:
      return "month-day-year";
    case platform::DateOrder::kDayMonthYear:
      return "day-month-year";
    case platform::DateOrder::kYearMonthDay:
      return "year-month-day";
    case platform::DateOrder::kYearDayMonth:
      return "year-day-month";
    case platform::DateOrder::kNoOrder:
      return "no order";
  }
  return "?";
}

inline constexpr platform::DateOrder kAllOrders[] = {
    platform::DateOrder::kMonthDayYear, platform::DateOrder::kDayMonthYear, platform::DateOrder::kYearMonthDay,
    platform::DateOrder::kYearDayMonth, platform::DateOrder::kNoOrder};

}  // namespace time_test
