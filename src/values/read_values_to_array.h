// ReadValuesToArray: the values of a hyperslab, unpacked, as the host's variant array that
// GetVariableValues returns. One member per element type; the caller holds NetCDFAccessLock.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <vector>

#include "host/arrays.h"

namespace vexo {

/// One member: reads the hyperslab (start, count) into `buffer` with one library read, then
/// appends the values first..last (inclusive, row-major, clipped to 0..n-1) to a new variant
/// array, each unpacked by the unpack rule and as a VARIANT of the member's VARTYPE. `n` must
/// be the hyperslab's value count.
/// Returns S_OK with `*result` holding the only reference; E_POINTER for a null `result`;
/// E_FAIL, with `*result` null, when the vectors do not fit the variable, n differs from the
/// value count, or the buffer or the read fails (`buffer` may then hold part of the values);
/// the creation's failure when the variant array cannot be created.
template <class T>
HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, std::vector<T>& buffer, int32_t n,
                          int32_t first, int32_t last, double first_nodata, double second_nodata,
                          double scale, double offset, bool apply, IVariantArray** result);

/// The dispatcher entry: calls the member that serves the netCDF type id `type_id` with a
/// buffer of its own. E_FAIL, calling no member, for an id that no member serves (NC_STRING
/// and user-defined types); E_POINTER for a null `result`. Otherwise the member's answer.
/// An NC_CHAR variable reaches member 1, whose signed 8-bit read the library refuses: E_FAIL.
HRESULT ReadValuesToArrayByType(int type_id, const netCDF::NcVar& variable,
                                const std::vector<size_t>& start, const std::vector<size_t>& count,
                                int32_t n, int32_t first, int32_t last, double first_nodata,
                                double second_nodata, double scale, double offset, bool apply,
                                IVariantArray** result);

#define NIMBARA_READ_VALUES_EXTERN(T)                                                                                  \
  extern template HRESULT ReadValuesToArray<T>(const netCDF::NcVar&, const std::vector<size_t>&,                       \
                                               const std::vector<size_t>&, std::vector<T>&, int32_t, int32_t, int32_t, \
                                               double, double, double, double, bool, IVariantArray**);
NIMBARA_READ_VALUES_EXTERN(int8_t)
NIMBARA_READ_VALUES_EXTERN(uint8_t)
NIMBARA_READ_VALUES_EXTERN(int16_t)
NIMBARA_READ_VALUES_EXTERN(uint16_t)
NIMBARA_READ_VALUES_EXTERN(int32_t)
NIMBARA_READ_VALUES_EXTERN(uint32_t)
NIMBARA_READ_VALUES_EXTERN(int64_t)
NIMBARA_READ_VALUES_EXTERN(uint64_t)
NIMBARA_READ_VALUES_EXTERN(float)
NIMBARA_READ_VALUES_EXTERN(double)
#undef NIMBARA_READ_VALUES_EXTERN

}  // namespace vexo
