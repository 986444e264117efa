// The index arithmetic that table and feature views share: which part of each variable a view
// reads (row dimensions iterated whole, selected dimensions at their index, every other
// dimension at 0), row numbers to index vectors, strides and offsets into a read hyperslab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "nimbara/interfaces.h"

namespace vexo {

/// Lives on the stack of one build. The caller sizes every output vector (one entry per
/// dimension); the operations write entries and never resize.
class SliceIndexer {
 public:
  SliceIndexer(INetCDFWorkspace* workspace, IStringArray* row_dimensions, IStringArray* selection_names,
               ILongArray* selection_indices);

  /// Per dimension of the variable: a row dimension gets start 0, count its size, mask false;
  /// a selected one start = fixed index = its selected index (the last matching name wins),
  /// count 1, mask true, unless it is also a row dimension (then its count stays whole); any
  /// other start 0, count 1, mask true. E_FAIL without a workspace or a dimension list.
  [[nodiscard]] HRESULT SetupSliceDimensions(std::u16string_view variable, std::vector<size_t>& start,
                                             std::vector<size_t>& count, std::vector<bool>& mask,
                                             std::vector<size_t>& fixed_index) const;
  /// As SetupSliceDimensions, but a scalar variable has one pseudo-dimension: start 0,
  /// count 1, its mask and fixed index as the caller left them.
  [[nodiscard]] HRESULT SetupSliceDimensionsNonEmpty(std::u16string_view variable, std::vector<size_t>& start,
                                                     std::vector<size_t>& count, std::vector<bool>& mask,
                                                     std::vector<size_t>& fixed_index) const;

  /// The set-up of the non-empty form over the dimension names `names` themselves (a text's
  /// dimensions without the one that holds its characters, say). Always S_OK.
  HRESULT SetupNamedDimensions(std::vector<std::u16string> names, std::vector<size_t>& start,
                               std::vector<size_t>& count, std::vector<bool>& mask,
                               std::vector<size_t>& fixed_index) const;

  /// Row-major strides over the unmasked dimensions; a masked dimension gets stride 0 (an
  /// empty mask masks nothing). Always true.
  static bool ComputeStrides(const std::vector<size_t>& sizes, const std::vector<bool>& mask,
                             std::vector<size_t>& strides);
  /// The sum of index[k] x strides[k]. Kept whole in 64 bits: callers index buffers that the
  /// memory budget has admitted, so no offset they use is cut.
  static int64_t LinearOffset(const std::vector<size_t>& index, const std::vector<size_t>& strides);
  /// Mixed-radix decomposition of `row`, the last dimension fastest; a size of 0 takes the
  /// fixed index (0 for an empty vector) and divides nothing.
  static void RowToIndices(int64_t row, const std::vector<size_t>& sizes, std::vector<size_t>& indices,
                           const std::vector<size_t>& fixed_index);
  /// Odometer step over the first n positions; false once position 0 reaches its limit.
  static bool NextIndex(const std::vector<size_t>& limits, std::vector<size_t>& index, int32_t n);
  /// out[i] = position of names[i] in `list` (without regard to case); 0 when absent.
  static bool MapNamesToIndices(IStringArray* list, IStringArray* names, std::vector<size_t>& out);

 private:
  [[nodiscard]] HRESULT Setup(std::u16string_view variable, bool non_empty, std::vector<size_t>& start,
                              std::vector<size_t>& count, std::vector<bool>& mask,
                              std::vector<size_t>& fixed_index) const;
  [[nodiscard]] HRESULT Fill(std::vector<std::u16string> names, bool non_empty, std::vector<size_t>& start,
                             std::vector<size_t>& count, std::vector<bool>& mask,
                             std::vector<size_t>& fixed_index) const;

  ComPtr<INetCDFWorkspace> workspace_;
  ComPtr<IStringArray> row_dimensions_;
  ComPtr<IStringArray> selection_names_;
  ComPtr<ILongArray> selection_indices_;
};

}  // namespace vexo
