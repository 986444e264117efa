// The memory budget of reads whose size comes from a file or an address: a damaged header
// can claim billions of values, so the bytes a read needs are checked before it allocates.
#pragma once

#include <cstdint>

#include "com/types.h"

namespace vexo {

/// Bytes one read may allocate: a quarter of the machine's physical memory, unless a test
/// lowered it.
uint64_t MemoryBudgetBytes();

/// True when `count` values of `bytes_each` bytes fit the budget (a product beyond 64 bits
/// does not).
[[nodiscard]] bool FitsMemoryBudget(uint64_t count, uint64_t bytes_each);

/// Throws HResultError(failure) unless `count` values of `bytes_each` bytes fit the budget.
void CheckMemoryBudget(uint64_t count, uint64_t bytes_each, HRESULT failure);

}  // namespace vexo
