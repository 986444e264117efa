#include "units/date_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/visit_number.h"
#include "host/arrays.h"
#include "host/date_time.h"
#include "host/number_format.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/delimited_list.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/out_answers.h"
#include "units/value_to_date.h"
#include "win/locale_profile.h"
#include "workspace/units_attribute.h"

namespace vexo {
namespace {

using platform::DateOrder;

constexpr std::u16string_view kDateSeparators = u" ,-:/";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A leading decimal integer as the C runtime's atoi reads it, cut to the range of an int.
int ReadInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A leading decimal number with '.' as its point (as atof in the C locale); 0 when there is
// none or it lies beyond a float.
float ReadSecond(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (error != std::errc()) return 0.0f;
  const auto second = static_cast<float>(value);
  return std::isfinite(second) ? second : 0.0f;
}

// The day, month and year positions among the first three fields of a date text.
struct FieldOrder {
  int month;
  int day;
  int year;
};
FieldOrder OrderOf(DateOrder order) {
  switch (order) {
    case DateOrder::kDayMonthYear:
      return {1, 0, 2};
    case DateOrder::kYearMonthDay:
      return {1, 2, 0};
    case DateOrder::kYearDayMonth:
      return {2, 1, 0};
    case DateOrder::kMonthDayYear:
    case DateOrder::kNoOrder:
      break;
  }
  return {0, 1, 2};
}

// A number as the host's number format writes it; empty when it cannot.
std::u16string NumberText(INumberFormat* format, VARIANT number) {
  if (format == nullptr) return {};
  qm::BString text;
  if (FAILED(format->ValueToString(number, text.put()))) return {};
  return std::u16string(text.view());
}

// How each element of a value list becomes text: dates for a time variable, else numbers and
// texts.
class ValueTexts {
 public:
  ValueTexts(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR variable) : util_(util) {
    (void)qm::QmCreateInstance(CLSID_NumberFormat, format_.put());  // no object: numbers give empty texts
    const qm::BString name = UnitsAttributeName(ws);
    if (SUCCEEDED(ws->GetAttributeValue(variable, name.get(), 0, &units_)) && units_.vt == VT_BSTR) {
      is_time_ = util_.IsTimeUnits(units_.bstrVal) == S_OK;
    }
  }

  bool IsTime() const { return is_time_; }
  BSTR Units() const { return units_.vt == VT_BSTR ? units_.bstrVal : nullptr; }
  INumberFormat* Format() const { return format_.get(); }

  /// The element's text; empty for a date that cannot be written and for other VARTYPEs.
  std::u16string Of(VARIANT& value, IPropertySet* time_description) {
    if (is_time_) {
      qm::BString text;
      if (FAILED(FormatDate(util_, time_description, &value, units_.bstrVal, text.put()))) return {};
      return std::u16string(text.view());
    }
    if (value.vt == VT_BSTR) return std::u16string(BstrView(value.bstrVal));
    if (!IsNumberVartype(value.vt)) return {};
    return NumberText(format_.get(), qm::Variant::R8(VariantNumber(value).value_or(0.0)));
  }

 private:
  NetCDFUtil& util_;
  ComPtr<INumberFormat> format_;
  qm::Variant units_;
  bool is_time_ = false;
};

ComPtr<IPropertySet> TimeDescriptionOf(INetCDFWorkspace* ws, BSTR variable) {
  ComPtr<IPropertySet> description;
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(ws);
  if (!impl || impl->GetTimeProperties(variable, description.put()) != S_OK) description.reset();
  return description;
}

}  // namespace

DateFields ParseDate(std::u16string_view text) {
  DateFields d;
  const qm::DelimitedList fields(text, kDateSeparators, false, true);
  const auto field = [&](size_t i) { return i < fields.Count() ? fields[i].ToUtf8() : std::string(); };
  const FieldOrder order = OrderOf(platform::UserLocale().date_order);
  d.month = ReadInt(field(static_cast<size_t>(order.month)));
  d.day = ReadInt(field(static_cast<size_t>(order.day)));
  d.year = ReadInt(field(static_cast<size_t>(order.year)));
  d.hour = ReadInt(field(3));
  d.minute = ReadInt(field(4));
  d.second = ReadSecond(field(5));
  if (fields.Count() > 6) {
    // The 12-hour clock's marker, as FormatDate writes it.
    if (fields[6].EqualsNoCase(u"PM") && d.hour < 12) d.hour += 12;
    if (fields[6].EqualsNoCase(u"AM") && d.hour == 12) d.hour = 0;
  }
  return d;
}

HRESULT FormatDate(NetCDFUtil& util, IPropertySet* time_description, VARIANT* value, BSTR units, BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    CheckOut(value);
    if (util.IsTimeUnits(units) != S_OK) return E_FAIL;
    qm::Variant date;
    ThrowIfFailed(util.ValueToDate(time_description, *value, &date));
    ComPtr<IDateTime> clock;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_DateTime, clock.put()));
    if (!clock) return E_FAIL;
    ThrowIfFailed(clock->SetDate(date));
    SHORT year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A clock that took the date answers each of its fields.
    (void)clock->get_Year(&year);
    (void)clock->get_Month(&month);
    (void)clock->get_Day(&day);
    (void)clock->get_Hour(&hour);
    (void)clock->get_Minute(&minute);
    (void)clock->get_Second(&second);

    const char* marker = "AM";
    if (hour >= 12) {
      marker = "PM";
      hour = static_cast<SHORT>(hour - 12);
    }
    if (hour == 0) hour = 12;
    // The date's fields in the user's order, the same order ParseDate reads them in.
    const FieldOrder order = OrderOf(platform::UserLocale().date_order);
    int fields[3] = {};
    int widths[3] = {2, 2, 2};
    fields[order.month] = month;
    fields[order.day] = day;
    fields[order.year] = year;
    widths[order.year] = 4;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0*d/%0*d/%0*d %02d:%02d:%02d %s", widths[0], fields[0], widths[1],
                  fields[1], widths[2], fields[2], hour, minute, second, marker);
    return GiveText(qm::Utf8ToUtf16(buffer), text);
  });
}

