// The waits of a GIS user, side by side: the module (through the host's band interfaces), GDAL's
// netCDF driver (through its C API) and raw netCDF-C, on the same files, one copy of each file
// per reader (HDF5 shares an open dataset, and its chunk cache, between opens in a process).
// Workloads: a whole slice, a pass of 256 x 256 tiles over a slice, the slices of every time
// step (a time series), and a band's statistics; of a classic file, of a deflated netCDF-4 file
// in chunks of 256 x 256, and (slices and statistics) of a deflated file stored one chunk per
// slice, larger than netCDF-C's default chunk cache. Every iteration opens the file afresh outside the
// timing, so no reader keeps what an earlier iteration read (the page cache stays warm). The
// module and GDAL turn the rows north-up; netCDF-C reads them as stored.
//
// The grid is W x H x T (columns, rows, time steps) from NIMBARA_PEER_BENCH_GRID, for example
// "8000x4000x2"; the default is small, so that a run of every benchmark once stays quick.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "gridkit/raster_interfaces.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/pixel_block.h"
#include "host/point.h"
#include "host/property_set.h"
#include "host/raster_dataset.h"
#include "host/statistics.h"
#include "host/workspace.h"
#include "module_raster.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

#if defined(NIMBARA_TEST_API) && defined(NIMBARA_HAVE_GDAL)

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

