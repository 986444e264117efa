/*
 * Reads one table field into a dense grid of variants and writes such a grid into a netCDF
 * variable. UpdateVariableValues sizes and prefills the grid, then places each record either by
 * its running number or by the ranks of its dimension values. WriteFieldValues goes by the
 * variable's own type and shape, sending NC_CHAR to WriteText and numbers through a typed buffer.
 * The two share only the row-major cell order, so the grid must have been read with the dimensions
 * in the variable's order. Products of sizes are checked for overflow and against the memory
 * budget before anything is allocated from them.
 */
#include "export/value_grids.h"

#include <netcdf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <netcdf>

#include "tables/step_progress.h"
#include "host/arrays.h"
#include "host/table.h"
#include "qmbase/utf.h"
#include "qmbase/vexo_services.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/narrowing.h"
#include "values/put_field_values.h"
#include "values/typed_write.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

namespace {

constexpr char16_t kUpdatingValues[] = u"Updating variable values...";
constexpr uint64_t kMaxCells = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// The value as the grid keeps it: a date as its linear day number, anything else as handed.
void Place(qm::Variant& cell, qm::Variant& value) {
  if (value.vt == VT_DATE) {
    cell = qm::Variant::R8(LinearDayNumber(value.date));
  } else {
    cell = std::move(value);
  }
}

// The product of the lengths of dimensions `first` up to but not including `end`, held at the
// 64-bit maximum instead of wrapping, so that the callers' limit tests still refuse it. An empty
// range gives 1, the single cell of a scalar.
uint64_t CellsOf(const netCDF::NcVar& variable, size_t first, size_t end) {
  uint64_t cells = 1;
  const std::vector<netCDF::NcDim> dims = variable.getDims();
  for (size_t i = first; i < end && i < dims.size(); ++i) {
    const uint64_t size = dims[i].getSize();
    if (size != 0 && cells > std::numeric_limits<uint64_t>::max() / size) return std::numeric_limits<uint64_t>::max();
    cells *= size;
  }
  return cells;
}

HRESULT WriteText(const netCDF::NcVar& variable, const std::vector<qm::Variant>& grid) {
  const size_t rank = static_cast<size_t>(variable.getDimCount());
  if (rank == 0) return S_OK;
  // All dimensions but the last count the slots and the last is the slot width: a 5 by 8 variable
  // has 5 slots of 8 bytes.
  const uint64_t slots = CellsOf(variable, 0, rank - 1);
  const uint64_t width = variable.getDim(static_cast<int>(rank - 1)).getSize();
  if (slots == 0 || width == 0) return S_OK;
  // The division tests whether slots * width would wrap before the product is formed for the
  // budget.
  if (slots > std::numeric_limits<uint64_t>::max() / width || !FitsMemoryBudget(slots * width, 1))
    return E_OUTOFMEMORY;
  std::vector<char> buffer(static_cast<size_t>(slots * width), '\0');
  const size_t placed = static_cast<size_t>(std::min<uint64_t>(slots, grid.size()));
  for (size_t k = 0; k < placed; ++k) {
    // A cell without text keeps the zero bytes the buffer was filled with.
    if (grid[k].vt != VT_BSTR) continue;
    const std::string utf8 = qm::Utf16ToUtf8(BstrView(grid[k].bstrVal));
    // A text as long as the slot fills it with no terminating zero, so readers must go by the
    // dimension's length.
    std::memcpy(buffer.data() + k * width, utf8.data(), std::min<size_t>(utf8.size(), width));
  }
  try {
    variable.putVar(buffer.data());
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

// Has to agree with Utf16ToUtf8, since the slot width comes from here and the bytes from there; a
// smaller count would cut texts short. The units U+0061, U+00E9 and U+20AC give 1 + 2 + 3 = 6.
size_t Utf8Length(std::u16string_view text) {
  size_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;
      // Steps over the low surrogate, which would otherwise add 3 bytes to the 4 already counted
      // for the pair.
      ++i;
    } else {
      bytes += 3;  // the rest of the plane, and an unpaired surrogate as U+FFFD
    }
  }
  return bytes;
}

HRESULT UpdateVariableValues(NetCDFWorkspace& workspace, IUnknown* source, IStringArray* dim_fields,
                             std::u16string_view field, int32_t type_id, const std::vector<ValueSet>& sets,
                             std::vector<qm::Variant>& grid, bool record_number_layout, int32_t* text_width) {
  // Cleared first, so every early return reports a width of 0.
  if (text_width != nullptr) *text_width = 0;
  const ComPtr<ITable> table = QueryAs<ITable>(source);
  if (!table) return E_FAIL;
  LONG dimension_count = 0;
  if (dim_fields == nullptr || FAILED(dim_fields->get_Count(&dimension_count)) || dimension_count <= 0) return S_FALSE;
  const size_t n = static_cast<size_t>(dimension_count);

  LONG value_index = -1;
  (void)table->FindField(qm::BString(field).get(), &value_index);  // a missing field reads as no value

  LONGLONG row_count = 0;
  if (HRESULT hr = table->CountRows(nullptr, &row_count); FAILED(hr)) return hr;
  if (row_count < 0 || static_cast<uint64_t>(row_count) > kMaxCells) {
    VEXOConversionLog::LogCountConversionError(row_count);
    return kRecordCountOutOfRange;
  }

  uint64_t cells = static_cast<uint64_t>(row_count);
  std::vector<LONG> dimension_index(n, -1);
  std::vector<uint64_t> stride(n, 1);
  if (!record_number_layout) {
    if (sets.size() < n) return E_FAIL;
    cells = 1;
    // Runs from the last dimension back, so each stride is the product of the sizes after it. Sets
    // of 3, 4 and 5 values give strides 20, 5 and 1 and 60 cells; ranks 1, 2 and 3 then land in
    // cell 20 + 10 + 3 = 33. An empty set makes the grid empty, and since no value has a rank in
    // it, no record is placed.
    for (size_t j = n; j-- > 0;) {
      stride[j] = cells;
      const uint64_t size = sets[j].Size();
      // Saturating at the 64-bit range, so the log shows the product wherever it has one.
      if (__builtin_mul_overflow(cells, size, &cells)) cells = std::numeric_limits<int64_t>::max();
      (void)table->FindField(qm::BString(StringElement(dim_fields, static_cast<LONG>(j))).get(), &dimension_index[j]);
    }
    if (cells > kMaxCells) {
      VEXOConversionLog::LogCountConversionError(static_cast<long long>(std::min<uint64_t>(cells, INT64_MAX)));
      return kRecordCountOutOfRange;
    }
  }
  if (!FitsMemoryBudget(cells, sizeof(VARIANT))) return E_FAIL;

  const bool text = type_id == NC_CHAR || type_id == NC_STRING;
  const qm::Variant prefill = text ? qm::Variant::Text(u"") : qm::Variant::R8(workspace.ExportNoDataValue());
  // Replaces whatever the caller's grid held; from here on an early return leaves a grid that is
  // only partly filled with records.
  grid.assign(static_cast<size_t>(cells), prefill);

  ComPtr<ICursor> cursor;
  // A recycling cursor: one row object serves every record.
  if (HRESULT hr = table->SearchRows(nullptr, VARIANT_TRUE, cursor.put()); FAILED(hr)) return hr;
  if (!cursor) return S_OK;

  StepProgress progress(&workspace);
  progress.Start(kUpdatingValues, static_cast<int32_t>(row_count));
  int32_t rows_taken = 0;
  uint64_t placed = 0;
  qm::Variant value;
  qm::Variant dimension_value;
  for (;;) {
    ComPtr<IRow> row;
    if (cursor->NextRow(row.put()) != S_OK || !row) break;
    // The search can yield more rows than were counted earlier; without this stop the next
    // placement would run past the grid.
    if (record_number_layout && placed >= cells) break;
    if (!progress.Continue(rows_taken)) return E_ABORT;
    ++rows_taken;
    // Keeps the previous row's value from standing in for one that cannot be read.
    value.Clear();
    (void)row->get_Value(value_index, &value);  // a failed read leaves the value empty
    // An integer variable keeps the low 32 bits of what it is given: a wider id would wrap.
    if (type_id == NC_INT && !FitsIntegerVariable(value)) return kRecordCountOutOfRange;
    // Measured before placement, so a text whose record finds no cell can still widen the
    // variable.
    if (text_width != nullptr && value.vt == VT_BSTR) {
      const size_t bytes = Utf8Length(BstrView(value.bstrVal));
      *text_width = static_cast<int32_t>(std::max<size_t>(static_cast<size_t>(*text_width),
                                                          std::min<size_t>(bytes, kMaxCells)));
    }
    if (record_number_layout) {
      // The cell is used up even when the value is null or empty, which keeps record k at cell k;
      // such a value replaces the prefill.
      Place(grid[static_cast<size_t>(placed++)], value);
      continue;
    }
    uint64_t position = 0;
    bool found = true;
    for (size_t j = 0; j < n && found; ++j) {
      dimension_value.Clear();
      (void)row->get_Value(dimension_index[j], &dimension_value);
      const std::optional<double> number = RecordNumber(dimension_value);
      const std::optional<size_t> rank = number ? sets[j].Rank(*number) : std::nullopt;
      // One null or unknown dimension value is enough to leave the record out; the loop condition
      // then skips the remaining dimensions.
      if (!rank) {
        found = false;
      } else {
        position += *rank * stride[j];
      }
    }
    if (found) {
      Place(grid[static_cast<size_t>(position)], value);
      ++placed;
    }
  }
  return S_OK;
}

HRESULT WriteFieldValues(NetCDFWorkspace& workspace, const netCDF::NcVar& variable, std::vector<qm::Variant>& grid) {
  if (variable.isNull()) return E_FAIL;
  // The type comes from the variable itself, not from the type the grid was read for.
  const int type_id = variable.getType().getId();
  if (type_id == NC_CHAR) return WriteText(variable, grid);

  const size_t rank = static_cast<size_t>(variable.getDimCount());
  const uint64_t cells = CellsOf(variable, 0, rank);
  std::vector<size_t> count;
  for (const netCDF::NcDim& dim : variable.getDims()) count.push_back(dim.getSize());
  const double no_data = workspace.ExportNoDataValue();
  HRESULT result = S_OK;
  (void)DispatchOnType(type_id, [&]<class T>() {
    if (cells == 0) return;
    // The resized grid and the typed buffer exist at the same time, so the budget is tested
    // against the sum of both element sizes.
    if (cells > kMaxCells || !FitsMemoryBudget(cells, sizeof(VARIANT) + sizeof(T))) {
      result = E_FAIL;
      return;
    }
    grid.resize(static_cast<size_t>(cells));  // the variable's own cells: fill beyond the grid
    std::vector<T> buffer;
    if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>) {
      // Integers keep their low bits, floating values are truncated first: the 32-bit element
      // carries both, and its low bits are the narrow element.
      const int32_t wide_fill = NarrowTo<int32_t>(no_data);
      buffer.reserve(grid.size());
      for (const qm::Variant& cell : grid) buffer.push_back(static_cast<T>(FieldElement<int32_t>(cell, wide_fill)));
      const std::vector<size_t> start(rank, 0);
      variable.putVar(start, count, ConstLibraryPointer(buffer.data()));
    } else {
      result = PutFieldValues<T>(grid, buffer, variable, count, NarrowTo<T>(no_data));
    }
  });
  return result;
}

}  // namespace vexo
