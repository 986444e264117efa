// The typed-write adapter, beside the typed-read one: every typed write of a netCDF variable
// goes through here. A write is made only in the variable's own element type, so the library
// never converts (it refuses numbers into NC_CHAR and range-checks its conversions, after
// writing what fitted), and only with start and count of one entry per dimension whose product
// is the number of values handed in (the library reads as many entries, and values, as the
// variable's shape says).
//
// Failed checks throw HResultError(E_FAIL) before the library is called; library exceptions
// pass through unchanged.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "values/element_types.h"
#include "values/typed_read.h"

namespace vexo {

/// The library's element pointer for values of T to write (see LibraryPointer).
template <class T>
auto ConstLibraryPointer(const T* data) {
  using Library = std::remove_pointer_t<decltype(LibraryPointer(static_cast<T*>(nullptr)))>;
  return reinterpret_cast<const Library*>(data);
}

/// The netCDF type id whose values are T (NC_BYTE for int8_t); 0 for no element type.
template <class T>
constexpr int OwnTypeId() {
  if constexpr (kIsElementType<T>) {
    return ElementRowOf<T>().type_id;
  } else {
    return 0;
  }
}

/// True when the variable is not null and stores values of T.
template <class T>
[[nodiscard]] bool StoresElementType(const netCDF::NcVar& variable) {
  return !variable.isNull() && variable.getType().getId() == OwnTypeId<T>();
}

/// Values a write of start and count carries: nothing unless both hold one entry per dimension
/// of the variable and the product fits 64 bits.
std::optional<uint64_t> WriteValueCount(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                        const std::vector<size_t>& count);

/// Values a whole-variable write carries: the product of the dimensions' current lengths.
std::optional<uint64_t> VariableValueCount(const netCDF::NcVar& variable);

/// Writes `values` into the hyperslab of start and count (row-major order). E_FAIL unless the
/// variable stores T, start and count fit its dimensions' count and their product is the
/// number of values.
template <class T>
void WriteHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                    const std::vector<size_t>& count, std::span<const T> values);

/// Writes `values` as the whole variable. E_FAIL unless the variable stores T and has exactly
/// that many values.
template <class T>
void WriteVariable(const netCDF::NcVar& variable, std::span<const T> values);

#define NIMBARA_TYPED_WRITE_EXTERN(T)                                                                                  \
  extern template void WriteHyperslab<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                         std::span<const T>);                                                          \
  extern template void WriteVariable<T>(const netCDF::NcVar&, std::span<const T>);
NIMBARA_TYPED_WRITE_EXTERN(int8_t)
NIMBARA_TYPED_WRITE_EXTERN(uint8_t)
NIMBARA_TYPED_WRITE_EXTERN(int16_t)
NIMBARA_TYPED_WRITE_EXTERN(uint16_t)
NIMBARA_TYPED_WRITE_EXTERN(int32_t)
NIMBARA_TYPED_WRITE_EXTERN(uint32_t)
NIMBARA_TYPED_WRITE_EXTERN(int64_t)
NIMBARA_TYPED_WRITE_EXTERN(uint64_t)
NIMBARA_TYPED_WRITE_EXTERN(float)
NIMBARA_TYPED_WRITE_EXTERN(double)
#undef NIMBARA_TYPED_WRITE_EXTERN

}  // namespace vexo
