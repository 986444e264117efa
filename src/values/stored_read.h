// Reads of the coordinate families in the stored type of a variable: member 1 serves NC_BYTE
// and NC_CHAR, and the library refuses to read text as numbers, so an NC_CHAR variable is read
// through the text read and its bytes are taken as signed 8-bit values.
#pragma once

#include <ncVar.h>
#include <netcdf.h>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "server/boundary.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/typed_read.h"

namespace vexo {

/// Reads the hyperslab (start, count) into `buffer` (resized) through the overload of the
/// variable's stored type. S is the element type of the member that serves the stored type.
/// The caller holds NetCDFAccessLock; the adapter's size faults and library exceptions pass on.
template <class S>
void ReadStoredHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                         const std::vector<size_t>& count, std::vector<S>& buffer) {
  static_assert(kIsElementType<S>, "not an element type of the typed families");
  if constexpr (std::is_same_v<S, int8_t>) {
    if (variable.getType().getId() == NC_CHAR) {
      std::vector<char> text;
      ReadHyperslab(variable, start, count, text);
      buffer.resize(text.size());
      for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<int8_t>(text[i]);
      return;
    }
  }
  ReadHyperslab(variable, start, count, buffer);
}

/// ReadStoredHyperslab that answers false for any failure of the read (the buffer may then
/// hold part of the values) instead of throwing.
template <class S>
[[nodiscard]] bool TryReadStoredHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                          const std::vector<size_t>& count, std::vector<S>& buffer) {
  return SUCCEEDED(Boundary([&] {
    ReadStoredHyperslab(variable, start, count, buffer);
    return S_OK;
  }));
}

/// The number of values of the hyperslab; nothing when start and count do not fit the variable.
inline std::optional<uint64_t> HyperslabValueCount(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                                   const std::vector<size_t>& count) {
  std::optional<uint64_t> n;
  (void)Boundary([&] {
    n = HyperslabElementCount(variable, start, count);
    return S_OK;
  });
  return n;
}

/// Throws HResultError(E_OUTOFMEMORY) unless `values` elements of `bytes_each` bytes (all the
/// buffers one value needs) fit the memory budget.
inline void CheckReadBudget(uint64_t values, uint64_t bytes_each) {
  CheckMemoryBudget(values, bytes_each, static_cast<HRESULT>(0x8007000E));
}

}  // namespace vexo
