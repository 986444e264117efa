// Building a table view: its fields, and one row per index combination of the first
// variable's row dimensions, inserted into the scratch table "nctab" of a new in-memory
// workspace. The buffered insertion reads each column once; when the columns do not fit the
// memory budget or a read fails, the row-by-row insertion reads each cell by itself. Both give
// the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/fields.h"
#include "host/memory_workspace.h"
#include "host/table.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"

namespace vexo {

/// The view a table is built from (the table's own copies of the view's lists).
struct TableSource {
  ComPtr<INetCDFWorkspace> workspace;
  ComPtr<IStringArray> variables;
  ComPtr<IStringArray> row_dimensions;
  ComPtr<IStringArray> selection_names;
  ComPtr<ILongArray> selection_indices;
  std::u16string oid_field_name = u"OID";
};

/// What a build leaves in the table.
struct TableRows {
  ComPtr<IFields> fields;
  /// One flag per planned field (object id, row dimensions, variables): set when the name
  /// already had a field.
  std::vector<bool> skip;
  ComPtr<ITable> scratch;
  int32_t row_count = 0;
};

/// How the rows are inserted: buffered first (the default), or row by row only.
enum class RowInsertion { kBufferedFirst, kRowByRow };

/// The last number a time column converted and what it became: a row dimension's value repeats
/// along the faster dimensions, and a date conversion costs more than a cell. A number's type
/// and eight bytes say which value it is; a text is never kept, as its bytes are a pointer.
class LastConversion {
 public:
  /// Whether `value` is the number converted last (then Result() is what it became).
  bool Holds(const VARIANT& value) const { return value.vt != VT_BSTR && value.vt == vt_ && value.llVal == bits_; }
  const qm::Variant& Result() const { return result_; }
  /// Keeps what the value of type `vt` and bits `bits` became; a text is not kept.
  void Keep(VARTYPE vt, LONGLONG bits, const qm::Variant& result) {
    if (vt == VT_BSTR) return;
    vt_ = vt;
    bits_ = bits;
    result_ = result;
  }

 private:
  VARTYPE vt_ = VT_EMPTY;
  LONGLONG bits_ = 0;
  qm::Variant result_;
};

/// A new, empty in-memory workspace to hold a build's scratch dataset. S_OK; the creation's
/// or the opening's failure; E_FAIL when it is no feature workspace. Throws a failed naming.
[[nodiscard]] HRESULT NewScratchWorkspace(ComPtr<IFeatureWorkspace>& workspace);

/// The fields: "OID" (or the source's object-id name), then one per row dimension and one per
/// variable, a repeated name once by its first place. E_FAIL without a workspace.
[[nodiscard]] HRESULT BuildTableFields(const TableSource& source, TableRows& rows);

/// Adds to `edit` one field per row dimension, then one per variable, as the workspace makes
/// them. A name that already has a field is added once, by its first place: its flag in `skip`
/// (counted from `position`) is set. A field the workspace cannot make is left out.
void AddRowAndVariableFields(INetCDFWorkspaceImpl* impl, IFieldsEdit* edit, IFields* fields,
                             const std::vector<std::u16string>& row_names,
                             const std::vector<std::u16string>& variable_names, std::vector<bool>& skip,
                             size_t position);

/// Builds the fields and every row. The caller holds NetCDFAccessLock; TableLock is held for
/// the call. S_OK; E_FAIL without a workspace or variables, for a row dimension that is
/// neither variable nor dimension, a variable the file lacks, or a failed scratch table;
/// E_ABORT when the tracker cancels (the scratch table deleted); 0x80040959 for more than
/// 2^31 - 1 rows (logged); a refused value's or insert's code (the scratch table deleted).
[[nodiscard]] HRESULT BuildTableRows(const TableSource& source, TableRows& rows,
                                     RowInsertion insertion = RowInsertion::kBufferedFirst);

}  // namespace vexo
