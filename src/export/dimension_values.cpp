/*
 * Gathers the values of each dimension field over a set of rows and writes value lists into
 * one-dimensional netCDF variables. CollectDimensionValues resets the lists stored in the
 * workspace and gives each cursor row to AddRecordDimensionValues, which finds or appends one
 * entry per field and keeps the entry numbers as the row's slice. Counting, copying out and
 * clearing work on those same stored lists, so they follow a collection. WriteVariantValues does
 * not use the lists: it converts the values it is handed to the variable's type.
 */
#include "export/dimension_values.h"

#include <netcdf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "com/bstr.h"
#include "com/visit_number.h"
#include "export/record_dimensions.h"
#include "host/fields.h"
#include "host/memory_catalog.h"
#include "qmbase/create_instance.h"
#include "qmbase/utf.h"
#include "qmbase/vexo_services.h"
#include "values/narrowing.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

/// The key under which a value shares an entry, or false when it equals nothing.
bool EqualityKey(const VARIANT& v, std::u16string* key) {
  // The VARTYPE leads the key, so a VT_I2 5 and a VT_I4 5 stay separate entries. Each byte of the
  // value then takes one char16_t: on a little-endian machine VT_I2 5 gives the units 2, 5, 0.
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
      // The key is made of raw bytes and the two zeros differ in their sign bit, so both become
      // the positive one first.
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
      key->append(qm::ToLowerAscii(BstrView(v.bstrVal)));  // as the framework's case-blind compare
      return true;
    }
    default:
      return false;
  }
}

/// The no-data value in a numeric field's type; empty for another field.
qm::Variant NoDataOfFieldType(LONG field_type, double no_data) {
  switch (field_type) {
    case platform::kFieldTypeSmallInteger:
      return qm::Variant::I2(NarrowTo<int16_t>(no_data));
    case platform::kFieldTypeInteger:
      return qm::Variant::I4(NarrowTo<int32_t>(no_data));
    case platform::kFieldTypeSingle:
      return qm::Variant::R4(NarrowTo<float>(no_data));
    case platform::kFieldTypeDouble:
      return qm::Variant::R8(no_data);
    default:
      return qm::Variant();
  }
}

/// A value as a number: dates as linear day numbers. False for a value of no number.
bool NumberOf(const VARIANT& v, double* out) {
  if (VisitNumber(v, [&](auto x) { *out = static_cast<double>(x); })) return true;
  if (v.vt == VT_BOOL) {
    *out = v.boolVal != 0 ? 1.0 : 0.0;
    return true;
  }
  if (v.vt != VT_DATE) return false;
  const double day = LinearDayNumber(v.date);  // NaN for a date of no day
  if (std::isnan(day)) return false;
  *out = day;
  return true;
}

/// The no-data value in an integer type as the writers narrow it (truncated, low bits kept), so
/// that it agrees with a missing_value of that type.
template <class T>
T NoDataAs(double no_data) {
  // long long and int64_t can be distinct types of one width, so an 8-byte type is narrowed as
  // int64_t and then cast.
  if constexpr (sizeof(T) == 8) {
    return static_cast<T>(NarrowTo<int64_t>(no_data));
  } else {
    return NarrowTo<T>(no_data);
  }
}

template <class T>
void PutIntegers(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  std::vector<T> out(values.size());
  const T fallback = NoDataAs<T>(no_data);
  // max + 1 is exact for the narrower types and rounds to 2^63 for 64 bits: the first value beyond.
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double beyond = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  for (size_t i = 0; i < values.size(); ++i) {
    double d = 0.0;
    // The range is tested on the truncated value. For short, 32767.9 becomes 32767 and fits, while
    // 32768 does not and takes the fallback. The test has to come before the cast, because casting
    // a double outside the target's range is undefined.
    const bool fits = NumberOf(values[i], &d) && std::isfinite(d) && std::trunc(d) >= low && std::trunc(d) < beyond;
    out[i] = fits ? static_cast<T>(std::trunc(d)) : fallback;
  }
  variable.putVar(out.data());
}

template <class T>
void PutFloating(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  std::vector<T> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    double d = 0.0;
    out[i] = NarrowTo<T>(NumberOf(values[i], &d) ? d : no_data);  // beyond the float range: infinity
  }
  variable.putVar(out.data());
}

}  // namespace

