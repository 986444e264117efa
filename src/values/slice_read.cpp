#include "values/slice_read.h"

#include <cstring>
#include <optional>
#include <type_traits>

#include "server/boundary.h"
#include "values/narrowing.h"
#include "values/stored_read.h"
#include "values/unpack.h"
#include "workspace/display_text.h"

namespace vexo {
namespace {

// A no-data VARIANT as a value of T: an integer VARTYPE by its value (an integer T keeps the
// low bits), a floating one narrowed by the narrowing table; nothing for other VARTYPEs.
template <class T>
std::optional<T> ValueOfType(const VARIANT& v) {
  auto from_integer = [](auto x) { return static_cast<T>(x); };
  switch (v.vt) {
    case VT_I1:
      return from_integer(static_cast<int64_t>(v.cVal));
    case VT_UI1:
      return from_integer(static_cast<uint64_t>(v.bVal));
    case VT_I2:
      return from_integer(static_cast<int64_t>(v.iVal));
    case VT_UI2:
      return from_integer(static_cast<uint64_t>(v.uiVal));
    case VT_I4:
      return from_integer(static_cast<int64_t>(v.lVal));
    case VT_INT:
      return from_integer(static_cast<int64_t>(v.intVal));
    case VT_UI4:
      return from_integer(static_cast<uint64_t>(v.ulVal));
    case VT_UINT:
      return from_integer(static_cast<uint64_t>(v.uintVal));
    case VT_I8:
      return from_integer(static_cast<int64_t>(v.llVal));
    case VT_UI8:
      return from_integer(static_cast<uint64_t>(v.ullVal));
    case VT_R4:
      return NarrowTo<T>(static_cast<double>(v.fltVal));
    case VT_R8:
      return NarrowTo<T>(v.dblVal);
    default:
      return std::nullopt;
  }
}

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
// that no element stands for.
template <class F>
bool DispatchOnBlockType(LONG block_type, F&& f) {
  switch (block_type) {
    case NC_BYTE:
      f.template operator()<int8_t>();
      return true;
    case NC_UBYTE:
      f.template operator()<uint8_t>();
      return true;
    case NC_SHORT:
      f.template operator()<int16_t>();
      return true;
    case NC_USHORT:
      f.template operator()<uint16_t>();
      return true;
    case NC_INT:
      f.template operator()<int32_t>();
      return true;
    case NC_UINT:
      f.template operator()<uint32_t>();
      return true;
    case NC_INT64:
      f.template operator()<int64_t>();
      return true;
    case NC_UINT64:
      f.template operator()<uint64_t>();
      return true;
    case NC_FLOAT:
      f.template operator()<float>();
      return true;
    case NC_DOUBLE:
      f.template operator()<double>();
      return true;
    default:
      return false;
  }
}

bool IsPlaneArray(const SAFEARRAY* array, ULONG element_size) {
  return array != nullptr && array->cDims == 2 && array->pvData != nullptr && array->cbElements == element_size;
}

// Writes the slice rows into the rectangle: `row_of(r)` is the slice row of block row r, and
// `transposed` says that x is the slice's first dimension.
template <class B, class E>
void CopyRows(const E* values, const uint8_t* flags, int32_t columns, int32_t rows, bool transposed, bool flip,
              B block_no_data, B* pixels, uint8_t* mask, size_t stride) {
  for (int32_t r = 0; r < rows; ++r) {
    const size_t slice_row = static_cast<size_t>(flip ? rows - 1 - r : r);
    B* out = pixels + static_cast<size_t>(r) * stride;
    uint8_t* out_mask = mask ? mask + static_cast<size_t>(r) * stride : nullptr;
    if (!transposed) {
      const E* in = values + slice_row * static_cast<size_t>(columns);
      const uint8_t* in_flags = flags + slice_row * static_cast<size_t>(columns);
      for (int32_t c = 0; c < columns; ++c) out[c] = in_flags[c] ? block_no_data : ToBlockType<B>(in[c]);
      if (out_mask)
        for (int32_t c = 0; c < columns; ++c) out_mask[c] = static_cast<uint8_t>(in_flags[c] ^ 1);
    } else {
      for (int32_t c = 0; c < columns; ++c) {
        const size_t source = static_cast<size_t>(c) * static_cast<size_t>(rows) + slice_row;
        out[c] = flags[source] ? block_no_data : ToBlockType<B>(values[source]);
        if (out_mask) out_mask[c] = static_cast<uint8_t>(flags[source] ^ 1);
      }
    }
  }
}

}  // namespace

template <class E>
HRESULT ReadSliceUnpacked(const netCDF::NcVar& variable, int stored_type, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, int32_t n, SliceBuffers& buffers,
                          const SliceReadInfo& record) {
  return Boundary([&]() -> HRESULT {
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
      const uint64_t bytes_each = sizeof(S) + (std::is_same_v<S, E> ? 0 : sizeof(E)) + 1;
      CheckReadBudget(static_cast<uint64_t>(n), bytes_each);
      std::vector<S>& stored = buffers.Of<S>();
      ReadStoredHyperslab(variable, start, count, stored);
      if (stored.size() != static_cast<size_t>(n)) return;
      std::vector<uint8_t>& flags = buffers.NoData();
      flags.resize(stored.size());
      const Unpacker<S, E> unpack(parameters, NanRule::kFirstNoData);
      if constexpr (std::is_same_v<S, E>) {
        unpack.Apply(stored.data(), stored.size(), stored.data(), flags.data());
      } else {
        std::vector<E>& unpacked = buffers.Of<E>();
        unpacked.resize(stored.size());
        unpack.Apply(stored.data(), stored.size(), unpacked.data(), flags.data());
      }
      hr = S_OK;
    });
    return served ? hr : E_FAIL;
  });
}

