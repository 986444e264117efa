// The typed-read adapter: every typed read of a netCDF variable goes through here, so the
// library overload is chosen by the buffer's element type in one place and every buffer is
// sized from the same checked 64-bit product the read uses.
//
// Overloads: int8_t through `signed char*`, char through `char*` (text only), uint8_t
// `unsigned char*`, int16_t `short*`, uint16_t `unsigned short*`, int32_t `int*`, uint32_t
// `unsigned int*`, int64_t `long long*`, uint64_t `unsigned long long*` (a `uint64_t*` would
// bind to the library's untyped overload), float, double. The library refuses to read NC_CHAR
// as numbers and numbers as text: that exception passes to the caller.
//
// The caller holds NetCDFAccessLock. Size faults throw HResultError(E_FAIL), a buffer beyond
// the memory budget HResultError(E_OUTOFMEMORY); library exceptions and std::bad_alloc pass
// through unchanged.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace vexo {

static_assert(std::is_same_v<int8_t, signed char>, "signed 8-bit values are read through signed char");
static_assert(sizeof(long long) == sizeof(int64_t) && sizeof(unsigned long long) == sizeof(uint64_t));

/// The library's element pointer for a buffer of T. int64_t and uint64_t are `long` types
/// here; the library's 64-bit overloads are spelled with `long long`, which has the same width
/// and representation, and the library writes through them from C.
template <class T>
auto LibraryPointer(T* data) {
  if constexpr (std::is_same_v<T, int64_t>) {
    return reinterpret_cast<long long*>(data);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return reinterpret_cast<unsigned long long*>(data);
  } else {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> ||
                      std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, uint32_t> || std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "no typed library read for this element type");
    return data;
  }
}

/// Product of the extents, or nothing when it does not fit 64 bits. The empty product is 1.
std::optional<uint64_t> CheckedProduct(std::span<const size_t> extents);

/// Number of values of a hyperslab: start and count must hold one entry per dimension of the
/// variable and lie inside the dimensions' current lengths (start may equal a length when its
/// count is 0); the product must fit 64 bits. Throws HResultError(E_FAIL) otherwise.
uint64_t HyperslabElementCount(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                               const std::vector<size_t>& count);

/// The current length of every dimension of the variable (the whole variable's count); a
/// dimension that comes back as a null object has length 0.
std::vector<size_t> VariableShape(const netCDF::NcVar& variable);

/// Reads a hyperslab into `buffer`, resized to its value count first (row-major order).
template <class T>
void ReadHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                   const std::vector<size_t>& count, std::vector<T>& buffer);

/// Reads one value; `index` holds one entry per dimension, inside the dimensions.
template <class T>
T ReadElement(const netCDF::NcVar& variable, const std::vector<size_t>& index);

/// Reads the whole variable into `buffer`, resized to its value count first.
template <class T>
void ReadVariable(const netCDF::NcVar& variable, std::vector<T>& buffer);

#define NIMBARA_TYPED_READ_EXTERN(T)                                                                                  \
  extern template void ReadHyperslab<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                        std::vector<T>&);                                                             \
  extern template T ReadElement<T>(const netCDF::NcVar&, const std::vector<size_t>&);                                 \
  extern template void ReadVariable<T>(const netCDF::NcVar&, std::vector<T>&);
NIMBARA_TYPED_READ_EXTERN(char)
NIMBARA_TYPED_READ_EXTERN(int8_t)
NIMBARA_TYPED_READ_EXTERN(uint8_t)
NIMBARA_TYPED_READ_EXTERN(int16_t)
NIMBARA_TYPED_READ_EXTERN(uint16_t)
NIMBARA_TYPED_READ_EXTERN(int32_t)
NIMBARA_TYPED_READ_EXTERN(uint32_t)
NIMBARA_TYPED_READ_EXTERN(int64_t)
NIMBARA_TYPED_READ_EXTERN(uint64_t)
NIMBARA_TYPED_READ_EXTERN(float)
NIMBARA_TYPED_READ_EXTERN(double)
#undef NIMBARA_TYPED_READ_EXTERN

}  // namespace vexo
