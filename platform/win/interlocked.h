// Interlocked operations and a full memory fence, on 32-bit LONGs as the host has them.
#pragma once

#include <atomic>

#include "com/types.h"

// Wraps the compiler's atomic builtins, all sequentially consistent, under the Windows names.
// Increment and decrement return the new value, while the two exchanges return the value that was
// there before.
inline LONG InterlockedIncrement(volatile LONG* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// On a mismatch the builtin stores the value it found in comparand; on success comparand already
// equals it. Either way the old value is returned, so the caller detects success by comparing.
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}
inline ULONG InterlockedIncrement(volatile ULONG* target) {
  return __atomic_add_fetch(target, 1u, __ATOMIC_SEQ_CST);
}
inline ULONG InterlockedDecrement(volatile ULONG* target) {
  return __atomic_sub_fetch(target, 1u, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedRead(const volatile LONG* target) {
  return __atomic_load_n(target, __ATOMIC_SEQ_CST);
}
inline void MemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
