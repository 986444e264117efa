// Pixel reads through the module against netCDF-C itself. Each iteration reads the same cells
// twice, from two copies of one file with a warm page cache: once with nc_get_vara into a plain buffer of
// the stored type, once through the host-facing band interface (IRawPixels::Read, which goes
// to the workspace's ReadPixelBlock: unpacked, north-up, no-data substituted, in the block's
// pixel type). The time shown is the module's; the counter "ratio" is netCDF-C's time over
// the module's (1 is as fast as netCDF-C, above 1 faster). Layouts of a 2000 x 1000 float32
// variable (time, lat, lon) with latitude increasing, so the module turns the rows over:
// contiguous, chunked 256 x 256, deflated (level 1) and chunked 256 x 256, chunked along time,
// packed int16 with a float scale and offset, and stored (time, lon, lat). Requests: whole
// slices (alternating between time steps), 256 x 256 tiles sweeping the slice, and 16 x 16
// blocks (what a request costs besides its cells); with the chunk caches warm, and for the
// chunked layouts also cold.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <netcdf>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "gridkit/raster_interfaces.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/pixel_block.h"
#include "host/point.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "module_raster.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

constexpr size_t kColumns = 2000;  // lon
constexpr size_t kRows = 1000;     // lat
constexpr size_t kTile = 256;
constexpr size_t kTilesAcross = kColumns / kTile;
constexpr size_t kTilesDown = kRows / kTile;

enum class Layout { kContiguous, kChunked, kDeflated, kTimeSeries, kPacked, kTransposed };
enum class Request { kSlice, kTile, kSmall };
// Warm: the chunk caches keep what earlier requests read. Cold: both readers' chunk caches are
// emptied before each request (outside the timing), so every chunk is read and inflated again.
enum class Cache { kWarm, kCold };

struct LayoutInfo {
  const char* file;
  size_t times;
  bool transposed;
  bool packed;
  std::vector<size_t> chunks;  // empty: contiguous
  int deflate;
};

const LayoutInfo& InfoOf(Layout layout) {
  static const std::map<Layout, LayoutInfo> kInfo = {
      {Layout::kContiguous, {"contiguous.nc", 2, false, false, {}, 0}},
      {Layout::kChunked, {"chunked.nc", 2, false, false, {1, kTile, kTile}, 0}},
      {Layout::kDeflated, {"deflated.nc", 2, false, false, {1, kTile, kTile}, 1}},
      {Layout::kTimeSeries, {"time_series.nc", 8, false, false, {8, 32, 32}, 0}},
      {Layout::kPacked, {"packed.nc", 2, false, true, {}, 0}},
      {Layout::kTransposed, {"transposed.nc", 2, true, false, {}, 0}},
  };
  return kInfo.at(layout);
}

// A smooth field with two decimals: what measured data looks like to deflate.
float FieldValue(size_t t, size_t row, size_t column) {
  const double v = std::sin(static_cast<double>(column) / 50.0 + static_cast<double>(t)) *
                       std::cos(static_cast<double>(row) / 40.0) * 20.0 +
                   15.0;
  return static_cast<float>(std::round(v * 100.0) / 100.0);
}

bool Check(int status) { return status == NC_NOERR; }

