// Point feature views: the first search of views of 10^5 and 10^6 cells (the set-up, every
// point read and inserted into the scratch class, its object ids), against the same values read
// with netCDF-C and inserted straight into an in-memory SQLite table with its (x, y) index; and
// an envelope search returning 1% of 10^6 points against a full scan that tests every point.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/features.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// temperature(y, x) over lat(y) and lon(x), for two sizes; one cell in 50 at the fill value.
class PointsFile {
 public:
  // Writes side_y * side_x cells with y as the slower dimension. If the folder cannot be made,
  // path() stays empty while rows() and columns() still give the requested sizes.
  explicit PointsFile(size_t side_y, size_t side_x) : rows_(side_y), columns_(side_x) {
    const char* tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbara-bench-XXXXXX";
    // mkdtemp replaces the six X characters in place, so folder_ holds the real name afterwards.
    if (!mkdtemp(folder_.data())) {
      folder_.clear();
      return;
    }
    path_ = folder_ + "/points.nc";
    netCDF::NcFile file(path_, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim y = file.addDim("y", rows_);
    const netCDF::NcDim x = file.addDim("x", columns_);
    std::vector<double> lat(rows_), lon(columns_);
    // The upper end is not reached: with 1000 rows the step is 0.16 and the last latitude is
    // 79.84. Longitudes work the same way, with a step of 0.34 for 1000 columns.
    for (size_t i = 0; i < rows_; ++i) lat[i] = -80.0 + 160.0 * static_cast<double>(i) / static_cast<double>(rows_);
    for (size_t i = 0; i < columns_; ++i) lon[i] = -170.0 + 340.0 * static_cast<double>(i) / static_cast<double>(columns_);
    file.addVar("lat", netCDF::ncDouble, y).putVar(lat.data());
    file.addVar("lon", netCDF::ncDouble, x).putVar(lon.data());
    std::vector<float> values(rows_ * columns_);
    // Both widths in use, 400 and 1000, are multiples of 50, so the fill cells form whole columns:
    // 0, 50, 100 and so on. The other values lie in 0 to 996 and cannot be mistaken for the fill.
    // Of 100000 cells 98000 keep a value, of 1000000 cells 980000.
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 50 == 0 ? -999.f : static_cast<float>(i % 997);
    netCDF::NcVar t = file.addVar("temperature", netCDF::ncFloat, {y, x});
    t.putAtt("_FillValue", netCDF::ncFloat, -999.f);
    t.putVar(values.data());
  }
  ~PointsFile() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  size_t rows() const { return rows_; }
  size_t columns() const { return columns_; }

 private:
  size_t rows_, columns_;
  std::string folder_, path_;
};

const PointsFile& File(int64_t cells) {
  // Both files are written on the first call, whichever size is asked for. Callers call this
  // before their timing loop, so the writing is not timed, and later runs reuse the files until
  // process exit.
  static const PointsFile small(250, 400);
  static const PointsFile large(1000, 1000);
  return cells <= 100000 ? small : large;
}

ComPtr<IStringArray> List(std::initializer_list<const char16_t*> names) {
  ComPtr<IStringArray> list;
  qm::QmCreateInstance(CLSID_StringArray, list.put());
  // The temporary string lives until Add returns.
  for (const char16_t* name : names) list->Add(qm::BString(name).get());
  return list;
}

// The feature view of temperature at (lon, lat) over (y, x), opened as the host opens it.
ComPtr<IFeatureClass> OpenPoints(const std::string& path) {
  // Builds a name object that describes the view, ties it to the workspace of `path` and opens it.
  // The result is null if creating the factory or properties, opening the workspace or opening the
  // dataset fails, so callers test it before use.
  vexoDllRegisterServer();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put());
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  if (!factory || !properties) return nullptr;
  properties->SetProperty(qm::BString(u"DATABASE").get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  ComPtr<IWorkspace> workspace;
  if (FAILED(factory->Open(properties.get(), workspace.put()))) return nullptr;
  ComPtr<IName> workspace_name;
  QueryAs<IDataset>(workspace.get())->get_FullName(workspace_name.put());
  ComPtr<IMDFeatureClassView> view;
  qm::QmCreateInstance(CLSID_NetCDFFeatureClassName, view.put());
  view->put_Variables(List({u"temperature"}).get());
  view->put_XName(qm::BString(u"lon").get());
  view->put_YName(qm::BString(u"lat").get());
  // Two row dimensions make each (y, x) pair a row; lat varies along the first and lon along the
  // second.
  view->put_RowDimensions(List({u"y", u"x"}).get());
  // The workspace name tells the view which file it belongs to, so it is set before OpenDataset.
  QueryAs<IDatasetName>(view.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  QueryAs<IDatasetName>(view.get())->put_Name(qm::BString(u"points").get());
  ComPtr<IUnknown> opened;
  if (FAILED(view.As<IName>()->OpenDataset(opened.put()))) return nullptr;
  return opened.As<IFeatureClass>();
}

void BM_FeatureViewFirstSearch(benchmark::State& state) {
  // Taken outside the loop, as the first use writes the files.
  const PointsFile& file = File(state.range(0));
  for (auto _ : state) {
    // A new view per iteration makes each search a first one. Searching a view kept from an
    // earlier iteration would leave the set-up out of the figure. Opening the workspace and
    // releasing the view are timed as well.
    const ComPtr<IFeatureClass> features = OpenPoints(file.path());
    ComPtr<IFeatureCursor> cursor;
    if (!features || FAILED(features->Search(nullptr, VARIANT_TRUE, cursor.put()))) {
      state.SkipWithError("the feature view does not build");
      return;
    }
    benchmark::DoNotOptimize(cursor.get());
  }
  // Counts grid cells, fill cells included, so the rate compares directly with the SQLite run.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same cells read with netCDF-C and inserted straight into SQLite: one transaction, one
// prepared statement, the (x, y) index after the last insert.
void BM_SqliteStraight(benchmark::State& state) {
  const PointsFile& file = File(state.range(0));
  for (auto _ : state) {
    int nc = 0, id = 0;
    // Opening and reading the file are inside the timing, as they are for the feature view.
    if (nc_open(file.path().c_str(), NC_NOWRITE, &nc) != NC_NOERR) {
      state.SkipWithError("the file does not open");
      return;
    }
    std::vector<double> lat(file.rows()), lon(file.columns());
    std::vector<float> values(file.rows() * file.columns());
    nc_inq_varid(nc, "lat", &id);
    nc_get_var_double(nc, id, lat.data());
    nc_inq_varid(nc, "lon", &id);
    nc_get_var_double(nc, id, lon.data());
    nc_inq_varid(nc, "temperature", &id);
    nc_get_var_float(nc, id, values.data());
    nc_close(nc);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // c0 is SQLite's own row id; the insert leaves it out, so rows are numbered from 1 in
    // insertion order.
    sqlite3_exec(db, "CREATE TABLE t (c0 INTEGER PRIMARY KEY, c1 INTEGER, c2 INTEGER, c3 REAL, c4 REAL, c5 REAL, c6 REAL, c7 REAL)",
                 nullptr, nullptr, nullptr);
    // Without an explicit transaction each insert would be a transaction of its own, and its
    // overhead would dominate.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (c1, c2, c3, c4, c5, c6, c7) VALUES (?, ?, ?, ?, ?, NULL, NULL)", -1, &insert,
                       nullptr);
    for (size_t iy = 0; iy < file.rows(); ++iy) {
      for (size_t ix = 0; ix < file.columns(); ++ix) {
        // Row-major with y slower: in the 400-column file iy = 2, ix = 3 is index 803.
        const float v = values[iy * file.columns() + ix];
        // An exact comparison works because the fill is written and read back as the same float.
        if (v == -999.f) continue;
        sqlite3_bind_int(insert, 1, static_cast<int>(iy + 1));
        sqlite3_bind_int(insert, 2, static_cast<int>(ix + 1));
        sqlite3_bind_double(insert, 3, v);
        sqlite3_bind_double(insert, 4, lon[ix]);
        sqlite3_bind_double(insert, 5, lat[iy]);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound again. Reset keeps the old
        // bindings, but all five are overwritten for the next row.
        sqlite3_reset(insert);
      }
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Building the index once over the finished table avoids updating it at every insert.
    sqlite3_exec(db, "CREATE INDEX ti ON t (c4, c5)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A box holding 1% of the 10^6 cells (a tenth of each axis), searched through the index.
// The view built once for the searches (kept to the end of the process).
IFeatureClass* BuiltPoints() {
  // Runs once, and a failure is remembered too: later calls return null without another attempt.
  // The first search forces the set-up here, outside the timing of both envelope benchmarks.
  static IFeatureClass* const features = [] {
    ComPtr<IFeatureClass> opened = OpenPoints(File(1000000).path());
    ComPtr<IFeatureCursor> built;
    if (!opened || FAILED(opened->Search(nullptr, VARIANT_TRUE, built.put()))) return static_cast<IFeatureClass*>(nullptr);
    // Detach gives up ownership without a release, so the raw pointer stays valid after `opened`
    // is destroyed.
    return opened.Detach();
  }();
  return features;
}

void BM_EnvelopeSearchOnePercent(benchmark::State& state) {
  IFeatureClass* const features = BuiltPoints();
  if (!features) {
    state.SkipWithError("the feature view does not build");
    return;
  }
  ComPtr<IEnvelope> box;
  qm::QmCreateInstance(CLSID_Envelope, box.put());
  // On the 1000 x 1000 grid both axes meet the box at indexes 500 to 600, edges included. That is
  // 101 x 101 cells, of which columns 500, 550 and 600 are fill, leaving 98 * 101 = 9898 with a
  // value.
  box->PutCoords(0, 0, 34, 16);
  ComPtr<IQueryFilter> filter;
  qm::QmCreateInstance(CLSID_QueryFilter, filter.put());
  filter.As<ISpatialFilterGeometry>()->putref_Geometry(box.get());
  LONGLONG found = 0;
  for (auto _ : state) {
    // The count is replaced at each iteration, so the counter shows the points of one search, not
    // a sum.
    features->FeatureCount(filter.get(), &found);
    benchmark::DoNotOptimize(found);
  }
  state.counters["points"] = static_cast<double>(found);
}

// The same box tested against every point of a full search.
void BM_EnvelopeFullScan(benchmark::State& state) {
  IFeatureClass* const features = BuiltPoints();
  LONGLONG found = 0;
  for (auto _ : state) {
    ComPtr<IFeatureCursor> cursor;
    if (!features || FAILED(features->Search(nullptr, VARIANT_TRUE, cursor.put()))) {
      state.SkipWithError("the feature view does not build");
      return;
    }
    // Restarted per iteration so that the counter stays the count of one scan, comparable with the
    // envelope search.
    found = 0;
    for (;;) {
      ComPtr<IFeature> feature;
      // Any result but S_OK ends the scan, the normal end of the cursor included.
      if (cursor->NextFeature(feature.put()) != S_OK) break;
      ComPtr<IGeometry> shape;
      feature->get_Shape(shape.put());
      double x = 0, y = 0;
      shape.As<IPoint>()->QueryCoords(&x, &y);
      // The comparison adds 1 or 0, and both edges belong to the box.
      found += x >= 0 && x <= 34 && y >= 0 && y <= 16;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["points"] = static_cast<double>(found);
}

// The argument both picks the file and serves as the item count, so it must equal the file's
// number of cells. 200000 would pick the large file and report a fifth of its rate.
BENCHMARK(BM_FeatureViewFirstSearch)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteStraight)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeSearchOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeFullScan)->Unit(benchmark::kMillisecond);

}  // namespace
