#include "export/record_dimensions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "com/com_ptr.h"
#include "com/dates.h"
#include "export/dimension_values.h"
#include "host/arrays.h"
#include "host/table.h"
#include "qmbase/string.h"
#include "qmbase/vexo_services.h"
#include "units/value_to_date.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/typed_write.h"

namespace vexo {

void ValueSet::Add(double value) {
  if (!std::isnan(value)) values_.push_back(value);
}

void ValueSet::Finish() {
  std::sort(values_.begin(), values_.end());
  values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
}

std::optional<size_t> ValueSet::Rank(double value) const {
  const auto at = std::lower_bound(values_.begin(), values_.end(), value);
  if (at == values_.end() || *at != value) return std::nullopt;  // NaN compares unequal
  return static_cast<size_t>(at - values_.begin());
}

std::u16string StringElement(IStringArray* array, LONG index) {
  qm::BString text;
  if (FAILED(array->get_Element(index, text.put()))) return {};
  return std::u16string(text.view());
}

LONG StringCount(IStringArray* array) {
  LONG count = 0;
  return SUCCEEDED(array->get_Count(&count)) && count > 0 ? count : 0;
}

double LinearDayNumber(DATE date) {
  int64_t day = 0;
  int64_t microsecond = 0;
  if (!platform::SplitOleDate(date, &day, &microsecond)) return std::numeric_limits<double>::quiet_NaN();
  // Before day 0 the encoding counts the time of day forwards from a negative day; the linear
  // number counts it forwards from the day itself.
  return static_cast<double>(day) + static_cast<double>(microsecond) / 86'400'000'000.0;
}

std::optional<double> RecordNumber(const VARIANT& value) {
  if (value.vt == VT_DATE) return LinearDayNumber(value.date);
  return VariantNumber(value);
}

namespace {

// The host's code for an object id that does not fit 32 bits.
constexpr HRESULT kObjectIdOutOfRange = static_cast<HRESULT>(0x80040959);

// A recycling search over all rows without a filter; null when it fails or gives no cursor.
ComPtr<ICursor> SearchAll(ITable* table) {
  ComPtr<ICursor> cursor;
  if (FAILED(table->SearchRows(nullptr, VARIANT_TRUE, cursor.put()))) return nullptr;
  return cursor;
}

}  // namespace

bool FitsIntegerVariable(const VARIANT& value) {
  if (value.vt != VT_I8) return true;
  if (value.llVal >= std::numeric_limits<int32_t>::min() && value.llVal <= std::numeric_limits<int32_t>::max())
    return true;
  VEXOConversionLog::LogOIDConversionError(value.llVal);
  return false;
}

HRESULT CollectObjectIds(IUnknown* source, ValueSet& set) {
  const ComPtr<ITable> table = QueryAs<ITable>(source);
  if (!table) return E_FAIL;
  // A recycling cursor: each id is read before the next row, so one row object serves all.
  const ComPtr<ICursor> cursor = SearchAll(table.get());
  if (!cursor) return E_FAIL;
  HRESULT result = S_OK;
  for (;;) {
    ComPtr<IRow> row;
    if (cursor->NextRow(row.put()) != S_OK || !row) break;
    int64_t id = 0;
    if (HRESULT hr = RowObjectId(row.get(), &id); FAILED(hr)) {
      result = hr;
      break;
    }
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) {
      VEXOConversionLog::LogOIDConversionError(id);
      result = kObjectIdOutOfRange;
      break;
    }
    set.Add(static_cast<double>(id));
  }
  set.Finish();
  return result;
}

HRESULT CollectFieldValues(IUnknown* source, std::u16string_view field, ValueSet& set) {
  const ComPtr<ITable> table = QueryAs<ITable>(source);
  if (!table || field.empty()) return E_FAIL;
  const ComPtr<ICursor> cursor = SearchAll(table.get());
  if (!cursor) return E_FAIL;
  LONG index = -1;
  (void)table->FindField(qm::BString(field).get(), &index);  // a missing field reads as no value
  qm::Variant value;
  for (;;) {
    ComPtr<IRow> row;
    if (cursor->NextRow(row.put()) != S_OK || !row) break;
    value.Clear();
    if (FAILED(row->get_Value(index, &value))) continue;
    // The set becomes an integer coordinate variable, where a wider id would wrap.
    if (!FitsIntegerVariable(value)) {
      set.Finish();
      return kObjectIdOutOfRange;
    }
    if (const std::optional<double> number = RecordNumber(value)) set.Add(*number);
  }
  set.Finish();
  return S_OK;
}

HRESULT WriteOrderedValues(const ValueSet& set, const netCDF::NcVar& variable, int32_t type_id) {
  if (variable.isNull()) return E_FAIL;
  (void)DispatchOnType(type_id, [&]<class T>() {
    std::vector<T> buffer(set.Size());
    std::transform(set.Values().begin(), set.Values().end(), buffer.begin(), [](double v) { return NarrowTo<T>(v); });
    if (!buffer.empty()) variable.putVar(ConstLibraryPointer(buffer.data()));
  });
  return S_OK;
}

}  // namespace vexo