// Writes one layout's file; false when netCDF-C refuses.
bool WriteFile(const std::string& path, const LayoutInfo& info) {
  int ncid = 0, time = 0, lat = 0, lon = 0, lat_var = 0, lon_var = 0, var = 0;
  if (!Check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid))) return false;
  bool ok = Check(nc_def_dim(ncid, "time", info.times, &time)) && Check(nc_def_dim(ncid, "lat", kRows, &lat)) &&
            Check(nc_def_dim(ncid, "lon", kColumns, &lon)) &&
            Check(nc_def_var(ncid, "lat", NC_DOUBLE, 1, &lat, &lat_var)) &&
            Check(nc_def_var(ncid, "lon", NC_DOUBLE, 1, &lon, &lon_var));
  const int dims_yx[3] = {time, lat, lon}, dims_xy[3] = {time, lon, lat};
  ok = ok &&
       Check(nc_def_var(ncid, "v", info.packed ? NC_SHORT : NC_FLOAT, 3, info.transposed ? dims_xy : dims_yx, &var));
  if (ok && info.packed) {
    const float scale = 0.01f, offset = 15.0f;
    const short fill = -32767;
    ok = Check(nc_put_att_float(ncid, var, "scale_factor", NC_FLOAT, 1, &scale)) &&
         Check(nc_put_att_float(ncid, var, "add_offset", NC_FLOAT, 1, &offset)) &&
         Check(nc_def_var_fill(ncid, var, 0, &fill));
  } else if (ok) {
    const float fill = -9999.0f;
    ok = Check(nc_def_var_fill(ncid, var, 0, &fill));
  }
  if (ok && info.chunks.empty()) ok = Check(nc_def_var_chunking(ncid, var, NC_CONTIGUOUS, nullptr));
  if (ok && !info.chunks.empty()) ok = Check(nc_def_var_chunking(ncid, var, NC_CHUNKED, info.chunks.data()));
  if (ok && info.deflate > 0) ok = Check(nc_def_var_deflate(ncid, var, 0, 1, info.deflate));
  ok = ok && Check(nc_enddef(ncid));
  std::vector<double> lats(kRows), lons(kColumns);
  for (size_t i = 0; i < kRows; ++i) lats[i] = -89.955 + 0.18 * static_cast<double>(i);  // increasing
  for (size_t i = 0; i < kColumns; ++i) lons[i] = -179.955 + 0.18 * static_cast<double>(i);
  ok = ok && Check(nc_put_var_double(ncid, lat_var, lats.data())) &&
       Check(nc_put_var_double(ncid, lon_var, lons.data()));
  std::vector<float> values(kRows * kColumns);
  std::vector<short> packed(kRows * kColumns);
  for (size_t t = 0; ok && t < info.times; ++t) {
    for (size_t r = 0; r < kRows; ++r) {
      for (size_t c = 0; c < kColumns; ++c) {
        const size_t i = info.transposed ? c * kRows + r : r * kColumns + c;
        values[i] = FieldValue(t, r, c);
        packed[i] = static_cast<short>(std::lround((values[i] - 15.0f) * 100.0f));
      }
    }
    const size_t start[3] = {t, 0, 0};
    const size_t count[3] = {1, info.transposed ? kColumns : kRows, info.transposed ? kRows : kColumns};
    ok = info.packed ? Check(nc_put_vara_short(ncid, var, start, count, packed.data()))
                     : Check(nc_put_vara_float(ncid, var, start, count, values.data()));
  }
  return Check(nc_close(ncid)) && ok;
}

// The benchmark files, written once into a folder of their own and removed at exit.
class Files {
 public:
  Files() {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-pixel-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) folder_.clear();
  }
  ~Files() {
    for (const std::string& path : written_) unlink(path.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  /// The path of a layout's file, written on first use, for netCDF-C's reads, and the path of
  /// a copy of it for the module's: HDF5 shares one dataset (and its chunk cache) between two
  /// opens of the same file in a process, so the two readers must not read the same file.
  /// Empty when the file cannot be written.
  std::pair<std::string, std::string> PathsOf(Layout layout) {
    if (folder_.empty()) return {};
    const LayoutInfo& info = InfoOf(layout);
    const std::string path = folder_ + "/" + info.file, copy = path + ".module.nc";
    if (std::find(written_.begin(), written_.end(), path) == written_.end()) {
      written_.push_back(path);
      written_.push_back(copy);
      std::error_code error;
      if (!WriteFile(path, info) || !std::filesystem::copy_file(path, copy, error)) return {};
    }
    return {path, copy};
  }

 private:
  std::string folder_;
  std::vector<std::string> written_;
};

Files& BenchFiles() {
  static Files files;
  return files;
}

// The module's raster of a layout and its bands' raw pixels.
struct ModuleRaster {
  nimbara::bench::ModuleRaster opened;
  ComPtr<IWorkspace> workspace;
  std::vector<ComPtr<IRawPixels>> bands;
  LONG pixel_type = 0;
};

// Empties a variable's chunk cache, keeping its settings (netCDF-C drops the cached chunks
// when the settings are given again).
void EmptyChunkCache(int ncid, int var) {
  size_t size = 0, slots = 0;
  float preemption = 0;
  if (Check(nc_get_var_chunk_cache(ncid, var, &size, &slots, &preemption)))
    nc_set_var_chunk_cache(ncid, var, size, slots, preemption);
}

// The netCDF-C id of the file the module's workspace reads.
int ModuleFileId(IWorkspace* workspace) {
  qm::Variant handle;
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace);
  if (!impl || FAILED(impl->GetFileHandle(&handle)) || handle.vt != VT_BYREF || handle.byref == nullptr) return -1;
  return static_cast<netCDF::NcFile*>(handle.byref)->getId();
}

