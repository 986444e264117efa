// The lock guard and the lock-order checker over the module's process-wide locks.
#include <gtest/gtest.h>

#include <thread>

#include "nimbara/testing.h"
#include "server/critical_section_lock.h"

// These tests take the sections as clang's thread-safety analysis refuses on purpose: again on
// the thread that holds them, unlocked twice, in a wrong order. The analysis knows no
// re-entrant capability and tells the module's locks apart only by name.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wthread-safety-analysis"
#endif

namespace {

// Returns the module's own section, not a copy, so holds taken here count in the same order check
// as those of the module's code.
CRITICAL_SECTION& Lock(const char* name) { return *vexo::testing::Lock(name); }

TEST(LockThreads, AGuardLeavesItsSectionExactlyOnce) {
  CRITICAL_SECTION& access = Lock("NetCDFAccessLock");
  {
    vexo::CriticalSectionLock outer(access);
    {
      vexo::CriticalSectionLock guard(access);
      EXPECT_EQ(platform::HeldCount(&access), 2);
      guard.Unlock();
      EXPECT_EQ(platform::HeldCount(&access), 1);
      guard.Unlock();  // a second unlock does nothing
      EXPECT_EQ(platform::HeldCount(&access), 1);
    }  // and neither does the destructor
    EXPECT_EQ(platform::HeldCount(&access), 1);
  }
  EXPECT_EQ(platform::HeldCount(&access), 0);
  // Another thread can take it now.
  std::thread other([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&access));
    LeaveCriticalSection(&access);
  });
  other.join();
}

// Takes the locks from first to last in the permitted order, with the class table section
// innermost. Passing means simply that nothing aborts; the guards then leave in reverse order.
TEST(LockOrder, TheOrderOfTheOverviewPasses) {
  vexo::CriticalSectionLock statistics(Lock("StatisticsLock"));
  vexo::CriticalSectionLock access(Lock("NetCDFAccessLock"));
  vexo::CriticalSectionLock raster(Lock("RasterOpenLock"));
  vexo::CriticalSectionLock typed(Lock("TypedReadLock"));
  vexo::CriticalSectionLock units(Lock("UnitsLock"));
  EnterCriticalSection(vexo::testing::ClassTableSection());
  LeaveCriticalSection(vexo::testing::ClassTableSection());
}

TEST(LockOrder, ReentryIsAlwaysAllowedEvenAfterALaterLock) {
  vexo::CriticalSectionLock access(Lock("NetCDFAccessLock"));
  vexo::CriticalSectionLock typed(Lock("TypedReadLock"));
  // A first acquisition of this lock after TypedReadLock aborts, as the death test below shows.
  // Here the thread already owns it, so entering again cannot block and is accepted.
  vexo::CriticalSectionLock again(Lock("NetCDFAccessLock"));
  EXPECT_EQ(platform::HeldCount(&Lock("NetCDFAccessLock")), 2);
}

using LockOrderDeathTest = ::testing::Test;

TEST(LockOrderDeathTest, AWrongOrderAbortsWithBothNames) {
  // The threadsafe style runs the statement in a freshly started copy of the test binary, which
  // matters because other tests in this process start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* held;
    const char* taken;
  } rows[] = {
      {"NetCDFAccessLock", "StatisticsLock"},
      {"TypedReadLock", "NetCDFAccessLock"},
      {"UnitsLock", "TypedReadLock"},
      {"RasterOpenLock", "TableLock"},  // two view set-up locks are never nested
      {"FeatureClassLock", "RasterOpenLock"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.held) + " then " + row.taken);
    // The locks are taken in the child process, so none stays held in the parent between rows. The
    // pattern requires both names in order, the lock being taken first and the held one after it.
    EXPECT_DEATH(
        {
          vexo::CriticalSectionLock first(Lock(row.held));
          vexo::CriticalSectionLock second(Lock(row.taken));
        },
        std::string("lock order violation: taking ") + row.taken + ".*while holding " + row.held);
  }
  // The class table section comes last in the order, so even UnitsLock, the last of the named
  // locks in the passing test, may not follow it.
  EXPECT_DEATH(
      {
        EnterCriticalSection(vexo::testing::ClassTableSection());
        vexo::CriticalSectionLock late(Lock("UnitsLock"));
      },
      "taking UnitsLock.*while holding ClassTableLock");
}

}  // namespace
