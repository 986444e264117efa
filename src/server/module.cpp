// Module entry: the class table and its index, DllGetClassObject and DllCanUnloadNow, the
// emulated DllMain, and the order in which load and unload set up and tear down the
// module's state.
#include <cstdlib>
#include <new>

#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/testing.h"
#include "qmbase/vexo_services.h"
#include "raster/raster_band.h"
#include "raster/raster_dataset.h"
#include "server/class_factory.h"
#include "server/class_table.h"
#include "server/locks.h"
#include "server/module_state.h"
#include "server/string_resources.h"
#include "units/netcdf_util.h"
#include "views/feature_class_name.h"
#include "views/raster_dataset_name.h"
#include "views/table_name.h"
#include "win/interlocked.h"
#include "win/module.h"
#include "win/thread_annotations.h"
#include "workspace/metadata_extractor.h"
#include "workspace/workspace_class.h"

namespace vexo {

volatile LONG ModuleObjectCount = 0;
HMODULE ModuleHandle = nullptr;
HMODULE ResourceModule = nullptr;

namespace {

// Source data for one ClassTable row; InitClassTable calls make_factory and stores the result
// beside the other two fields.
struct RowClass {
  const CLSID* class_id;
  const char16_t* class_name;
  IClassFactory* (*make_factory)();
};

// Gives each class a plain function of the same signature, so factories of different types fit one
// array. A failed new throws, and InitClassTable catches it.
template <class T>
IClassFactory* MakeFactory() {
  return new ClassFactory<T>();
}

const RowClass kRows[] = {
    {&CLSID_NetCDFWorkspace, u"NetCDFWorkspace", &MakeFactory<WorkspaceClass>},
    {&CLSID_NetCDFRasterDataset, u"NetCDFRasterDataset", &MakeFactory<NetCDFRasterDataset>},
    {&CLSID_NetCDFRasterBand, u"NetCDFRasterBand", &MakeFactory<NetCDFRasterBand>},
    {&CLSID_NetCDFRasterDatasetName, u"NetCDFRasterDatasetName", &MakeFactory<NetCDFRasterDatasetName>},
    {&CLSID_NetCDFFeatureClassName, u"NetCDFFeatureClassName", &MakeFactory<NetCDFFeatureClassName>},
    {&CLSID_NetCDFTableName, u"NetCDFTableName", &MakeFactory<NetCDFTableName>},
    {&CLSID_NetCDFUtil, u"NetCDFUtil", &MakeFactory<NetCDFUtil>},
    {&CLSID_NetCDFMetadataExtractor, u"NetCDFMetadataExtractor", &MakeFactory<NetCDFMetadataExtractor>},
};
// Excludes the terminator: ClassTable has kRowCount + 1 entries, and the last stays empty to stop
// the walks over class_id and class_name.
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// ---- the index ------------------------------------------------------------------------------
struct ClassTableIndex {
  // Open-addressed slots pointing into ClassTable; the index owns the array but not the rows. A
  // null slot ends a probe run.
  ClassTableEntry** slots = nullptr;
  // Must be a power of two, because slot_count - 1 serves as the mask for Data1.
  uint32_t slot_count = 0;
};

// The index and the notify list are written once, by BuildIndex under ClassTableLock, and
// read without a lock once g_index_ready is set (after a full fence), and at exit.
ClassTableIndex* g_index = nullptr;
bool g_index_mode = true;
volatile LONG g_index_ready = 0;
int g_index_builds GUARDED_BY(ClassTableLock()) = 0;

// Rows whose factories DllCanUnloadNow asks for IUnloadNotify. The list owns its pointer array,
// while the rows stay in ClassTable.
struct UnloadNotifyList {
  ClassTableEntry** rows = nullptr;
  int count = 0;
  int capacity = 0;
};
UnloadNotifyList g_notify;

constexpr IID kUnloadNotifyIid = make_guid("{932AB930-A190-11D1-8467-0000F875B9C6}");
struct IUnloadNotify : IUnknown {
  virtual HRESULT OnUnload() = 0;  // 1

