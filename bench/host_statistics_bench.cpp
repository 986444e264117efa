// What a band scan pays per cell for the host's statistics objects: one call of the
// accumulator (against the same accumulation written inline) and one of the unique values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "com/com_ptr.h"
#include "host/statistics.h"
#include "host/unique_values.h"
#include "qmbase/create_instance.h"

namespace {
constexpr size_t kCells = 1 << 20;

std::vector<float> Cells() {
  std::vector<float> cells(kCells);
  uint32_t state = 12345;
  for (float& cell : cells) {
    state = state * 1664525u + 1013904223u;
    cell = 280.0f + static_cast<float>(state >> 8) * 1e-6f;
  }
  return cells;
}

void BM_AccumulatorPerCell(benchmark::State& state) {
  const std::vector<float> cells = Cells();
  ComPtr<IStatisticsAccumulator> accumulator;
  qm::QmCreateInstance(CLSID_StatisticsAccumulator, accumulator.put());
  for (auto _ : state) {
    accumulator->Initialize(-1);
    for (float cell : cells) accumulator->AddValue(cell);
    double mean = 0;
    accumulator.As<IStatisticsResults>()->get_Mean(&mean);
    benchmark::DoNotOptimize(mean);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCells));
}
BENCHMARK(BM_AccumulatorPerCell);

// The same figures by the same accumulation, without the call.
void BM_InlineAccumulationPerCell(benchmark::State& state) {
  const std::vector<float> cells = Cells();
  for (auto _ : state) {
    platform::RunningStatistics running;
    for (float cell : cells) running.Add(cell);
    benchmark::DoNotOptimize(running.Read().mean);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCells));
}
BENCHMARK(BM_InlineAccumulationPerCell);

// Land-cover-like cells (runs of one class) and cells that change at every step.
void BM_UniqueValuesPerCell(benchmark::State& state) {
  const bool runs = state.range(0) != 0;
  std::vector<LONG> cells(kCells);
  uint32_t seed = 7;
  for (size_t i = 0; i < kCells; ++i) {
    seed = seed * 1664525u + 1013904223u;
    cells[i] = runs ? static_cast<LONG>((i / 16) % 24) : static_cast<LONG>(seed % 4096);
  }
  for (auto _ : state) {
    ComPtr<IUniqueValues> values;
    qm::QmCreateInstance(CLSID_UniqueValues, values.put());
    for (LONG cell : cells) values->AddValue(cell, 1);
    LONG n = 0;
    values->get_Count(&n);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCells));
}
BENCHMARK(BM_UniqueValuesPerCell)->Arg(1)->Arg(0);

}  // namespace
