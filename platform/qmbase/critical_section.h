// QmCriticalSection and its scoped guard QmAutoLock.
#pragma once

#include "win/critical_section.h"

// Owns a critical section for the whole life of the object; it cannot be copied, since the system
// structure must stay at its address. Each Enter needs a Leave on the same thread.
class NIMBARA_PLATFORM_API QmCriticalSection {
 public:
  explicit QmCriticalSection(DWORD spin_count = 0) { InitializeCriticalSectionAndSpinCount(&cs_, spin_count); }
  ~QmCriticalSection() { DeleteCriticalSection(&cs_); }
  QmCriticalSection(const QmCriticalSection&) = delete;
  QmCriticalSection& operator=(const QmCriticalSection&) = delete;

  void Enter() { EnterCriticalSection(&cs_); }
  void Leave() { LeaveCriticalSection(&cs_); }
  CRITICAL_SECTION* Section() { return &cs_; }

 private:
  CRITICAL_SECTION cs_;
};

// Leaves the section on every way out of the scope, exceptions included. It keeps a reference, so
// the section must outlive the guard.
class QmAutoLock {
 public:
  explicit QmAutoLock(QmCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~QmAutoLock() { cs_.Leave(); }
  QmAutoLock(const QmAutoLock&) = delete;
  QmAutoLock& operator=(const QmAutoLock&) = delete;

 private:
  QmCriticalSection& cs_;
};
