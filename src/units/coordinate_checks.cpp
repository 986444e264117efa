// The coordinate tests of NetCDFUtil that read the file: whether the x and y coordinate
// variables are evenly spaced, whether an axis increases, and the smallest and largest value of
// a variable. Every read goes through the overload of the stored type (NC_CHAR through the
// text read, NC_BYTE through the signed 8-bit read).
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "values/element_step.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/stored_read.h"
#include "values/typed_read.h"
#include "values/unpack.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

constexpr LONG kEvenRows = 0;
constexpr LONG kUnevenRow = 1;

// ReadValuesAsDouble, one member: the row (start, count along the last dimension) read in the
// stored type S and unpacked into the effective type E. False for fewer than two values, a read
// that fails, a NaN or a no-data value, or (with three or more) a step that leaves the first
// step by more than 1 % of it.
template <class S, class E>
bool ReadValuesAsDouble(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                        const std::vector<size_t>& count, const UnpackParameters& unpack) {
  const std::optional<uint64_t> n = HyperslabValueCount(variable, start, count);
  if (!n || *n < 2) return false;
  CheckReadBudget(*n, sizeof(S) + sizeof(E));
  std::vector<S> stored;
  if (!TryReadStoredHyperslab(variable, start, count, stored)) return false;
  // A NaN fails the row, whatever the shared rule makes of it elsewhere.
  const Unpacker<S, E> unpacker(unpack, NanRule::kKeep);
  std::vector<E> values(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (unpacker.IsNoData(stored[i])) return false;  // NaN, fill or missing value
    values[i] = unpacker(stored[i]);
  }
  if (values.size() < 3) return true;
  const double first = StepInElementType(values[1], values[0]);
  const double tolerance = std::abs(first) / 100.0;
  for (size_t i = 2; i < values.size(); ++i) {
    const double step = StepInElementType(values[i], values[i - 1]);
    if (!(step >= first - tolerance && step <= first + tolerance)) return false;
  }
  return true;
}

// The rows along the last dimension of a connected variable: kEvenRows, kUnevenRow or E_FAIL.
LONG CheckRows(NetCDFWorkspace& workspace, BSTR name, const netCDF::NcVar& variable) {
  if (variable.getDimCount() < 1) return E_FAIL;
  // One row: every dimension at index 0 but the last, which is read whole.
  std::vector<size_t> count = VariableShape(variable);
  std::vector<size_t> start(count.size(), 0);
  const size_t n = count.size();
  const size_t rows = n >= 2 ? count[n - 2] : 1;
  for (size_t i = 0; i + 1 < n; ++i) count[i] = 1;

  LONG effective_type = 0;
  qm::Variant scale, offset, missing, fill;
  VARIANT_BOOL has_scale_offset = VARIANT_FALSE, missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
  (void)workspace.GetEffectiveType(name, &effective_type, &scale, &offset, &has_scale_offset);  // the type in any case
  if (FAILED(workspace.GetMissingValues(name, &missing, &fill, &missing_valid, &fill_valid))) return E_FAIL;
  const UnpackParameters unpack = UnpackParametersOf(missing, fill, scale, offset, has_scale_offset);

  LONG answer = kUnevenRow;
  DispatchOnType(effective_type, [&]<class E>() {
    DispatchOnType(variable.getType().getId(), [&]<class S>() {
      for (size_t row = 0; row < rows; ++row) {
        if (n >= 2) start[n - 2] = row;
        if (!ReadValuesAsDouble<S, E>(variable, start, count, unpack)) return;
      }
      answer = kEvenRows;
    });
  });
  return answer;
}

// CheckCoordinateVariable: kEvenRows when every row along the last dimension passes, kUnevenRow
// when one fails or cannot be read, E_FAIL when the variable cannot be examined.
LONG CheckCoordinateVariable(NetCDFWorkspace& workspace, BSTR name) {
  const HRESULT answer = WithConnectedVariable(workspace, BstrView(name), [&](const netCDF::NcVar& variable) {
    return CheckRows(workspace, name, variable);
  });
  return answer == kEvenRows || answer == kUnevenRow ? answer : E_FAIL;
}