namespace {

struct Grid {
  size_t columns = 512, rows = 256, times = 3;
};

const Grid& TheGrid() {
  static const Grid grid = [] {
    Grid g;
    if (const char* text = getenv("NIMBARA_PEER_BENCH_GRID")) {
      size_t w = 0, h = 0, t = 0;
      if (std::sscanf(text, "%zux%zux%zu", &w, &h, &t) == 3 && w > 0 && h > 0 && t > 0) g = {w, h, t};
    }
    return g;
  }();
  return grid;
}

constexpr size_t kTile = 256;
constexpr float kFill = -9999.0f;

enum class Storage { kClassic, kDeflated, kOneChunk };
enum class Engine { kModule, kGdal, kNetCDF };
enum class Work { kSlice, kTiles, kTimeSeries, kStatistics };

bool Check(int status) { return status == NC_NOERR; }

// A smooth field with two decimals and one fill cell in 97: what measured data looks like.
float FieldValue(size_t t, size_t row, size_t column) {
  if ((row * 131 + column) % 97 == 0) return kFill;
  const double v = std::sin(static_cast<double>(column) / 70.0 + static_cast<double>(t)) *
                       std::cos(static_cast<double>(row) / 55.0) * 20.0 +
                   15.0;
  return static_cast<float>(std::round(v * 100.0) / 100.0);
}

// v(time, lat, lon) with latitude increasing (stored south-up, as most model output).
bool WriteFile(const std::string& path, Storage storage) {
  const Grid& g = TheGrid();
  int ncid = 0, time = 0, lat = 0, lon = 0, time_var = 0, lat_var = 0, lon_var = 0, var = 0;
  const int mode = storage == Storage::kClassic ? NC_CLOBBER | NC_64BIT_OFFSET : NC_CLOBBER | NC_NETCDF4;
  if (!Check(nc_create(path.c_str(), mode, &ncid))) return false;
  bool ok = Check(nc_def_dim(ncid, "time", g.times, &time)) && Check(nc_def_dim(ncid, "lat", g.rows, &lat)) &&
            Check(nc_def_dim(ncid, "lon", g.columns, &lon)) &&
            Check(nc_def_var(ncid, "time", NC_DOUBLE, 1, &time, &time_var)) &&
            Check(nc_def_var(ncid, "lat", NC_DOUBLE, 1, &lat, &lat_var)) &&
            Check(nc_def_var(ncid, "lon", NC_DOUBLE, 1, &lon, &lon_var));
  const int dims[3] = {time, lat, lon};
  ok = ok && Check(nc_def_var(ncid, "v", NC_FLOAT, 3, dims, &var)) &&
       Check(nc_put_att_text(ncid, time_var, "units", 21, "days since 2000-01-01")) &&
       Check(nc_put_att_text(ncid, lat_var, "units", 13, "degrees_north")) &&
       Check(nc_put_att_text(ncid, lon_var, "units", 12, "degrees_east")) &&
       Check(nc_put_att_float(ncid, var, "_FillValue", NC_FLOAT, 1, &kFill));
  if (ok && storage != Storage::kClassic) {
    const size_t chunks[3] = {1, storage == Storage::kOneChunk ? g.rows : std::min(g.rows, kTile),
                              storage == Storage::kOneChunk ? g.columns : std::min(g.columns, kTile)};
    ok = Check(nc_def_var_chunking(ncid, var, NC_CHUNKED, chunks)) && Check(nc_def_var_deflate(ncid, var, 0, 1, 1));
  }
  ok = ok && Check(nc_enddef(ncid));
  const double step = 0.01;
  std::vector<double> days(g.times), lats(g.rows), lons(g.columns);
  for (size_t i = 0; i < g.times; ++i) days[i] = static_cast<double>(i);
  for (size_t i = 0; i < g.rows; ++i) lats[i] = -60.0 + step * (static_cast<double>(i) + 0.5);
  for (size_t i = 0; i < g.columns; ++i) lons[i] = -100.0 + step * (static_cast<double>(i) + 0.5);
  ok = ok && Check(nc_put_var_double(ncid, time_var, days.data())) &&
       Check(nc_put_var_double(ncid, lat_var, lats.data())) && Check(nc_put_var_double(ncid, lon_var, lons.data()));
  std::vector<float> values(g.rows * g.columns);
  for (size_t t = 0; ok && t < g.times; ++t) {
    for (size_t r = 0; r < g.rows; ++r)
      for (size_t c = 0; c < g.columns; ++c) values[r * g.columns + c] = FieldValue(t, r, c);
    const size_t start[3] = {t, 0, 0}, count[3] = {1, g.rows, g.columns};
    ok = Check(nc_put_vara_float(ncid, var, start, count, values.data()));
  }
  return Check(nc_close(ncid)) && ok;
}

// The files, written once per storage, with a copy per reader, and removed at exit.
class Files {
 public:
  Files() {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-peer-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) folder_.clear();
  }
  ~Files() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  /// The path of the reader's copy of the storage's file; empty when it cannot be written.
  std::string PathOf(Storage storage, Engine engine) {
    if (folder_.empty()) return {};
    const char* names[] = {"/classic", "/deflated", "/one-chunk"};
    const std::string base = folder_ + names[static_cast<int>(storage)];
    const std::string path = base + "-" + std::to_string(static_cast<int>(engine)) + ".nc";
    if (!std::filesystem::exists(base + ".nc")) {
      if (!WriteFile(base + ".nc", storage)) return {};
    }
    std::error_code error;
    if (!std::filesystem::exists(path) && !std::filesystem::copy_file(base + ".nc", path, error)) return {};
    return path;
  }

 private:
  std::string folder_;
};

Files& BenchFiles() {
  static Files files;
  return files;
}

// What a workload leaves behind, compared between readers once: the sum of the cells that hold
// data (north-up or not, the sum is the same) and their count.
struct Outcome {
  double sum = 0;
  uint64_t cells = 0;
  void Add(const float* values, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (values[i] == kFill) continue;
      sum += values[i];
      ++cells;
    }
  }
};

// ---- the module ----

ComPtr<IPixelBlock> NewFloatBlock(size_t width, size_t height) {
  ComPtr<IPixelBlockSetup> setup;
  qm::QmCreateInstance(CLSID_PixelBlock, setup.put());
  constexpr LONG kFloatPixels = 9;
  if (!setup || FAILED(setup->Initialize(1, static_cast<LONG>(width), static_cast<LONG>(height), kFloatPixels)))
    return nullptr;
  return setup.As<IPixelBlock>();
}

