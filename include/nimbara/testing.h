// The module's small test interface: internal state that no COM path shows, exported only
// in builds with NIMBARA_TEST_API.
#pragma once

#include <string>

#include "com/types.h"

#ifdef NIMBARA_TEST_API
#define NIMBARA_TEST_EXPORT __attribute__((visibility("default")))
#else
#define NIMBARA_TEST_EXPORT
#endif

struct CRITICAL_SECTION;

namespace vexo::testing {
NIMBARA_TEST_EXPORT LONG ModuleObjectCount();
/// Slot count of the class-table index after it is built (0 when linear lookups are used).
NIMBARA_TEST_EXPORT int ClassTableSlotCount();
/// How many times the index was built (once per process).
NIMBARA_TEST_EXPORT int ClassTableIndexBuilds();
/// A string resource of the module, as its category texts are loaded.
NIMBARA_TEST_EXPORT std::u16string LoadResourceString(UINT id);
/// True when the resource module is a localized library, not the module itself.
NIMBARA_TEST_EXPORT bool UsesLocalizedResources();
/// The module's process-wide locks by name ("NetCDFAccessLock", ...); null for other names.
NIMBARA_TEST_EXPORT CRITICAL_SECTION* Lock(const char* name);
NIMBARA_TEST_EXPORT CRITICAL_SECTION* ClassTableSection();
}  // namespace vexo::testing

struct IUnknown;
namespace vexo::testing {
/// A framework object whose destructor takes and drops a reference to itself (as cleanup
/// code that hands the object around may do); `destroyed` counts its destructions.
NIMBARA_TEST_EXPORT IUnknown* CreateReentrantProbe(int* destroyed);
}  // namespace vexo::testing

#include <vector>
struct IDataset;
struct IEnumDataset;
struct IEnumRelationshipClass;
struct IEnumBSTR;
namespace vexo::testing {
/// The framework's enumerators, over what a test hands them.
NIMBARA_TEST_EXPORT IEnumDataset* MakeDatasetEnumerator(const std::vector<IDataset*>& items);
NIMBARA_TEST_EXPORT IEnumRelationshipClass* MakeEmptyRelationshipEnumerator();
NIMBARA_TEST_EXPORT IEnumBSTR* MakeStringEnumerator(const std::vector<std::u16string>& texts);
}  // namespace vexo::testing

#include <cstdint>
namespace vexo::testing {
/// Lowers (or, with 0, restores) the memory budget of reads sized from a file.
NIMBARA_TEST_EXPORT void SetMemoryBudget(uint64_t bytes);
NIMBARA_TEST_EXPORT uint64_t MemoryBudget();
}  // namespace vexo::testing

namespace vexo::testing {
/// The module's check of a local path before netCDF-C may open it: 0 openable, 1 not a
/// regular file, 2 unreadable, 3 a damaged classic-family header.
NIMBARA_TEST_EXPORT int CheckLocalFile(const std::string& native_path);
/// netCDF-C's HTTP connect and transfer timeouts (seconds) for later opens of addresses,
/// where the user's netCDF-C configuration does not set them; 0 and 0 restore the defaults.
NIMBARA_TEST_EXPORT void SetHttpTimeouts(int connect_seconds, int transfer_seconds);
}  // namespace vexo::testing
