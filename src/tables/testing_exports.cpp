// Test builds only: the test interface of the table views.
#ifdef NIMBARA_TEST_API

#include "nimbara/testing.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "tables/slice_indexer.h"
#include "tables/table_build.h"

namespace vexo::testing {

void ComputeStrides(const std::vector<size_t>& sizes, const std::vector<bool>& mask, std::vector<size_t>& strides) {
  (void)SliceIndexer::ComputeStrides(sizes, mask, strides);  // always true
}
int64_t LinearOffset(const std::vector<size_t>& index, const std::vector<size_t>& strides) {
  return SliceIndexer::LinearOffset(index, strides);
}
void RowToIndices(int64_t row, const std::vector<size_t>& sizes, std::vector<size_t>& indices,
                  const std::vector<size_t>& fixed_index) {
  SliceIndexer::RowToIndices(row, sizes, indices, fixed_index);
}
bool NextIndex(const std::vector<size_t>& limits, std::vector<size_t>& index, int32_t n) {
  return SliceIndexer::NextIndex(limits, index, n);
}
void MapNamesToIndices(IStringArray* list, IStringArray* names, std::vector<size_t>& out) {
  (void)SliceIndexer::MapNamesToIndices(list, names, out);  // always true
}

// The chosen setup method's HRESULT goes back unchanged, so a test sees the indexer's own failure
// code; the four vectors are handed to it as they came, not cleared here.
HRESULT SetupSliceDimensions(IUnknown* workspace, IStringArray* row_dimensions, IStringArray* selection_names,
                             ILongArray* selection_indices, std::u16string_view variable, bool non_empty,
                             std::vector<size_t>& start, std::vector<size_t>& count, std::vector<bool>& mask,
                             std::vector<size_t>& fixed_index) {
  // This pointer must outlive the indexer, which is given the raw pointer only; declaring it first
  // means it is destroyed last.
  const auto ws = QueryAs<INetCDFWorkspace>(workspace);
  const SliceIndexer indexer(ws.get(), row_dimensions, selection_names, selection_indices);
  return non_empty ? indexer.SetupSliceDimensionsNonEmpty(variable, start, count, mask, fixed_index)
                   : indexer.SetupSliceDimensions(variable, start, count, mask, fixed_index);
}

// Runs one whole build from loose lists and reports two results with different rules: the row
// count is copied out even when the build fails, the scratch table only when it succeeds.
HRESULT BuildTable(IUnknown* workspace, IStringArray* variables, IStringArray* row_dimensions,
                   IStringArray* selection_names, ILongArray* selection_indices, bool row_by_row, ITable** scratch,
                   int32_t* row_count) {
  // Tested before either output is written, so E_POINTER leaves both untouched; every later return
  // finds them set to null and 0 first.
  if (scratch == nullptr || row_count == nullptr) return E_POINTER;
  *scratch = nullptr;
  *row_count = 0;
  TableSource source;
  source.workspace = QueryAs<INetCDFWorkspace>(workspace);
  source.variables = ComPtr<IStringArray>(variables);
  source.row_dimensions = ComPtr<IStringArray>(row_dimensions);
  source.selection_names = ComPtr<IStringArray>(selection_names);
  source.selection_indices = ComPtr<ILongArray>(selection_indices);
  TableRows rows;
  // BuildTableRows expects its caller to hold this lock and takes only TableLock itself. The guard
  // keeps it until the function returns.
  CriticalSectionLock lock(NetCDFAccessLock);
  const HRESULT hr = BuildTableRows(source, rows, row_by_row ? RowInsertion::kRowByRow : RowInsertion::kBufferedFirst);
  *row_count = rows.row_count;
  // Detach passes the table's reference to the caller, who must release it. Without it, the
  // destructor of rows would drop that reference on return.
  if (SUCCEEDED(hr)) *scratch = rows.scratch.Detach();
  return hr;
}

}  // namespace vexo::testing

#endif  // NIMBARA_TEST_API
