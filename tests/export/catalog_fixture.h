// Helpers of the catalog export tests: item rasters, catalogs of them, one export run and the
// file read back by xarray and netCDF4-python.
#pragma once

#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/memory_catalog.h"

namespace nimbara::test {

/// An item of 3 x 2 int32 pixels (blocks of 2 x 2) whose every pixel is tag * 100 plus its
/// position row * 3 + column; its computed no-data value is -9999.
inline platform::MemoryRasterSpec ItemSpec(int tag) {
  platform::MemoryRasterSpec spec;
  spec.columns = 3;
  spec.rows = 2;
  spec.pixel_type = 8;
  spec.block_width = 2;
  spec.block_height = 2;
  spec.xmin = 10;
  spec.ymin = 20;
  spec.computed_no_data = qm::Variant::I4(-9999);
  spec.pixel = [tag](LONG band, LONG column, LONG row) { return tag * 100.0 + band * 10.0 + row * 3.0 + column; };
  return spec;
}

/// The pixels ItemSpec(tag) gives band b, row after row from the top.
inline std::vector<double> ItemPixels(int tag, LONG band = 0) {
  std::vector<double> out;
  for (LONG k = 0; k < 6; ++k) out.push_back(tag * 100.0 + band * 10.0 + k);
  return out;
}

inline ComPtr<IUnknown> MemoryCatalog(const platform::MemoryCatalogSpec& spec) {
  ComPtr<IUnknown> catalog;
  EXPECT_EQ(platform::CreateMemoryCatalog(spec, catalog.put()), S_OK);
  return catalog;
}

/// One catalog export into `out` through a new workspace of that path.
struct CatalogRun {
  fs::path out;
  LONG deflate = 0;
  ComPtr<IUnknown> tracker;
  std::vector<std::u16string> variable_info = {u"grid", u""};
  std::vector<std::u16string> dimension_names = {u"x", u"y", u""};
  std::vector<std::u16string> fields;
  std::vector<std::u16string> units;

  /// The export's result; `fields_after` receives the dimension-field array afterwards.
  HRESULT Export(IUnknown* catalog, std::vector<std::u16string>* fields_after = nullptr) const {
    auto ws = NewWorkspace(out);
    const auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
    EXPECT_EQ(impl->put_CompressionLevel(deflate), S_OK);
    if (tracker) {
      EXPECT_EQ(impl->putref_ProgressTracker(tracker.get()), S_OK);
    }
    const auto field_array = Strings(fields);
    const HRESULT hr =
        impl->ExportRasterCatalog(QueryAs<IDataset>(catalog).get(), Strings(variable_info).get(),
                                  Strings(dimension_names).get(), field_array.get(), Strings(units).get());
    if (fields_after != nullptr) {
      fields_after->clear();
      LONG count = 0;
      field_array->get_Count(&count);
      for (LONG i = 0; i < count; ++i) {
        qm::BString text;
        field_array->get_Element(i, text.put());
        fields_after->emplace_back(text.view());
      }
    }
    return hr;
  }
};

/// A cancel tracker and every call made on it.
struct ProgressLog {
  ComPtr<IUnknown> tracker;
  std::vector<platform::ProgressEvent> events;

  ProgressLog() {
    EXPECT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
    EXPECT_EQ(
        platform::SetProgressObserver(tracker.get(), [this](const platform::ProgressEvent& e) { events.push_back(e); }),
        S_OK);
  }
  ProgressLog(const ProgressLog&) = delete;
  ProgressLog& operator=(const ProgressLog&) = delete;

  /// The numbers of the events of one kind, in order.
  std::vector<LONG> Numbers(platform::ProgressEvent::Kind kind) const {
    std::vector<LONG> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(e.number);
    return out;
  }
  std::u16string LastMessage() const {
    std::u16string text;
    for (const auto& e : events)
      if (e.kind == platform::ProgressEvent::kMessage) text = e.text;
    return text;
  }
};

/// What xarray and netCDF4 read of the file's variable (tests/export/catalog_reference.py).
inline Json CatalogReference(const fs::path& file, const std::string& variable = "grid") {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "export" / "catalog_reference.py";
  int code = -1;
  const std::string output = RunCommand(Python3() + " " + ShellQuote(script.string()) + " " +
                                            ShellQuote(file.string()) + " " + ShellQuote(variable) + " 2>&1",
                                        &code);
  EXPECT_EQ(code, 0) << "the catalog reference failed on " << file << ": " << output;
  if (code != 0) return Json();
  return Json::parse(output);
}

}  // namespace nimbara::test