bool ModuleRead(IRasterBand* band, IPixelBlock* block, IPnt* top_left, size_t column, size_t row, Outcome& out) {
  top_left->SetCoords(static_cast<double>(column), static_cast<double>(row));
  if (QueryAs<IRawPixels>(band)->Read(top_left, block) != S_OK) return false;
  VARIANT data;  // the block's own array
  if (FAILED(QueryAs<IPixelBlock3>(block)->get_PixelData(0, &data))) return false;
  LONG width = 0, height = 0;
  block->get_Width(&width);
  block->get_Height(&height);
  // A tile at the edge reads only the cells on the raster; the rest keep the fill.
  const Grid& g = TheGrid();
  const size_t w = std::min<size_t>(static_cast<size_t>(width), g.columns - column);
  const size_t h = std::min<size_t>(static_cast<size_t>(height), g.rows - row);
  const auto* cells = static_cast<const float*>(data.parray->pvData);
  for (size_t r = 0; r < h; ++r) out.Add(cells + r * static_cast<size_t>(width), w);
  return true;
}

bool ModuleStatistics(IRasterBand* band, Outcome& out) {
  if (vexo::testing::BandComputeStatistics(band, 1) != S_OK) return false;
  ComPtr<IUnknown> statistics;
  band->get_Statistics(statistics.put());
  auto figures = QueryAs<IRasterStatistics>(statistics.get());
  if (!figures) return false;
  double mean = 0;
  figures->get_Mean(&mean);
  out.sum = mean;
  return true;
}

// ---- GDAL ----

class GdalRaster {
 public:
  explicit GdalRaster(const std::string& path) {
    const std::string name = "NETCDF:\"" + path + "\":v";
    dataset_ = GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  }
  ~GdalRaster() {
    if (dataset_) GDALClose(dataset_);
  }
  GdalRaster(const GdalRaster&) = delete;
  GdalRaster& operator=(const GdalRaster&) = delete;
  GDALRasterBandH Band(size_t index) const {
    return dataset_ ? GDALGetRasterBand(dataset_, static_cast<int>(index) + 1) : nullptr;
  }

 private:
  GDALDatasetH dataset_ = nullptr;
};

bool GdalRead(GDALRasterBandH band, std::vector<float>& buffer, size_t column, size_t row, size_t width, size_t height,
              Outcome& out) {
  if (band == nullptr) return false;
  if (GDALRasterIO(band, GF_Read, static_cast<int>(column), static_cast<int>(row), static_cast<int>(width),
                   static_cast<int>(height), buffer.data(), static_cast<int>(width), static_cast<int>(height),
                   GDT_Float32, 0, 0) != CE_None)
    return false;
  out.Add(buffer.data(), width * height);
  return true;
}

bool GdalStatistics(GDALRasterBandH band, Outcome& out) {
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
  if (band == nullptr ||
      GDALComputeRasterStatistics(band, FALSE, &minimum, &maximum, &mean, &deviation, nullptr, nullptr) != CE_None)
    return false;
  out.sum = mean;
  return true;
}

// ---- netCDF-C ----

bool RawRead(int ncid, int var, std::vector<float>& buffer, size_t time, size_t column, size_t row, size_t width,
             size_t height, Outcome& out) {
  const size_t start[3] = {time, row, column}, count[3] = {1, height, width};
  if (!Check(nc_get_vara_float(ncid, var, start, count, buffer.data()))) return false;
  out.Add(buffer.data(), width * height);
  return true;
}

