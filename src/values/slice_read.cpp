#include "values/slice_read.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "server/boundary.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/stored_read.h"
#include "values/unpack.h"
#include "workspace/display_text.h"

namespace vexo {
namespace {

// A value of the element type E in the block's element type B.
template <class B, class E>
inline B ToBlockType(E value) {
  if constexpr (std::is_floating_point_v<E> && std::is_integral_v<B>) {
    return NarrowTo<B>(static_cast<double>(value));
  } else if constexpr (std::is_same_v<E, double> && std::is_same_v<B, float>) {
    return NarrowTo<float>(value);
  } else {
    return static_cast<B>(value);  // integers keep their low bits or extend by their signedness
  }
}

// Calls f.template operator()<B>() with the element of a block type; false for a block type
// that no element stands for. A block holds numbers only: NC_CHAR, which DispatchOnType reads
// as bytes, has no block element.
template <class F>
bool DispatchOnBlockType(LONG block_type, F&& f) {
  return block_type != NC_CHAR && DispatchOnType(block_type, std::forward<F>(f));
}

bool IsPlaneArray(const SAFEARRAY* array, ULONG element_size) {
  return array != nullptr && array->cDims == 2 && array->pvData != nullptr && array->cbElements == element_size;
}

// The row steps of a slice of stored type S unpacked into E, chosen once per read.
template <class S, class E>
void UnpackRow(const void* stored, size_t n, void* out, uint8_t* flags, const UnpackParameters& p) {
  Unpacker<S, E>(p, NanRule::kFirstNoData).Apply(static_cast<const S*>(stored), n, static_cast<E*>(out), flags);
}

template <class S>
void GatherRow(const void* stored, size_t n, size_t stride, size_t first, void* out) {
  const S* in = static_cast<const S*>(stored) + first;
  S* row = static_cast<S*>(out);
  for (size_t i = 0; i < n; ++i) row[i] = in[i * stride];
}

// One unpacked row into the block: the flagged cells take the block's no-data value. The values
// are converted in one plain loop and the few flagged cells patched after it, eight flags at a
// time, so that the conversion vectorizes.
template <class B, class E>
void CopyRow(const E* __restrict in, const uint8_t* __restrict in_flags, int32_t columns, B block_no_data,
             B* __restrict out, uint8_t* __restrict out_mask) {
  const auto n = static_cast<size_t>(columns);
  for (size_t c = 0; c < n; ++c) out[c] = ToBlockType<B>(in[c]);
  size_t c = 0;
  for (; c + 8 <= n; c += 8) {
    uint64_t word = 0;
    std::memcpy(&word, in_flags + c, sizeof(word));
    if (word == 0) continue;
    for (size_t k = c; k < c + 8; ++k)
      if (in_flags[k]) out[k] = block_no_data;
  }
  for (; c < n; ++c)
    if (in_flags[c]) out[c] = block_no_data;
  if (out_mask != nullptr)
    for (size_t k = 0; k < n; ++k) out_mask[k] = static_cast<uint8_t>(in_flags[k] ^ 1);
}

// The slice rows a transposed slice gathers at a time (SliceBuffers::RowTarget::gathered holds
// as many rows).
constexpr size_t kTransposedRows = 16;

// One row into a block of the effective type in one pass: the values as the rule makes them
// (for a cell that holds no data, anything: it is replaced) and whether any cell holds no
// data. Only a row that has such cells takes a second pass, which puts the block's no-data
// value in them and writes the mask; the mask of any other row is all data. The output is the
// unpack, replace and copy steps' exactly.
template <class S, class E>
[[gnu::always_inline]] inline void CopyRowFused(const Unpacker<S, E>& unpacker, const S* __restrict in, size_t n,
                                                E block_no_data, E* __restrict out, uint8_t* __restrict mask) {
  unsigned any = 0;
  unpacker.template ForEach<false>(in, n, [out, &any](size_t i, E value, bool missing) {
    out[i] = value;
    any |= static_cast<unsigned>(missing);
  });
  if (any == 0) {
    if (mask != nullptr) std::memset(mask, 1, n);
    return;
  }
  if (mask != nullptr) {
    unpacker.template ForEach<false>(in, n, [out, mask, block_no_data](size_t i, E, bool missing) {
      out[i] = missing ? block_no_data : out[i];
      mask[i] = static_cast<uint8_t>(!missing);
    });
  } else {
    unpacker.template ForEach<false>(
        in, n, [out, block_no_data](size_t i, E, bool missing) { out[i] = missing ? block_no_data : out[i]; });
  }
}

template <class S, class E>
[[gnu::always_inline]] inline void CopyRowsFusedBody(const SliceBuffers::Slice& slice,
                                                     const SliceBuffers::RowTarget& target) {
  const Unpacker<S, E> unpacker(slice.parameters, NanRule::kFirstNoData);
  const E block_no_data = *static_cast<const E*>(target.block_no_data);
  const auto* stored = static_cast<const S*>(slice.stored);
  auto* out = static_cast<E*>(target.out);
  const size_t n = target.columns, rows = target.rows;
  // Inlined, so that the AVX2 build keeps the row step in its own instruction set.
  auto copy = [&](const S* row, size_t slice_row) __attribute__((always_inline)) {
    const size_t offset = (target.flip ? rows - 1 - slice_row : slice_row) * target.stride;
    CopyRowFused<S, E>(unpacker, row, n, block_no_data, out + offset,
                       target.mask != nullptr ? target.mask + offset : nullptr);
  };
  if (!target.transposed) {
    for (size_t r = 0; r < rows; ++r) copy(stored + r * n, r);
    return;
  }
  // Stored x first, the values of kTransposedRows slice rows at one x are next to each other:
  // they are gathered together, so that each stretch of the slice is read once.
  auto* __restrict gathered = static_cast<S*>(target.gathered);
  for (size_t first = 0; first < rows; first += kTransposedRows) {
    const size_t k = std::min(kTransposedRows, rows - first);
    for (size_t x = 0; x < n; ++x) {
      const S* in = stored + x * rows + first;
      for (size_t j = 0; j < k; ++j) gathered[j * n + x] = in[j];
    }
    for (size_t j = 0; j < k; ++j) copy(gathered + j * n, first + j);
  }
}

// The rows compiled twice: for the baseline instruction set and, taken where the processor has
// it, for AVX2 (twice the vector width; no fused multiply-add, so the scaled values round as in
// the baseline).
template <class S, class E>
void CopyRowsFused(const SliceBuffers::Slice& slice, const SliceBuffers::RowTarget& target) {
  CopyRowsFusedBody<S, E>(slice, target);
}

template <class S, class E>
[[gnu::target("avx2")]] void CopyRowsFusedAvx2(const SliceBuffers::Slice& slice,
                                               const SliceBuffers::RowTarget& target) {
  CopyRowsFusedBody<S, E>(slice, target);
}

// The one-pass rows of stored type S into E: for a stored type that is the effective one and
// for the floating effective types (scaled values), the cases a read meets most.
template <class S, class E>
auto FusedRowsOf() -> void (*)(const SliceBuffers::Slice&, const SliceBuffers::RowTarget&) {
  if constexpr (std::is_same_v<S, E> || std::is_floating_point_v<E>) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? &CopyRowsFusedAvx2<S, E> : &CopyRowsFused<S, E>;
  } else {
    return nullptr;
  }
}

}  // namespace

