#include "values/read_values_to_array.h"

#include <algorithm>

#include "com/com_ptr.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/typed_read.h"
#include "values/unpack.h"

namespace vexo {

template <class S, class E>
HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, std::vector<S>& buffer, int32_t n, int32_t first,
                          int32_t last, double first_nodata, double second_nodata, double scale, double offset,
                          bool apply, IVariantArray** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;

  ComPtr<IVariantArray> array;
  const HRESULT created = qm::QmCreateInstance(CLSID_VariantArray, CLSCTX_ALL, IVariantArray::iid, array.put_void());
  if (FAILED(created)) return created;
  if (!array) return E_FAIL;

  // Every failure of sizing or reading, allocation included, answers E_FAIL.
  const HRESULT read = Boundary([&] {
    const uint64_t values = HyperslabElementCount(variable, start, count);
    if (n < 0 || values != static_cast<uint64_t>(n)) ThrowHr(E_FAIL, "value count differs from the hyperslab");
    // The buffer and one VARIANT per value (at most n of them), before either is allocated.
    CheckMemoryBudget(values, sizeof(S) + sizeof(VARIANT), E_FAIL);
    ReadHyperslab(variable, start, count, buffer);
    return S_OK;
  });
  if (FAILED(read)) return E_FAIL;

  const Unpacker<S, E> unpack(UnpackParameters{first_nodata, second_nodata, scale, offset, apply},
                              NanRule::kFirstNoData);
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(last, int64_t{n} - 1);
  for (int64_t i = from; i <= to; ++i) {
    (void)array->Add(ArrayVariant(unpack(buffer[static_cast<size_t>(i)])));  // Add's answer is not looked at
  }
  return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(result));
}

HRESULT ReadValuesToArrayByType(int stored_type, int effective_type, const netCDF::NcVar& variable,
                                const std::vector<size_t>& start, const std::vector<size_t>& count, int32_t n,
                                int32_t first, int32_t last, double first_nodata, double second_nodata, double scale,
                                double offset, bool apply, IVariantArray** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  const int target = MemberOfTypeId(effective_type) != 0 ? effective_type : stored_type;
  HRESULT hr = E_FAIL;
  const bool served = DispatchOnType(stored_type, [&]<class S>() {
    DispatchOnType(target, [&]<class E>() {
      std::vector<S> buffer;
      hr = ReadValuesToArray<S, E>(variable, start, count, buffer, n, first, last, first_nodata, second_nodata, scale,
                                   offset, apply, result);
    });
  });
  return served ? hr : E_FAIL;
}

#define NIMBARA_READ_VALUES_INSTANTIATE(S, E)                                                                      \
  template HRESULT ReadValuesToArray<S, E>(const netCDF::NcVar&, const std::vector<size_t>&,                        \
                                           const std::vector<size_t>&, std::vector<S>&, int32_t, int32_t, int32_t,  \
                                           double, double, double, double, bool, IVariantArray**);
#define NIMBARA_READ_VALUES_INSTANTIATE_FROM(S)  \
  NIMBARA_READ_VALUES_INSTANTIATE(S, int8_t)     \
  NIMBARA_READ_VALUES_INSTANTIATE(S, uint8_t)    \
  NIMBARA_READ_VALUES_INSTANTIATE(S, int16_t)    \
  NIMBARA_READ_VALUES_INSTANTIATE(S, uint16_t)   \
  NIMBARA_READ_VALUES_INSTANTIATE(S, int32_t)    \
  NIMBARA_READ_VALUES_INSTANTIATE(S, uint32_t)   \
  NIMBARA_READ_VALUES_INSTANTIATE(S, int64_t)    \
  NIMBARA_READ_VALUES_INSTANTIATE(S, uint64_t)   \
  NIMBARA_READ_VALUES_INSTANTIATE(S, float)      \
  NIMBARA_READ_VALUES_INSTANTIATE(S, double)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(int8_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(uint8_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(int16_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(uint16_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(int32_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(uint32_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(int64_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(uint64_t)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(float)
NIMBARA_READ_VALUES_INSTANTIATE_FROM(double)
#undef NIMBARA_READ_VALUES_INSTANTIATE_FROM
#undef NIMBARA_READ_VALUES_INSTANTIATE

}  // namespace vexo
