// The memory budget of reads sized from a file: a quarter of the machine's physical memory
// unless a test lowers it (its edges are tested through the reads that check it).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "nimbara/testing.h"

namespace {

// MemTotal of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t MemTotalBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  uint64_t kilobytes = 0;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemTotal:") return kilobytes * 1024;
  }
  return 0;
}

TEST(MemoryBudget, DefaultsToAQuarterOfPhysicalMemoryAndCanBeLowered) {
  const uint64_t total = MemTotalBytes();
  if (total == 0) GTEST_SKIP() << "/proc/meminfo gives no MemTotal here";
  EXPECT_EQ(vexo::testing::MemoryBudget(), total / 4);

  vexo::testing::SetMemoryBudget(1000);
  EXPECT_EQ(vexo::testing::MemoryBudget(), 1000u);
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(vexo::testing::MemoryBudget(), total / 4);
}

}  // namespace
