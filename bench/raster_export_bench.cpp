// The raster export against nccopy. A float32 file of three 4000 x 2000 bands with x and y is
// exported at deflate level 1, once from the module's own raster view of it and once from an
// in-memory raster of the same pixels (the write path without the module's read); every
// iteration also runs `nccopy -d1 -s` with -c giving the export's chunks (1 x 256 x 1024) on
// the same file, page cache warm. The time shown is the export's; the counters give
// time_ratio = export / nccopy and size_ratio = exported file / nccopy's file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/memory_raster.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One band is 4000 * 2000 = 8,000,000 pixels, or 32 MB as float32, so the three bands come to 96
// MB before compression.
constexpr LONG kColumns = 4000;
constexpr LONG kRows = 2000;
constexpr LONG kBands = 3;

// Both the source file and the in-memory raster take their values from here, so a change affects
// the two alike and the benchmarks stay comparable. Values lie between -10 and 12: the product of
// sine and cosine scaled by 10, plus a band number of 0 to 2.
double Pixel(LONG band, LONG column, LONG row) {
  return 10.0 * std::sin(column * 0.01) * std::cos(row * 0.013) + band;
}

/// The source file, written once per process, and a folder for the outputs.
struct Files {
  fs::path dir;
  fs::path source;
  Files() {
    char pattern[] = "/tmp/nimbara-raster-export-bench-XXXXXX";
    dir = mkdtemp(pattern) ? fs::path(pattern) : fs::temp_directory_path();
    source = dir / "source.nc";
    // A local object, so the file is closed when the constructor returns, before the module or
    // nccopy opens it.
    netCDF::NcFile file(source.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const auto band = file.addDim("band", kBands);
    const auto y = file.addDim("y", kRows);
    const auto x = file.addDim("x", kColumns);
    const auto xv = file.addVar("x", netCDF::ncDouble, x);
    const auto yv = file.addVar("y", netCDF::ncDouble, y);
    const auto v = file.addVar("v", netCDF::ncFloat, {band, y, x});
    // Sizes follow the variable's dimension order: band, y, x. A band is thus cut into 8 x 4 = 32
    // chunks, those at the bottom and right edges only partly filled. Keep them equal to the -c
    // list in Run, or nccopy would also have to rearrange chunks.
    std::vector<size_t> chunks{1, 256, 1024};
    v.setChunking(netCDF::NcVar::nc_CHUNKED, chunks);
    std::vector<double> xs(kColumns), ys(kRows);
    for (LONG c = 0; c < kColumns; ++c) xs[static_cast<size_t>(c)] = c + 0.5;
    // Row 0 gets 1999.5 and row 1999 gets 0.5, so y falls as the row index rises.
    for (LONG r = 0; r < kRows; ++r) ys[static_cast<size_t>(r)] = kRows - r - 0.5;  // top row first
    xv.putVar(xs.data());
    yv.putVar(ys.data());
    // Holds a single band and is refilled for each one, so writing the file needs 32 MB rather
    // than 96 MB.
    std::vector<float> plane(static_cast<size_t>(kColumns) * kRows);
    for (LONG b = 0; b < kBands; ++b) {
      for (LONG r = 0; r < kRows; ++r)
        for (LONG c = 0; c < kColumns; ++c)
          plane[static_cast<size_t>(r) * kColumns + static_cast<size_t>(c)] = static_cast<float>(Pixel(b, c, r));
      v.putVar({static_cast<size_t>(b), 0, 0}, {1, static_cast<size_t>(kRows), static_cast<size_t>(kColumns)},
               plane.data());
    }
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// The static is built on the first call and kept until the process exits. Run calls this as well,
// so the source file exists for nccopy even when the raster being exported is the in-memory one.
Files& TheFiles() {
  static Files files;
  return files;
}

ComPtr<IStringArray> Strings(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> array;
  qm::QmCreateInstance(CLSID_StringArray, array.put());
  for (const auto& t : texts) array->Add(qm::BString(t).get());
  return array;
}

// Opens the file as a workspace, describes a view of v through a name object, and opens the
// dataset from that name. The workspace goes back through the reference so that the caller can
// hold it while the raster is in use. A null result signals that a checked step failed, and Run
// reports it.
ComPtr<IUnknown> ModuleView(const fs::path& path, ComPtr<IWorkspace>& workspace) {
  vexoDllRegisterServer();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return nullptr;
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path.string())));
  if (FAILED(factory->Open(properties.get(), workspace.put()))) return nullptr;
  ComPtr<IName> workspace_name;
  ComPtr<IMDRasterDatasetView> name;
  if (FAILED(QueryAs<IDataset>(workspace.get())->get_FullName(workspace_name.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put())))
    return nullptr;
  name->put_Variable(qm::BString(u"v").get());
  name->put_XDimension(qm::BString(u"x").get());
  name->put_YDimension(qm::BString(u"y").get());
  name->put_BandDimension(qm::BString(u"band").get());
  // The name object is tied to the open workspace through that workspace's own name; this and the
  // variable and dimension names are set before OpenDataset is called.
  QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  ComPtr<IUnknown> dataset;
  if (FAILED(name.As<IName>()->OpenDataset(dataset.put()))) return nullptr;
  return dataset;
}

