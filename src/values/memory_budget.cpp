/*
 * Holds the limit that large reads are checked against: a quarter of physical memory, measured
 * once and kept for the life of the process, unless a nonzero override is set.
 */
#include "values/memory_budget.h"

#include <unistd.h>

#include <atomic>

#include "nimbara/testing.h"
#include "server/boundary.h"

namespace vexo {
namespace {

std::atomic<uint64_t> budget_override{0};

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return uint64_t{1} << 32;  // unknown: 4 GiB
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace

uint64_t MemoryBudgetBytes() {
  if (const uint64_t set = budget_override.load(std::memory_order_relaxed); set != 0) return set;
  static const uint64_t quarter = PhysicalMemoryBytes() / 4;
  return quarter;
}

bool FitsMemoryBudget(uint64_t count, uint64_t bytes_each) {
  // Dividing first keeps the product below from wrapping: 2^61 values of 8 bytes would come out as
  // 0 and pass.
  if (bytes_each != 0 && count > UINT64_MAX / bytes_each) return false;
  return count * bytes_each <= MemoryBudgetBytes();
}

void CheckMemoryBudget(uint64_t count, uint64_t bytes_each, HRESULT failure) {
  if (!FitsMemoryBudget(count, bytes_each)) ThrowHr(failure, "a read beyond the memory budget");
}

#ifdef NIMBARA_TEST_API
// Storing 0 brings back the quarter of physical memory.
void testing::SetMemoryBudget(uint64_t bytes) { budget_override.store(bytes, std::memory_order_relaxed); }
uint64_t testing::MemoryBudget() { return MemoryBudgetBytes(); }
#endif

}  // namespace vexo