HRESULT RowObjectId(IRow* row, int64_t* oid) {
  *oid = 0;
  if (row == nullptr) return E_POINTER;
  // The 32-bit id is read only from a row that does not answer the 64-bit interface. A failing
  // get_OID64 is returned as it is, with the id left at 0.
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

void DimensionValueLists::Reset(size_t field_count) {
  lists_.clear();
  // After the clear, resize builds every list anew; resizing alone would keep the entries of the
  // lists that remain.
  lists_.resize(field_count);
  slices_.clear();
  rows_read_ = 0;
}

void DimensionValueLists::Clear() noexcept {
  // The outer vector keeps its length, so after a clear GetDimensionValues still accepts the same
  // indexes and answers an empty array for them.
  for (List& list : lists_) {
    list.values.clear();
    list.index.clear();
  }
  slices_.clear();
  rows_read_ = 0;
}

size_t DimensionValueLists::Entry(size_t field, qm::Variant value, bool never_equal) {
  List& list = lists_.at(field);
  std::u16string key;
  const bool comparable = EqualityKey(value, &key);
  // never_equal skips the lookup but not the indexing below. With a no-data value of -1, the rows
  // 5, null, -1, 5 choose entries 0, 1, 1, 0: the null appends entry 1 and the later -1 finds it.
  // The rows -1, null, -1 choose 0, 1, 0, since emplace does not replace an existing key.
  if (comparable && !never_equal) {
    if (const auto found = list.index.find(key); found != list.index.end()) return found->second;
  }
  list.values.push_back(std::move(value));
  const size_t entry = list.values.size() - 1;
  // The first entry of a value stays the one later rows of that value match.
  if (comparable) list.index.emplace(std::move(key), entry);
  return entry;
}

void DimensionValueLists::AddRow(int64_t oid, const std::vector<size_t>* slice) {
  ++rows_read_;
  // A later row with the same id replaces the earlier slice, though both rows are counted.
  if (slice != nullptr) slices_[oid] = *slice;
}

size_t DimensionValueLists::Count(size_t field) const {
  return field < lists_.size() ? lists_[field].values.size() : 0;
}

const std::vector<qm::Variant>& DimensionValueLists::Values(size_t field) const { return lists_.at(field).values; }

uint64_t DimensionValueLists::SliceCount() const {
  if (lists_.empty()) return 0;
  uint64_t product = 1;
  // Lists of 3 and 4 entries give 12 slices; a single empty list makes the product 0.
  for (const List& list : lists_) product *= list.values.size();
  return product;
}

// The pointer survives further AddRow calls, because unordered_map does not move its elements when
// it grows. Reset and Clear end its life.
const std::vector<size_t>* DimensionValueLists::SliceOf(int64_t oid) const {
  const auto found = slices_.find(oid);
  return found == slices_.end() ? nullptr : &found->second;
}

HRESULT CollectDimensionValues(NetCDFWorkspace& workspace, ITableSort* source, IStringArray* fields) {
  if (source == nullptr) return E_FAIL;
  ComPtr<ICursor> rows;
  if (FAILED(source->get_Rows(rows.put())) || !rows) return E_FAIL;
  LONG n = 0;
  if (fields == nullptr || FAILED(fields->get_Count(&n)) || n < 0) n = 0;
  // A reference to the workspace's own pointer, so lists created on the next line are stored there
  // for the later calls.
  std::shared_ptr<DimensionValueLists>& store = workspace.DimensionValues();
  if (!store) store = std::make_shared<DimensionValueLists>();
  store->Reset(static_cast<size_t>(n));
  for (;;) {
    ComPtr<IRow> row;
    // Any answer but S_OK ends the loop, a failure as well as the end of the rows.
    if (rows->NextRow(row.put()) != S_OK || !row) break;
    AddRecordDimensionValues(workspace, row.get(), fields);
  }
  return S_OK;
}

void AddRecordDimensionValues(NetCDFWorkspace& workspace, IRow* row, IStringArray* fields) {
  const std::shared_ptr<DimensionValueLists>& store = workspace.DimensionValues();
  if (row == nullptr || fields == nullptr || !store) return;
  int64_t oid = 0;
  if (FAILED(RowObjectId(row, &oid))) {
    store->AddRow(0, nullptr);
    return;
  }
  // Tested before any field is read, so that a row without a slice leaves no entries that would
  // lengthen the dimensions.
  if (oid < std::numeric_limits<int32_t>::min() || oid > std::numeric_limits<int32_t>::max()) {
    VEXOConversionLog::LogOIDConversionError(oid);  // the row's item has no 32-bit id to be placed by
    store->AddRow(oid, nullptr);
    return;
  }
  ComPtr<IFields> row_fields;
  // Without the field collection every index below stays -1, and each list gets an empty value as
  // an entry of its own.
  if (FAILED(row->get_Fields(row_fields.put()))) row_fields.reset();
  const size_t n = store->ListCount();
  std::vector<size_t> slice(n);
  for (size_t i = 0; i < n; ++i) {
    qm::BString name;
    (void)fields->get_Element(static_cast<LONG>(i), name.put());
    LONG index = -1;
    if (row_fields && name.get() != nullptr && FAILED(row_fields->FindField(name.get(), &index))) index = -1;
    qm::Variant value;  // a field the row lacks reads as empty
    if (index >= 0) (void)row->get_Value(index, &value);
    // A null equals no entry: it is compared as null, then stored as the field's no-data value.
    const bool null = value.vt == VT_NULL;
    // The null flag is taken first because this call may overwrite the type. In a field that is
    // not numeric the value stays VT_NULL, which has no key, so later nulls do not match it.
    if (null) SetNoDataForFieldType(workspace, row_fields.get(), index, &value);
    slice[i] = store->Entry(i, std::move(value), null);
  }
  store->AddRow(oid, &slice);
}

void SetNoDataForFieldType(const NetCDFWorkspace& workspace, IFields* fields, LONG index, VARIANT* value) {
  if (fields == nullptr || value == nullptr || index < 0) return;
  ComPtr<IField> field;
  LONG type = -1;
  if (FAILED(fields->get_Field(index, field.put())) || !field || FAILED(field->get_Type(&type))) return;
  qm::Variant no_data = NoDataOfFieldType(type, workspace.ExportNoDataValue());
  if (no_data.vt == VT_EMPTY) return;
  // Cleared only once a replacement exists, so the early returns above leave the caller's value as
  // it was.
  VariantClear(value);
  no_data.DetachTo(value);
}

LONG GetDimensionValueCount(const NetCDFWorkspace& workspace, LONG index) {
  const std::shared_ptr<DimensionValueLists>& store = workspace.DimensionValues();
  // A negative index would turn into a huge size_t and is refused before the cast. An index past
  // the last list is left to Count, which answers 0.
  if (!store || index < 0) return 0;
  return static_cast<LONG>(store->Count(static_cast<size_t>(index)));
}

HRESULT GetDimensionValues(const NetCDFWorkspace& workspace, LONG index, IUnknown** values) {
  if (values == nullptr) return E_POINTER;
  *values = nullptr;
  const std::shared_ptr<DimensionValueLists>& store = workspace.DimensionValues();
  if (!store || index < 0 || static_cast<size_t>(index) >= store->ListCount()) return E_INVALIDARG;
  ComPtr<IVariantArray> array;
  HRESULT hr = qm::QmCreateInstance(CLSID_VariantArray, array.put());
  if (FAILED(hr)) return hr;
  if (!array) return E_FAIL;
  for (const qm::Variant& value : store->Values(static_cast<size_t>(index))) {
    // On a failure the caller's pointer is still null, and the partly filled array is released
    // with its ComPtr.
    if (FAILED(hr = array->Add(value))) return hr;
  }
  return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(values));
}

