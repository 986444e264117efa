#include "win/critical_section.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
#ifdef NIMBARA_LOCK_ORDER_CHECK
std::atomic<bool> g_checking{true};
#else
std::atomic<bool> g_checking{false};
#endif

struct Held {
  CRITICAL_SECTION* cs;
  int depth;
};
// Needs no lock, being private to its thread. Pointers from Find go stale when an entry is added
// or erased.
thread_local std::vector<Held> t_held;

Held* Find(const CRITICAL_SECTION* cs) {
  for (auto& h : t_held)
    if (h.cs == cs) return &h;
  return nullptr;
}

void CheckOrder(CRITICAL_SECTION* cs) {
  if (cs->rank <= 0 || !g_checking.load(std::memory_order_relaxed)) return;
  for (const auto& h : t_held) {
    // Equal ranks also abort: holding rank 20, a thread may take 30 but not 20 or 10.
    if (h.cs->rank > 0 && h.cs->rank >= cs->rank) {
      std::fprintf(stderr,
                   "lock order violation: taking %s (rank %d) while holding %s (rank %d); "
                   "locks must be taken in rising rank order\n",
                   cs->name, cs->rank, h.cs->name, h.cs->rank);
      std::fflush(stderr);
      std::abort();
    }
  }
}

void NoteEntered(CRITICAL_SECTION* cs) {
  if (Held* h = Find(cs)) {
    ++h->depth;
    return;
  }
  t_held.push_back({cs, 1});
  if (cs->outer_entry_hook) cs->outer_entry_hook();
}
}  // namespace

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spin) {
  if (cs == nullptr) return FALSE;
  cs->spin_count = spin;
  cs->initialized = true;
  return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* cs) { InitializeCriticalSectionAndSpinCount(cs, 0); }

// The primitives themselves: the analysis takes their annotations (critical_section.h) on trust.
void EnterCriticalSection(CRITICAL_SECTION* cs) NO_THREAD_SAFETY_ANALYSIS {
  if (Find(cs) == nullptr) CheckOrder(cs);
  cs->mutex.lock();
  NoteEntered(cs);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) NO_THREAD_SAFETY_ANALYSIS {
  if (Find(cs) == nullptr) CheckOrder(cs);
  if (!cs->mutex.try_lock()) return FALSE;
  NoteEntered(cs);
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) NO_THREAD_SAFETY_ANALYSIS {
  for (auto it = t_held.begin(); it != t_held.end(); ++it) {
    if (it->cs == cs) {
      if (--it->depth == 0) t_held.erase(it);
      break;
    }
  }
  cs->mutex.unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (cs) cs->initialized = false;
}

namespace platform {
void SetLockRank(CRITICAL_SECTION* cs, int rank, const char* name) {
  cs->rank = rank;
  cs->name = name ? name : "";
}
void SetLockOrderChecking(bool on) { g_checking.store(on); }
bool LockOrderCheckingEnabled() { return g_checking.load(); }
int HeldCount(const CRITICAL_SECTION* cs) {
  const Held* h = Find(cs);
  return h ? h->depth : 0;
}
void SetOuterEntryHook(CRITICAL_SECTION* cs, void (*hook)()) { cs->outer_entry_hook = hook; }
}  // namespace platform
