#include "values/put_field_values.h"

#include <span>

#include "values/narrowing.h"
#include "values/typed_write.h"

namespace vexo {

template <class T>
T FieldElement(const VARIANT& value, T fill) {
  // Integers convert straight to T: the low bits for an integer T, and one rounding for a
  // floating T (through a double, a 64-bit integer would be rounded twice).
  if (value.vt == VT_DATE) return NarrowTo<T>(value.date);
  return VariantElement<T>(value).value_or(fill);  // empty, null, texts, booleans and the rest: fill
}

template <class T>
HRESULT PutFieldValues(const std::vector<qm::Variant>& values, std::vector<T>& buffer, const netCDF::NcVar& variable,
                       const std::vector<size_t>& count, T fill) {
  if (variable.isNull() || !StoresElementType<T>(variable)) return E_FAIL;
  const std::vector<size_t> start(count.empty() ? 0 : static_cast<size_t>(variable.getDimCount()), 0);
  // The library reads as many values as the shape says, whatever the list holds.
  const std::optional<uint64_t> expected =
      count.empty() ? VariableValueCount(variable) : WriteValueCount(variable, start, count);
  if (!expected || *expected != values.size()) return E_FAIL;
  const size_t first = buffer.size();
  buffer.reserve(first + values.size());
  for (const qm::Variant& value : values) buffer.push_back(FieldElement<T>(value, fill));
  const std::span<const T> converted(buffer.data() + first, values.size());
  if (count.empty()) {
    WriteVariable<T>(variable, converted);
  } else {
    WriteHyperslab<T>(variable, start, count, converted);
  }
  return S_OK;
}

#define NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(T)                                                             \
  template T FieldElement<T>(const VARIANT&, T);                                                          \
  template HRESULT PutFieldValues<T>(const std::vector<qm::Variant>&, std::vector<T>&, const netCDF::NcVar&, \
                                     const std::vector<size_t>&, T);
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(uint16_t)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(int32_t)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(uint32_t)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(int64_t)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(uint64_t)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(float)
NIMBARA_PUT_FIELD_VALUES_INSTANTIATE(double)
#undef NIMBARA_PUT_FIELD_VALUES_INSTANTIATE

}  // namespace vexo
