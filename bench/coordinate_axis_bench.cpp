// The coordinate tests of a raster view on an axis of a million values: the axis direction
// (one library read per value, as the host's tools expect), the one-percent spacing test and
// the raster geometry.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Times three coordinate calls of the module against one shared netCDF file. Open connects a
// workspace to that file, Measure runs the call it is given once per iteration, and the call
// itself tells whether the answer was the expected one. The file is written on the first Open and
// removed at process exit. The constant sets both the axis length and the item count, so the rates
// are per x value.
constexpr size_t kAxisValues = 1'000'000;

// A file with an evenly spaced x axis of a million doubles and a short y axis, written once.
class AxisFile {
 public:
  // A failed folder leaves path() empty, which Open tests. The netCDF file is closed as `file`
  // leaves scope, so readers meet a finished file.
  AxisFile() {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-bench-XXXXXX";
    if (!mkdtemp(folder_.data())) {
      folder_.clear();
      return;
    }
    path_ = folder_ + "/axis.nc";
    netCDF::NcFile file(path_, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim x = file.addDim("x", kAxisValues);
    const netCDF::NcDim y = file.addDim("y", 4);
    std::vector<double> xs(kAxisValues);
    // Steps of 0.25 are exact in a double up to the last value, -180 + 0.25 * 999999 = 249819.75,
    // so rounding adds no unevenness to the spacing test.
    for (size_t i = 0; i < kAxisValues; ++i) xs[i] = -180.0 + 0.25 * static_cast<double>(i);
    file.addVar("x", netCDF::ncDouble, x).putVar(xs.data());
    const double ys[] = {0, 1, 2, 3};
    file.addVar("y", netCDF::ncDouble, y).putVar(ys);
  }
  // The file goes first, as rmdir removes only an empty folder.
  ~AxisFile() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

struct Session {
  ComPtr<INetCDFUtilImpl> util;
  ComPtr<INetCDFWorkspace> workspace;
  ComPtr<INetCDFWorkspaceImpl> impl;
};

// On failure the session may hold null members; SkipWithError keeps the caller's timing loop from
// running, so they are not used.
Session Open(benchmark::State& state) {
  static AxisFile file;
  Session s;
  vexoDllRegisterServer();
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspaceConnection> connection;
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put());
  qm::QmCreateInstance(CLSID_NetCDFUtil, s.util.put());
  if (file.path().empty() || !properties || !connection || !s.util) {
    state.SkipWithError("the benchmark file or the module objects cannot be made");
    return s;
  }
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(file.path())));
  connection->put_ConnectionProperties(properties.get());
  if (FAILED(connection->Connect())) state.SkipWithError("the benchmark file does not connect");
  // Both interfaces come from the one connected object, so calls through either act on the same
  // file.
  s.workspace = QueryAs<INetCDFWorkspace>(connection.get());
  s.impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  return s;
}

// Runs `call` (true on the expected answer) once per iteration over the axis file.
template <class Call>
void Measure(benchmark::State& state, const char* what, Call call) {
  // The session and the two strings are made before the loop and stay out of the timing.
  Session s = Open(state);
  qm::BString x(u"x"), y(u"y");
  for (auto _ : state) {
    if (!call(s, x.get(), y.get())) state.SkipWithError(what);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAxisValues));
}

void BM_IsAxisIncreasing(benchmark::State& state) {
  Measure(state, "IsAxisIncreasing failed", [](Session& s, BSTR x, BSTR) {
    // Starts at the wrong answer, so a call that succeeds without setting it counts as failed.
    VARIANT_BOOL increasing = VARIANT_FALSE;
    return SUCCEEDED(s.util->IsAxisIncreasing(s.workspace.get(), x, &increasing)) && increasing == VARIANT_TRUE;
  });
}
BENCHMARK(BM_IsAxisIncreasing)->Unit(benchmark::kMillisecond);

void BM_CheckCoordinateVariables(benchmark::State& state) {
  Measure(state, "CheckCoordinateVariables failed", [](Session& s, BSTR x, BSTR y) {
    // Both axes are even, x by 0.25 and y by 1, so the expected answer is false.
    VARIANT_BOOL irregular = VARIANT_TRUE;
    return SUCCEEDED(s.util->CheckCoordinateVariables(s.workspace.get(), nullptr, x, y, &irregular)) &&
           irregular == VARIANT_FALSE;
  });
}
BENCHMARK(BM_CheckCoordinateVariables)->Unit(benchmark::kMillisecond);

void BM_GetRasterGeometry(benchmark::State& state) {
  Measure(state, "GetRasterGeometry failed", [](Session& s, BSTR x, BSTR y) {
    // Only the result code is tested; releasing the geometry falls inside the timing.
    ComPtr<IPropertySet> geometry;
    return SUCCEEDED(s.impl->GetRasterGeometry(x, y, nullptr, nullptr, geometry.put()));
  });
}
BENCHMARK(BM_GetRasterGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
