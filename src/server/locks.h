// The process-wide locks, created at load and deleted at unload. Ranks (outermost first)
// are checked by the platform's lock-order checker: StatisticsLock 1, NetCDFAccessLock 2,
// RasterOpenLock / FeatureClassLock / TableLock 3, TypedReadLock 4, UnitsLock 5,
// ClassTableLock 6.
#pragma once

#include "qmbase/critical_section.h"
#include "win/critical_section.h"

namespace vexo {
extern CRITICAL_SECTION FeatureClassLock;
extern CRITICAL_SECTION StatisticsLock;
extern CRITICAL_SECTION RasterOpenLock;
extern CRITICAL_SECTION TableLock;
extern CRITICAL_SECTION TypedReadLock;
extern CRITICAL_SECTION UnitsLock;
extern CRITICAL_SECTION NetCDFAccessLock;
/// Guards the one-time build of the class-table index (a capability: see QmCriticalSection).
QmCriticalSection& ClassTableLock();

enum LockRank : int {
  kRankStatistics = 1,
  kRankNetCDFAccess = 2,
  kRankViewSetup = 3,  // RasterOpenLock, FeatureClassLock, TableLock
  kRankTypedRead = 4,
  kRankUnits = 5,
  kRankClassTable = 6,
};

/// Creates the seven sections (spin count 4000) and ClassTableLock, in table order.
void InitializeLocks();
/// Deletes them in reverse order of creation.
void DeleteLocks();
}  // namespace vexo
