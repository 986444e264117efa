// A raster band's statistics scan, through the band of a view opened as the host opens it, over
// a 4000 x 2000 slice (float32, and int16 packed with a float
// scale, so no unique values), against netCDF-C reading the same tiles of 1024 x 256 into an
// inline loop that skips the same cells and computes the same four figures by the same
// accumulation. The ratio of the two times is the scan's cost beyond reading and adding.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "gridkit/raster_interfaces.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/statistics.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

#ifdef NIMBARA_TEST_API

#include "host/raster_dataset.h"

namespace {

constexpr size_t kColumns = 4000, kRows = 2000;
constexpr size_t kTileColumns = 1024, kTileRows = 256;
constexpr float kFloatFill = -9999.0f;
constexpr short kShortFill = -32767;
constexpr float kScale = 0.01f, kOffset = 250.0f;

// Two variables over the same 2000 x 4000 grid, written once: one cell in 64 holds the fill,
// one in 1000 of the floats a NaN.
class SliceFile {
 public:
  SliceFile() {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) {
      folder_.clear();
      return;
    }
    path_ = folder_ + "/slice.nc";
    netCDF::NcFile file(path_, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim y = file.addDim("y", kRows);
    const netCDF::NcDim x = file.addDim("x", kColumns);
    std::vector<float> floats(kColumns * kRows);
    std::vector<short> shorts(kColumns * kRows);
    uint32_t state = 12345;
    for (size_t i = 0; i < floats.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      const bool fill = state % 64 == 0;
      floats[i] = fill ? kFloatFill : state % 1000 == 1 ? NAN : 280.0f + static_cast<float>(state >> 12) * 1e-4f;
      shorts[i] = fill ? kShortFill : static_cast<short>(state % 20000 - 10000);
    }
    netCDF::NcVar f = file.addVar("temperature", netCDF::ncFloat, {y, x});
    f.putAtt("_FillValue", netCDF::ncFloat, kFloatFill);
    f.putVar(floats.data());
    netCDF::NcVar s = file.addVar("packed", netCDF::ncShort, {y, x});
    s.putAtt("_FillValue", netCDF::ncShort, kShortFill);
    s.putAtt("scale_factor", netCDF::ncFloat, kScale);
    s.putAtt("add_offset", netCDF::ncFloat, kOffset);
    s.putVar(shorts.data());
  }
  ~SliceFile() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

const SliceFile& File() {
  static SliceFile file;
  return file;
}

struct Session {
  ComPtr<IWorkspace> workspace;
  ComPtr<IDataset> dataset;
  ComPtr<IRasterBand> band;
};

// The raster view of the variable over x and y, opened as the host opens it, and its band.
Session Open(benchmark::State& state, const char16_t* variable) {
  Session s;
  vexoDllRegisterServer();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put());
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  if (File().path().empty() || !factory || !properties) {
    state.SkipWithError("the benchmark file or the module objects cannot be made");
    return s;
  }
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(File().path())));
  if (FAILED(factory->Open(properties.get(), s.workspace.put())) || !s.workspace) {
    state.SkipWithError("the benchmark file does not open");
    return s;
  }
  ComPtr<IName> workspace_name;
  QueryAs<IDataset>(s.workspace.get())->get_FullName(workspace_name.put());
  ComPtr<IMDRasterDatasetView> name;
  qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put());
  qm::BString v(variable), x(u"x"), y(u"y"), view(std::u16string(variable) + u"_View");
  name->put_Variable(v.get());
  name->put_XDimension(x.get());
  name->put_YDimension(y.get());
  QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  QueryAs<IDatasetName>(name.get())->put_Name(view.get());
  const auto views = QueryAs<IMDWorkspace>(s.workspace.get());
  if (!views || FAILED(views->OpenView(view.get(), name.As<IMDDatasetView>().get(), s.dataset.put())) ||
      !s.dataset || FAILED(QueryAs<IRasterBandCollection>(s.dataset.get())->Item(0, s.band.put())) || !s.band) {
    state.SkipWithError("the raster view does not open");
    return s;
  }
  return s;
}

// The band's own scan. A band keeps its figures once computed, so each iteration takes the new
// band of a set-up run again (outside the timing).
void RunBandScan(benchmark::State& state, const char16_t* variable) {
  Session s = Open(state, variable);
  if (!s.band) return;
  const auto setup = QueryAs<IRasterDataset3>(s.dataset.get());
  for (auto _ : state) {
    state.PauseTiming();
    s.band.reset();
    if (!setup || FAILED(setup->Reinitialize()) ||
        FAILED(QueryAs<IRasterBandCollection>(s.dataset.get())->Item(0, s.band.put())) || !s.band) {
      state.SkipWithError("the raster is not set up again");
      return;
    }
    state.ResumeTiming();
    if (vexo::testing::BandComputeStatistics(s.band.get(), 1) != S_OK) {
      state.SkipWithError("the scan failed");
      return;
    }
    ComPtr<IUnknown> statistics;
    s.band->get_Statistics(statistics.put());
    double mean = 0;
    auto figures = QueryAs<IRasterStatistics>(statistics.get());
    if (!figures) {
      state.SkipWithError("no statistics");
      return;
    }
    figures->get_Mean(&mean);
    benchmark::DoNotOptimize(mean);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kColumns * kRows));
}

void BM_BandStatisticsFloat32(benchmark::State& state) { RunBandScan(state, u"temperature"); }
void BM_BandStatisticsPackedInt16(benchmark::State& state) { RunBandScan(state, u"packed"); }

// netCDF-C over the same tiles, the same cells skipped, the same accumulation inline.
template <class T, class Get, class Cell>
void RunReference(benchmark::State& state, const char* variable, Get get, Cell cell) {
  int ncid = 0, varid = 0;
  if (File().path().empty() || nc_open(File().path().c_str(), NC_NOWRITE, &ncid) != NC_NOERR ||
      nc_inq_varid(ncid, variable, &varid) != NC_NOERR) {
    state.SkipWithError("the benchmark file does not open");
    return;
  }
  std::vector<T> tile(kTileColumns * kTileRows);
  for (auto _ : state) {
    platform::RunningStatistics running;
    for (size_t r = 0; r < kRows; r += kTileRows) {
      for (size_t c = 0; c < kColumns; c += kTileColumns) {
        const size_t start[] = {r, c};
        const size_t count[] = {std::min(kTileRows, kRows - r), std::min(kTileColumns, kColumns - c)};
        if (get(ncid, varid, start, count, tile.data()) != NC_NOERR) continue;
        const size_t n = count[0] * count[1];
        for (size_t i = 0; i < n; ++i) cell(running, tile[i]);
      }
    }
    benchmark::DoNotOptimize(running.Read().mean);
  }
  nc_close(ncid);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kColumns * kRows));
}

void BM_NetCDFInlineFloat32(benchmark::State& state) {
  RunReference<float>(state, "temperature", nc_get_vara_float, [](platform::RunningStatistics& running, float v) {
    if (v != v || v == kFloatFill) return;
    running.Add(v);
  });
}

void BM_NetCDFInlinePackedInt16(benchmark::State& state) {
  RunReference<short>(state, "packed", nc_get_vara_short, [](platform::RunningStatistics& running, short v) {
    if (v == kShortFill) return;
    running.Add(static_cast<float>(static_cast<double>(v) * static_cast<double>(kScale) + static_cast<double>(kOffset)));
  });
}

BENCHMARK(BM_BandStatisticsFloat32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetCDFInlineFloat32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandStatisticsPackedInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetCDFInlinePackedInt16)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // NIMBARA_TEST_API