void ClearDimensionValues(NetCDFWorkspace& workspace) noexcept {
  if (const std::shared_ptr<DimensionValueLists>& store = workspace.DimensionValues()) store->Clear();
}

HRESULT WriteVariantValues(IVariantArray* values, const netCDF::NcVar& variable, double no_data) {
  if (values == nullptr) return E_FAIL;
  LONG n = 0;
  if (FAILED(values->get_Count(&n)) || n < 0) return E_FAIL;
  // Every element is read before the variable is touched, so one that cannot be read leaves the
  // file's values unchanged.
  std::vector<qm::Variant> read(static_cast<size_t>(n));
  for (LONG i = 0; i < n; ++i) {
    if (FAILED(values->get_Element(i, &read[static_cast<size_t>(i)]))) return E_FAIL;
  }
  return WriteVariantValues(read, variable, no_data);
}

HRESULT WriteVariantValues(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  // putVar takes no length: it reads as many elements as the dimension holds. The size must
  // therefore match exactly, or the library would read past the end of the buffer. The null test
  // comes first because the later calls need a real variable.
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
      // Both vectors get their final size up front. If texts grew while pointers were being taken,
      // its strings could move and leave those pointers dangling. A value that is not VT_BSTR
      // keeps its empty text, so each pointer is still a valid C string.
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
