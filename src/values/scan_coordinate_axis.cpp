#include "values/scan_coordinate_axis.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "qmbase/string.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/stored_read.h"
#include "values/unpack.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"

namespace vexo {
namespace {

// ReadVariableBlock: one run read in the stored type S and unpacked into `buffer` of the
// effective type E. False when the read fails or, with `refuse_no_data`, when the run holds a
// NaN or a no-data value: a missing coordinate leaves its cell without a place, and as a step
// it can pass the spacing test (the float default no-data on both sides of a NaN gives cells
// of 3.4e38). The buffer may then hold part of the run.
template <class S, class E>
bool ReadVariableBlock(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                       const std::vector<size_t>& count, std::vector<S>& stored, std::vector<E>& buffer,
                       const Unpacker<S, E>& unpacker, bool refuse_no_data) {
  if (!TryReadStoredHyperslab(variable, start, count, stored) || stored.size() != buffer.size()) return false;
  if (!refuse_no_data) {
    unpacker.Apply(stored.data(), stored.size(), buffer.data());
    return true;
  }
  bool missing = false;
  unpacker.ForEach(stored.data(), stored.size(), [&buffer, &missing](size_t i, E value, bool no_data) {
    buffer[i] = value;
    missing = missing || no_data;
  });
  return !missing;
}

bool HasAttribute(const netCDF::NcVar& variable, const char* name) {
  return variable.getAtts().count(name) != 0;
}

// The exact distance of two values: integers never wrap (a falling unsigned axis steps by 1,
// not by nearly 2^32), 64-bit distances are rounded to the nearest double.
template <class E>
double Distance(E a, E b) {
  if constexpr (std::is_floating_point_v<E>) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b));
  } else if constexpr (std::is_signed_v<E>) {
    const int64_t x = a, y = b;
    return static_cast<double>(x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                                     : static_cast<uint64_t>(y) - static_cast<uint64_t>(x));
  } else {
    const uint64_t x = a, y = b;
    return static_cast<double>(x > y ? x - y : y - x);
  }
}

// One percent of the current step around it, bounds included; false for NaN.
bool WithinOnePercent(double previous, double current) {
  return previous >= current - current / 100.0 && previous <= current / 100.0 + current;
}

// The member of the effective type E; the stored type S is the variable's own.
template <class S, class E>
bool Scan(NetCDFWorkspace& workspace, const netCDF::NcVar& variable, IStringArray* selection_names,
          ILongArray* selection_indices, BSTR own_name, BSTR other_name, BSTR scan_dimension, AxisScan* scan) {
  ComPtr<IStringArray> names;
  if (FAILED(workspace.GetVariableDimensions(own_name, names.put())) || !names) return false;
  LONG k = 0;
  if (FAILED(names->get_Count(&k))) return false;

  std::vector<size_t> slice_start, slice_count;
  if (FAILED(workspace.GetSliceStartCount(selection_names, selection_indices, BstrView(own_name), slice_start,
                                          slice_count)))
    return false;

  qm::Variant missing, fill, scale, offset;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale_offset = VARIANT_FALSE;
  if (FAILED(workspace.GetMissingValues(own_name, &missing, &fill, &missing_valid, &fill_valid))) return false;
  if (FAILED(workspace.GetScaleOffset(own_name, &scale, &offset, &has_scale_offset))) return false;
  const Unpacker<S, E> unpacker(UnpackParametersOf(missing, fill, scale, offset, has_scale_offset),
                                NanRule::kFirstNoData);
  // An integer type's default no-data value is its largest value, which an axis may hold (a
  // run up to INT_MAX); there only a declared no-data value marks a missing coordinate.
  const bool refuse_no_data = std::is_floating_point_v<S> ||
                              HasAttribute(variable, workspace.AttributeNameText(kMissingValue)) ||
                              HasAttribute(variable, workspace.AttributeNameText(kFillValue));

  // One read is one run along the scan dimension, every other dimension at its read start.
  std::vector<size_t> read_start = slice_start;
  std::vector<size_t> read_count(slice_count.size(), 1);
  const std::vector<size_t>& limit = slice_count;
  size_t n = 1;
  int64_t row = -1;
  for (LONG i = 0; i < k && static_cast<size_t>(i) < slice_count.size(); ++i) {
    qm::BString name;
    if (FAILED(names->get_Element(i, name.put()))) return false;
    if (qm::EqualsNoCase(name.view(), BstrView(scan_dimension))) {
      n = slice_count[static_cast<size_t>(i)];
      read_count[static_cast<size_t>(i)] = n;
    }
    if (qm::EqualsNoCase(name.view(), BstrView(other_name))) row = i;
  }

  CheckReadBudget(n, sizeof(S) + sizeof(E));
  std::vector<S> stored;
  std::vector<E> run(n);
  bool seen = false;
  E lowest{}, highest{};
  bool stepped = false;
  double previous = 0.0;
  const bool walks_rows = row >= 0 && variable.getDimCount() >= 2;
  do {
    if (!ReadVariableBlock(variable, read_start, read_count, stored, run, unpacker, refuse_no_data)) return false;
    for (size_t i = 0; i < n; ++i) {
      const E v = run[i];
      if (!seen) {
        lowest = highest = v;
        seen = true;
      } else if (v < lowest) {
        lowest = v;
      } else if (v > highest) {
        highest = v;
      }
      if (i == 0) continue;
      // Steps chain within a run and from run to run, never across the gap between two runs.
      const double d = Distance(run[i], run[i - 1]);
      if (!std::isfinite(d)) return false;
      if (stepped && !WithinOnePercent(previous, d)) return false;
      previous = d;
      stepped = true;
    }
    if (!walks_rows) break;
    ++read_start[static_cast<size_t>(row)];
  } while (read_start[static_cast<size_t>(row)] < limit[static_cast<size_t>(row)]);

  if (!seen) return false;
  scan->minimum = ToDouble(lowest);
  scan->maximum = ToDouble(highest);
  scan->step = stepped ? previous : 0.0;
  return true;
}

}  // namespace

bool ScanCoordinateAxisByType(int effective_type, NetCDFWorkspace& workspace, const netCDF::NcVar& variable,
                              IStringArray* selection_names, ILongArray* selection_indices, BSTR own_name,
                              BSTR other_name, BSTR scan_dimension, AxisScan* scan) {
  bool scanned = false;
  const int stored_type = variable.getType().getId();
  const bool served = DispatchOnType(effective_type, [&]<class E>() {
    const bool stored_served = DispatchOnType(stored_type, [&]<class S>() {
      scanned = Scan<S, E>(workspace, variable, selection_names, selection_indices, own_name, other_name,
                           scan_dimension, scan);
    });
    if (!stored_served) scanned = false;  // text strings and user-defined types hold no coordinates
  });
  return served && scanned;
}

}  // namespace vexo