 protected:
  ~IUnloadNotify() = default;
};

void FreeIndex() {
  if (g_index) {
    delete[] g_index->slots;
    delete g_index;
    g_index = nullptr;
  }
}

void FreeNotifyList() {
  delete[] g_notify.rows;
  g_notify = {};
}

// Grows a full array by half, and by at least one so that capacity 0 or 1 still grows: 0, 1, 2, 3,
// 4, 6, 9.
void AppendNotify(ClassTableEntry* row) {
  if (g_notify.count == g_notify.capacity) {
    int grown = g_notify.capacity + (g_notify.capacity / 2 > 0 ? g_notify.capacity / 2 : 1);
    auto* rows = new ClassTableEntry*[static_cast<size_t>(grown)];
    for (int i = 0; i < g_notify.count; ++i) rows[i] = g_notify.rows[i];
    delete[] g_notify.rows;
    g_notify.rows = rows;
    g_notify.capacity = grown;
  }
  g_notify.rows[g_notify.count++] = row;
}

void BuildIndex() REQUIRES(ClassTableLock()) {
  int rows = 0, notify = 0;
  for (ClassTableEntry* e = ClassTable; e->class_id; ++e) {
    ++rows;
    if (e->notify_on_unload) ++notify;
  }
  FreeNotifyList();
  if (notify > 0) {
    g_notify.rows = new ClassTableEntry*[static_cast<size_t>(notify)];
    g_notify.capacity = notify;
  }
  if (rows > 5) {
    uint32_t slots = 16;
    while (slots < static_cast<uint32_t>(rows) * 2) slots *= 2;
    auto* index = new ClassTableIndex;
    index->slots = new (std::nothrow) ClassTableEntry*[slots]();
    if (index->slots == nullptr) {
      delete index;
      throw std::bad_alloc();
    }
    index->slot_count = slots;
    FreeIndex();
    g_index = index;
  } else {
    g_index_mode = false;
  }
  for (ClassTableEntry* e = ClassTable; e->class_id; ++e) {
    if (e->notify_on_unload) AppendNotify(e);
    if (g_index_mode && !e->category_row) {
      const uint32_t mask = g_index->slot_count - 1;
      uint32_t slot = e->class_id->Data1 & mask;
      uint32_t probe = slot;
      while (probe < g_index->slot_count && g_index->slots[probe] != nullptr) ++probe;
      if (probe >= g_index->slot_count) {
        probe = 0;
        while (g_index->slots[probe] != nullptr) ++probe;
      }
      g_index->slots[probe] = e;
    }
  }
  ++g_index_builds;
}

// Follows the same probe order as BuildIndex: from the home slot to the end, then from slot 0 up
// to the home slot. Category rows are not found in either mode.
ClassTableEntry* FindRow(REFCLSID clsid) {
  if (!g_index_mode) {
    for (ClassTableEntry* e = ClassTable; e->class_id; ++e)
      if (*e->class_id == clsid && !e->category_row) return e;
    return nullptr;
  }
  const uint32_t mask = g_index->slot_count - 1;
  const uint32_t start = clsid.Data1 & mask;
  for (uint32_t s = start; s < g_index->slot_count; ++s) {
    ClassTableEntry* e = g_index->slots[s];
    // Single rows are never taken out of the index, so an empty slot proves that the id was not
    // placed further along. The full id is compared because different ids can share a home slot.
    if (e == nullptr) return nullptr;
    if (*e->class_id == clsid) return e;
  }
  for (uint32_t s = 0; s < start; ++s) {
    ClassTableEntry* e = g_index->slots[s];
    if (e == nullptr) return nullptr;
    if (*e->class_id == clsid) return e;
  }
  return nullptr;
}

// ---- static initialisation and the exit list ------------------------------------------------
void ReleaseRows() {
  // Includes the terminator and copes with a partly filled table, since entries without a factory
  // are merely reset.
  for (int i = kRowCount; i >= 0; --i) {
    ClassTableEntry& e = ClassTable[i];
    if (e.factory) e.factory->Release();
    e = ClassTableEntry{};
  }
}

void DestroyClassTableLock() { DeleteLocks(); }

// Fills the table from kRows, which hands each factory's reference to its row until ReleaseRows.
// If creating one fails, the rows already filled are released and the table is left empty.
bool InitClassTable() {
  for (int i = 0; i < kRowCount; ++i) {
    IClassFactory* factory = nullptr;
    try {
      factory = kRows[i].make_factory();
    } catch (...) {
      ReleaseRows();
      return false;
    }
    ClassTable[i] = ClassTableEntry{};
    ClassTable[i].class_id = kRows[i].class_id;
    ClassTable[i].class_name = kRows[i].class_name;
    ClassTable[i].factory = factory;
  }
  ClassTable[kRowCount] = ClassTableEntry{};
  return true;
}

// The result of InitClassTable is not needed here: after a failure the table is empty, so class
// lookups simply find no row.
bool StaticInitialize() {
  InitClassTable();
  InitializeLocks();
  // Run last first at exit: index, notify list, locks, rows.
  std::atexit(ReleaseRows);
  std::atexit(DestroyClassTableLock);
  std::atexit(FreeNotifyList);
  std::atexit(FreeIndex);
  return true;
}

}  // namespace

ClassTableEntry ClassTable[kRowCount + 1];
// Must stay below ClassTable: definitions in one translation unit are initialised in order, and
// this initialiser writes the rows.
const bool g_static_init = StaticInitialize();

// Double-checked: the first test avoids the lock once the index exists, and the second stops a
// thread that waited for the lock from building again. If BuildIndex throws, the flag stays 0 and
// the next call retries.
void EnsureClassTableIndex() {
  if (InterlockedRead(&g_index_ready)) return;
  QmAutoLock lock(ClassTableLock());
  if (InterlockedRead(&g_index_ready)) return;
  BuildIndex();
  MemoryBarrier();
  InterlockedExchange(&g_index_ready, 1);
}

// ---- DllMain ------------------------------------------------------------------------------
BOOL DllMain(HMODULE module, DWORD reason, void*) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      DisableThreadLibraryCalls(module);
      ModuleHandle = module;
      platform::RegisterStringTable(module, kStringTable, std::size(kStringTable));
      HMODULE localized = VEXOLocale::LoadLocalizedRes(module);
      // Without a localized module the module itself supplies the strings, so ResourceModule
      // equals ModuleHandle.
      ResourceModule = localized ? localized : module;
      break;
    }
    case DLL_PROCESS_DETACH:
      // Only a separately loaded resource module is freed; freeing the module's own handle here
      // would release a reference that attach did not take.
      if (ResourceModule && ResourceModule != ModuleHandle) FreeLibrary(ResourceModule);
      ResourceModule = nullptr;
      platform::UnregisterStringTable(module);
      break;
    default:
      break;
  }
  return TRUE;
}

