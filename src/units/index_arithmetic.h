// Row-major index arithmetic in 64 bits: the last dimension varies fastest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo {

/// Splits a flat index into one index per dimension, the last dimension first: each index is
/// the flat index modulo its size, the rest carried to the dimension before. A flat index
/// beyond the product of the sizes wraps around. Every size must be positive. Answers the part
/// of the flat index that is left after the first dimension (0 exactly when the flat index lies
/// below the product of the sizes).
uint64_t SplitRowMajor(uint64_t flat, const std::vector<uint64_t>& sizes, std::vector<uint64_t>& indices);

}  // namespace vexo
