// CriticalSectionLock: enters a process-wide section and leaves it exactly once, also
// when unlocked early and again at the end of its scope.
#pragma once

#include "win/critical_section.h"
#include "win/interlocked.h"

namespace vexo {

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) : section_(&section) {
    EnterCriticalSection(section_);
  }
  ~CriticalSectionLock() { Unlock(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  void Unlock() {
    if (InterlockedDecrement(&hold_count_) == 0) LeaveCriticalSection(section_);
  }

 private:
  CRITICAL_SECTION* section_;
  volatile LONG hold_count_ = 1;
};

}  // namespace vexo
