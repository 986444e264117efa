/*
 * Works out which part of a variable a view reads and converts between row numbers, index vectors
 * and buffer offsets. The public set-ups differ only in where the dimension names come from and
 * how a scalar is treated; they all end in Fill. BuildTableRows runs one set-up for the first
 * variable, turns the resulting counts into radices and then calls RowToIndices for each row. The
 * static functions use no member state, so they work only from the vectors or lists passed in.
 */
#include "tables/slice_indexer.h"

#include <string>
#include <utility>

#include "qmbase/string.h"
#include "server/host_lists.h"

namespace vexo {

SliceIndexer::SliceIndexer(INetCDFWorkspace* workspace, IStringArray* row_dimensions, IStringArray* selection_names,
                           ILongArray* selection_indices)
    : workspace_(workspace),
      row_dimensions_(row_dimensions),
      selection_names_(selection_names),
      selection_indices_(selection_indices) {}

HRESULT SliceIndexer::SetupSliceDimensions(std::u16string_view variable, std::vector<size_t>& start,
                                           std::vector<size_t>& count, std::vector<bool>& mask,
                                           std::vector<size_t>& fixed_index) const {
  return Setup(variable, false, start, count, mask, fixed_index);
}

HRESULT SliceIndexer::SetupSliceDimensionsNonEmpty(std::u16string_view variable, std::vector<size_t>& start,
                                                   std::vector<size_t>& count, std::vector<bool>& mask,
                                                   std::vector<size_t>& fixed_index) const {
  return Setup(variable, true, start, count, mask, fixed_index);
}

HRESULT SliceIndexer::Setup(std::u16string_view variable, bool non_empty, std::vector<size_t>& start,
                            std::vector<size_t>& count, std::vector<bool>& mask,
                            std::vector<size_t>& fixed_index) const {
  if (!workspace_) return E_FAIL;
  qm::BString name(variable);
  ComPtr<IStringArray> dimensions;
  if (FAILED(workspace_->GetVariableDimensions(name.get(), dimensions.put())) || !dimensions) return E_FAIL;
  return Fill(NameListElements(dimensions.get()), non_empty, start, count, mask, fixed_index);
}

HRESULT SliceIndexer::SetupNamedDimensions(std::vector<std::u16string> names, std::vector<size_t>& start,
                                           std::vector<size_t>& count, std::vector<bool>& mask,
                                           std::vector<size_t>& fixed_index) const {
  if (!workspace_) return E_FAIL;
  return Fill(std::move(names), true, start, count, mask, fixed_index);
}

// The size of `start` bounds how many entries are written, so `count`, `mask` and `fixed_index`
// must be at least as long. Names beyond that size are ignored.
HRESULT SliceIndexer::Fill(std::vector<std::u16string> names, bool non_empty, std::vector<size_t>& start,
                           std::vector<size_t>& count, std::vector<bool>& mask,
                           std::vector<size_t>& fixed_index) const {
  const std::vector<std::u16string> rows = NameListElements(row_dimensions_.get());
  const std::vector<std::u16string> selected = NameListElements(selection_names_.get());
  if (non_empty && names.empty()) names.emplace_back();  // a scalar's one pseudo-dimension
  for (size_t k = 0; k < names.size() && k < start.size(); ++k) {
    const std::u16string& d = names[k];
    if (non_empty) {
      count[k] = 1;
      start[k] = 0;
      // An empty name has no size to look up, so mask and fixed index keep the caller's values.
      // BuildTableRows presets them to true and 0, which gives a scalar exactly one row.
      if (d.empty()) continue;
    }
    qm::BString dimension(d);
    ULONG size = 0;
    // With a failed size query, a row dimension gets count 0, while any other dimension still gets
    // count 1.
    if (FAILED(workspace_->GetSize(dimension.get(), &size))) size = 0;
    count[k] = 1;
    start[k] = 0;
    fixed_index[k] = 0;
    mask[k] = true;
    for (const std::u16string& row : rows) {
      if (!qm::EqualsNoCase(row, d)) continue;
      count[k] = size;
      mask[k] = false;
    }
    for (size_t j = 0; j < selected.size(); ++j) {
      if (!qm::EqualsNoCase(selected[j], d)) continue;
      LONG index = 0;
      if (!selection_indices_ || FAILED(selection_indices_->get_Element(static_cast<LONG>(j), &index)) || index < 0)
        index = 0;  // an unreadable or negative selection reads index 0
      fixed_index[k] = start[k] = static_cast<size_t>(index);
    }
  }
  return S_OK;
}

bool SliceIndexer::ComputeStrides(const std::vector<size_t>& sizes, const std::vector<bool>& mask,
                                  std::vector<size_t>& strides) {
  size_t product = 1;
  // Runs from the last dimension to the first, because a stride is the product of the unmasked
  // sizes after it. Sizes {4, 3, 5} with the middle one masked give strides {5, 0, 1}.
  for (size_t k = sizes.size(); k-- > 0;) {
    const bool masked = !mask.empty() && mask[k];
    if (masked) {
      strides[k] = 0;
    } else {
      strides[k] = product;
      product *= sizes[k];
    }
  }
  return true;
}

int64_t SliceIndexer::LinearOffset(const std::vector<size_t>& index, const std::vector<size_t>& strides) {
  uint64_t sum = 0;
  for (size_t k = 0; k < index.size(); ++k) sum += static_cast<uint64_t>(index[k]) * strides[k];
  return static_cast<int64_t>(sum);
}

void SliceIndexer::RowToIndices(int64_t row, const std::vector<size_t>& sizes, std::vector<size_t>& indices,
                                const std::vector<size_t>& fixed_index) {
  uint64_t r = static_cast<uint64_t>(row);
  // Sizes {2, 0, 3}, row 4 and fixed indices {0, 7, 0} give {1, 7, 1}: 4 % 3 = 1 leaves 1, the
  // zero size takes 7, and 1 % 2 = 1. What remains after the first dimension is dropped, so a row
  // past the product of the sizes wraps round.
  for (size_t k = indices.size(); k-- > 0;) {
    if (sizes[k] > 0) {
      indices[k] = static_cast<size_t>(r % sizes[k]);
      r /= sizes[k];
    } else {
      indices[k] = fixed_index.empty() ? 0 : fixed_index[k];
    }
  }
}

// `n` must be at least 1. With limits {2, 3}, {0, 2} steps to {1, 0}: the last position reaches 3,
// the first moves on and those after it return to 0. When the result is false, the index is left
// at its limits and is no longer valid for a read.
bool SliceIndexer::NextIndex(const std::vector<size_t>& limits, std::vector<size_t>& index, int32_t n) {
  const size_t last = static_cast<size_t>(n) - 1;
  if (++index[last] < limits[last]) return true;
  for (size_t k = last; k-- > 0;) {
    if (++index[k] < limits[k]) {
      for (size_t j = k + 1; j <= last; ++j) index[j] = 0;
      return true;
    }
  }
  return false;
}

bool SliceIndexer::MapNamesToIndices(IStringArray* list, IStringArray* names, std::vector<size_t>& out) {
  const std::vector<std::u16string> in_list = NameListElements(list);
  const std::vector<std::u16string> wanted = NameListElements(names);
  for (size_t i = 0; i < wanted.size() && i < out.size(); ++i) {
    // Set before the search, so an absent name gives the same result as one found at position 0.
    // With duplicates in the list the first match wins, unlike the selections in Fill.
    out[i] = 0;
    for (size_t p = 0; p < in_list.size(); ++p) {
      if (qm::EqualsNoCase(in_list[p], wanted[i])) {
        out[i] = p;
        break;
      }
    }
  }
  return true;
}

}  // namespace vexo
