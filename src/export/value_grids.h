// Record value grids and field writing: one variable field of a table read into a dense grid
// with one cell per combination of dimension values (row-major over the record dimensions in
// dimension-field order, the last fastest), and the grid written into its variable in the
// variable's own type.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "export/record_dimensions.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

/// More cells or records than a signed 32-bit count holds.
inline constexpr HRESULT kRecordCountOutOfRange = static_cast<HRESULT>(0x80040959);

/// The number of bytes of the UTF-8 form of `text`, an unpaired surrogate counting as the
/// replacement character it becomes.
size_t Utf8Length(std::u16string_view text);

/// Reads field `field` of every row of `source` into `grid`. In the record-number layout record
/// k goes to cell k and the reading stops once every cell is placed; otherwise the cell is given
/// by the ranks of the record's dimension values in `sets` (a null or unknown value leaves the
/// record unplaced) and a later record of the same cell replaces the earlier one. Cells no record
/// reaches keep the prefill: the empty text for NC_CHAR and NC_STRING, else the export no-data
/// value. Dates are placed as their linear day number. `text_width` (may be null) becomes the
/// longest UTF-8 length of a text read, placed or not.
/// S_OK (also when the search gives no cursor); S_FALSE, grid untouched, for null or empty
/// `dim_fields`; E_FAIL for a source without ITable or cells beyond the memory budget; the
/// failing code of the row count or the search; kRecordCountOutOfRange (logged) for a row count
/// or a product of set sizes beyond 2^31 - 1, before anything is allocated; E_ABORT on a cancel.
[[nodiscard]] HRESULT UpdateVariableValues(NetCDFWorkspace& workspace, IUnknown* source, IStringArray* dim_fields,
                                           std::u16string_view field, int32_t type_id,
                                           const std::vector<ValueSet>& sets, std::vector<qm::Variant>& grid,
                                           bool record_number_layout, int32_t* text_width);

/// Writes `grid` into `variable`, covering exactly the variable's own cells: cells beyond the
/// grid are written as the fill (the export no-data value in the variable's type), surplus
/// cells are dropped. NC_CHAR: slot k of the variable's last (length) dimension holds cell k's
/// text as UTF-8, cut at the slot's width, zero bytes after it. `grid` may be resized.
/// S_OK; E_OUTOFMEMORY for a text buffer beyond the memory budget, E_FAIL for numeric cells
/// beyond it or a refused write (nothing written); S_OK with nothing written for a type that
/// holds no numbers or text.
[[nodiscard]] HRESULT WriteFieldValues(NetCDFWorkspace& workspace, const netCDF::NcVar& variable,
                                       std::vector<qm::Variant>& grid);

}  // namespace vexo
