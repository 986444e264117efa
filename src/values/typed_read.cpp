#include "values/typed_read.h"

#include <ncDim.h>

#include <limits>
#include <type_traits>

#include "server/boundary.h"
#include "values/memory_budget.h"

namespace vexo {

namespace {

// A scalar has no dimensions, so only empty vectors match it. Callers index their vectors by
// dimension after this check.
void CheckDimensionCount(const netCDF::NcVar& variable, size_t entries) {
  if (entries != static_cast<size_t>(variable.getDimCount())) {
    ThrowHr(E_FAIL, "index vector does not match the variable's dimension count");
  }
}

// Sizes `buffer` for `values` elements; a count beyond what a vector can hold fails here
// rather than wrapping in a byte count, and one beyond the memory budget (a damaged header
// can claim billions of values) as an allocation that failed.
template <class T>
void SizeBuffer(std::vector<T>& buffer, uint64_t values) {
  if (values > buffer.max_size()) ThrowHr(E_FAIL, "hyperslab too large");
  CheckMemoryBudget(values, sizeof(T), E_OUTOFMEMORY);
  buffer.resize(static_cast<size_t>(values));
}

}  // namespace

// Extents {3, 4, 5} give 60, while {2^32, 2^32} would need 2^64 and give nothing. No extents leave
// the initial 1, which is the value count of a scalar.
std::optional<uint64_t> CheckedProduct(std::span<const size_t> extents) {
  uint64_t product = 1;
  for (const size_t extent : extents) {
    if (__builtin_mul_overflow(product, static_cast<uint64_t>(extent), &product)) return std::nullopt;
  }
  return product;
}

std::vector<size_t> VariableShape(const netCDF::NcVar& variable) {
  std::vector<size_t> shape;
  // The one rule for a dimension that comes back as a null object: it holds no values.
  for (const netCDF::NcDim& dim : variable.getDims()) shape.push_back(dim.isNull() ? 0 : dim.getSize());
  return shape;
}

uint64_t HyperslabElementCount(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                               const std::vector<size_t>& count) {
  CheckDimensionCount(variable, start.size());
  CheckDimensionCount(variable, count.size());
  const std::optional<uint64_t> values = CheckedProduct(count);
  if (!values) ThrowHr(E_FAIL, "hyperslab value count overflows");
  // Checked before any buffer is sized: the library refuses these too, but only after the
  // caller has allocated for them.
  const std::vector<size_t> shape = VariableShape(variable);
  // Both vectors were checked to hold one entry per dimension, so indexing them by the shape's
  // positions stays in bounds.
  for (size_t i = 0; i < shape.size(); ++i) {
    // Testing start first keeps the subtraction from wrapping below zero, and subtracting avoids a
    // start + count that could wrap. For length 10 and start 8, a count of 2 passes and 3 fails.
    if (start[i] > shape[i] || count[i] > shape[i] - start[i]) ThrowHr(E_FAIL, "hyperslab outside the variable");
  }
  return *values;
}

template <class T>
void ReadHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
                   std::vector<T>& buffer) {
  // The count is checked again here even when the caller has already done so, so the buffer size
  // never depends on the caller.
  const uint64_t values = HyperslabElementCount(variable, start, count);
  SizeBuffer(buffer, values);
  // Also an empty hyperslab goes to the library, which still refuses text read as numbers.
  if (start.empty()) {
    variable.getVar(LibraryPointer(buffer.data()));  // a scalar: the library wants no vectors
  } else {
    variable.getVar(start, count, LibraryPointer(buffer.data()));
  }
}

template <class T>
T ReadElement(const netCDF::NcVar& variable, const std::vector<size_t>& index) {
  CheckDimensionCount(variable, index.size());
  const std::vector<size_t> shape = VariableShape(variable);
  for (size_t i = 0; i < shape.size(); ++i) {
    // Unlike a hyperslab start, an index equal to the length is refused: length 10 admits 0 to 9,
    // and a dimension of length 0 admits none.
    if (index[i] >= shape[i]) ThrowHr(E_FAIL, "index outside the variable");
  }
  T value{};
  if (index.empty()) {
    variable.getVar(LibraryPointer(&value));
  } else {
    variable.getVar(index, LibraryPointer(&value));
  }
  return value;
}

template <class T>
void ReadVariable(const netCDF::NcVar& variable, std::vector<T>& buffer) {
  // The extents are the variable's own lengths, so only the product needs a check, not a range.
  const std::optional<uint64_t> values = CheckedProduct(VariableShape(variable));
  if (!values) ThrowHr(E_FAIL, "variable value count overflows");
  SizeBuffer(buffer, *values);
  variable.getVar(LibraryPointer(buffer.data()));
}

// The template bodies live in this file, so other files can link only to the types listed here. A
// new type needs a line here, one in the header's extern list and a branch in LibraryPointer.
#define NIMBARA_TYPED_READ_INSTANTIATE(T)                                                                      \
  template void ReadHyperslab<T>(const netCDF::NcVar&, const std::vector<size_t>&, const std::vector<size_t>&, \
                                 std::vector<T>&);                                                             \
  template T ReadElement<T>(const netCDF::NcVar&, const std::vector<size_t>&);                                 \
  template void ReadVariable<T>(const netCDF::NcVar&, std::vector<T>&);
NIMBARA_TYPED_READ_INSTANTIATE(char)
NIMBARA_TYPED_READ_INSTANTIATE(int8_t)
NIMBARA_TYPED_READ_INSTANTIATE(uint8_t)
NIMBARA_TYPED_READ_INSTANTIATE(int16_t)
NIMBARA_TYPED_READ_INSTANTIATE(uint16_t)
NIMBARA_TYPED_READ_INSTANTIATE(int32_t)
NIMBARA_TYPED_READ_INSTANTIATE(uint32_t)
NIMBARA_TYPED_READ_INSTANTIATE(int64_t)
NIMBARA_TYPED_READ_INSTANTIATE(uint64_t)
NIMBARA_TYPED_READ_INSTANTIATE(float)
NIMBARA_TYPED_READ_INSTANTIATE(double)
#undef NIMBARA_TYPED_READ_INSTANTIATE

}  // namespace vexo
