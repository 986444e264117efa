// Building a table view: the rows of (time, station) views of 10^5 and 10^6 rows with a time
// coordinate, a station coordinate, a packed short (float scale, a fill value) and a double
// with NaNs, opened until built (fields, scratch table, every row inserted; warm page cache).
// Counters: "sqlite_ratio" is the build's time over the same inserts made straight into an
// in-memory SQLite (one prepared statement, one transaction, the values already at hand: the
// store's floor), measured in the same run; "xarray_ratio" is xarray's open_dataset, isel and
// to_dataframe of the same view (one run of Debian's python3) over the build's time (above 1:
// the module is faster). Goal: sqlite_ratio at most 2.
#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/property_set.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kStations = 1000;

void Ok(int status) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "netCDF: %s\n", nc_strerror(status));
    std::abort();
  }
}

fs::path Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "nimbara-table-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

// A file of `times` x 1000 rows.
fs::path MakeFile(size_t times) {
  const fs::path path = Folder() / ("rows_" + std::to_string(times * kStations) + ".nc");
  if (fs::exists(path)) return path;
  int nc = 0, time_dim = 0, station_dim = 0, time = 0, station = 0, packed = 0, dnan = 0;
  Ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  Ok(nc_def_dim(nc, "time", times, &time_dim));
  Ok(nc_def_dim(nc, "station", kStations, &station_dim));
  const int dims[2] = {time_dim, station_dim};
  Ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &time_dim, &time));
  const char units[] = "days since 2000-01-01";
  Ok(nc_put_att_text(nc, time, "units", sizeof units - 1, units));
  Ok(nc_def_var(nc, "station", NC_DOUBLE, 1, &station_dim, &station));
  Ok(nc_def_var(nc, "packed", NC_SHORT, 2, dims, &packed));
  const float scale = 0.01f;
  const short fill = -1;
  Ok(nc_put_att_float(nc, packed, "scale_factor", NC_FLOAT, 1, &scale));
  Ok(nc_put_att_short(nc, packed, "_FillValue", NC_SHORT, 1, &fill));
  Ok(nc_def_var(nc, "dnan", NC_DOUBLE, 2, dims, &dnan));
  Ok(nc_enddef(nc));
  std::vector<double> t(times), s(kStations);
  for (size_t i = 0; i < times; ++i) t[i] = i * 0.25;
  for (size_t i = 0; i < kStations; ++i) s[i] = i * 1.5;
  Ok(nc_put_var_double(nc, time, t.data()));
  Ok(nc_put_var_double(nc, station, s.data()));
  std::vector<short> p(times * kStations);
  std::vector<double> d(times * kStations);
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<short>(i % 5000 == 0 ? -1 : i % 30000);
    d[i] = i % 7 == 0 ? NAN : i * 0.5;
  }
  Ok(nc_put_var_short(nc, packed, p.data()));
  Ok(nc_put_var_double(nc, dnan, d.data()));
  Ok(nc_close(nc));
  return path;
}

ComPtr<IWorkspace> OpenWorkspace(const fs::path& path) {
  static const bool registered = vexoDllRegisterServer() == S_OK;
  (void)registered;
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put());
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  properties->SetProperty(qm::BString(u"DATABASE").get(), qm::Variant::Text(qm::Utf8ToUtf16(path.string())));
  ComPtr<IWorkspace> workspace;
  factory->Open(properties.get(), workspace.put());
  return workspace;
}

ComPtr<IStringArray> List(std::initializer_list<const char16_t*> names) {
  ComPtr<IStringArray> list;
  qm::QmCreateInstance(CLSID_StringArray, list.put());
  for (const char16_t* name : names) list->Add(qm::BString(name).get());
  return list;
}

// The same rows inserted straight into SQLite: seconds.
double SqliteFloor(size_t times) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (c0 INTEGER PRIMARY KEY, c1 REAL, c2 REAL, c3 REAL, c4 REAL)", nullptr, nullptr,
               nullptr);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (c0, c1, c2, c3, c4) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (size_t r = 0; r < times * kStations; ++r) {
    sqlite3_bind_null(insert, 1);
    sqlite3_bind_double(insert, 2, 36526.0 + (r / kStations) * 0.25);
    sqlite3_bind_double(insert, 3, (r % kStations) * 1.5);
    if (r % 5000 == 0) {
      sqlite3_bind_null(insert, 4);
    } else {
      sqlite3_bind_double(insert, 4, static_cast<float>((r % 30000) * 0.01));
    }
    if (r % 7 == 0) {
      sqlite3_bind_null(insert, 5);
    } else {
      sqlite3_bind_double(insert, 5, r * 0.5);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return seconds;
}

// xarray's open_dataset, isel and to_dataframe of the view: seconds, or 0 when it cannot run.
double XarraySeconds(const fs::path& path) {
  if (access("/usr/bin/python3", X_OK) != 0) return 0;
  const std::string command =
      "/usr/bin/python3 -c \"import time, xarray; s = time.perf_counter(); "
      "d = xarray.open_dataset('" + path.string() + "'); "
      "f = d[['packed', 'dnan']].isel().to_dataframe(); print(time.perf_counter() - s)\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
  pclose(pipe);
  return seconds;
}

void BM_TableViewBuild(benchmark::State& state) {
  const size_t times = static_cast<size_t>(state.range(0)) / kStations;
  const fs::path path = MakeFile(times);
  const ComPtr<IWorkspace> workspace = OpenWorkspace(path);
  const auto variables = List({u"packed", u"dnan"});
  const auto rows = List({u"time", u"station"});
  double module_seconds = 0, sqlite_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ComPtr<ITable> table;
    int32_t count = 0;
    if (vexo::testing::BuildTable(workspace.get(), variables.get(), rows.get(), nullptr, nullptr, false, table.put(),
                                  &count) != S_OK ||
        static_cast<size_t>(count) != times * kStations) {
      state.SkipWithError("the table view was not built");
      break;
    }
    module_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    table.reset();
    sqlite_seconds += SqliteFloor(times);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["sqlite_ratio"] = sqlite_seconds > 0 ? module_seconds / sqlite_seconds : 0;
  const double xarray = XarraySeconds(path);
  state.counters["xarray_ratio"] = module_seconds > 0 ? xarray / (module_seconds / iterations) : 0;
  state.counters["rows"] = static_cast<double>(times * kStations);
}

BENCHMARK(BM_TableViewBuild)->Arg(100000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