namespace {
// Stands in for the loader's calls of DllMain: constructed after the class table (same
// translation unit, later definition), destroyed before the exit list's entries above.
struct ProcessAttach {
  // The address of one of the module's own functions serves to find the module's handle.
  ProcessAttach() { DllMain(platform::ModuleFromAddress(reinterpret_cast<const void*>(&DllGetClassObject)), DLL_PROCESS_ATTACH, nullptr); }
  ~ProcessAttach() { DllMain(ModuleHandle, DLL_PROCESS_DETACH, nullptr); }
};
const ProcessAttach g_process_attach;
}  // namespace

}  // namespace vexo

// ---- exported entry points ----------------------------------------------------------------
using namespace vexo;

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  try {
    EnsureClassTableIndex();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ClassTableEntry* row = FindRow(clsid);
  if (row == nullptr || row->factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return row->factory->QueryInterface(iid, ppv);
}

// Building the index first also fills g_notify. If memory runs out the answer is S_FALSE, which
// keeps the module loaded.
HRESULT DllCanUnloadNow() {
  try {
    EnsureClassTableIndex();
  } catch (const std::bad_alloc&) {
    return S_FALSE;
  }
  for (int i = 0; i < g_notify.count; ++i) {
    ComPtr<IUnloadNotify> notify;
    if (SUCCEEDED(g_notify.rows[i]->factory->QueryInterface(kUnloadNotifyIid, notify.put_void())))
      notify->OnUnload();
  }
  // Read after the OnUnload calls, so objects released during them no longer count.
  return InterlockedRead(&ModuleObjectCount) > 0 ? S_FALSE : S_OK;
}

HRESULT DllRegisterServer() { return S_OK; }
HRESULT DllUnregisterServer() { return S_OK; }

// ---- test interface -----------------------------------------------------------------------
namespace vexo::testing {
LONG ModuleObjectCount() { return InterlockedRead(&vexo::ModuleObjectCount); }
int ClassTableSlotCount() {
  EnsureClassTableIndex();
  return g_index_mode && g_index ? static_cast<int>(g_index->slot_count) : 0;
}
int ClassTableIndexBuilds() {
  QmAutoLock lock(ClassTableLock());
  return g_index_builds;
}
std::u16string LoadResourceString(UINT id) {
  char16_t buffer[256];
  int n = LoadStringW(ResourceModule, id, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n));
}
bool UsesLocalizedResources() { return ResourceModule != nullptr && ResourceModule != ModuleHandle; }
CRITICAL_SECTION* Lock(const char* name) {
  const std::string n = name ? name : "";
  if (n == "FeatureClassLock") return &FeatureClassLock;
  if (n == "StatisticsLock") return &StatisticsLock;
  if (n == "RasterOpenLock") return &RasterOpenLock;
  if (n == "TableLock") return &TableLock;
  if (n == "TypedReadLock") return &TypedReadLock;
  if (n == "UnitsLock") return &UnitsLock;
  if (n == "NetCDFAccessLock") return &NetCDFAccessLock;
  return nullptr;
}
CRITICAL_SECTION* ClassTableSection() { return ClassTableLock().Section(); }
}  // namespace vexo::testing

// A count of zero or less gives an empty string, and the buffer limits the text to 255 characters
// plus the terminator.
std::u16string vexo::LoadResourceText(UINT id) {
  char16_t buffer[256];
  int n = LoadStringW(ResourceModule, id, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}