template <class E>
HRESULT CopySliceToBlock(const BlockPlane& plane, const std::vector<E>& buffer, const std::vector<uint8_t>& no_data,
                         LONG block_type, const std::array<int32_t, 2>& sizes, const SliceReadInfo& record,
                         int32_t x_position, int32_t y_position, bool flip) {
  return Boundary([&]() -> HRESULT {
    if (x_position < 0 || x_position > 1 || y_position < 0 || y_position > 1 || x_position == y_position)
      return E_FAIL;
    const int32_t columns = sizes[static_cast<size_t>(x_position)];
    const int32_t rows = sizes[static_cast<size_t>(y_position)];
    if (columns < 0 || rows < 0) return E_FAIL;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (buffer.size() < cells || no_data.size() < cells) return E_FAIL;
    const std::optional<E> replacement = ValueOfType<E>(record.block_no_data);
    if (!replacement) return E_FAIL;

    HRESULT hr = E_FAIL;
    const bool known = DispatchOnBlockType(block_type, [&]<class B>() {
      SAFEARRAY* pixels = plane.pixels;
      SAFEARRAY* mask = plane.mask;
      if (!IsPlaneArray(pixels, sizeof(B))) return;
      const int64_t width = pixels->rgsabound[0].cElements, height = pixels->rgsabound[1].cElements;
      if (mask != nullptr && (!IsPlaneArray(mask, 1) || mask->rgsabound[0].cElements != pixels->rgsabound[0].cElements ||
                              mask->rgsabound[1].cElements != pixels->rgsabound[1].cElements))
        return;
      if (plane.first_column < 0 || plane.first_row < 0 || plane.first_column + int64_t{columns} > width ||
          plane.first_row + int64_t{rows} > height)
        return;
      const size_t stride = static_cast<size_t>(width);
      const size_t origin = static_cast<size_t>(plane.first_row) * stride + static_cast<size_t>(plane.first_column);
      CopyRows<B, E>(buffer.data(), no_data.data(), columns, rows, x_position == 0, flip,
                     ToBlockType<B>(*replacement), static_cast<B*>(pixels->pvData) + origin,
                     mask ? static_cast<uint8_t*>(mask->pvData) + origin : nullptr, stride);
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

HRESULT CopySliceToBlockByType(const BlockPlane& plane, SliceBuffers& buffers, LONG block_type,
                               const std::array<int32_t, 2>& sizes, const SliceReadInfo& record, int32_t x_position,
                               int32_t y_position, bool flip) {
  HRESULT hr = E_FAIL;
  if (!DispatchOnType(static_cast<int>(record.effective_type), [&]<class E>() {
        hr = CopySliceToBlock<E>(plane, buffers.Of<E>(), buffers.NoData(), block_type, sizes, record, x_position,
                                 y_position, flip);
      }))
    return E_FAIL;
  return hr;
}

#define NIMBARA_SLICE_READ_INSTANTIATE(E)                                                                        \
  template HRESULT ReadSliceUnpacked<E>(const netCDF::NcVar&, int, const std::vector<size_t>&,                  \
                                        const std::vector<size_t>&, int32_t, SliceBuffers&, const SliceReadInfo&); \
  template HRESULT CopySliceToBlock<E>(const BlockPlane&, const std::vector<E>&, const std::vector<uint8_t>&,    \
                                       LONG, const std::array<int32_t, 2>&, const SliceReadInfo&, int32_t, int32_t, \
                                       bool);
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

#ifdef NIMBARA_TEST_API
#include "host/pixel_block.h"
#include "nimbara/testing.h"

HRESULT vexo::testing::CopySliceToPlane(IPixelBlock3* block, LONG plane, LONG effective_type,
                                        const std::vector<double>& values, const std::vector<uint8_t>& no_data,
                                        LONG block_type, int32_t first_size, int32_t second_size, int32_t x_position,
                                        int32_t y_position, bool flip, double block_no_data) {
  VARIANT pixels, mask;  // the block's own arrays
  if (block == nullptr || FAILED(block->get_PixelData(plane, &pixels)) || FAILED(block->get_NoDataMask(plane, &mask)))
    return E_INVALIDARG;
  SliceBuffers buffers;
  SliceReadInfo record;
  record.effective_type = effective_type;
  record.block_no_data = qm::Variant::R8(block_no_data);
  buffers.NoData() = no_data;
  HRESULT hr = E_FAIL;
  if (!DispatchOnType(static_cast<int>(effective_type), [&]<class E>() {
        std::vector<E>& typed = buffers.Of<E>();
        for (const double v : values) typed.push_back(NarrowTo<E>(v));
        hr = CopySliceToBlock<E>(BlockPlane{pixels.parray, mask.parray, 0, 0}, typed, buffers.NoData(), block_type,
                                 {first_size, second_size}, record, x_position, y_position, flip);
      }))
    return E_FAIL;
  return hr;
}
#endif
