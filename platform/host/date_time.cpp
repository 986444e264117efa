/*
 * Holds the calendar fields of one instant behind a COM interface and turns them into text or
 * fills them from an OLE date. The field setters store values unchecked, so callers may set fields
 * in whatever order they like, and the combination is judged by NamesADate when GetText runs.
 * SetDate takes the other route: it checks its input first and then replaces the whole set of
 * fields. The class is reached through CreateDateTime, which is registered under its class id
 * during static initialisation.
 */
#include "host/date_time.h"

#include <new>
#include <string>

#include "com/bstr.h"
#include "com/dates.h"
#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

class DateTime final : public platform::Object<IDateTime> {
 public:
  HRESULT get_Year(SHORT* year) override { return Get(year_, year); }
  HRESULT put_Year(SHORT year) override { return Put(year_, year); }
  HRESULT get_Month(SHORT* month) override { return Get(month_, month); }
  HRESULT put_Month(SHORT month) override { return Put(month_, month); }
  HRESULT get_Day(SHORT* day) override { return Get(day_, day); }
  HRESULT put_Day(SHORT day) override { return Put(day_, day); }
  HRESULT get_Hour(SHORT* hour) override { return Get(hour_, hour); }
  HRESULT put_Hour(SHORT hour) override { return Put(hour_, hour); }
  HRESULT get_Minute(SHORT* minute) override { return Get(minute_, minute); }
  HRESULT put_Minute(SHORT minute) override { return Put(minute_, minute); }
  HRESULT get_Second(SHORT* second) override { return Get(second_, second); }
  HRESULT put_Second(SHORT second) override { return Put(second_, second); }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  // Stored unchecked like the other fields; a negative value or one of a full second or more makes
  // GetText fail later.
  HRESULT put_Nanoseconds(LONG nanoseconds) override {
    nanoseconds_ = nanoseconds;
    return S_OK;
  }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT Reserved18() override { return E_NOTIMPL; }
  HRESULT Reserved19() override { return E_NOTIMPL; }
  HRESULT Reserved20() override { return E_NOTIMPL; }
  HRESULT Reserved21() override { return E_NOTIMPL; }
  HRESULT Reserved22() override { return E_NOTIMPL; }
  HRESULT Reserved23() override { return E_NOTIMPL; }
  HRESULT Reserved24() override { return E_NOTIMPL; }
  HRESULT Reserved25() override { return E_NOTIMPL; }
  HRESULT Reserved26() override { return E_NOTIMPL; }

  HRESULT GetText(LONG, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    // This check must come before formatting: it guarantees that each value is non-negative and
    // fits the width handed to Digits.
    if (!NamesADate()) return E_FAIL;
    // The longest text is 19 characters of date and time, a point and seven digits, 27 in all; no
    // terminator is written because the length is passed on explicitly.
    char16_t buffer[32];
    char16_t* p = buffer;
    p = Digits(p, year_, 4);
    *p++ = u'-';
    p = Digits(p, month_, 2);
    *p++ = u'-';
    p = Digits(p, day_, 2);
    *p++ = u' ';
    p = Digits(p, hour_, 2);
    *p++ = u':';
    p = Digits(p, minute_, 2);
    *p++ = u':';
    p = Digits(p, second_, 2);
    // Seven digits of the fraction (units of 100 ns), trailing zeros dropped.
    if (int64_t fraction = nanoseconds_ / 100; fraction != 0) {
      // The width shrinks with each dropped zero so that leading zeros survive: 5,000 ns gives 50,
      // then 5 with six digits, hence ".000005"; 120,000,000 ns gives ".12". Below 100 ns no point
      // is written.
      int digits = 7;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
      }
      *p++ = u'.';
      p = Digits(p, fraction, digits);
    }
    *text = SysAllocString(std::u16string_view(buffer, static_cast<size_t>(p - buffer)));
    return *text ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT Reserved28() override { return E_NOTIMPL; }
  HRESULT Reserved29() override { return E_NOTIMPL; }
  HRESULT Reserved30() override { return E_NOTIMPL; }
  HRESULT Reserved31() override { return E_NOTIMPL; }
  HRESULT Reserved32() override { return E_NOTIMPL; }
  HRESULT Reserved33() override { return E_NOTIMPL; }
  HRESULT Reserved34() override { return E_NOTIMPL; }

  HRESULT SetDate(VARIANT date) override {
    if (date.vt != VT_DATE || !platform::IsOleDateInRange(date.date)) return E_INVALIDARG;
    int64_t day = 0;
    int64_t microsecond = 0;
    if (!platform::SplitOleDate(date.date, &day, &microsecond)) return E_INVALIDARG;
    // The day is tested again because splitting may round the time up into the following day. The
    // fields are written only after this last check.
    if (day < platform::kFirstOleDay || day > platform::kLastOleDay) return E_INVALIDARG;  // rounded past the end
    const platform::CivilDate civil = platform::CivilFromOleDay(day);
    year_ = static_cast<SHORT>(civil.year);
    month_ = static_cast<SHORT>(civil.month);
    day_ = static_cast<SHORT>(civil.day);
    // For 45,296,000,250 microseconds the second of the day is 45,296, which splits into 12:34:56,
    // and the remaining 250 microseconds become 250,000 ns.
    const int64_t second_of_day = microsecond / 1'000'000;
    hour_ = static_cast<SHORT>(second_of_day / 3600);
    minute_ = static_cast<SHORT>(second_of_day / 60 % 60);
    second_ = static_cast<SHORT>(second_of_day % 60);
    nanoseconds_ = static_cast<LONG>(microsecond % 1'000'000 * 1000);
    return S_OK;
  }

 private:
  static HRESULT Get(SHORT field, SHORT* out) {
    if (out == nullptr) return E_POINTER;
    *out = field;
    return S_OK;
  }
  static HRESULT Put(SHORT& field, SHORT value) {
    field = value;
    return S_OK;
  }

  // `value` (0 <= value < 10^width) in exactly `width` decimal digits.
  static char16_t* Digits(char16_t* out, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[i] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    }
    return out + width;
  }

  bool NamesADate() const {
    if (year_ < 100 || year_ > 9999) return false;
    if (month_ < 1 || month_ > 12) return false;
    // Month and lower day bound are tested first, so DaysInMonth gets a real month and the cast to
    // unsigned never sees a negative day.
    if (day_ < 1 || static_cast<unsigned>(day_) > platform::DaysInMonth(year_, static_cast<unsigned>(month_)))
      return false;
    if (hour_ < 0 || hour_ > 23 || minute_ < 0 || minute_ > 59 || second_ < 0 || second_ > 59) return false;
    return nanoseconds_ >= 0 && nanoseconds_ < kNanosecondsPerSecond;
  }

  // The defaults form a valid date, so GetText works on a new object before a field has been set.
  SHORT year_ = 1899;
  SHORT month_ = 12;
  SHORT day_ = 30;
  SHORT hour_ = 0;
  SHORT minute_ = 0;
  SHORT second_ = 0;
  LONG nanoseconds_ = 0;
};

HRESULT CreateDateTime(REFIID iid, void** ppv) { return platform::CreateObject<DateTime>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_DateTime, CreateDateTime);
}  // namespace
