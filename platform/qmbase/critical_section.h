// QmCriticalSection and its scoped guard QmAutoLock, both known to clang's thread-safety
// analysis: the section is a capability, the guard holds it for its scope.
#pragma once

#include "win/critical_section.h"
#include "win/thread_annotations.h"

class CAPABILITY("mutex") NIMBARA_PLATFORM_API QmCriticalSection {
 public:
  explicit QmCriticalSection(DWORD spin_count = 0) { InitializeCriticalSectionAndSpinCount(&cs_, spin_count); }
  ~QmCriticalSection() { DeleteCriticalSection(&cs_); }
  QmCriticalSection(const QmCriticalSection&) = delete;
  QmCriticalSection& operator=(const QmCriticalSection&) = delete;

  // The analysis sees the section object as the capability, not its inner critical section.
  void Enter() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { EnterCriticalSection(&cs_); }
  void Leave() RELEASE() NO_THREAD_SAFETY_ANALYSIS { LeaveCriticalSection(&cs_); }
  /// The inner section; entering it holds this object.
  CRITICAL_SECTION* Section() RETURN_CAPABILITY(this) { return &cs_; }

 private:
  CRITICAL_SECTION cs_;
};

class SCOPED_CAPABILITY QmAutoLock {
 public:
  explicit QmAutoLock(QmCriticalSection& cs) ACQUIRE(cs) : cs_(cs) { cs_.Enter(); }
  ~QmAutoLock() RELEASE() { cs_.Leave(); }
  QmAutoLock(const QmAutoLock&) = delete;
  QmAutoLock& operator=(const QmAutoLock&) = delete;

 private:
  QmCriticalSection& cs_;
};