HRESULT FormatTimeValues(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR variable, IVariantArray* values,
                         IUnknown** texts) {
  InitOut(texts);
  if (ws == nullptr || values == nullptr) return E_FAIL;
  ValueTexts value_texts(util, ws, variable);
  ComPtr<IStringArray> list;
  const HRESULT created = qm::QmCreateInstance(CLSID_StringArray, list.put());
  if (FAILED(created)) return created;
  if (!list) return E_FAIL;
  ComPtr<IPropertySet> time_description;
  if (value_texts.IsTime()) time_description = TimeDescriptionOf(ws, variable);
  LONG count = 0;
  ThrowIfFailed(values->get_Count(&count));
  for (LONG i = 0; i < count; ++i) {
    qm::Variant value;
    ThrowIfFailed(values->get_Element(i, &value));
    qm::BString text(value_texts.Of(value, time_description.get()));
    ThrowIfFailed(list->Add(text.get()));
  }
  return list->QueryInterface(IStringArray::iid, reinterpret_cast<void**>(texts));
}

/// All values of a variable as one text, items joined by `separator`: their dates (times) or
/// numbers, or with `by_index` their indices; and the item that matches `selected` (by index
/// text, by a date's value, or by the value's text; the last match wins), else `selected`
/// itself, or the first item when `selected` is empty. S_OK; E_FAIL for a null workspace or
/// values that cannot be read. The caller owns both texts.
HRESULT NetCDFUtil::ValuesToDates(INetCDFWorkspace* ws, BSTR variable, BSTR separator, VARIANT_BOOL by_index,
                                  BSTR selected, BSTR* list, BSTR* selection) {
  return Boundary([&]() -> HRESULT {
    InitOut(list);
    InitOut(selection);
    const std::u16string_view wanted = BstrView(selected);
    const auto fail = [&] {
      *selection = qm::BString(wanted).Detach();  // the selection stays as it came
      return E_FAIL;
    };
    if (ws == nullptr) return fail();
    ComPtr<IVariantArray> values;
    if (FAILED(ws->GetVariableValues(variable, values.put())) || !values) return fail();

    ValueTexts value_texts(*this, ws, variable);
    const bool indices = by_index != VARIANT_FALSE;
    ComPtr<IPropertySet> time_description;
    double selected_value = 0.0;
    bool has_selected_value = false;  // a value of 0.0 matches only a text that gave it
    if (value_texts.IsTime() && !indices) {
      time_description = TimeDescriptionOf(ws, variable);
      if (time_description) {
        has_selected_value = DateToValue(time_description.get(), selected, &selected_value) == S_OK;
      } else {
        has_selected_value = DateToValueUdunits(selected, value_texts.Units(), &selected_value) == S_OK;
      }
    }

    std::u16string joined;
    std::u16string first_item;
    std::u16string matched_index, matched_value;
    LONG count = 0;
    ThrowIfFailed(values->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
      qm::Variant value;
      ThrowIfFailed(values->get_Element(i, &value));
      const std::u16string value_text = value_texts.Of(value, time_description.get());
      const std::u16string index_text = NumberText(value_texts.Format(), qm::Variant::I4(i));
      if (!wanted.empty()) {
        bool match = false;
        if (indices) {
          match = index_text == wanted;
        } else {
          const std::optional<double> number = VariantNumber(value);
          match = (value_texts.IsTime() && has_selected_value && number && *number == selected_value) ||
                  value_text == wanted;
        }
        if (match) {
          matched_index = index_text;
          matched_value = value_text;
        }
      }
      const std::u16string& item = indices ? index_text : value_text;
      if (i > 0) joined += BstrView(separator);
      if (i == 0) first_item = item;
      joined += item;
    }

    std::u16string chosen(wanted);
    if (wanted.empty()) {
      chosen = first_item;
    } else if (!matched_index.empty() && !matched_value.empty()) {
      chosen = indices ? matched_index : matched_value;
    }
    qm::BString list_text(joined);
    qm::BString selection_text(chosen);
    *list = list_text.Detach();
    *selection = selection_text.Detach();
    return S_OK;
  });
}

}  // namespace vexo