bool OpenModuleRaster(const std::string& path, ModuleRaster& raster) {
  if (!nimbara::bench::OpenModuleRaster(path, raster.opened)) return false;
  raster.workspace = raster.opened.workspace;
  for (const ComPtr<IRasterBand>& band : raster.opened.bands) raster.bands.push_back(band.As<IRawPixels>());
  raster.opened.dataset.As<INetCDFRasterPropsPS>()->get_PixelType(&raster.pixel_type);
  return true;
}

ComPtr<IPixelBlock> NewBlock(size_t width, size_t height, LONG pixel_type) {
  ComPtr<IPixelBlockSetup> setup;
  qm::QmCreateInstance(CLSID_PixelBlock, setup.put());
  if (!setup || FAILED(setup->Initialize(1, static_cast<LONG>(width), static_cast<LONG>(height), pixel_type)))
    return nullptr;
  return setup.As<IPixelBlock>();
}

// What one request reads: its time step and its rectangle in raster rows (top first) and columns.
struct Cells {
  size_t time, row, column, rows, columns;
};

Cells CellsOf(Request request, size_t times, int64_t iteration) {
  const auto k = static_cast<size_t>(iteration);
  if (request == Request::kSlice) return {k % times, 0, 0, kRows, kColumns};
  if (request == Request::kSmall)
    return {0, (k / kTilesAcross % kTilesDown) * kTile, (k % kTilesAcross) * kTile, 16, 16};
  return {0, (k / kTilesAcross % kTilesDown) * kTile, (k % kTilesAcross) * kTile, kTile, kTile};
}

// netCDF-C's read of the same cells: the rows of the raster's rectangle are latitudes counted
// from the last (latitude increases), the whole rectangle in one read in stored order.
bool RawRead(int ncid, int var, const LayoutInfo& info, const Cells& cells, std::vector<float>& floats,
             std::vector<short>& shorts) {
  const size_t first_lat = kRows - cells.row - cells.rows;
  size_t start[3] = {cells.time, first_lat, cells.column};
  size_t count[3] = {1, cells.rows, cells.columns};
  if (info.transposed) {
    start[1] = cells.column;
    start[2] = first_lat;
    count[1] = cells.columns;
    count[2] = cells.rows;
  }
  return info.packed ? Check(nc_get_vara_short(ncid, var, start, count, shorts.data()))
                     : Check(nc_get_vara_float(ncid, var, start, count, floats.data()));
}

// The module's block against netCDF-C's values of the same request (float layouts).
bool SameCells(IPixelBlock* block, const LayoutInfo& info, const Cells& cells, const std::vector<float>& raw) {
  VARIANT data;  // the block's own array
  if (FAILED(QueryAs<IPixelBlock3>(block)->get_PixelData(0, &data))) return false;
  const auto* pixels = static_cast<const float*>(data.parray->pvData);
  for (size_t r = 0; r < cells.rows; ++r) {
    for (size_t c = 0; c < cells.columns; ++c) {
      const size_t raw_row = cells.rows - 1 - r;  // north-up
      const size_t i = info.transposed ? c * cells.rows + raw_row : raw_row * cells.columns + c;
      if (pixels[r * cells.columns + c] != raw[i]) return false;
    }
  }
  return true;
}

