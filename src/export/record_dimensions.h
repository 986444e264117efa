// Record dimensions from fields: the ascending set of a dimension field's distinct values, from
// the object ids of all rows or from the values of one field, and the write of a set into the
// dimension's coordinate variable. A date enters as its linear day number (whole days since
// 1899-12-30 plus the time of day), so sets order dates before 1899-12-30 as CF readers do.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"
#include "host/forward.h"

struct ITable;

namespace vexo {

/// The distinct values of one dimension field, ascending; exact equality of doubles; no NaN.
/// A value's rank (its index along the dimension) is found by bisection.
class ValueSet {
 public:
  /// Takes one value into the set; a NaN is left out. Values are ordered by Finish().
  void Add(double value);
  /// Sorts and removes duplicates; Rank and Values are valid only after it.
  void Finish();
  size_t Size() const { return values_.size(); }
  const std::vector<double>& Values() const { return values_; }
  /// The index of `value` in the finished set; nothing when it is not there (NaN included).
  std::optional<size_t> Rank(double value) const;

 private:
  std::vector<double> values_;
};

/// Element `index` of a host string array; empty text for an element the array does not hold.
std::u16string StringElement(IStringArray* array, LONG index);

/// The number of elements of a host string array; 0 when it cannot tell.
LONG StringCount(IStringArray* array);

/// A date's linear day number; NaN for a date that is not finite.
double LinearDayNumber(DATE date);

/// A field value as a double (dates as their linear day number, integers exactly); nothing for
/// VT_EMPTY, VT_NULL and every VARTYPE that holds no number.
std::optional<double> RecordNumber(const VARIANT& value);

/// False, after logging the id, for a 64-bit integer value beyond 32 bits: an object id from
/// 2^31 on, which the file's 32-bit integer variables cannot hold. True for every other value.
[[nodiscard]] bool FitsIntegerVariable(const VARIANT& value);

/// Adds the object id of every row of `source` (an ITable) to `set` and finishes it, reading
/// each id at 64 bits. S_OK; E_FAIL for a source without ITable or a search that cannot be
/// opened; the failing code of an id that cannot be read; 0x80040959 (the id logged) for an
/// id beyond 32 bits. The ids before a failure stay in the set.
[[nodiscard]] HRESULT CollectObjectIds(IUnknown* source, ValueSet& set);

/// Adds the non-null numeric values of field `field` of every row of `source` to `set` and
/// finishes it. S_OK; E_FAIL for a source without ITable, an empty field name or a search that
/// cannot be opened; 0x80040959 for a value FitsIntegerVariable refuses.
[[nodiscard]] HRESULT CollectFieldValues(IUnknown* source, std::u16string_view field, ValueSet& set);

/// Writes the whole set into the one-dimensional `variable` of netCDF type `type_id`, each value
/// narrowed to that type. S_OK, also for a type without numeric elements (nothing written);
/// E_FAIL for a null variable. Library exceptions pass to the caller.
[[nodiscard]] HRESULT WriteOrderedValues(const ValueSet& set, const netCDF::NcVar& variable, int32_t type_id);

}  // namespace vexo
