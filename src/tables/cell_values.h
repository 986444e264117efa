// What one cell of a table view becomes. A column holds the values of one variable or one
// row-dimension coordinate over the part of it the view reads, in the stored type; each cell
// goes through the one unpacking rule (NaN and no-data cells are null, packed values scaled
// in double and narrowed once to the effective type) and is handed out in the VARIANT of that
// type. Unsigned 32- and 64-bit values are handed out as VT_I4 and VT_I8 of the same bits,
// the signed host fields that hold them.
//
// The same column serves both insertions: the buffered one reads the whole hyperslab once
// (ReadAll) and picks cells by offset; the row-by-row one reads one element per cell
// (ReadOne) and takes cell 0. The caller holds NetCDFAccessLock for every read.
#pragma once

#include <ncDim.h>
#include <ncVar.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qmbase/string.h"
#include "values/unpack.h"

namespace vexo {

class CellColumn {
 public:
  virtual ~CellColumn() = default;
  /// Bytes one value of the column takes in memory when read whole.
  virtual uint64_t BytesEach() const = 0;
  /// Reads the hyperslab (start, count); false when the library refuses (nothing usable then).
  [[nodiscard]] virtual bool ReadAll(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                     const std::vector<size_t>& count) = 0;
  /// Reads the one element at `index` as cell 0; false when the library refuses.
  [[nodiscard]] virtual bool ReadOne(const netCDF::NcVar& variable, const std::vector<size_t>& index) = 0;
  /// Number of cells held.
  virtual size_t Size() const = 0;
  /// Cell `offset` (below Size()): null, or its value.
  virtual qm::Variant Cell(size_t offset) const = 0;
};

/// A column of numbers stored as `stored_type` and handed out as `effective_type`. With
/// `null_nodata` false (coordinates) no value is null and none is scaled. Null for a type that
/// holds no numbers.
std::unique_ptr<CellColumn> MakeNumberColumn(int stored_type, int effective_type, const UnpackParameters& unpack,
                                             bool null_nodata);

/// A column of texts: NC_CHAR read with its last dimension whole (one text per index of the
/// others, cut at its first NUL), NC_STRING one text per element; both read as UTF-8.
std::unique_ptr<CellColumn> MakeTextColumn(int stored_type);

}  // namespace vexo