// Sets up the slice of `n` values of the stored type for unpacking into E, its values put in
// by fill(std::vector<S>&): the common part of a read from the file and from kept rows.
template <class E, class Fill>
HRESULT SetUpSlice(int stored_type, int32_t n, SliceBuffers& buffers, const SliceReadInfo& record, Fill&& fill) {
  return Boundary([&]() -> HRESULT {
    buffers.slice = SliceBuffers::Slice{};
    const std::optional<double> first = NumericValue(record.first_no_data);
    const std::optional<double> second = NumericValue(record.second_no_data);
    if (!first || !second || n < 0) return E_FAIL;
    UnpackParameters parameters;
    parameters.first_nodata = *first;
    parameters.second_nodata = *second;
    parameters.scale = VariantToDoubleOrMax(&record.scale);
    parameters.offset = VariantToDoubleOrMax(&record.offset);
    parameters.apply = record.apply;

    HRESULT hr = E_FAIL;
    const bool served = DispatchOnType(stored_type, [&]<class S>() {
      CheckReadBudget(static_cast<uint64_t>(n), sizeof(S));
      std::vector<S>& stored = buffers.Of<S>();
      if (!fill(stored) || stored.size() != static_cast<size_t>(n)) return;
      buffers.slice = SliceBuffers::Slice{stored.data(), sizeof(S),  stored.size(), &UnpackRow<S, E>,
                                          &GatherRow<S>, parameters, MemberOf<E>(), FusedRowsOf<S, E>()};
      hr = S_OK;
    });
    return served ? hr : E_FAIL;
  });
}

template <class E>
HRESULT ReadSliceUnpacked(const netCDF::NcVar& variable, int stored_type, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, int32_t n, SliceBuffers& buffers,
                          const SliceReadInfo& record) {
  return SetUpSlice<E>(stored_type, n, buffers, record, [&]<class S>(std::vector<S>& stored) {
    ReadStoredHyperslab(variable, start, count, stored);
    return true;
  });
}

