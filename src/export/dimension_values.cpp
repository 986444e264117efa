#include "export/dimension_values.h"

#include <netcdf.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "com/bstr.h"
#include "com/dates.h"
#include "host/fields.h"
#include "host/memory_catalog.h"
#include "qmbase/utf.h"
#include "qmbase/vexo_services.h"

namespace vexo {
namespace {

/// The key under which a value shares an entry, or false when it equals nothing.
bool EqualityKey(const VARIANT& v, std::u16string* key) {
  auto bytes = [&](const void* data, size_t size) {
    key->assign(1, static_cast<char16_t>(v.vt));
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) key->push_back(static_cast<char16_t>(p[i]));
    return true;
  };
  switch (v.vt) {
    case VT_I1:
      return bytes(&v.cVal, sizeof v.cVal);
    case VT_I2:
      return bytes(&v.iVal, sizeof v.iVal);
    case VT_I4:
      return bytes(&v.lVal, sizeof v.lVal);
    case VT_R4: {
      if (std::isnan(v.fltVal)) return false;
      const float f = v.fltVal == 0.0f ? 0.0f : v.fltVal;  // -0 equals 0
      return bytes(&f, sizeof f);
    }
    case VT_R8:
    case VT_DATE: {
      const double d = v.vt == VT_R8 ? v.dblVal : v.date;
      if (std::isnan(d)) return false;
      const double z = d == 0.0 ? 0.0 : d;
      return bytes(&z, sizeof z);
    }
    case VT_BSTR: {
      key->assign(1, static_cast<char16_t>(VT_BSTR));
      for (const char16_t c : BstrView(v.bstrVal))
        key->push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
      return true;
    }
    default:
      return false;
  }
}

/// A null of a numeric field holds the no-data value in the field's type; others stay null.
qm::Variant NullValue(LONG field_type, double no_data) {
  switch (field_type) {
    case platform::kFieldTypeSmallInteger:
      return qm::Variant::I2(static_cast<int16_t>(std::trunc(no_data)));
    case platform::kFieldTypeInteger:
      return qm::Variant::I4(static_cast<int32_t>(std::trunc(no_data)));
    case platform::kFieldTypeSingle:
      return qm::Variant::R4(static_cast<float>(no_data));
    case platform::kFieldTypeDouble:
      return qm::Variant::R8(no_data);
    default:
      return qm::Variant::Null();
  }
}

/// A value as a number: dates as linear day numbers. False for a value of no number.
bool NumberOf(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_I1:
      *out = v.cVal;
      return true;
    case VT_UI1:
      *out = v.bVal;
      return true;
    case VT_I2:
      *out = v.iVal;
      return true;
    case VT_UI2:
      *out = v.uiVal;
      return true;
    case VT_I4:
      *out = v.lVal;
      return true;
    case VT_INT:
      *out = v.intVal;
      return true;
    case VT_UI4:
      *out = v.ulVal;
      return true;
    case VT_UINT:
      *out = v.uintVal;
      return true;
    case VT_I8:
      *out = static_cast<double>(v.llVal);
      return true;
    case VT_UI8:
      *out = static_cast<double>(v.ullVal);
      return true;
    case VT_R4:
      *out = v.fltVal;
      return true;
    case VT_R8:
      *out = v.dblVal;
      return true;
    case VT_BOOL:
      *out = v.boolVal != 0 ? 1.0 : 0.0;
      return true;
    case VT_DATE: {
      int64_t day = 0, microsecond = 0;
      if (!platform::SplitOleDate(v.date, &day, &microsecond)) return false;
      *out = static_cast<double>(day) + static_cast<double>(microsecond) / 86'400'000'000.0;
      return true;
    }
    default:
      return false;
  }
}

template <class T>
void PutIntegers(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  std::vector<T> out(values.size());
  const T fallback = static_cast<T>(std::trunc(no_data));
  for (size_t i = 0; i < values.size(); ++i) {
    double d = 0.0;
    const bool fits = NumberOf(values[i], &d) && std::isfinite(d) &&
                      std::trunc(d) >= static_cast<double>(std::numeric_limits<T>::min()) &&
                      std::trunc(d) <= static_cast<double>(std::numeric_limits<T>::max());
    out[i] = fits ? static_cast<T>(std::trunc(d)) : fallback;
  }
  variable.putVar(out.data());
}

template <class T>
void PutFloating(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  std::vector<T> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    double d = 0.0;
    out[i] = static_cast<T>(NumberOf(values[i], &d) ? d : no_data);
  }
  variable.putVar(out.data());
}

}  // namespace

