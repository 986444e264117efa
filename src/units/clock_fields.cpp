#include "units/clock_fields.h"

#include <cmath>

#include "com/com_ptr.h"
#include "host/date_time.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "workspace/display_text.h"

namespace vexo {

bool FitsDateTimeObject(const ClockFields& f) {
  return f.year >= 100 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour >= 0 &&
         f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59 && f.nanoseconds >= 0 &&
         f.nanoseconds <= 999'999'999;
}

FieldsToDateResult FieldsToDate(const ClockFields& f, VARIANT* date) {
  FieldsToDateResult result;
  ComPtr<IDateTime> clock;
  result.creation = qm::QmCreateInstance(CLSID_DateTime, clock.put());
  if (SUCCEEDED(result.creation) && !clock) result.creation = E_FAIL;
  if (FAILED(result.creation)) return result;
  // The fields fit the 16-bit setters (FitsDateTimeObject).
  clock->put_Year(static_cast<SHORT>(f.year));
  clock->put_Month(static_cast<SHORT>(f.month));
  clock->put_Day(static_cast<SHORT>(f.day));
  clock->put_Hour(static_cast<SHORT>(f.hour));
  clock->put_Minute(static_cast<SHORT>(f.minute));
  clock->put_Second(static_cast<SHORT>(f.second));
  clock->put_Nanoseconds(static_cast<LONG>(f.nanoseconds));
  qm::BString text;
  result.text = clock->GetText(0, text.put());
  if (result.text != S_OK) return result;
  qm::Variant text_value = qm::Variant::Text(text.view());
  result.conversion = VariantToDisplayText(date, &text_value, VT_DATE);
  return result;
}

void SplitHours(double hours, ClockFields* fields) {
  constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
  const int64_t microseconds = std::llround(hours * 3.6e9);
  const int64_t seconds = microseconds / kMicrosecondsPerSecond;
  fields->hour = seconds / 3600;
  fields->minute = seconds / 60 % 60;
  fields->second = seconds % 60;
  fields->nanoseconds = microseconds % kMicrosecondsPerSecond * 1000;
}

}  // namespace vexo