namespace {

// Whether the plane's arrays hold elements of B and a mask of bytes (or none) of the same
// shape, with room for `columns` by `rows` cells from the plane's first cell on.
template <class B>
[[nodiscard]] bool PlaneHolds(const BlockPlane& plane, int32_t columns, int32_t rows) {
  const SAFEARRAY* pixels = plane.pixels;
  const SAFEARRAY* mask = plane.mask;
  if (!IsPlaneArray(pixels, sizeof(B))) return false;
  const int64_t width = pixels->rgsabound[0].cElements, height = pixels->rgsabound[1].cElements;
  if (mask != nullptr && (!IsPlaneArray(mask, 1) || mask->rgsabound[0].cElements != pixels->rgsabound[0].cElements ||
                          mask->rgsabound[1].cElements != pixels->rgsabound[1].cElements))
    return false;
  return plane.first_column >= 0 && plane.first_row >= 0 && plane.first_column + int64_t{columns} <= width &&
         plane.first_row + int64_t{rows} <= height;
}

// Where the rows of a slice go in a plane, and how they are read from the slice.
template <class B>
struct PlaneRows {
  B* out;             // the plane's first cell
  uint8_t* out_mask;  // its mask, null without one
  size_t stride;      // cells from one plane row to the next
  int32_t columns;
  int32_t rows;
  bool flip;
  bool transposed;  // x is the slice's first dimension
  B block_no_data;
};

// The rows step by step: a gathered row, its unpacked values and flags, then the copy.
template <class B, class E>
void CopyRowsStepByStep(const SliceBuffers::Slice& slice, SliceBuffers& buffers, const PlaneRows<B>& to) {
  const auto n = static_cast<size_t>(to.columns);
  buffers.unpacked.resize(n * sizeof(E));
  buffers.row_flags.resize(n);
  if (to.transposed) buffers.gathered.resize(n * slice.element_size);
  const auto* unpacked = reinterpret_cast<const E*>(buffers.unpacked.data());
  for (int32_t r = 0; r < to.rows; ++r) {
    const auto slice_row = static_cast<size_t>(to.flip ? to.rows - 1 - r : r);
    const void* stored_row = nullptr;
    if (to.transposed) {
      slice.gather_row(slice.stored, n, static_cast<size_t>(to.rows), slice_row, buffers.gathered.data());
      stored_row = buffers.gathered.data();
    } else {
      stored_row = static_cast<const unsigned char*>(slice.stored) + slice_row * n * slice.element_size;
    }
    slice.unpack_row(stored_row, n, buffers.unpacked.data(), buffers.row_flags.data(), slice.parameters);
    const size_t offset = static_cast<size_t>(r) * to.stride;
    CopyRow<B, E>(unpacked, buffers.row_flags.data(), to.columns, to.block_no_data, to.out + offset,
                  to.out_mask ? to.out_mask + offset : nullptr);
  }
}

// The rows through the slice's fused copy, which unpacks straight into the block (a block of
// the values' own type only).
template <class B>
void CopyRowsFused(const SliceBuffers::Slice& slice, SliceBuffers& buffers, const PlaneRows<B>& to) {
  const auto n = static_cast<size_t>(to.columns);
  if (to.transposed) buffers.gathered.resize(n * slice.element_size * kTransposedRows);
  SliceBuffers::RowTarget target;
  target.out = to.out;
  target.mask = to.out_mask;
  target.stride = to.stride;
  target.columns = n;
  target.rows = static_cast<size_t>(to.rows);
  target.flip = to.flip;
  target.transposed = to.transposed;
  target.block_no_data = &to.block_no_data;
  target.gathered = buffers.gathered.data();
  slice.copy_rows(slice, target);
}

}  // namespace

template <class E>
HRESULT CopySliceToBlock(const BlockPlane& plane, SliceBuffers& buffers, LONG block_type,
                         const std::array<int32_t, 2>& sizes, const SliceReadInfo& record, int32_t x_axis,
                         int32_t y_axis, bool flip) {
  return Boundary([&]() -> HRESULT {
    if (x_axis < 0 || x_axis > 1 || y_axis < 0 || y_axis > 1 || x_axis == y_axis) return E_FAIL;
    const int32_t columns = sizes[static_cast<size_t>(x_axis)];
    const int32_t rows = sizes[static_cast<size_t>(y_axis)];
    if (columns < 0 || rows < 0) return E_FAIL;
    const SliceBuffers::Slice& slice = buffers.slice;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (slice.stored == nullptr || slice.values < cells || slice.effective_member != MemberOf<E>()) return E_FAIL;
    const std::optional<E> replacement = VariantElement<E>(record.block_no_data);
    if (!replacement) return E_FAIL;

    HRESULT hr = E_FAIL;
    const bool known = DispatchOnBlockType(block_type, [&]<class B>() {
      if (!PlaneHolds<B>(plane, columns, rows)) return;
      const auto stride = static_cast<size_t>(plane.pixels->rgsabound[0].cElements);
      const size_t origin = static_cast<size_t>(plane.first_row) * stride + static_cast<size_t>(plane.first_column);
      const PlaneRows<B> to{static_cast<B*>(plane.pixels->pvData) + origin,
                            plane.mask ? static_cast<uint8_t*>(plane.mask->pvData) + origin : nullptr,
                            stride,
                            columns,
                            rows,
                            flip,
                            x_axis == 0,
                            ToBlockType<B>(*replacement)};
      bool fused = false;
      if constexpr (std::is_same_v<B, E>) fused = slice.copy_rows != nullptr;
      if (fused) {
        CopyRowsFused<B>(slice, buffers, to);
      } else {
        CopyRowsStepByStep<B, E>(slice, buffers, to);
      }
      hr = S_OK;
    });
    return known ? hr : E_FAIL;
  });
}

