/*
 * Maps the process heap calls onto malloc, realloc and free, with two shared counters that let
 * tests make allocations fail.
 */
#include "win/heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
int g_heap_marker;
std::atomic<int> g_skip{-1};
std::atomic<int> g_fail{0};

// With skip 2 and fail 1, two allocations succeed, the third answers null and later ones succeed
// again.
bool ShouldFail() {
  if (g_fail.load() <= 0) return false;
  if (g_skip.load() > 0) {
    g_skip.fetch_sub(1);
    return false;
  }
  g_fail.fetch_sub(1);
  return true;
}
}  // namespace

HANDLE GetProcessHeap() { return &g_heap_marker; }

void* HeapAlloc(HANDLE, DWORD flags, size_t bytes) {
  if (ShouldFail()) return nullptr;
  // A request for 0 bytes still gets a block, so null means failure.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p && (flags & HEAP_ZERO_MEMORY)) std::memset(p, 0, bytes);
  return p;
}

void* HeapReAlloc(HANDLE, DWORD, void* block, size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}

BOOL HeapFree(HANDLE, DWORD, void* block) {
  std::free(block);
  return TRUE;
}

namespace platform {
void HeapFailAfter(int skip, int fail) {
  // ShouldFail looks at g_fail first, so skip must be in place before fail arms it.
  g_skip.store(skip);
  g_fail.store(fail);
}
void HeapFailReset() {
  g_fail.store(0);
  g_skip.store(-1);
}
}  // namespace platform
