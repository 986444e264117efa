// The dimension value lists of the catalog and mosaic exports: for each dimension field the
// distinct values of the rows in first-seen order, and the slice each row's own values choose.
#pragma once

#include <cstdint>
#include <netcdf>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/unknown.h"
#include "host/table.h"
#include "qmbase/string.h"

namespace vexo {

/// The lists of one collection. Equal values share an entry: integers of one VARTYPE by value,
/// floats and doubles (dates too) by value, texts without regard to case. Every other value
/// (null, empty, NaN, a missing field, VARTYPEs outside those) equals nothing and adds an entry
/// of its own; a null of a numeric field holds the export no-data value in the field's type.
class DimensionValueLists {
 public:
  /// Collects the lists from every row of `rows`, in the cursor's order, reading the fields
  /// `fields` by name. A row whose object id cannot be read or lies beyond 32 bits adds nothing
  /// and gets no slice. E_FAIL for a null cursor; S_OK otherwise.
  [[nodiscard]] HRESULT Collect(ICursor* rows, const std::vector<std::u16string>& fields, double no_data);

  /// The number of entries of list `field` (0 for a field outside the lists).
  [[nodiscard]] size_t Count(size_t field) const;
  /// The entries of list `field` in list order.
  [[nodiscard]] const std::vector<qm::Variant>& Values(size_t field) const;
  /// The product of the entry counts (0 without lists).
  [[nodiscard]] uint64_t SliceCount() const;
  /// The number of rows the collection read, those without a slice included.
  [[nodiscard]] uint64_t RowCount() const { return rows_read_; }
  /// The entry of every list that the row with object id `oid` belongs to; null for a row
  /// without a slice.
  [[nodiscard]] const std::vector<size_t>* SliceOf(int64_t oid) const;

 private:
  struct List {
    std::vector<qm::Variant> values;
    std::unordered_map<std::u16string, size_t> index;  // equality key -> entry
  };
  size_t Entry(List& list, qm::Variant value, LONG field_type, double no_data);

  std::vector<List> lists_;
  std::unordered_map<int64_t, std::vector<size_t>> slices_;
  uint64_t rows_read_ = 0;
};

/// A row's object id at its full width (IRowObjectId64 when the row answers it).
[[nodiscard]] HRESULT RowObjectId(IRow* row, int64_t* oid);

/// Writes one value per entry into the one-dimensional `variable`, each converted to the
/// variable's own type: numbers by value (an integer type takes them truncated toward zero
/// when they fit), dates as their linear day number, texts (NC_STRING) as UTF-8; a value that
/// is null, empty or does not convert becomes `no_data` in the variable's type, or the empty
/// text. E_FAIL for a null variable, one of another length or a type without such values.
/// The caller holds NetCDFAccessLock; the library's errors reach it.
[[nodiscard]] HRESULT WriteVariantValues(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable,
                                         double no_data);

}  // namespace vexo
