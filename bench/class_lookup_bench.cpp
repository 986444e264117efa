// The class lookup that every object creation of the host goes through.
#include <benchmark/benchmark.h>

#include "com/com_ptr.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"

namespace {

void BM_DllGetClassObject(benchmark::State& state) {
  const CLSID* const classes[] = {&CLSID_NetCDFWorkspace, &CLSID_NetCDFUtil, &CLSID_NetCDFMetadataExtractor,
                                  &CLSID_NetCDFTableName};
  size_t i = 0;
  for (auto _ : state) {
    IClassFactory* factory = nullptr;
    DllGetClassObject(*classes[i++ % 4], IClassFactory::iid, reinterpret_cast<void**>(&factory));
    benchmark::DoNotOptimize(factory);
    factory->Release();
  }
}
BENCHMARK(BM_DllGetClassObject);

void BM_UnknownClassLookup(benchmark::State& state) {
  constexpr CLSID kStranger = make_guid("{11111111-2222-3333-4444-555555555555}");
  for (auto _ : state) {
    void* out = nullptr;
    benchmark::DoNotOptimize(DllGetClassObject(kStranger, IClassFactory::iid, &out));
  }
}
BENCHMARK(BM_UnknownClassLookup);

// Creation by class id through the platform, as the module creates its NetCDFUtil objects.
void BM_CreateNetCDFUtilByClassId(benchmark::State& state) {
  vexoDllRegisterServer();
  for (auto _ : state) {
    ComPtr<INetCDFUtilImpl> util;
    qm::QmCreateInstance(CLSID_NetCDFUtil, util.put());
    benchmark::DoNotOptimize(util.get());
  }
}
BENCHMARK(BM_CreateNetCDFUtilByClassId);

}  // namespace
