// The test interface's wrappers over the typed families (nimbara/testing.h): one explicit
// instantiation per element type the module reads.
#include "nimbara/testing.h"

#ifdef NIMBARA_TEST_API
#include <cstring>

#include "host/pixel_block.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/read_values_to_array.h"
#include "values/slice_read.h"
#include "values/typed_read.h"

namespace vexo::testing {
// The vexo:: qualifier is needed here and in the wrappers below: the plain name would find the
// function of the same name in vexo::testing first, and the wrapper would call itself without end.
std::optional<uint64_t> CheckedProduct(std::span<const size_t> extents) { return vexo::CheckedProduct(extents); }

template <class T>
void ReadHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
                   std::vector<T>& buffer) {
  // The buffer's old size does not matter, since the read resizes it to the product of count:
  // counts of 2 and 3 leave 6 values. Nothing is caught here, so a failed read reaches the test as
  // an exception.
  vexo::ReadHyperslab(variable, start, count, buffer);
}
template <class T>
T ReadElement(const netCDF::NcVar& variable, const std::vector<size_t>& index) {
  // T occurs only in the return type, so it cannot be deduced from the arguments and has to be
  // written out.
  return vexo::ReadElement<T>(variable, index);
}
template <class T>
void ReadVariable(const netCDF::NcVar& variable, std::vector<T>& buffer) {
  vexo::ReadVariable(variable, buffer);
}
template <class T>
HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, std::vector<T>& buffer, int32_t n, int32_t first,
                          int32_t last, double first_nodata, double second_nodata, double scale, double offset,
                          bool apply, IVariantArray** result) {
  return vexo::ReadValuesToArray(variable, start, count, buffer, n, first, last, first_nodata, second_nodata, scale,
                                 offset, apply, result);
}

// The template bodies above live in a source file, so tests in other source files can link only to
// the types instantiated here; a new element type needs its own line below.
#define NIMBARA_TESTING_TYPED_READ(T)                                                                           \
  template void ReadHyperslab<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                 std::vector<T>&);                                                             \
  template T ReadElement<T>(const netCDF::NcVar&, const std::vector<size_t>&);                                 \
  template void ReadVariable<T>(const netCDF::NcVar&, std::vector<T>&);
#define NIMBARA_TESTING_READ_VALUES(T)                                                                          \
  template HRESULT ReadValuesToArray<T>(const netCDF::NcVar&, const std::vector<size_t>&,                      \
                                        const std::vector<size_t>&, std::vector<T>&, int32_t, int32_t, int32_t, \
                                        double, double, double, double, bool, IVariantArray**);
// char gets the reads alone: the library reads it as text, so it has no place in the numeric path
// with its scale and offset.
NIMBARA_TESTING_TYPED_READ(char)
#define NIMBARA_TESTING_NUMERIC(T) NIMBARA_TESTING_TYPED_READ(T) NIMBARA_TESTING_READ_VALUES(T)
NIMBARA_TESTING_NUMERIC(int8_t)
NIMBARA_TESTING_NUMERIC(uint8_t)
NIMBARA_TESTING_NUMERIC(int16_t)
NIMBARA_TESTING_NUMERIC(uint16_t)
NIMBARA_TESTING_NUMERIC(int32_t)
NIMBARA_TESTING_NUMERIC(uint32_t)
NIMBARA_TESTING_NUMERIC(int64_t)
NIMBARA_TESTING_NUMERIC(uint64_t)
NIMBARA_TESTING_NUMERIC(float)
NIMBARA_TESTING_NUMERIC(double)
#undef NIMBARA_TESTING_NUMERIC
#undef NIMBARA_TESTING_READ_VALUES
#undef NIMBARA_TESTING_TYPED_READ

HRESULT ReadValuesToArrayByType(int stored_type, int effective_type, const netCDF::NcVar& variable,
                                const std::vector<size_t>& start,
                                const std::vector<size_t>& count, int32_t n, int32_t first, int32_t last,
                                double first_nodata, double second_nodata, double scale, double offset, bool apply,
                                IVariantArray** result) {
  return vexo::ReadValuesToArrayByType(stored_type, effective_type, variable, start, count, n, first, last, first_nodata, second_nodata,
                                       scale, offset, apply, result);
}

/// The values as one kept row of the effective type, sliced and copied into the plane as a
/// pixel-block read copies a slice (unit scale, no offset).
HRESULT CopySliceToPlane(IPixelBlock3* block, LONG plane, LONG effective_type, const std::vector<double>& values,
                         double first_no_data, LONG block_type, int32_t first_size, int32_t second_size, int32_t x_axis,
                         int32_t y_axis, bool flip, double block_no_data) {
  VARIANT pixels, mask;  // the block's own arrays
  // The order of these tests counts: a null block is answered before any call on it, and neither
  // VARIANT is used unless both getters succeeded.
  if (block == nullptr || FAILED(block->get_PixelData(plane, &pixels)) || FAILED(block->get_NoDataMask(plane, &mask)))
    return E_INVALIDARG;
  SliceReadInfo record;
  record.effective_type = effective_type;
  record.first_no_data = qm::Variant::R8(first_no_data);
  record.second_no_data = qm::Variant::R8(first_no_data);
  record.scale = qm::Variant::R8(1.0);
  record.offset = qm::Variant::R8(0.0);
  record.block_no_data = qm::Variant::R8(block_no_data);
  KeptRows rows;
  // The row is kept in the effective type itself, so the doubles are narrowed here and the stored
  // and effective types agree when the row is sliced.
  rows.stored_type = static_cast<int>(effective_type);
  rows.row_length = values.size();
  // The type id picks E at run time; when the dispatch answers false, the function ends in E_FAIL
  // before anything is sliced.
  if (!DispatchOnType(rows.stored_type, [&]<class E>() {
        // The row is addressed in bytes: three int16_t values take 6 bytes and the third starts at
        // byte 4. memcpy puts each value there without needing aligned storage for E.
        rows.bytes.resize(values.size() * sizeof(E));
        for (size_t i = 0; i < values.size(); ++i) {
          const E value = NarrowTo<E>(values[i]);
          std::memcpy(rows.bytes.data() + i * sizeof(E), &value, sizeof(E));
        }
      }))
    return E_FAIL;
  SliceBuffers buffers;
  const HRESULT sliced = SliceFromKeptRowsByType(rows, 0, values.size(), buffers, record);
  if (FAILED(sliced)) return sliced;
  // The record carries effective_type while block_type is passed on its own, so a test can pair a
  // slice with a block of another type.
  return CopySliceToBlockByType(BlockPlane{pixels.parray, mask.parray, 0, 0}, buffers, block_type,
                                {first_size, second_size}, record, x_axis, y_axis, flip);
}
}  // namespace vexo::testing
#endif