// A value of the stored type as the axis and bounds tests compare it: text characters as
// unsigned 8-bit numbers, everything else as it is.
template <class S>
auto Comparable(S value) {
  if constexpr (std::is_same_v<S, char>) {
    return static_cast<unsigned char>(value);
  } else {
    return value;
  }
}

// At most this many values per library read of the whole-variable walks: large enough that a
// read's fixed cost vanishes, small enough to stay in the caches.
constexpr uint64_t kWalkBlockValues = uint64_t{1} << 20;

// Hands the values of the hyperslab (start, count) of a connected variable to `visit`, in
// row-major order, in blocks of at most kWalkBlockValues values and of the memory budget: the
// trailing dimensions that fit are read whole, the one before them in pieces, the leading ones
// an index at a time. E_OUTOFMEMORY (thrown) when not even one value fits the budget.
template <class S, class Visit>
void ForEachValueBlock(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                       const std::vector<size_t>& count, Visit&& visit) {
  const std::optional<uint64_t> total = CheckedProduct(count);
  if (!total || *total == 0) return;
  CheckReadBudget(1, sizeof(S));
  const uint64_t block = std::max<uint64_t>(1, std::min(kWalkBlockValues, MemoryBudgetBytes() / sizeof(S)));
  const size_t n = count.size();
  // Dimensions split..n-1 are read whole: `inner` values.
  size_t split = n;
  uint64_t inner = 1;
  while (split > 0 && count[split - 1] <= block / inner) inner *= count[--split];
  std::vector<S> values;
  if (split == 0) {
    ReadHyperslab(variable, start, count, values);
    visit(std::span<const S>(values));
    return;
  }
  const size_t cut = split - 1;  // read in pieces of `step` indices
  const uint64_t step = std::max<uint64_t>(1, block / inner);
  std::vector<size_t> piece_start = start, piece_count = count;
  for (size_t d = 0; d < cut; ++d) piece_count[d] = 1;
  std::vector<size_t> outer(cut, 0);  // odometer over the leading dimensions
  while (true) {
    for (size_t d = 0; d < cut; ++d) piece_start[d] = start[d] + outer[d];
    for (uint64_t j = 0; j < count[cut]; j += step) {
      piece_start[cut] = start[cut] + static_cast<size_t>(j);
      piece_count[cut] = static_cast<size_t>(std::min<uint64_t>(step, count[cut] - j));
      ReadHyperslab(variable, piece_start, piece_count, values);
      visit(std::span<const S>(values));
    }
    size_t d = cut;
    while (d > 0 && ++outer[d - 1] == count[d - 1]) outer[--d] = 0;
    if (d == 0) return;
  }
}

}  // namespace