HRESULT ReadSliceUnpackedByType(const netCDF::NcVar& variable, int stored_type, const std::vector<size_t>& start,
                                const std::vector<size_t>& count, int32_t n, SliceBuffers& buffers,
                                const SliceReadInfo& record) {
  HRESULT hr = E_FAIL;
  if (!DispatchOnType(static_cast<int>(record.effective_type), [&]<class E>() {
        hr = ReadSliceUnpacked<E>(variable, stored_type, start, count, n, buffers, record);
      }))
    return E_FAIL;
  return hr;
}

HRESULT SliceFromKeptRowsByType(const KeptRows& rows, size_t first_column, size_t columns, SliceBuffers& buffers,
                                const SliceReadInfo& record) {
  if (rows.row_length == 0 || first_column > rows.row_length || columns > rows.row_length - first_column) return E_FAIL;
  size_t element_size = 0;
  if (!DispatchOnType(rows.stored_type, [&]<class S>() { element_size = sizeof(S); })) return E_FAIL;
  const size_t row_count = rows.bytes.size() / (rows.row_length * element_size);
  const uint64_t n = uint64_t{row_count} * columns;
  if (n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return E_FAIL;
  HRESULT hr = E_FAIL;
  if (!DispatchOnType(static_cast<int>(record.effective_type), [&]<class E>() {
        hr = SetUpSlice<E>(
            rows.stored_type, static_cast<int32_t>(n), buffers, record, [&]<class S>(std::vector<S>& stored) {
              stored.resize(static_cast<size_t>(n));
              const auto* kept = reinterpret_cast<const unsigned char*>(rows.bytes.data());
              for (size_t r = 0; r < row_count; ++r)
                std::memcpy(stored.data() + r * columns, kept + (r * rows.row_length + first_column) * sizeof(S),
                            columns * sizeof(S));
              return true;
            });
      }))
    return E_FAIL;
  return hr;
}

HRESULT CopySliceToBlockByType(const BlockPlane& plane, SliceBuffers& buffers, LONG block_type,
                               const std::array<int32_t, 2>& sizes, const SliceReadInfo& record, int32_t x_axis,
                               int32_t y_axis, bool flip) {
  HRESULT hr = E_FAIL;
  if (!DispatchOnType(static_cast<int>(record.effective_type), [&]<class E>() {
        hr = CopySliceToBlock<E>(plane, buffers, block_type, sizes, record, x_axis, y_axis, flip);
      }))
    return E_FAIL;
  return hr;
}

#define NIMBARA_SLICE_READ_INSTANTIATE(E)                                                                          \
  template HRESULT ReadSliceUnpacked<E>(const netCDF::NcVar&, int, const std::vector<size_t>&,                     \
                                        const std::vector<size_t>&, int32_t, SliceBuffers&, const SliceReadInfo&); \
  template HRESULT CopySliceToBlock<E>(const BlockPlane&, SliceBuffers&, LONG, const std::array<int32_t, 2>&,      \
                                       const SliceReadInfo&, int32_t, int32_t, bool);
NIMBARA_SLICE_READ_INSTANTIATE(int8_t)
NIMBARA_SLICE_READ_INSTANTIATE(uint8_t)
NIMBARA_SLICE_READ_INSTANTIATE(int16_t)
NIMBARA_SLICE_READ_INSTANTIATE(uint16_t)
NIMBARA_SLICE_READ_INSTANTIATE(int32_t)
NIMBARA_SLICE_READ_INSTANTIATE(uint32_t)
NIMBARA_SLICE_READ_INSTANTIATE(int64_t)
NIMBARA_SLICE_READ_INSTANTIATE(uint64_t)
NIMBARA_SLICE_READ_INSTANTIATE(float)
NIMBARA_SLICE_READ_INSTANTIATE(double)
#undef NIMBARA_SLICE_READ_INSTANTIATE

}  // namespace vexo