// The figures GDAL and the module compute, from one read of the slice: the mean is what the
// readers are compared by.
bool RawStatistics(int ncid, int var, std::vector<float>& buffer, Outcome& out) {
  const Grid& g = TheGrid();
  Outcome cells;
  if (!RawRead(ncid, var, buffer, 0, 0, 0, g.columns, g.rows, cells)) return false;
  double sum = 0, squares = 0, minimum = INFINITY, maximum = -INFINITY;
  uint64_t n = 0;
  for (const float v : buffer) {
    if (v == kFill || v != v) continue;
    sum += v;
    squares += static_cast<double>(v) * v;
    minimum = std::min<double>(minimum, v);
    maximum = std::max<double>(maximum, v);
    ++n;
  }
  benchmark::DoNotOptimize(squares);
  benchmark::DoNotOptimize(minimum + maximum);
  out.sum = n ? sum / static_cast<double>(n) : 0;
  return true;
}

// The tiles of a pass over a slice, left to right, top to bottom.
template <class F>
bool ForEachTile(F&& read) {
  const Grid& g = TheGrid();
  for (size_t row = 0; row < g.rows; row += kTile)
    for (size_t column = 0; column < g.columns; column += kTile)
      if (!read(column, row, std::min(kTile, g.columns - column), std::min(kTile, g.rows - row))) return false;
  return true;
}

// One workload by one reader on a fresh open: false when a read fails.
bool RunOnce(Engine engine, Work work, const std::string& path, double& seconds, Outcome& out) {
  const Grid& g = TheGrid();
  using Clock = std::chrono::steady_clock;
  const size_t times = work == Work::kTimeSeries ? g.times : 1;
  Clock::time_point t0;
  bool ok = true;
  switch (engine) {
    case Engine::kModule: {
      nimbara::bench::ModuleRaster raster;
      if (!nimbara::bench::OpenModuleRaster(path, raster) || raster.bands.size() != g.times) return false;
      ComPtr<IPnt> top_left;
      qm::QmCreateInstance(CLSID_Pnt, top_left.put());
      const bool tiles = work == Work::kTiles;
      const ComPtr<IPixelBlock> block = NewFloatBlock(tiles ? kTile : g.columns, tiles ? kTile : g.rows);
      if (!block || !top_left) return false;
      // The block's pages are touched before the timing, as the other readers' buffers are.
      VARIANT data;  // the block's own array
      if (FAILED(QueryAs<IPixelBlock3>(block.get())->get_PixelData(0, &data))) return false;
      std::memset(data.parray->pvData, 0,
                  data.parray->cbElements * data.parray->rgsabound[0].cElements * data.parray->rgsabound[1].cElements);
      t0 = Clock::now();
      if (work == Work::kStatistics) {
        ok = ModuleStatistics(raster.bands[0].get(), out);
      } else if (tiles) {
        ok = ForEachTile([&](size_t column, size_t row, size_t, size_t) {
          return ModuleRead(raster.bands[0].get(), block.get(), top_left.get(), column, row, out);
        });
      } else {
        for (size_t t = 0; ok && t < times; ++t)
          ok = ModuleRead(raster.bands[t].get(), block.get(), top_left.get(), 0, 0, out);
      }
      break;
    }
    case Engine::kGdal: {
      GdalRaster raster(path);
      if (!raster.Band(0)) return false;
      std::vector<float> buffer(work == Work::kTiles ? kTile * kTile : g.columns * g.rows);
      t0 = Clock::now();
      if (work == Work::kStatistics) {
        ok = GdalStatistics(raster.Band(0), out);
      } else if (work == Work::kTiles) {
        ok = ForEachTile([&](size_t column, size_t row, size_t width, size_t height) {
          return GdalRead(raster.Band(0), buffer, column, row, width, height, out);
        });
      } else {
        for (size_t t = 0; ok && t < times; ++t) ok = GdalRead(raster.Band(t), buffer, 0, 0, g.columns, g.rows, out);
      }
      break;
    }
    case Engine::kNetCDF: {
      int ncid = 0, var = 0;
      if (!Check(nc_open(path.c_str(), NC_NOWRITE, &ncid))) return false;
      if (!Check(nc_inq_varid(ncid, "v", &var))) {
        nc_close(ncid);
        return false;
      }
      std::vector<float> buffer(work == Work::kTiles ? kTile * kTile : g.columns * g.rows);
      t0 = Clock::now();
      if (work == Work::kStatistics) {
        ok = RawStatistics(ncid, var, buffer, out);
      } else if (work == Work::kTiles) {
        // The tile rows from the top of the raster are stored from the bottom.
        ok = ForEachTile([&](size_t column, size_t row, size_t width, size_t height) {
          return RawRead(ncid, var, buffer, 0, column, g.rows - row - height, width, height, out);
        });
      } else {
        for (size_t t = 0; ok && t < times; ++t) ok = RawRead(ncid, var, buffer, t, 0, 0, g.columns, g.rows, out);
      }
      seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      nc_close(ncid);
      return ok;
    }
  }
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return ok;
}

