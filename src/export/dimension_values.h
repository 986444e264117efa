// The dimension value lists of the catalog and mosaic exports: for each dimension field the
// distinct values of the rows in first-seen order, and the slice each row's own values choose.
// The workspace keeps the lists of its last collection until the next one or its destruction.
#pragma once

#include <cstdint>
#include <netcdf>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/unknown.h"
#include "host/arrays.h"
#include "host/table.h"
#include "host/table_sort.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

/// The lists of one collection. Equal values share an entry: integers of one VARTYPE by value,
/// floats and doubles (dates too) by value, texts without regard to case. Every other value
/// (null, empty, NaN, a missing field, VARTYPEs outside those) equals nothing and adds an entry
/// of its own; a null of a numeric field holds the export no-data value in the field's type,
/// which a later row holding that value matches.
class DimensionValueLists {
 public:
  /// The number of entries of list `field` (0 for a field outside the lists).
  [[nodiscard]] size_t Count(size_t field) const;
  /// The number of lists (the dimension fields of the collection).
  [[nodiscard]] size_t ListCount() const { return lists_.size(); }
  /// The entries of list `field` in list order; `field` lies below ListCount().
  [[nodiscard]] const std::vector<qm::Variant>& Values(size_t field) const;
  /// The product of the entry counts (0 without lists).
  [[nodiscard]] uint64_t SliceCount() const;
  /// The number of rows the collection read, those without a slice included.
  [[nodiscard]] uint64_t RowCount() const { return rows_read_; }
  /// The entry of every list that the row with object id `oid` belongs to; null for a row
  /// without a slice.
  [[nodiscard]] const std::vector<size_t>* SliceOf(int64_t oid) const;

  /// `field_count` empty lists, nothing else.
  void Reset(size_t field_count);
  /// Every entry and slice freed; the lists stay, empty.
  void Clear() noexcept;
  /// The entry of list `field` equal to `value`, appended when there is none. A value that
  /// `never_equal` marks (a null replaced by its no-data value) always gets an entry of its own.
  size_t Entry(size_t field, qm::Variant value, bool never_equal);
  /// Records a row read and, with `slice`, the entries its values chose.
  void AddRow(int64_t oid, const std::vector<size_t>* slice);

 private:
  struct List {
    std::vector<qm::Variant> values;
    std::unordered_map<std::u16string, size_t> index;  // equality key -> first such entry
  };
  std::vector<List> lists_;
  std::unordered_map<int64_t, std::vector<size_t>> slices_;
  uint64_t rows_read_ = 0;
};

/// Rebuilds the workspace's lists from every row of `source`'s sorted rows (a cursor of its
/// own), in the cursor's order, one list per element of `fields` (none for a null array). The
/// previous lists are freed only once the cursor is had. E_FAIL for a null source or no cursor
/// (the previous lists unchanged); S_OK otherwise. std::bad_alloc reaches the caller.
[[nodiscard]] HRESULT CollectDimensionValues(NetCDFWorkspace& workspace, ITableSort* source, IStringArray* fields);

/// Adds one row's values to the workspace's lists (fields read by name; a field the row lacks
/// reads as empty) and records the slice they choose. A row whose object id cannot be read adds
/// nothing; one beyond 32 bits is logged and adds nothing. Nothing for a null row or fields.
void AddRecordDimensionValues(NetCDFWorkspace& workspace, IRow* row, IStringArray* fields);

/// The export no-data value in the type of field `index` of `fields` (VT_I2, VT_I4 truncated
/// toward zero, VT_R4, VT_R8 for small integer, integer, single and double fields); any other
/// field leaves `value` as it is.
void SetNoDataForFieldType(const NetCDFWorkspace& workspace, IFields* fields, LONG index, VARIANT* value);

/// The number of entries of list `index` of the workspace; 0 for any other index.
[[nodiscard]] LONG GetDimensionValueCount(const NetCDFWorkspace& workspace, LONG index);

/// A new host variant array (IVariantArray) of the entries of list `index`, in list order.
/// E_POINTER; E_INVALIDARG for an index outside the lists; the array's creation failure.
[[nodiscard]] HRESULT GetDimensionValues(const NetCDFWorkspace& workspace, LONG index, IUnknown** values);

/// Frees every entry of the workspace's lists, leaving each list empty.
void ClearDimensionValues(NetCDFWorkspace& workspace) noexcept;

/// Writes one value per entry into the one-dimensional `variable`, each converted to the
/// variable's own type: numbers by value (an integer type takes them truncated toward zero
/// when they fit), dates as their linear day number, texts (NC_STRING) as UTF-8; a value that
/// is null, empty or does not convert becomes `no_data` in the variable's type, or the empty
/// text. E_FAIL for null values or variable, one of another length or a type without such
/// values. The caller holds NetCDFAccessLock; the library's errors reach it.
[[nodiscard]] HRESULT WriteVariantValues(IVariantArray* values, const netCDF::NcVar& variable, double no_data);
[[nodiscard]] HRESULT WriteVariantValues(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable,
                                         double no_data);

/// A row's object id at its full width (IRowObjectId64 when the row answers it).
[[nodiscard]] HRESULT RowObjectId(IRow* row, int64_t* oid);

}  // namespace vexo
