#include "server/locks.h"

#include <new>

#include "server/hdf5_error_printing.h"

namespace vexo {
constinit CRITICAL_SECTION FeatureClassLock;
constinit CRITICAL_SECTION StatisticsLock;
constinit CRITICAL_SECTION RasterOpenLock;
constinit CRITICAL_SECTION TableLock;
constinit CRITICAL_SECTION TypedReadLock;
constinit CRITICAL_SECTION UnitsLock;
constinit CRITICAL_SECTION NetCDFAccessLock;

namespace {
// Raw aligned storage lets InitializeLocks and DeleteLocks decide when the constructor and
// destructor run, instead of static initialization and exit.
alignas(QmCriticalSection) unsigned char g_class_table_lock_storage[sizeof(QmCriticalSection)];
QmCriticalSection* g_class_table_lock = nullptr;

struct LockRow {
  CRITICAL_SECTION* section;
  int rank;
  const char* name;
};
// Creation order of the sections.
const LockRow kLocks[] = {
    {&FeatureClassLock, kRankViewSetup, "FeatureClassLock"},
    {&StatisticsLock, kRankStatistics, "StatisticsLock"},
    {&RasterOpenLock, kRankViewSetup, "RasterOpenLock"},
    {&TableLock, kRankViewSetup, "TableLock"},
    {&TypedReadLock, kRankTypedRead, "TypedReadLock"},
    {&UnitsLock, kRankUnits, "UnitsLock"},
    {&NetCDFAccessLock, kRankNetCDFAccess, "NetCDFAccessLock"},
};
}  // namespace

// Callable only between InitializeLocks and DeleteLocks; outside that span the pointer is null.
QmCriticalSection& ClassTableLock() { return *g_class_table_lock; }

void InitializeLocks() {
  for (const auto& row : kLocks) {
    InitializeCriticalSectionAndSpinCount(row.section, 4000);
    platform::SetLockRank(row.section, row.rank, row.name);
  }
  // Every thread that calls netCDF-C holds this lock: its first entry silences HDF5 there.
  platform::SetOuterEntryHook(&NetCDFAccessLock, &TurnOffHdf5ErrorPrintingOnThisThread);
  g_class_table_lock = new (g_class_table_lock_storage) QmCriticalSection();
  platform::SetLockRank(g_class_table_lock->Section(), kRankClassTable, "ClassTableLock");
}

void DeleteLocks() {
  if (g_class_table_lock) {
    g_class_table_lock->~QmCriticalSection();
    g_class_table_lock = nullptr;
  }
  for (auto it = std::rbegin(kLocks); it != std::rend(kLocks); ++it) DeleteCriticalSection(it->section);
}
}  // namespace vexo