ComPtr<IUnknown> MemoryView() {
  platform::MemoryRasterSpec spec;
  spec.columns = kColumns;
  spec.rows = kRows;
  spec.bands = kBands;
  spec.pixel_type = 9;
  // Well outside the range of Pixel, so no pixel coincides with the no-data value.
  spec.no_data = qm::Variant::R4(-9999.0f);
  // A lookup into pixels made beforehand, so that the raster's reads cost little beside the write.
  static const std::vector<float> pixels = [] {
    std::vector<float> all(static_cast<size_t>(kBands) * kRows * kColumns);
    for (LONG b = 0; b < kBands; ++b)
      for (LONG r = 0; r < kRows; ++r)
        for (LONG c = 0; c < kColumns; ++c)
          all[(static_cast<size_t>(b) * kRows + static_cast<size_t>(r)) * kColumns + static_cast<size_t>(c)] =
              static_cast<float>(Pixel(b, c, r));
    return all;
  }();
  // Pixels are stored band by band, then row by row: band 1, column 3, row 2 is at (1 * 2000 + 2)
  // * 4000 + 3 = 8,008,003. The vector is static, so the lambda needs no capture and stays valid
  // after this function returns.
  spec.pixel = [](LONG band, LONG column, LONG row) {
    return static_cast<double>(
        pixels[(static_cast<size_t>(band) * kRows + static_cast<size_t>(row)) * kColumns + static_cast<size_t>(column)]);
  };
  ComPtr<IUnknown> dataset;
  platform::CreateMemoryRaster(spec, dataset.put());
  return dataset;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Shared by both benchmarks. The raster pointer is borrowed: the caller's ComPtr has to outlive
// the call.
void Run(benchmark::State& state, IUnknown* raster) {
  Files& files = TheFiles();
  const fs::path out = files.dir / "exported.nc";
  const fs::path copied = files.dir / "copied.nc";
  // The names in the chunk list must match the dimensions defined in the source file.
  const std::string nccopy = "nccopy -d1 -s -c band/1,y/256,x/1024 '" + files.source.string() + "' '" +
                             copied.string() + "'";
  if (raster == nullptr) {
    state.SkipWithError("the source raster cannot be had");
    return;
  }
  double export_seconds = 0.0, nccopy_seconds = 0.0;
  for (auto _ : state) {
    // A new target workspace is set up for each iteration, before the clock starts, so its
    // creation is not counted as export time.
    ComPtr<IWorkspaceConnection> target;
    ComPtr<IPropertySet> properties;
    qm::QmCreateInstance(CLSID_NetCDFWorkspace, target.put());
    qm::QmCreateInstance(CLSID_PropertySet, properties.put());
    qm::BString key(u"DATABASE");
    properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(out.string())));
    target->put_ConnectionProperties(properties.get());
    const auto impl = QueryAs<INetCDFWorkspaceImpl>(target.get());
    impl->put_CompressionLevel(1);
    const auto info = Strings({u"v", u""});
    // Horizontal dimension first, the reverse of the file's band, y, x order.
    const auto names = Strings({u"x", u"y", u"band"});
    const auto started = Clock::now();
    const HRESULT hr = impl->ExportRaster(raster, info.get(), names.get());
    const double seconds = Seconds(Clock::now() - started);
    if (FAILED(hr)) {
      state.SkipWithError("the export failed");
      return;
    }
    // With UseManualTime the library reports this value, which keeps the setup and the nccopy run
    // out of the time shown.
    state.SetIterationTime(seconds);
    export_seconds += seconds;
    const auto copy_started = Clock::now();
    // The call blocks until the command ends, so the measured time includes starting the shell and
    // the process.
    if (std::system(nccopy.c_str()) != 0) {
      state.SkipWithError("nccopy failed");
      return;
    }
    nccopy_seconds += Seconds(Clock::now() - copy_started);
  }
  // A ratio of sums over all iterations: exports totalling 1.5 s against copies totalling 3.0 s
  // give 0.5.
  state.counters["time_ratio"] = nccopy_seconds > 0 ? export_seconds / nccopy_seconds : 0.0;
  // Each iteration writes to the same two paths, so these are the sizes left by the last one. A
  // failed export or copy returns earlier and never gets here.
  state.counters["size_ratio"] =
      static_cast<double>(fs::file_size(out)) / static_cast<double>(fs::file_size(copied));
}

void BM_ExportRasterModuleView(benchmark::State& state) {
  // Declared before the raster so that it is released after it.
  ComPtr<IWorkspace> workspace;
  const ComPtr<IUnknown> raster = ModuleView(TheFiles().source, workspace);
  Run(state, raster.get());
}
// The count is fixed at three because every iteration also pays for an nccopy run that the manual
// time does not show.
BENCHMARK(BM_ExportRasterModuleView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportRasterMemoryRaster(benchmark::State& state) {
  const ComPtr<IUnknown> raster = MemoryView();
  Run(state, raster.get());
}
BENCHMARK(BM_ExportRasterMemoryRaster)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
