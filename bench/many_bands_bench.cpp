// A small read of one band of a raster with very many bands: v(band, lat, lon) holds 10^5
// bands of 2 x 2 floats, `band` is the band dimension, and each iteration reads 2 x 2 cells of
// one band through the host-facing band interface (IRawPixels::Read). The time shown is what
// a read costs besides its four cells, most of it where the read touches every band.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "gridkit/raster_interfaces.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/pixel_block.h"
#include "host/point.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Writes one netCDF file with a very long band dimension, opens it through the module as a raster,
// and times repeated reads of a single band. Everything up to the pixel block is prepared before
// the loop, so only IRawPixels::Read is measured. The constant sets the length of the band
// dimension, the amount of data written and the reported counter.
constexpr size_t kBands = 100000;

bool Check(int status) { return status == NC_NOERR; }

// The file of the benchmark in a folder of its own; both go when the benchmark ends.
class ManyBandsFile {
 public:
  // A failed folder or a failed write leaves path() empty, which the benchmark takes as having no
  // file.
  ManyBandsFile() {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-bands-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) {
      folder_.clear();
      return;
    }
    path_ = folder_ + "/bands.nc";
    if (!Write()) path_.clear();
  }
  // Tests folder_ and spells out the file name again because path_ is cleared when Write fails,
  // and a partly written file would otherwise keep rmdir from removing the folder.
  ~ManyBandsFile() {
    if (folder_.empty()) return;
    unlink((folder_ + "/bands.nc").c_str());
    rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  // Each step runs only if the ones before it succeeded, so no id of a failed definition is used.
  bool Write() const {
    int ncid = 0, band = 0, lat = 0, lon = 0, lat_var = 0, lon_var = 0, var = 0;
    if (!Check(nc_create(path_.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid))) return false;
    bool ok = Check(nc_def_dim(ncid, "band", kBands, &band)) && Check(nc_def_dim(ncid, "lat", 2, &lat)) &&
              Check(nc_def_dim(ncid, "lon", 2, &lon)) && Check(nc_def_var(ncid, "lat", NC_DOUBLE, 1, &lat, &lat_var)) &&
              Check(nc_def_var(ncid, "lon", NC_DOUBLE, 1, &lon, &lon_var));
    // Filled in after the definitions, once the ids are known. The order makes band the slowest
    // dimension, so the four cells of a band lie together in `values`.
    const int dims[3] = {band, lat, lon};
    const float fill = -9999.0f;
    // The fill value has to be set before any data is written to the variable.
    ok = ok && Check(nc_def_var(ncid, "v", NC_FLOAT, 3, dims, &var)) && Check(nc_def_var_fill(ncid, var, 0, &fill)) &&
         Check(nc_enddef(ncid));
    const double lats[2] = {10.0, 11.0}, lons[2] = {20.0, 21.0};
    std::vector<float> values(kBands * 4);
    // Band b holds 4b to 4b + 3 modulo 1000, so band 1 holds 4, 5, 6 and 7. No value equals the
    // fill.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 1000);
    ok = ok && Check(nc_put_var_double(ncid, lat_var, lats)) && Check(nc_put_var_double(ncid, lon_var, lons)) &&
         Check(nc_put_var_float(ncid, var, values.data()));
    // The close comes first in the condition so that it runs even after a failed step.
    return Check(nc_close(ncid)) && ok;
  }

  std::string folder_, path_;
};

void BM_SmallReadOfManyBands(benchmark::State& state) {
  // The library may call this function several times to settle the iteration count; the static
  // file is written only on the first call.
  static ManyBandsFile file;
  vexoDllRegisterServer();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspace> workspace;
  ComPtr<IName> workspace_name;
  ComPtr<IMDRasterDatasetView> name;
  ComPtr<IUnknown> dataset;
  // The path is tested first, so without a file no module object is created.
  if (file.path().empty() || FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put()))) {
    state.SkipWithError("the benchmark file cannot be made");
    return;
  }
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(file.path())));
  if (FAILED(factory->Open(properties.get(), workspace.put())) ||
      FAILED(QueryAs<IDataset>(workspace.get())->get_FullName(workspace_name.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put()))) {
    state.SkipWithError("the module's workspace cannot be opened");
    return;
  }
  // These names must match the variable and dimensions defined in Write.
  name->put_Variable(qm::BString(u"v").get());
  name->put_XDimension(qm::BString(u"lon").get());
  name->put_YDimension(qm::BString(u"lat").get());
  name->put_BandDimension(qm::BString(u"band").get());
  QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  // Fetched once, so the cost of finding the band is not part of the read time.
  ComPtr<IRasterBand> band;
  if (FAILED(name.As<IName>()->OpenDataset(dataset.put())) || !dataset ||
      FAILED(dataset.As<IRasterBandCollection>()->Item(1, band.put())) || !band) {
    state.SkipWithError("the module's raster cannot be opened");
    return;
  }
  ComPtr<IPixelBlockSetup> setup;
  ComPtr<IPnt> origin;
  // The block has the 2 x 2 size of a band and the origin below is its corner, so one read covers
  // the whole band.
  if (FAILED(qm::QmCreateInstance(CLSID_PixelBlock, setup.put())) || FAILED(setup->Initialize(1, 2, 2, 9)) ||
      FAILED(qm::QmCreateInstance(CLSID_Pnt, origin.put()))) {
    state.SkipWithError("the pixel block cannot be made");
    return;
  }
  origin->SetCoords(0.0, 0.0);
  const auto pixels = band.As<IRawPixels>();
  const auto block = setup.As<IPixelBlock>();
  // The same origin and block serve all iterations, which keeps their creation out of the timing.
  for (auto _ : state) {
    if (pixels->Read(origin.get(), block.get()) != S_OK) {
      state.SkipWithError("a read failed");
      break;
    }
  }
  // States the size of the raster beside the time; it is not a measured figure.
  state.counters["bands"] = static_cast<double>(kBands);
}

BENCHMARK(BM_SmallReadOfManyBands)->Unit(benchmark::kMicrosecond);

}  // namespace
