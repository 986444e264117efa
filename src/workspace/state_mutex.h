// The small lock of a workspace's connection state (its path texts, held property set, browse
// name and factory): held only to copy or swap those fields, never while calling out, so it
// nests inside every other lock of the module.
#pragma once

#include <mutex>

#include "win/thread_annotations.h"

namespace vexo {

class CAPABILITY("mutex") StateMutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

/// Holds a StateMutex for its scope.
class SCOPED_CAPABILITY StateLock {
 public:
  explicit StateLock(StateMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~StateLock() RELEASE() { mutex_.Unlock(); }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  StateMutex& mutex_;
};

}  // namespace vexo
