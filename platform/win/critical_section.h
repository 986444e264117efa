// Critical sections: re-entrant locks with a kept spin count, and the lock-order checker.
//
// A section may carry a rank. While the checker is on, a thread that takes a ranked section
// it does not hold yet must hold only sections of lower rank; otherwise the process aborts
// with a message naming both locks. Re-entering a section already held is always allowed.
#pragma once

#include <mutex>

#include "com/types.h"
#include "win/thread_annotations.h"

// A capability of clang's thread-safety analysis: fields and functions name the section that
// guards them, and code that touches them without it does not compile (-Wthread-safety).
struct CAPABILITY("mutex") CRITICAL_SECTION {
  std::recursive_mutex mutex;
  DWORD spin_count = 0;
  int rank = 0;  // 0: not checked
  const char* name = "";
  bool initialized = false;
  void (*outer_entry_hook)() = nullptr;  // see platform::SetOuterEntryHook
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

NIMBARA_PLATFORM_API BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spin);
NIMBARA_PLATFORM_API void InitializeCriticalSection(CRITICAL_SECTION* cs);
NIMBARA_PLATFORM_API void EnterCriticalSection(CRITICAL_SECTION* cs) ACQUIRE(cs);
NIMBARA_PLATFORM_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) TRY_ACQUIRE(1, cs);
NIMBARA_PLATFORM_API void LeaveCriticalSection(CRITICAL_SECTION* cs) RELEASE(cs);
NIMBARA_PLATFORM_API void DeleteCriticalSection(CRITICAL_SECTION* cs);

namespace platform {
/// Gives a section its rank and a name for the checker's message (rank 0 = unchecked).
NIMBARA_PLATFORM_API void SetLockRank(CRITICAL_SECTION* cs, int rank, const char* name);
/// Turns the lock-order checker on or off for the whole process (on by default when built in).
NIMBARA_PLATFORM_API void SetLockOrderChecking(bool on);
NIMBARA_PLATFORM_API bool LockOrderCheckingEnabled();
/// How many times the calling thread holds the section (for tests).
NIMBARA_PLATFORM_API int HeldCount(const CRITICAL_SECTION* cs);
/// Runs `hook` on the entering thread each time it takes the section without holding it
/// already (its outermost entry), once the section is held; null removes it. The module uses
/// it to prepare every thread that calls into a library under one of its locks.
NIMBARA_PLATFORM_API void SetOuterEntryHook(CRITICAL_SECTION* cs, void (*hook)());
}  // namespace platform
