// ValueToDate per value over a million stored values: by the own calendar arithmetic, and by
// the UDUNITS fall-back (units with a packed reference date, which only UDUNITS reads), whose
// sessions must reuse the database loaded once per process.
#include <benchmark/benchmark.h>

#include "com/com_ptr.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

constexpr int64_t kValues = 1'000'000;

ComPtr<IPropertySet> Description(const char16_t* units, const char16_t* calendar) {
  ComPtr<IPropertySet> set;
  qm::QmCreateInstance(CLSID_PropertySet, set.put());
  qm::BString units_key(u"units"), calendar_key(u"calendar");
  set->SetProperty(units_key.get(), qm::Variant::Text(units));
  set->SetProperty(calendar_key.get(), qm::Variant::Text(calendar));
  return set;
}

void ConvertValues(benchmark::State& state, const char16_t* units) {
  vexoDllRegisterServer();
  ComPtr<INetCDFUtilImpl> util;
  qm::QmCreateInstance(CLSID_NetCDFUtil, util.put());
  const auto description = Description(units, u"standard");
  {
    qm::Variant warm;  // the unit table and UDUNITS-2's database, once
    util->ValueToDate(description.get(), qm::Variant::R8(0.0), &warm);
  }
  for (auto _ : state) {
    for (int64_t i = 0; i < kValues; ++i) {
      qm::Variant date;
      util->ValueToDate(description.get(), qm::Variant::R8(static_cast<double>(i % 40000) + 0.25), &date);
      benchmark::DoNotOptimize(date.date);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.iterations() * kValues),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ValueToDateOwnArithmetic(benchmark::State& state) { ConvertValues(state, u"days since 1900-01-01"); }
BENCHMARK(BM_ValueToDateOwnArithmetic)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ValueToDateUdunitsFallback(benchmark::State& state) { ConvertValues(state, u"days since 19000101"); }
BENCHMARK(BM_ValueToDateUdunitsFallback)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
