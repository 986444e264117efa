// Band statistics from several threads at once: bands of one dataset scanned side by side,
// one band asked from several threads, beside readers of pixel blocks of the same bands and a
// thread that disconnects the workspace between their reads. The lock-order checker is on.
#include <gtest/gtest.h>

#include <netcdf>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "band_statistics_fixture.h"
#include "win/critical_section.h"

namespace {

using namespace nimbara::test;

constexpr int kBands = 8;
constexpr size_t kRows = 300, kColumns = 1100;  // two tiles across, two row bands down

struct Plain {
  double minimum, maximum, mean;
};

// Band b holds (i % 1000) + 1000 b in cell i, except a fill cell every 97th.
fs::path WriteBands(const TempDir& dir, std::vector<Plain>& expected) {
  const fs::path path = dir / "bands.nc";
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const netCDF::NcDim band = file.addDim("band", kBands);
  const netCDF::NcDim y = file.addDim("y", kRows);
  const netCDF::NcDim x = file.addDim("x", kColumns);
  std::vector<short> cells(kBands * kRows * kColumns);
  for (int b = 0; b < kBands; ++b) {
    double lo = 1e9, hi = -1e9, sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < kRows * kColumns; ++i) {
      const bool fill = i % 97 == 0;
      const short v = fill ? short{-1} : static_cast<short>(i % 1000 + 1000 * static_cast<size_t>(b));
      cells[static_cast<size_t>(b) * kRows * kColumns + i] = v;
      if (fill) continue;
      lo = std::min(lo, static_cast<double>(v));
      hi = std::max(hi, static_cast<double>(v));
      sum += v;
      ++n;
    }
    expected.push_back({lo, hi, sum / static_cast<double>(n)});
  }
  netCDF::NcVar v = file.addVar("v", netCDF::ncShort, {band, y, x});
  v.putAtt("_FillValue", netCDF::ncShort, short{-1});
  v.putVar(cells.data());
  return path;
}

TEST(BandStatisticsThreads, BandsOfOneDatasetBesideReadersAndDisconnects) {
  ASSERT_TRUE(platform::LockOrderCheckingEnabled());
  TempDir dir;
  std::vector<Plain> expected;
  BandFile file(WriteBands(dir, expected));
  ProgressRecorder progress(file.impl());
  const ViewSpec view{u"v", u"x", u"y", u"band"};
  auto shared = file.Band(view, 3);  // one band asked by several threads at once

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> threads;
  for (int b = 0; b < kBands; ++b) {
    threads.emplace_back([&, b] {
      for (int round = 0; round < 2; ++round) {
        auto band = file.Band(view, b);
        const Figures f = StatisticsOf(band.get());
        if (f.minimum != expected[b].minimum || f.maximum != expected[b].maximum ||
            std::fabs(f.mean - expected[b].mean) > 1e-9 * std::fabs(expected[b].mean))
          ++failures;
        if (b % 2 == 0) {
          VARIANT_BOOL has = VARIANT_FALSE;
          ComPtr<ITable> table;
          if (FAILED(band->HasAttributeTable(&has)) || FAILED(band->GetAttributeTable(table.put())) || !table)
            ++failures;
        }
      }
    });
  }
  for (int k = 0; k < 3; ++k) {
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round) {
        const Figures f = StatisticsOf(shared.get());
        if (f.minimum != expected[3].minimum) ++failures;
        ComPtr<IUniqueValues> values;
        LONG n = 0;
        if (FAILED(vexo::testing::BandComputeUniqueValues(shared.get(), values.put())) || !values ||
            FAILED(values->get_Count(&n)) || n != 1000)
          ++failures;
      }
    });
  }
  // Readers of pixel blocks of the same bands until the scans end: rows run north-up, so the
  // block's top row is the slice's row kRows - 1 - 100.
  std::vector<std::thread> readers;
  for (int k = 0; k < 2; ++k) {
    readers.emplace_back([&, k] {
      auto band = file.Band(view, k);
      const auto pixels = band.As<IRawPixels>();
      const size_t cell = (kRows - 1 - 100) * kColumns + 200;
      const double first = static_cast<double>(cell % 1000 + 1000 * static_cast<size_t>(k));
      do {
        const auto block = NewBlock(1, 16, 16, platform::kPixelTypeS16);
        if (!pixels || pixels->Read(Point(200, 100).get(), block.get()) != S_OK ||
            PlaneValues(block.get(), 0)[0] != first)
          ++failures;
        ++reads;
      } while (!stop);
    });
  }
  readers.emplace_back([&] {
    auto connection = QueryAs<IWorkspaceConnection>(file.workspace());
    while (!stop) {
      (void)connection->Disconnect();  // the next read or tile reconnects
      std::this_thread::yield();
    }
  });
  for (std::thread& t : threads) t.join();
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(reads.load(), 0);
}

}  // namespace
