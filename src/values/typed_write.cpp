/*
 * Checks a write against the variable, then hands the values to the netCDF library in one putVar
 * call. Both writers first compare the variable's stored type with T, then work out how many
 * values the write needs, and throw E_FAIL on a mismatch. The library is called only after these
 * checks, so a write refused by them leaves the variable untouched.
 */
#include "values/typed_write.h"

#include "server/boundary.h"

namespace vexo {

std::optional<uint64_t> WriteValueCount(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                        const std::vector<size_t>& count) {
  const auto dimensions = static_cast<size_t>(variable.getDimCount());
  if (start.size() != dimensions || count.size() != dimensions) return std::nullopt;
  // Positions are not compared with the current lengths, because a write may extend an unlimited
  // dimension. For a scalar both vectors are empty and the product is 1.
  return CheckedProduct(count);
}

std::optional<uint64_t> VariableValueCount(const netCDF::NcVar& variable) {
  return CheckedProduct(VariableShape(variable));
}

namespace {
template <class T>
void CheckOwnType(const netCDF::NcVar& variable) {
  if (!StoresElementType<T>(variable)) ThrowHr(E_FAIL, "a write in another type than the variable's own");
}
}  // namespace

template <class T>
void WriteHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                    const std::vector<size_t>& count, std::span<const T> values) {
  // Comes first because it also refuses a null variable, before its dimensions are asked for.
  CheckOwnType<T>(variable);
  const std::optional<uint64_t> expected = WriteValueCount(variable, start, count);
  // putVar gets a bare pointer and no length: counts of 2 and 3 make it read 6 values, so a span
  // of 5 would be overrun.
  if (!expected || *expected != values.size()) ThrowHr(E_FAIL, "start, count and values disagree");
  if (start.empty()) {
    variable.putVar(ConstLibraryPointer(values.data()));  // a scalar: the library wants no vectors
  } else {
    variable.putVar(start, count, ConstLibraryPointer(values.data()));
  }
}

template <class T>
void WriteVariable(const netCDF::NcVar& variable, std::span<const T> values) {
  CheckOwnType<T>(variable);
  // An unlimited dimension still at length 0 makes this 0, so only an empty span passes; adding
  // records takes WriteHyperslab.
  const std::optional<uint64_t> expected = VariableValueCount(variable);
  if (!expected || *expected != values.size()) ThrowHr(E_FAIL, "values and the variable's size disagree");
  variable.putVar(ConstLibraryPointer(values.data()));
}

#define NIMBARA_TYPED_WRITE_INSTANTIATE(T)                                                                      \
  template void WriteHyperslab<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                  std::span<const T>);                                                          \
  template void WriteVariable<T>(const netCDF::NcVar&, std::span<const T>);
NIMBARA_TYPED_WRITE_INSTANTIATE(int8_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(uint8_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(int16_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(uint16_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(int32_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(uint32_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(int64_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(uint64_t)
NIMBARA_TYPED_WRITE_INSTANTIATE(float)
NIMBARA_TYPED_WRITE_INSTANTIATE(double)
#undef NIMBARA_TYPED_WRITE_INSTANTIATE

}  // namespace vexo