/// VARIANT_TRUE when a row of the x coordinate variable, or (x passing) of the y coordinate
/// variable, is not evenly spaced within 1 % of its first step or holds a NaN, fill or missing
/// value; VARIANT_FALSE when both pass or x cannot be examined (y is then not looked at).
/// E_FAIL for a null ws; E_OUTOFMEMORY for a row beyond the memory budget.
HRESULT NetCDFUtil::CheckCoordinateVariables(INetCDFWorkspace* ws, BSTR, BSTR x_name, BSTR y_name,
                                             VARIANT_BOOL* irregular) {
  return Boundary([&]() -> HRESULT {
    CheckOut(irregular);
    *irregular = VARIANT_FALSE;
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
    if (workspace == nullptr) return E_FAIL;
    LONG result = CheckCoordinateVariable(*workspace, x_name);
    if (result == kEvenRows) result = CheckCoordinateVariable(*workspace, y_name);
    *irregular = result == kUnevenRow ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

/// VARIANT_FALSE when more values lie at or below the variable's first value than above it,
/// else VARIANT_TRUE (also for one value and for a type that is no number). The variable is
/// read in blocks within the memory budget, under NetCDFAccessLock and then TypedReadLock.
/// E_FAIL for a null ws or an unknown variable (`*increasing` stays VARIANT_TRUE);
/// E_OUTOFMEMORY when not one value fits the budget.
HRESULT NetCDFUtil::IsAxisIncreasing(INetCDFWorkspace* ws, BSTR variable, VARIANT_BOOL* increasing) {
  return Boundary([&]() -> HRESULT {
    CheckOut(increasing);
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
    if (workspace == nullptr) return E_FAIL;
    *increasing = VARIANT_TRUE;
    return WithConnectedVariable(*workspace, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      CriticalSectionLock typed(TypedReadLock);
      std::vector<size_t> start, count;
      const HRESULT sliced = workspace->GetSliceStartCount(nullptr, nullptr, BstrView(variable), start, count);
      if (FAILED(sliced)) return sliced;
      if (!CheckedProduct(count)) return E_FAIL;

      uint64_t up = 0, down = 0;
      DispatchOnStoredType(var.getType().getId(), [&]<class S>() {
        std::optional<decltype(Comparable(S{}))> reference;
        ForEachValueBlock<S>(var, start, count, [&](std::span<const S> values) {
          size_t i = 0;
          if (!reference) reference = Comparable(values[i++]);
          for (; i < values.size(); ++i) {
            if (Comparable(values[i]) > *reference) {
              ++up;
            } else {
              ++down;
            }
          }
        });
      });
      if (down > up) *increasing = VARIANT_FALSE;
      return S_OK;
    });
  });
}

/// The smallest and largest stored value of a variable (no no-data, scale or offset applied;
/// a NaN first value gives NaN bounds); for a bare dimension 1.0 and its length. E_FAIL for a
/// null ws, an unknown name, a variable without values or of a type that holds no numbers
/// (NC_STRING), the outs untouched; E_OUTOFMEMORY when not one value fits the memory budget.
/// The variable is read in blocks within the budget.
HRESULT NetCDFUtil::GetValueBounds(INetCDFWorkspace* ws, BSTR name, double* minimum, double* maximum) {
  return Boundary([&]() -> HRESULT {
    CheckOut(minimum);
    CheckOut(maximum);
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
    if (workspace == nullptr) return E_FAIL;
    CriticalSectionLock lock(NetCDFAccessLock);
    const HRESULT connected = workspace->EnsureConnected();
    if (FAILED(connected)) return connected;
    const netCDF::NcVar var = workspace->LookupVariable(BstrView(name));
    if (var.isNull()) {
      const netCDF::NcDim dim = workspace->LookupDimension(BstrView(name));
      if (dim.isNull()) return E_FAIL;
      *minimum = 1.0;
      *maximum = static_cast<double>(dim.getSize());
      return S_OK;
    }
    const std::vector<size_t> shape = VariableShape(var);
    const std::optional<uint64_t> total = CheckedProduct(shape);
    if (!total || *total < 1) return E_FAIL;
    HRESULT answer = E_FAIL;
    DispatchOnStoredType(var.getType().getId(), [&]<class S>() {
      std::optional<double> low, high;
      ForEachValueBlock<S>(var, std::vector<size_t>(shape.size(), 0), shape, [&](std::span<const S> values) {
        size_t i = 0;
        if (!low) low = high = static_cast<double>(Comparable(values[i++]));
        for (; i < values.size(); ++i) {
          const double v = static_cast<double>(Comparable(values[i]));
          if (v < *low) {
            low = v;
          } else if (v > *high) {
            high = v;
          }
        }
      });
      *minimum = *low;
      *maximum = *high;
      answer = S_OK;
    });
    return answer;
  });
}

}  // namespace vexo
