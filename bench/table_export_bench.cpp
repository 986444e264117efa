// The table export of 10^6 records of an in-memory table (an integer field A, an integer field
// B, a double VALUE): in the record-number layout (on RecordID), and on grids of the two
// dimension fields with 1000 x 1000 and 100 x 100 distinct values (the latter holds every
// combination a hundred times). Counters: "ns_per_record" (the time per record must not grow
// with the number of distinct values: the sets are searched by bisection) and "xarray_ratio",
// xarray's Dataset.from_dataframe(...).to_netcdf (netCDF-4) of the same records over the
// export's time (one run of Debian's python3, the frame built before the clock starts; above 1:
// the module is faster).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/memory_workspace.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

namespace fs = std::filesystem;
constexpr long kRecords = 1000000;

fs::path Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "nimbara-export-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

ComPtr<IField> Field(const char16_t* name, LONG type) {
  ComPtr<IFieldEdit> field;
  qm::QmCreateInstance(CLSID_Field, field.put());
  field->put_Name(qm::BString(name).get());
  field->put_Type(type);
  field->put_IsNullable(type == platform::kFieldTypeObjectId ? VARIANT_FALSE : VARIANT_TRUE);
  if (type == platform::kFieldTypeObjectId) field->put_IsRequired(VARIANT_TRUE);
  return field.As<IField>();
}

// Record i has A = i / 1000 % `distinct`, B = i % `distinct`, VALUE = i * 0.5.
ComPtr<ITable> SourceTable(long distinct) {
  static std::vector<std::pair<long, ComPtr<ITable>>> made;
  for (const auto& [d, table] : made)
    if (d == distinct) return table;
  ComPtr<IWorkspaceFactory> factory;
  qm::QmCreateInstance(CLSID_MemoryWorkspaceFactory, factory.put());
  ComPtr<IWorkspaceName> name;
  factory->Create(nullptr, qm::BString(u"ExportBench").get(), nullptr, 0, name.put());
  ComPtr<IUnknown> opened;
  name.As<IName>()->OpenDataset(opened.put());
  ComPtr<IFieldsEdit> fields;
  qm::QmCreateInstance(CLSID_Fields, fields.put());
  fields->AddField(Field(u"OBJECTID", platform::kFieldTypeObjectId).get());
  fields->AddField(Field(u"A", platform::kFieldTypeInteger).get());
  fields->AddField(Field(u"B", platform::kFieldTypeInteger).get());
  fields->AddField(Field(u"VALUE", platform::kFieldTypeDouble).get());
  ComPtr<ITable> table;
  opened.As<IFeatureWorkspace>()->CreateTable(qm::BString(u"records").get(), fields.As<IFields>().get(), nullptr,
                                              nullptr, qm::BString(u"").get(), table.put());
  ComPtr<ICursor> cursor;
  table->OpenInsertCursor(VARIANT_TRUE, cursor.put());
  ComPtr<IRowBuffer> buffer;
  table->CreateRowBuffer(buffer.put());
  for (long i = 0; i < kRecords; ++i) {
    buffer->put_Value(1, qm::Variant::I4(static_cast<int32_t>(i / 1000 % distinct)));
    buffer->put_Value(2, qm::Variant::I4(static_cast<int32_t>(i % distinct)));
    buffer->put_Value(3, qm::Variant::R8(i * 0.5));
    qm::Variant id;
    cursor->InsertRow(buffer.get(), &id);
  }
  cursor->Flush();
  made.emplace_back(distinct, table);
  return table;
}

ComPtr<IStringArray> List(std::initializer_list<const char16_t*> names) {
  ComPtr<IStringArray> list;
  qm::QmCreateInstance(CLSID_StringArray, list.put());
  for (const char16_t* name : names) list->Add(qm::BString(name).get());
  return list;
}

// xarray writing the same records: seconds, or 0 when it cannot run.
double XarraySeconds(long distinct, bool grid) {
  if (access("/usr/bin/python3", X_OK) != 0) return 0;
  const std::string index = grid ? "['A', 'B']" : "'RecordID'";
  const std::string command =
      "/usr/bin/python3 -c \"import time, numpy, pandas, xarray; i = numpy.arange(" + std::to_string(kRecords) +
      "); f = pandas.DataFrame({'RecordID': i + 1, 'A': (i // 1000 % " + std::to_string(distinct) +
      ").astype('int32'), 'B': (i % " + std::to_string(distinct) +
      ").astype('int32'), 'VALUE': i * 0.5}); f = f.drop_duplicates(" + (grid ? "['A', 'B'], keep='last'" : "") +
      ").set_index(" + index + "); s = time.perf_counter(); xarray.Dataset.from_dataframe(f).to_netcdf('" +
      (Folder() / "xarray.nc").string() + "', engine='netcdf4'); print(time.perf_counter() - s)\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
  pclose(pipe);
  return seconds;
}

// range(0): distinct values of A and B (0: the record-number layout).
void BM_ExportTable(benchmark::State& state) {
  static const bool registered = vexoDllRegisterServer() == S_OK;
  (void)registered;
  const long distinct = state.range(0);
  const bool grid = distinct > 0;
  const ComPtr<ITable> table = SourceTable(grid ? distinct : 1000);
  ComPtr<IWorkspaceConnection> connection;
  ComPtr<IPropertySet> properties;
  qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put());
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  properties->SetProperty(qm::BString(u"DATABASE").get(),
                          qm::Variant::Text(qm::Utf8ToUtf16((Folder() / "export.nc").string())));
  connection->put_ConnectionProperties(properties.get());
  const auto workspace = connection.As<INetCDFWorkspaceImpl>();
  double seconds = 0;
  for (auto _ : state) {
    const auto vars = List({u"VALUE"});
    const auto units = List({});
    const auto dims = grid ? List({u"A", u"B"}) : List({});
    const auto dim_units = List({});
    const auto start = std::chrono::steady_clock::now();
    if (workspace->ExportTable(table.get(), vars.get(), units.get(), dims.get(), dim_units.get()) != S_OK) {
      state.SkipWithError("the export failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["ns_per_record"] = per_run * 1e9 / kRecords;
  const double xarray = XarraySeconds(grid ? distinct : 1000, grid);
  state.counters["xarray_ratio"] = per_run > 0 ? xarray / per_run : 0;
}

BENCHMARK(BM_ExportTable)->Arg(0)->Arg(1000)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
