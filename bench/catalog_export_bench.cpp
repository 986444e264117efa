// The raster catalog export of catalogs of 1000 and 16000 items of 4 x 4 float pixels on the
// default record dimension (one value-list entry per object id, so every row is a new entry)
// and on a text field of as many distinct values. Counter "us_per_item": the time per item must
// not grow with the number of items, as the value lists are searched through an index rather
// than entry by entry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/memory_catalog.h"
#include "host/memory_raster.h"
#include "host/property_set.h"
#include "host/raster_dataset.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "qmbase/utf.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "nimbara-catalog-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

/// `items` items of 4 x 4 float pixels, stored in reverse object-id order; field "name" holds a
/// text of its own per item.
ComPtr<IUnknown> Catalog(long items) {
  platform::MemoryCatalogSpec spec;
  spec.fields = {{u"name", platform::kFieldTypeString}};
  for (long i = items; i >= 1; --i) {
    platform::MemoryRasterSpec raster;
    raster.columns = 4;
    raster.rows = 4;
    raster.pixel_type = 9;
    raster.block_width = 4;
    raster.block_height = 4;
    raster.computed_no_data = qm::Variant::R4(-9999.0f);
    ComPtr<IUnknown> dataset;
    if (FAILED(platform::CreateMemoryRaster(raster, dataset.put()))) std::abort();
    spec.rows.push_back(
        platform::CatalogRow{i, {qm::Variant::Text(u"item " + qm::Utf8ToUtf16(std::to_string(i)))}, dataset});
  }
  ComPtr<IUnknown> catalog;
  if (FAILED(platform::CreateMemoryCatalog(spec, catalog.put()))) std::abort();
  return catalog;
}

ComPtr<IStringArray> List(std::initializer_list<const char16_t*> names) {
  ComPtr<IStringArray> list;
  qm::QmCreateInstance(CLSID_StringArray, list.put());
  for (const char16_t* name : names) list->Add(qm::BString(name).get());
  return list;
}

// range(0): the items; range(1): 1 on the text field, 0 on the record dimension.
void BM_ExportRasterCatalog(benchmark::State& state) {
  static const bool registered = vexoDllRegisterServer() == S_OK;
  (void)registered;
  const long items = state.range(0);
  const bool by_text = state.range(1) != 0;
  const ComPtr<IUnknown> catalog = Catalog(items);
  ComPtr<IWorkspaceConnection> connection;
  ComPtr<IPropertySet> properties;
  qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put());
  qm::QmCreateInstance(CLSID_PropertySet, properties.put());
  properties->SetProperty(qm::BString(u"DATABASE").get(),
                          qm::Variant::Text(qm::Utf8ToUtf16((Folder() / "catalog.nc").string())));
  connection->put_ConnectionProperties(properties.get());
  const auto workspace = connection.As<INetCDFWorkspaceImpl>();
  double seconds = 0;
  for (auto _ : state) {
    const auto fields = by_text ? List({u"name"}) : List({});
    const auto units = by_text ? List({u""}) : List({});
    const auto start = std::chrono::steady_clock::now();
    if (workspace->ExportRasterCatalog(QueryAs<IDataset>(catalog.get()).get(), List({u"grid"}).get(),
                                       List({u"x", u"y"}).get(), fields.get(), units.get()) != S_OK) {
      state.SkipWithError("the export failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_item"] = seconds / static_cast<double>(state.iterations()) * 1e6 / static_cast<double>(items);
}

BENCHMARK(BM_ExportRasterCatalog)
    ->Args({1000, 0})
    ->Args({16000, 0})
    ->Args({1000, 1})
    ->Args({16000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
