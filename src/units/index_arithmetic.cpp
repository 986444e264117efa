// The index arithmetic of NetCDFUtil: flat indices to per-dimension indices and back, the
// index tuples of an extent and one step of an odometer. All of it is 64-bit and checked: a
// count below 1, a negative size, an index outside its dimension or a result that does not fit
// its 32-bit out value gives E_FAIL, with the outs untouched.
#include "units/index_arithmetic.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "values/stored_read.h"

namespace vexo {
namespace {

constexpr int64_t kLongMax = std::numeric_limits<LONG>::max();

// The caller's `count` sizes as 64-bit values; E_FAIL (thrown) for a count below 1 or a
// negative size.
std::vector<uint64_t> Sizes(LONG count, const LONG* sizes) {
  if (count < 1) ThrowHr(E_FAIL, "no dimensions");
  std::vector<uint64_t> out;
  out.reserve(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    if (sizes[i] < 0) ThrowHr(E_FAIL, "a negative size");
    out.push_back(static_cast<uint64_t>(sizes[i]));
  }
  return out;
}

bool HasEmptyDimension(const std::vector<uint64_t>& sizes) {
  for (const uint64_t size : sizes)
    if (size == 0) return true;
  return false;
}

// The indices of a flat index that lies inside the extent; nothing for one outside it (every
// flat index is outside an extent with an empty dimension).
std::optional<std::vector<uint64_t>> IndicesInside(LONG flat, const std::vector<uint64_t>& sizes) {
  if (flat < 0 || HasEmptyDimension(sizes)) return std::nullopt;
  std::vector<uint64_t> indices;
  if (SplitRowMajor(static_cast<uint64_t>(flat), sizes, indices) != 0) return std::nullopt;
  return indices;
}

void WriteIndices(const std::vector<uint64_t>& indices, LONG* out) {
  // Every index lies below its LONG size.
  for (size_t i = 0; i < indices.size(); ++i) out[i] = static_cast<LONG>(indices[i]);
}

}  // namespace

uint64_t SplitRowMajor(uint64_t flat, const std::vector<uint64_t>& sizes, std::vector<uint64_t>& indices) {
  indices.assign(sizes.size(), 0);
  for (size_t i = sizes.size(); i-- > 0;) {
    indices[i] = flat % sizes[i];
    flat /= sizes[i];
  }
  return flat;
}

/// Row-major flat index to per-dimension indices. E_FAIL for a flat index outside the extent.
HRESULT NetCDFUtil::FlatToIndices(LONG flat, LONG count, LONG* sizes, LONG* indices) {
  return Boundary([&]() -> HRESULT {
    CheckOut(sizes);
    CheckOut(indices);
    const std::optional<std::vector<uint64_t>> split = IndicesInside(flat, Sizes(count, sizes));
    if (!split) return E_FAIL;
    WriteIndices(*split, indices);
    return S_OK;
  });
}

/// The index along one dimension of a flat index; -1 and E_FAIL for a dimension outside
/// 0..count-1 or a flat index outside the extent.
HRESULT NetCDFUtil::FlatToDimIndex(LONG flat, LONG dimension, LONG count, LONG* sizes, LONG* index) {
  return Boundary([&]() -> HRESULT {
    CheckOut(index);
    *index = -1;
    CheckOut(sizes);
    const std::vector<uint64_t> extent = Sizes(count, sizes);
    if (dimension < 0 || dimension >= count) return E_FAIL;
    const std::optional<std::vector<uint64_t>> split = IndicesInside(flat, extent);
    if (!split) return E_FAIL;
    *index = static_cast<LONG>((*split)[static_cast<size_t>(dimension)]);
    return S_OK;
  });
}

/// Per-dimension indices to a row-major flat index. E_FAIL for an index outside its dimension
/// or a flat index beyond 2^31-1.
HRESULT NetCDFUtil::IndicesToFlat(LONG count, LONG* sizes, LONG* indices, LONG* flat) {
  return Boundary([&]() -> HRESULT {
    CheckOut(flat);
    CheckOut(sizes);
    CheckOut(indices);
    const std::vector<uint64_t> extent = Sizes(count, sizes);
    int64_t sum = 0;
    for (size_t i = 0; i < extent.size(); ++i) {
      if (indices[i] < 0 || static_cast<uint64_t>(indices[i]) >= extent[i]) return E_FAIL;
      // sum * size + index over the dimensions is the sum of index x stride.
      if (__builtin_mul_overflow(sum, static_cast<int64_t>(extent[i]), &sum) ||
          __builtin_add_overflow(sum, static_cast<int64_t>(indices[i]), &sum) || sum > kLongMax)
        return E_FAIL;
    }
    *flat = static_cast<LONG>(sum);
    return S_OK;
  });
}

/// Flat index to per-dimension indices, the last dimension first; a flat index beyond the
/// product of the sizes wraps around. E_FAIL for a size of 0 or a negative flat index.
HRESULT NetCDFUtil::SplitFlatIndex(LONG flat, LONG count, LONG* sizes, LONG* indices) {
  return Boundary([&]() -> HRESULT {
    CheckOut(sizes);
    CheckOut(indices);
    const std::vector<uint64_t> extent = Sizes(count, sizes);
    if (flat < 0 || HasEmptyDimension(extent)) return E_FAIL;
    std::vector<uint64_t> split;
    (void)SplitRowMajor(static_cast<uint64_t>(flat), extent, split);  // wrapping is the contract
    WriteIndices(split, indices);
    return S_OK;
  });
}

/// Every index tuple of the extents in row-major order as one new long array the caller owns:
/// dimension d starts at starts[d], advances once the dimensions after it have run through
/// their sizes, and goes back to starts[d] on reaching sizes[d]. An empty array for a size of 0.
/// E_FAIL for more than 2^31-1 longs; E_OUTOFMEMORY beyond the memory budget.
HRESULT NetCDFUtil::ListIndexTuples(LONG count, LONG* starts, LONG* sizes, ILongArray** tuples) {
  return Boundary([&]() -> HRESULT {
    InitOut(tuples);
    CheckOut(starts);
    CheckOut(sizes);
    const std::vector<uint64_t> extent = Sizes(count, sizes);
    const std::optional<uint64_t> product = CheckedProduct(std::span<const uint64_t>(extent));
    uint64_t total = 0;
    if (!product || __builtin_mul_overflow(*product, extent.size(), &total) ||
        total > static_cast<uint64_t>(kLongMax))
      return E_FAIL;
    CheckReadBudget(total, sizeof(LONG));

    ComPtr<ILongArray> array;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_LongArray, CLSCTX_ALL, ILongArray::iid, array.put_void()));
    if (!array) return E_FAIL;
    // How many tuples pass before dimension d advances: the product of the sizes after it.
    std::vector<uint64_t> period(extent.size(), 1);
    for (size_t d = extent.size() - 1; d-- > 0;) period[d] = period[d + 1] * extent[d + 1];
    std::vector<int64_t> index(starts, starts + extent.size());
    for (uint64_t t = 0; t < *product; ++t) {
      for (const int64_t i : index) ThrowIfFailed(array->Add(static_cast<LONG>(i)));
      for (size_t d = 0; d < extent.size(); ++d) {
        if ((t + 1) % period[d] != 0) continue;
        if (++index[d] >= static_cast<int64_t>(extent[d])) index[d] = starts[d];
      }
    }
    return array->QueryInterface(ILongArray::iid, reinterpret_cast<void**>(tuples));
  });
}

