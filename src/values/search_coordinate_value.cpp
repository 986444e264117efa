#include "values/search_coordinate_value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "com/dates.h"
#include "units/netcdf_util.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/stored_read.h"
#include "workspace/display_text.h"

namespace vexo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ReadTransformedValue: one stored value in the space of the search (see the header).
template <class S, class E>
bool ReadTransformedValue(INetCDFUtilImpl* util, IPropertySet* description, S stored, bool is_time,
                          const Unpacker<S, E>& unpacker, double* out) {
  if constexpr (std::is_floating_point_v<S>) {
    if (stored != stored) {
      *out = kNaN;  // the walk skips it
      return false;
    }
  }
  double value = ToDouble(unpacker(stored));
  if (is_time) {
    qm::Variant date;
    if (util != nullptr) {
      // A value the conversion leaves without a date (its answer is not looked at) has no
      // place among the dates.
      (void)util->ValueToDate(description, qm::Variant::R8(value), &date);
    }
    value = date.vt == VT_DATE ? MonotonicDays(date.date) : kNaN;
  }
  *out = value;
  return value == value;
}

// The target as a value of the effective type for the exact search: narrowed by the narrowing
// rule (10.7 is 10 on an integer axis); nothing for a NaN, and nothing on an integer axis for a
// target whose whole part lies outside the type, which would otherwise wrap onto some value.
template <class E>
std::optional<E> ExactTarget(double target) {
  if (target != target) return std::nullopt;
  if constexpr (std::is_integral_v<E>) {
    if (!StoredValueOf<E>(std::trunc(target))) return std::nullopt;
  }
  return NarrowTo<E>(target);
}

// The walk over the transformed values when nothing was found exactly.
int32_t Walk(const std::vector<double>& values, double target) {
  const size_t n = values.size();
  if (values[0] != values[0]) return 0;
  if (n < 2) return -1;

  // A descending axis (90 down to -90 is common) answers the ends as an ascending one would,
  // mirrored: above every value is the first index, below every value the last.
  double lowest = values[0], highest = values[0], last = values[0];
  for (const double v : values) {
    if (v != v) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    last = v;
  }
  if (last < values[0]) {
    if (target > highest) return 0;
    if (target < lowest) return static_cast<int32_t>(n - 1);
  }

  int64_t direction = 0;
  double previous = values[0];
  for (size_t i = 1; i < n; ++i) {
    const double current = values[i];
    if (current != current) continue;
    if (current > previous) {
      if (current > target) return static_cast<int32_t>(i - 1);
      ++direction;
    } else if (current < previous) {
      if (target > current) return static_cast<int32_t>(i);
      --direction;
    }
    previous = current;
  }
  if (direction < 0) return 0;
  return direction == 0 ? -1 : static_cast<int32_t>(n - 1);
}

template <class S, class E>
int32_t Search(const std::vector<S>& stored, const UnpackParameters& unpack, VARIANT& target,
               IPropertySet* time_description, bool is_time) {
  if (is_time && FAILED(VariantToDisplayText(&target, &target, VT_DATE))) return -1;
  if (FAILED(VariantToDisplayText(&target, &target, VT_R8)) || target.vt != VT_R8) return -1;
  const double t = is_time ? MonotonicDays(target.dblVal) : target.dblVal;

  ComPtr<INetCDFUtilImpl> util;
  if (is_time) (void)CreateNetCDFUtil(util);  // without one no value becomes a date
  const Unpacker<S, E> unpacker(unpack, NanRule::kKeep);
  std::vector<double> values(stored.size());
  for (size_t i = 0; i < stored.size(); ++i)
    (void)ReadTransformedValue(util.get(), time_description, stored[i], is_time, unpacker, &values[i]);

  if (is_time) {
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == t) return static_cast<int32_t>(i);
  } else if (const std::optional<E> wanted = ExactTarget<E>(t)) {
    // Compared in the effective type: a float scale of 0.1 and the target 0.3 meet as floats.
    for (size_t i = 0; i < stored.size(); ++i) {
      if constexpr (std::is_floating_point_v<S>) {
        if (stored[i] != stored[i]) continue;
      }
      if (unpacker(stored[i]) == *wanted) return static_cast<int32_t>(i);
    }
  }
  return Walk(values, t);
}

// One member: reads the whole hyperslab in the stored type, then searches it.
template <class S>
int32_t SearchCoordinateValue(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                              const std::vector<size_t>& count, std::vector<S>& buffer, const UnpackParameters& unpack,
                              VARIANT& target, IPropertySet* time_description, bool is_time, int effective_type) {
  const std::optional<uint64_t> n = HyperslabValueCount(variable, start, count);
  if (!n || *n == 0 || *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  // The stored values and their transformed doubles.
  CheckReadBudget(*n, sizeof(S) + sizeof(double));
  if (!TryReadStoredHyperslab(variable, start, count, buffer)) return -1;

  int32_t index = -1;
  const bool served = DispatchOnType(effective_type, [&]<class E>() {
    index = Search<S, E>(buffer, unpack, target, time_description, is_time);
  });
  if (!served) index = Search<S, S>(buffer, unpack, target, time_description, is_time);
  return index;
}

}  // namespace

double MonotonicDays(double ole_date) {
  int64_t day = 0, microsecond = 0;
  if (!platform::SplitOleDate(ole_date, &day, &microsecond)) return kNaN;
  return static_cast<double>(day) + static_cast<double>(microsecond) / static_cast<double>(platform::kMicrosecondsPerDay);
}

int32_t SearchCoordinateValueByType(int stored_type, int effective_type, const netCDF::NcVar& variable,
                                    const std::vector<size_t>& start, const std::vector<size_t>& count,
                                    const UnpackParameters& unpack, VARIANT& target, IPropertySet* time_description,
                                    bool is_time) {
  int32_t index = -1;
  DispatchOnType(stored_type, [&]<class S>() {
    std::vector<S> buffer;
    index = SearchCoordinateValue<S>(variable, start, count, buffer, unpack, target, time_description, is_time,
                                     effective_type);
  });
  return index;
}

}  // namespace vexo