void BM_PixelRead(benchmark::State& state, Layout layout, Request request, Cache cache) {
  const LayoutInfo& info = InfoOf(layout);
  const auto [path, module_path] = BenchFiles().PathsOf(layout);
  ModuleRaster raster;
  int ncid = 0, var = 0;
  if (path.empty() || !OpenModuleRaster(module_path, raster) || !Check(nc_open(path.c_str(), NC_NOWRITE, &ncid)) ||
      !Check(nc_inq_varid(ncid, "v", &var))) {
    state.SkipWithError("the benchmark file or the module's raster cannot be made");
    return;
  }
  const Cells shape = CellsOf(request, info.times, 0);
  const ComPtr<IPixelBlock> block = NewBlock(shape.columns, shape.rows, raster.pixel_type);
  ComPtr<IPnt> top_left;
  qm::QmCreateInstance(CLSID_Pnt, top_left.put());
  std::vector<float> floats(shape.rows * shape.columns);
  std::vector<short> shorts(shape.rows * shape.columns);
  using Clock = std::chrono::steady_clock;
  double raw_seconds = 0.0, module_seconds = 0.0;
  int64_t iteration = 0;
  bool checked = info.packed;  // packed values are checked by the tests, not here
  int module_ncid = -1, module_var = -1;
  if (cache == Cache::kCold) {
    module_ncid = ModuleFileId(raster.workspace.get());
    if (module_ncid < 0 || !Check(nc_inq_varid(module_ncid, "v", &module_var))) {
      state.SkipWithError("the module's file cannot be reached");
      return;
    }
  }
  for (auto _ : state) {
    const Cells cells = CellsOf(request, info.times, iteration++);
    if (cache == Cache::kCold) {
      EmptyChunkCache(ncid, var);
      EmptyChunkCache(module_ncid, module_var);
    }
    top_left->SetCoords(static_cast<double>(cells.column), static_cast<double>(cells.row));
    const auto t0 = Clock::now();
    const bool raw_ok = RawRead(ncid, var, info, cells, floats, shorts);
    const auto t1 = Clock::now();
    const HRESULT hr = raster.bands[cells.time]->Read(top_left.get(), block.get());
    const auto t2 = Clock::now();
    if (!raw_ok || hr != S_OK) {
      state.SkipWithError("a read failed");
      break;
    }
    if (!checked) {
      if (!SameCells(block.get(), info, cells, floats)) {
        state.SkipWithError("the module's pixels differ from netCDF-C's values");
        break;
      }
      checked = true;
    }
    raw_seconds += std::chrono::duration<double>(t1 - t0).count();
    const double module = std::chrono::duration<double>(t2 - t1).count();
    module_seconds += module;
    state.SetIterationTime(module);
    benchmark::DoNotOptimize(floats.data());
  }
  nc_close(ncid);
  if (module_seconds > 0.0 && iteration > 0) {
    state.counters["ratio"] = raw_seconds / module_seconds;
    state.counters["netcdf_ms"] = raw_seconds * 1e3 / static_cast<double>(iteration);
  }
}

#define NIMBARA_PIXEL_BENCH(layout, request, cache)                                                     \
  BENCHMARK_CAPTURE(BM_PixelRead, layout##_##request##_##cache, Layout::k##layout, Request::k##request, \
                    Cache::k##cache)                                                                    \
      ->UseManualTime()                                                                                 \
      ->Unit(benchmark::kMillisecond)

NIMBARA_PIXEL_BENCH(Contiguous, Slice, Warm);
NIMBARA_PIXEL_BENCH(Contiguous, Tile, Warm);
NIMBARA_PIXEL_BENCH(Contiguous, Small, Warm);
NIMBARA_PIXEL_BENCH(Chunked, Slice, Warm);
NIMBARA_PIXEL_BENCH(Chunked, Tile, Warm);
NIMBARA_PIXEL_BENCH(Chunked, Slice, Cold);
NIMBARA_PIXEL_BENCH(Chunked, Tile, Cold);
NIMBARA_PIXEL_BENCH(Deflated, Slice, Warm);
NIMBARA_PIXEL_BENCH(Deflated, Tile, Warm);
NIMBARA_PIXEL_BENCH(Deflated, Slice, Cold);
NIMBARA_PIXEL_BENCH(Deflated, Tile, Cold);
NIMBARA_PIXEL_BENCH(TimeSeries, Slice, Warm);
NIMBARA_PIXEL_BENCH(TimeSeries, Tile, Warm);
NIMBARA_PIXEL_BENCH(TimeSeries, Slice, Cold);
NIMBARA_PIXEL_BENCH(TimeSeries, Tile, Cold);
NIMBARA_PIXEL_BENCH(Packed, Slice, Warm);
NIMBARA_PIXEL_BENCH(Packed, Tile, Warm);
NIMBARA_PIXEL_BENCH(Transposed, Slice, Warm);
NIMBARA_PIXEL_BENCH(Transposed, Tile, Warm);

}  // namespace
