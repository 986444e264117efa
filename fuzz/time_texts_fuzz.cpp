// libFuzzer target over the texts and values of time coordinates: time-unit texts, stored values
// in random units and calendars through ValueToDate (own arithmetic and the UDUNITS fall-back),
// and date texts through the readers of DateToValue and DateToValueUdunits.
//
// Input: the first byte picks the operation; the bytes after the fixed fields are a text, one
// UTF-16 unit per byte.
#include <cstdint>
#include <cstring>
#include <string>

#include "com/com_ptr.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "win/locale_profile.h"

namespace {

constexpr const char16_t* kCalendars[] = {u"standard", u"gregorian", u"proleptic_gregorian",
                                          u"noleap",   u"365_day",   u"all_leap",
                                          u"366_day",  u"360_day",   u"julian",
                                          u"none",     u"NoLeap",    u"lunar"};
constexpr size_t kCalendarCount = sizeof kCalendars / sizeof kCalendars[0];
constexpr const char16_t* kUnits[] = {u"days since 2000-01-01",   u"seconds since 1582-10-15 00:00:00",
                                      u"months since 1999-12-31", u"hours since 1-1",
                                      u"days since 19000101",     u"years since 0001-01-01 12:00 +05:00"};
constexpr platform::DateOrder kOrders[] = {platform::DateOrder::kMonthDayYear, platform::DateOrder::kDayMonthYear,
                                           platform::DateOrder::kYearMonthDay, platform::DateOrder::kYearDayMonth,
                                           platform::DateOrder::kNoOrder};

INetCDFUtilImpl* g_util = nullptr;

std::u16string Text(const uint8_t* data, size_t size) { return std::u16string(data, data + size); }

double Value(const uint8_t* data) {
  double value = 0.0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

ComPtr<IPropertySet> Description(std::u16string_view units, uint8_t calendar) {
  ComPtr<IPropertySet> set;
  qm::QmCreateInstance(CLSID_PropertySet, set.put());
  if (!set) return set;
  qm::BString units_key(u"units");
  set->SetProperty(units_key.get(), qm::Variant::Text(units));
  if (calendar < kCalendarCount) {  // other bytes: no calendar property
    qm::BString calendar_key(u"calendar");
    set->SetProperty(calendar_key.get(), qm::Variant::Text(kCalendars[calendar]));
  }
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexoDllRegisterServer();
  qm::QmCreateInstance(CLSID_NetCDFUtil, &g_util);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_util == nullptr || size < 1) return 0;
  const uint8_t operation = data[0] % 5;
  ++data;
  --size;
  switch (operation) {
    case 0: {  // a time-unit text
      qm::BString units(Text(data, size));
      g_util->IsTimeUnits(units.get());
      break;
    }
    case 1: {  // a value in random units and a calendar
      if (size < 9) return 0;
      qm::Variant date;
      g_util->ValueToDate(Description(Text(data + 9, size - 9), data[8]).get(), qm::Variant::R8(Value(data)), &date);
      break;
    }
    case 2: {  // a value in random units through UDUNITS
      if (size < 8) return 0;
      qm::BString units(Text(data + 8, size - 8));
      qm::Variant date;
      g_util->ValueToDateUdunits(qm::Variant::R8(Value(data)), units.get(), &date);
      break;
    }
    case 3:    // a date text in a date order and a calendar
    case 4: {  // the same through UDUNITS
      if (size < 2) return 0;
      platform::UserLocaleProfile profile = platform::DefaultUserLocale();
      profile.date_order = kOrders[data[0] % 5];
      platform::SetUserLocale(profile);
      const std::u16string_view units = kUnits[data[1] % (sizeof kUnits / sizeof kUnits[0])];
      qm::BString text(Text(data + 2, size - 2));
      double value = 0.0;
      if (operation == 3) {
        g_util->DateToValue(Description(units, data[1] >> 4).get(), text.get(), &value);
      } else {
        qm::BString units_text(units);
        g_util->DateToValueUdunits(text.get(), units_text.get(), &value);
      }
      break;
    }
  }
  return 0;
}
