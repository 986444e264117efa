/*
 * Reads one hyperslab in its stored element type and compares each neighbouring difference with
 * the first, stopping at the first mismatch. The type id picks the template instance; text is
 * turned away before the dispatch, which would otherwise serve it as signed 8-bit numbers.
 */
#include "values/evenly_spaced_slice.h"

#include <netcdf.h>

#include <cstdint>
#include <limits>

#include "values/element_step.h"
#include "values/element_types.h"
#include "values/stored_read.h"

namespace vexo {
namespace {

template <class T>
bool IsEvenlySpacedSlice(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                         const std::vector<size_t>& count) {
  const std::optional<uint64_t> n = HyperslabValueCount(variable, start, count);
  if (!n || *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  // Runs before the vector is filled, so an oversized run throws instead of allocating.
  CheckReadBudget(*n, sizeof(T));
  std::vector<T> values;
  if (!TryReadStoredHyperslab(variable, start, count, values)) return false;
  if (values.size() <= 2) return true;
  // Unsigned 32-bit values 5, 3, 1 give 4294967294 twice, so they count as even.
  const double first = StepInElementType(values[1], values[0]);
  for (size_t i = 2; i < values.size(); ++i) {
    if (StepInElementType(values[i], values[i - 1]) != first) return false;  // a NaN equals nothing
  }
  return true;
}

}  // namespace

bool IsSpacingTestable(int type_id) { return type_id != NC_CHAR && MemberOfTypeId(type_id) != 0; }

bool IsEvenlySpacedSliceByType(int type_id, const netCDF::NcVar& variable, const std::vector<size_t>& start,
                               const std::vector<size_t>& count) {
  if (!IsSpacingTestable(type_id)) return false;
  bool even = false;
  DispatchOnType(type_id, [&]<class T>() { even = IsEvenlySpacedSlice<T>(variable, start, count); });
  return even;
}

}  // namespace vexo
