#include "workspace/display_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <new>
#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/dates.h"
#include "com/visit_number.h"
#include "host/number_format.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "win/date_format.h"

namespace vexo {
namespace {

// The span of VT_DATE values that name the years 100 to 9999, and the first day the calendar
// functions of the host format (1601-01-01); earlier dates go through the type change.
constexpr double kFirstDisplayableDate = -657435.0;
constexpr double kAfterLastDisplayableDate = 2958466.0;
constexpr double kFirstCalendarDate = -109205.0;
constexpr int kFormatBufferLength = 100;

// The date of a VT_DATE in the user's short date picture, with the time unless it is midnight.
HRESULT FormatDate(DATE date, std::u16string& text) {
  SYSTEMTIME time{};
  if (!VariantTimeToSystemTime(date, &time)) return E_FAIL;
  char16_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  LCIDToLocaleName(LOCALE_USER_DEFAULT, locale, LOCALE_NAME_MAX_LENGTH, 0);
  char16_t buffer[kFormatBufferLength] = {};
  if (GetDateFormatEx(locale, 0, &time, nullptr, buffer, kFormatBufferLength, nullptr) == 0) return E_FAIL;
  text = buffer;
  if (time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0) return S_OK;
  if (GetTimeFormatEx(locale, 0, &time, nullptr, buffer, kFormatBufferLength) == 0) return E_FAIL;
  text += u' ';
  text += buffer;
  return S_OK;
}

// Replaces what `destination` holds (it may be the source, already read) by a new text.
void SetText(VARIANT* destination, std::u16string_view text) {
  BSTR owned = SysAllocString(text);
  if (owned == nullptr) throw std::bad_alloc();
  VariantClear(destination);
  destination->vt = VT_BSTR;
  destination->bstrVal = owned;
}

constexpr bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

}  // namespace

HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, LCID, VARTYPE target) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == VT_BSTR && source->vt == VT_DATE) {
    const DATE date = source->date;
    try {
      if (date <= kFirstDisplayableDate || date >= kAfterLastDisplayableDate) {
        SetText(destination, u"<?>");
        return S_OK;
      }
      if (date < kFirstCalendarDate) return VariantChangeTypeEx(destination, source, LOCALE_USER_DEFAULT, 0, VT_BSTR);
      std::u16string text;
      const HRESULT hr = FormatDate(date, text);
      if (FAILED(hr)) return hr;
      SetText(destination, text);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return VariantChangeTypeEx(destination, source, LOCALE_USER_DEFAULT, 0, target);
}

std::optional<double> NumericValue(const VARIANT& value) {
  std::optional<double> number;
  VisitNumber(value, [&](auto x) { number = static_cast<double>(x); });
  return number;
}

double VariantToDoubleOrMax(const VARIANT* value) {
  if (value == nullptr) return DBL_MAX;
  return NumericValue(*value).value_or(DBL_MAX);
}

double VariantToDoubleOrZero(const VARIANT& value) { return NumericValue(value).value_or(0.0); }

void ConvertStringVariant(const VARIANT& source, VARTYPE target, VARIANT* destination) {
  if (destination == nullptr) return;
  qm::Variant result(source);  // a deep copy: destination may be the source
  if (source.vt == VT_BSTR && target != VT_BSTR) {
    ComPtr<INumberFormat> format;
    if (SUCCEEDED(qm::QmCreateInstance(CLSID_NumberFormat, format.put())) && format) {
      qm::Variant number;
      if (SUCCEEDED(format->StringToValue(source.bstrVal, &number)) && number.vt == VT_R8) {
        // A number that the target cannot hold keeps the text: the value ends in the target's
        // VARTYPE or as it came.
        if (SUCCEEDED(VariantToDisplayText(&number, &number, target)) && number.vt == target) result = number;
      }
    }
  }
  VariantClear(destination);
  result.DetachTo(destination);
}

std::optional<double> TextAttributeNumber(std::u16string_view text) {
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string ascii;
  ascii.reserve(text.size());
  for (const char16_t c : text) {
    const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
    if (!allowed) return std::nullopt;  // also keeps "nan", "inf" and hexadecimal out
    ascii.push_back(static_cast<char>(c));
  }
  std::string_view digits = ascii;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> TextAttributeNumber(std::string_view utf8) {
  // Only ASCII characters can make a number; anything else is passed on as a character that
  // is not allowed.
  std::u16string wide;
  wide.reserve(utf8.size());
  for (const char c : utf8) wide.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
  return TextAttributeNumber(std::u16string_view(wide));
}

}  // namespace vexo
