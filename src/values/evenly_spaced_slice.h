// IsEvenlySpacedSlice: whether one run of a coordinate variable's stored values steps evenly,
// every difference equal to the first one exactly (no tolerance, no unpacking).
#pragma once

#include <ncVar.h>

#include <vector>

namespace vexo {

/// IsIrregularlySpaced's dispatcher: the member of the stored type `type_id` (NC_BYTE member 1
/// through the signed 8-bit read, ids 3-11 by the element table) reads the hyperslab (start,
/// count) and answers true when it holds at most two values or every neighbouring difference
/// equals the first exactly. Differences are taken in the element type: 8- and 16-bit values
/// exactly, 32- and 64-bit integers wrapping in their width (a falling unsigned run steps
/// evenly), floats in float, doubles in double; a NaN difference equals nothing.
/// False when the read fails, the run holds more than 2^31-1 values, or no member serves the
/// id (IsSpacingTestable). Throws
/// HResultError(E_OUTOFMEMORY) for a run beyond the memory budget. The caller holds
/// NetCDFAccessLock.
[[nodiscard]] bool IsEvenlySpacedSliceByType(int type_id, const netCDF::NcVar& variable,
                                             const std::vector<size_t>& start, const std::vector<size_t>& count);

/// True for the stored types IsEvenlySpacedSliceByType serves: NC_BYTE and ids 3-11 (NC_CHAR,
/// NC_STRING and user-defined types are not numbers to test).
[[nodiscard]] bool IsSpacingTestable(int type_id);

}  // namespace vexo