/// One odometer step over the dimensions whose fixed flag is VARIANT_FALSE, the last fastest; a
/// fixed dimension keeps fixed_index[d], which is also its limit. S_OK after a step, S_FALSE
/// when the walk is complete (the last index then back at its start, the others as they are).
/// E_FAIL for a count below 1, a negative limit or an index that would pass 2^31-1.
HRESULT NetCDFUtil::AdvanceIndexVector(LONG count, LONG* limits, VARIANT_BOOL* fixed, LONG* fixed_index,
                                       LONG* indices) {
  return Boundary([&]() -> HRESULT {
    CheckOut(limits);
    CheckOut(fixed);
    CheckOut(fixed_index);
    CheckOut(indices);
    (void)Sizes(count, limits);
    const size_t n = static_cast<size_t>(count);
    std::vector<int64_t> at(indices, indices + n);
    auto is_fixed = [&](size_t d) { return fixed[d] != VARIANT_FALSE; };
    auto limit = [&](size_t d) { return static_cast<int64_t>(is_fixed(d) ? fixed_index[d] : limits[d]); };
    auto start = [&](size_t d) { return is_fixed(d) ? static_cast<int64_t>(fixed_index[d]) : int64_t{0}; };

    HRESULT answer = S_FALSE;
    if (++at[n - 1] < limit(n - 1)) {
      answer = S_OK;
    } else {
      for (size_t d = n - 1; d-- > 0 && answer == S_FALSE;) {
        if (is_fixed(d)) continue;
        if (++at[d] < limit(d)) {
          for (size_t later = d + 1; later < n; ++later) at[later] = start(later);
          answer = S_OK;
        }
      }
      if (answer == S_FALSE) at[n - 1] = start(n - 1);
    }
    for (const int64_t i : at)
      if (i > kLongMax) return E_FAIL;
    for (size_t d = 0; d < n; ++d) indices[d] = static_cast<LONG>(at[d]);
    return answer;
  });
}

}  // namespace vexo
