// CriticalSectionLock: enters a process-wide section and leaves it exactly once, also
// when unlocked early and again at the end of its scope.
#pragma once

#include "win/critical_section.h"
#include "win/interlocked.h"
#include "win/thread_annotations.h"

namespace vexo {

/// A scoped capability: clang's thread-safety analysis treats the section as held from the
/// constructor to Unlock() or the end of the scope.
class SCOPED_CAPABILITY CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) ACQUIRE(section) : section_(&section) {
    EnterCriticalSection(section_);
  }
  ~CriticalSectionLock() RELEASE() { Unlock(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  // Leaves only on the first call; the analysis cannot follow the count.
  void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
    if (InterlockedDecrement(&hold_count_) == 0) LeaveCriticalSection(section_);
  }

 private:
  CRITICAL_SECTION* section_;
  volatile LONG hold_count_ = 1;
};

}  // namespace vexo