void BM_Peer(benchmark::State& state, Storage storage, Work work, Engine engine) {
  static const bool configured = [] {
    // No statistics files beside the data, and no cache of GDAL's own between iterations.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
    return true;
  }();
  benchmark::DoNotOptimize(configured);
  const std::string path = BenchFiles().PathOf(storage, engine);
  if (path.empty()) {
    state.SkipWithError("the benchmark file cannot be written");
    return;
  }
  // Every reader must see the same cells: the first iteration is compared with netCDF-C's.
  Outcome expected;
  double ignored = 0;
  if (!RunOnce(Engine::kNetCDF, work, BenchFiles().PathOf(storage, Engine::kNetCDF), ignored, expected)) {
    state.SkipWithError("netCDF-C's read failed");
    return;
  }
  bool checked = false;
  for (auto _ : state) {
    Outcome out;
    double seconds = 0;
    if (!RunOnce(engine, work, path, seconds, out)) {
      state.SkipWithError("a read failed");
      return;
    }
    if (!checked) {
      const double scale = std::max(1.0, std::fabs(expected.sum));
      if (out.cells != expected.cells || std::fabs(out.sum - expected.sum) > scale * 1e-6) {
        state.SkipWithError("the reader's cells differ from netCDF-C's");
        return;
      }
      checked = true;
    }
    state.SetIterationTime(seconds);
  }
  const Grid& g = TheGrid();
  const size_t slices = work == Work::kTimeSeries ? g.times : 1;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.columns * g.rows * slices));
}

#define NIMBARA_PEER_BENCH(storage, work, engine)                                                                \
  BENCHMARK_CAPTURE(BM_Peer, storage##_##work##_##engine, Storage::k##storage, Work::k##work, Engine::k##engine) \
      ->UseManualTime()                                                                                          \
      ->Unit(benchmark::kMillisecond)
#define NIMBARA_PEER_BENCH_ALL(storage, work) \
  NIMBARA_PEER_BENCH(storage, work, Module);  \
  NIMBARA_PEER_BENCH(storage, work, Gdal);    \
  NIMBARA_PEER_BENCH(storage, work, NetCDF)

NIMBARA_PEER_BENCH_ALL(Classic, Slice);
NIMBARA_PEER_BENCH_ALL(Classic, Tiles);
NIMBARA_PEER_BENCH_ALL(Classic, TimeSeries);
NIMBARA_PEER_BENCH_ALL(Classic, Statistics);
NIMBARA_PEER_BENCH_ALL(Deflated, Slice);
NIMBARA_PEER_BENCH_ALL(Deflated, Tiles);
NIMBARA_PEER_BENCH_ALL(Deflated, TimeSeries);
NIMBARA_PEER_BENCH_ALL(Deflated, Statistics);
NIMBARA_PEER_BENCH_ALL(OneChunk, Slice);
NIMBARA_PEER_BENCH_ALL(OneChunk, Statistics);

}  // namespace

#endif  // NIMBARA_TEST_API && NIMBARA_HAVE_GDAL
