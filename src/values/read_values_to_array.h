// ReadValuesToArray: the values of a hyperslab, unpacked, as the host's variant array that
// GetVariableValues returns. One member per stored element type, instantiated for each
// effective type it unpacks into; the caller holds NetCDFAccessLock.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <vector>

#include "host/arrays.h"

namespace vexo {

/// One member: reads the hyperslab (start, count) of the variable in its stored element type S
/// into `buffer` with one library read, then appends the values first..last (inclusive,
/// row-major, clipped to 0..n-1) to a new variant array, each unpacked into the effective
/// element type E by the one unpacking rule (no-data values compared in S, a stored NaN
/// becomes the first no-data value) and handed over as a VARIANT of E's VARTYPE. `n` must
/// be the hyperslab's value count.
/// Returns S_OK with `*result` holding the only reference; E_POINTER for a null `result`;
/// E_FAIL, with `*result` null, when the vectors do not fit the variable, n differs from the
/// value count, the buffer and the values would exceed the memory budget, or the buffer or
/// the read fails (`buffer` may then hold part of the values); the creation's failure when
/// the variant array cannot be created.
template <class S, class E = S>
HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                              const std::vector<size_t>& count, std::vector<S>& buffer, int32_t n,
                                              int32_t first, int32_t last, double first_nodata, double second_nodata,
                                              double scale, double offset, bool apply, IVariantArray** result);

/// The dispatcher entry: calls the member that reads `stored_type` (the variable's netCDF
/// type id) and unpacks into `effective_type` (EffectiveTypeId; an id without a member reads
/// into the stored type), with a buffer of its own. E_FAIL, calling no member, for a stored
/// id that no member serves (NC_STRING and user-defined types); E_POINTER for a null
/// `result`. Otherwise the member's answer. An NC_CHAR variable reaches member 1, whose
/// signed 8-bit read the library refuses: E_FAIL.
HRESULT ReadValuesToArrayByType(int stored_type, int effective_type,
                                                    const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                                    const std::vector<size_t>& count, int32_t n, int32_t first,
                                                    int32_t last, double first_nodata, double second_nodata,
                                                    double scale, double offset, bool apply, IVariantArray** result);

#define NIMBARA_READ_VALUES_EXTERN(S, E)                                                                              \
  extern template HRESULT ReadValuesToArray<S, E>(const netCDF::NcVar&, const std::vector<size_t>&,                  \
                                                  const std::vector<size_t>&, std::vector<S>&, int32_t, int32_t,     \
                                                  int32_t, double, double, double, double, bool, IVariantArray**);
#define NIMBARA_READ_VALUES_EXTERN_FROM(S)                                                                            \
  NIMBARA_READ_VALUES_EXTERN(S, int8_t)                                                                               \
  NIMBARA_READ_VALUES_EXTERN(S, uint8_t)                                                                              \
  NIMBARA_READ_VALUES_EXTERN(S, int16_t)                                                                              \
  NIMBARA_READ_VALUES_EXTERN(S, uint16_t)                                                                             \
  NIMBARA_READ_VALUES_EXTERN(S, int32_t)                                                                              \
  NIMBARA_READ_VALUES_EXTERN(S, uint32_t)                                                                             \
  NIMBARA_READ_VALUES_EXTERN(S, int64_t)                                                                              \
  NIMBARA_READ_VALUES_EXTERN(S, uint64_t)                                                                             \
  NIMBARA_READ_VALUES_EXTERN(S, float)                                                                                \
  NIMBARA_READ_VALUES_EXTERN(S, double)
NIMBARA_READ_VALUES_EXTERN_FROM(int8_t)
NIMBARA_READ_VALUES_EXTERN_FROM(uint8_t)
NIMBARA_READ_VALUES_EXTERN_FROM(int16_t)
NIMBARA_READ_VALUES_EXTERN_FROM(uint16_t)
NIMBARA_READ_VALUES_EXTERN_FROM(int32_t)
NIMBARA_READ_VALUES_EXTERN_FROM(uint32_t)
NIMBARA_READ_VALUES_EXTERN_FROM(int64_t)
NIMBARA_READ_VALUES_EXTERN_FROM(uint64_t)
NIMBARA_READ_VALUES_EXTERN_FROM(float)
NIMBARA_READ_VALUES_EXTERN_FROM(double)
#undef NIMBARA_READ_VALUES_EXTERN_FROM
#undef NIMBARA_READ_VALUES_EXTERN

}  // namespace vexo