HRESULT RowObjectId(IRow* row, int64_t* oid) {
  *oid = 0;
  if (row == nullptr) return E_POINTER;
  if (const auto wide = QueryAs<IRowObjectId64>(row)) {
    LONGLONG id = 0;
    const HRESULT hr = wide->get_OID64(&id);
    if (SUCCEEDED(hr)) *oid = id;
    return hr;
  }
  LONG id = 0;
  const HRESULT hr = row->get_OID(&id);
  if (SUCCEEDED(hr)) *oid = id;
  return hr;
}

size_t DimensionValueLists::Entry(List& list, qm::Variant value, LONG field_type, double no_data) {
  std::u16string key;
  const bool comparable = EqualityKey(value, &key);
  if (comparable) {
    if (const auto found = list.index.find(key); found != list.index.end()) return found->second;
  }
  if (value.vt == VT_NULL) value = NullValue(field_type, no_data);
  list.values.push_back(std::move(value));
  const size_t entry = list.values.size() - 1;
  if (comparable) list.index.emplace(std::move(key), entry);
  // A null's no-data value is matched by a later row holding that value, as a value is.
  else if (std::u16string added; EqualityKey(list.values.back(), &added))
    list.index.emplace(std::move(added), entry);
  return entry;
}

HRESULT DimensionValueLists::Collect(ICursor* rows, const std::vector<std::u16string>& fields, double no_data) {
  if (rows == nullptr) return E_FAIL;
  lists_.assign(fields.size(), List{});
  slices_.clear();
  rows_read_ = 0;
  std::vector<LONG> indices(fields.size(), -1);
  std::vector<LONG> types(fields.size(), -1);
  bool resolved = false;
  for (;;) {
    ComPtr<IRow> row;
    if (rows->NextRow(row.put()) != S_OK || !row) break;
    ++rows_read_;
    if (!resolved) {
      // The field positions and types, from the first row's collection.
      ComPtr<IFields> row_fields;
      if (SUCCEEDED(row->get_Fields(row_fields.put())) && row_fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
          (void)row_fields->FindField(qm::BString(fields[i]).get(), &indices[i]);
          ComPtr<IField> field;
          if (indices[i] >= 0 && SUCCEEDED(row_fields->get_Field(indices[i], field.put())) && field)
            (void)field->get_Type(&types[i]);
        }
      }
      resolved = true;
    }
    int64_t oid = 0;
    if (FAILED(RowObjectId(row.get(), &oid))) continue;
    if (oid < std::numeric_limits<int32_t>::min() || oid > std::numeric_limits<int32_t>::max()) {
      VEXOConversionLog::LogOIDConversionError(oid);  // the row's item has no 32-bit id to be placed by
      continue;
    }
    std::vector<size_t> slice(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      qm::Variant value;  // a field the rows lack reads as empty
      if (indices[i] >= 0) (void)row->get_Value(indices[i], &value);
      slice[i] = Entry(lists_[i], std::move(value), types[i], no_data);
    }
    slices_[oid] = std::move(slice);
  }
  return S_OK;
}

size_t DimensionValueLists::Count(size_t field) const {
  return field < lists_.size() ? lists_[field].values.size() : 0;
}

const std::vector<qm::Variant>& DimensionValueLists::Values(size_t field) const { return lists_.at(field).values; }

uint64_t DimensionValueLists::SliceCount() const {
  if (lists_.empty()) return 0;
  uint64_t product = 1;
  for (const List& list : lists_) product *= list.values.size();
  return product;
}

const std::vector<size_t>* DimensionValueLists::SliceOf(int64_t oid) const {
  const auto found = slices_.find(oid);
  return found == slices_.end() ? nullptr : &found->second;
}

HRESULT WriteVariantValues(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  if (variable.isNull() || variable.getDimCount() != 1 || variable.getDim(0).getSize() != values.size()) return E_FAIL;
  if (values.empty()) return S_OK;
  switch (variable.getType().getId()) {
    case NC_BYTE:
      PutIntegers<signed char>(values, variable, no_data);
      return S_OK;
    case NC_SHORT:
      PutIntegers<short>(values, variable, no_data);
      return S_OK;
    case NC_INT:
      PutIntegers<int>(values, variable, no_data);
      return S_OK;
    case NC_INT64:
      PutIntegers<long long>(values, variable, no_data);
      return S_OK;
    case NC_FLOAT:
      PutFloating<float>(values, variable, no_data);
      return S_OK;
    case NC_DOUBLE:
      PutFloating<double>(values, variable, no_data);
      return S_OK;
    case NC_STRING: {
      std::vector<std::string> texts(values.size());
      std::vector<const char*> pointers(values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].vt == VT_BSTR) texts[i] = qm::Utf16ToUtf8(BstrView(values[i].bstrVal));
        pointers[i] = texts[i].c_str();
      }
      variable.putVar(pointers.data());
      return S_OK;
    }
    default:
      return E_FAIL;
  }
}

}  // namespace vexo
