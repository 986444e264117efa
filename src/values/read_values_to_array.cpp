/*
 * Turns a hyperslab of a netCDF variable into a variant array in three steps: create the array,
 * read the values through the typed-read functions, then unpack and append the requested range one
 * by one. The by-type entry picks the element type from a netCDF type id, supplies a temporary
 * buffer and passes on the answer of the matching instantiation.
 */
#include "values/read_values_to_array.h"

#include <algorithm>

#include "com/com_ptr.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "values/element_types.h"
#include "values/typed_read.h"
#include "values/unpack.h"

namespace vexo {

template <class T>
HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, std::vector<T>& buffer, int32_t n, int32_t first,
                          int32_t last, double first_nodata, double second_nodata, double scale, double offset,
                          bool apply, IVariantArray** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;

  ComPtr<IVariantArray> array;
  // Creation comes before the read, so its failure code is returned even where the read would fail
  // too.
  const HRESULT created = qm::QmCreateInstance(CLSID_VariantArray, CLSCTX_ALL, IVariantArray::iid, array.put_void());
  if (FAILED(created)) return created;
  if (!array) return E_FAIL;

  // Every failure of sizing or reading, allocation included, answers E_FAIL.
  const HRESULT read = Boundary([&] {
    const uint64_t values = HyperslabElementCount(variable, start, count);
    // The sign is tested first because a negative n would turn into a huge unsigned count.
    // Equality means the filled buffer holds exactly n elements, which keeps the clipped indexes
    // below in bounds.
    if (n < 0 || values != static_cast<uint64_t>(n)) ThrowHr(E_FAIL, "value count differs from the hyperslab");
    ReadHyperslab(variable, start, count, buffer);
    return S_OK;
  });
  if (FAILED(read)) return E_FAIL;

  // The fields are filled by position, so the order must follow UnpackParameters; swapped doubles
  // would still compile.
  const UnpackParameters unpack{first_nodata, second_nodata, scale, offset, apply};
  const int64_t from = std::max<int64_t>(first, 0);
  // With n = 10, a request for -3..20 becomes 0..9. With n = 0 the upper bound is -1 and nothing
  // is appended.
  const int64_t to = std::min<int64_t>(last, int64_t{n} - 1);
  // An int16 value of 100 with scale 0.5 and offset 10.3 gives 60.3, is truncated to 60 and goes
  // out as VT_I2.
  for (int64_t i = from; i <= to; ++i) {
    (void)array->Add(ArrayVariant(Unpack(buffer[static_cast<size_t>(i)], unpack)));
  }
  return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(result));
}

HRESULT ReadValuesToArrayByType(int type_id, const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                const std::vector<size_t>& count, int32_t n, int32_t first, int32_t last,
                                double first_nodata, double second_nodata, double scale, double offset, bool apply,
                                IVariantArray** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  HRESULT hr = E_FAIL;
  const bool served = DispatchOnType(type_id, [&]<class T>() {
    std::vector<T> buffer;
    hr = ReadValuesToArray<T>(variable, start, count, buffer, n, first, last, first_nodata, second_nodata, scale,
                              offset, apply, result);
  });
  return served ? hr : E_FAIL;
}

#define NIMBARA_READ_VALUES_INSTANTIATE(T)                                                                            \
  template HRESULT ReadValuesToArray<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                        std::vector<T>&, int32_t, int32_t, int32_t, double, double, double, double,   \
                                        bool, IVariantArray**);
NIMBARA_READ_VALUES_INSTANTIATE(int8_t)
NIMBARA_READ_VALUES_INSTANTIATE(uint8_t)
NIMBARA_READ_VALUES_INSTANTIATE(int16_t)
NIMBARA_READ_VALUES_INSTANTIATE(uint16_t)
NIMBARA_READ_VALUES_INSTANTIATE(int32_t)
NIMBARA_READ_VALUES_INSTANTIATE(uint32_t)
NIMBARA_READ_VALUES_INSTANTIATE(int64_t)
NIMBARA_READ_VALUES_INSTANTIATE(uint64_t)
NIMBARA_READ_VALUES_INSTANTIATE(float)
NIMBARA_READ_VALUES_INSTANTIATE(double)
#undef NIMBARA_READ_VALUES_INSTANTIATE

}  // namespace vexo
