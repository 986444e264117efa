// The process heap, with a test hook that makes allocations fail.
#pragma once

#include "com/types.h"

constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

NIMBARA_PLATFORM_API HANDLE GetProcessHeap();
NIMBARA_PLATFORM_API void* HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
NIMBARA_PLATFORM_API void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, size_t bytes);
NIMBARA_PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, void* block);

namespace platform {
/// After `skip` more successful allocations, the next `fail` allocations of the process
/// heap answer null. `HeapFailReset()` ends the injection.
NIMBARA_PLATFORM_API void HeapFailAfter(int skip, int fail);
NIMBARA_PLATFORM_API void HeapFailReset();
}  // namespace platform
