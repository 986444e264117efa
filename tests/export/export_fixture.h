// Helpers of the export tests: host string arrays, in-memory rasters, a workspace to export
// into with its settings, and the file read back by GDAL and netCDF4-python.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "host/memory_raster.h"
#include "host/progress.h"
#include "values/written_file.h"
#include "workspace/workspace_fixture.h"

namespace nimbara::test {

inline ComPtr<IStringArray> Strings(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> array;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, array.put()), S_OK);
  for (const auto& t : texts) array->Add(Bstr(t).get());
  return array;
}

/// The geographic system 4326, with which GDAL finds the x and y axes of a written file.
inline ComPtr<ISpatialReference> Geographic4326() {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  ComPtr<IGeographicCoordinateSystem> geographic;
  EXPECT_EQ(factory->CreateGeographicCoordinateSystem(4326, geographic.put()), S_OK);
  return QueryAs<ISpatialReference>(geographic.get());
}

inline ComPtr<IUnknown> MemoryRaster(const platform::MemoryRasterSpec& spec) {
  ComPtr<IUnknown> dataset;
  EXPECT_EQ(platform::CreateMemoryRaster(spec, dataset.put()), S_OK);
  return dataset;
}

/// One export into `out` through a new workspace of that path.
struct ExportRun {
  fs::path out;
  LONG deflate = 0;
  ComPtr<IUnknown> tracker;  // none by default
  std::vector<std::u16string> variable_info = {u"grid", u""};
  std::vector<std::u16string> dimension_names = {u"x", u"y", u""};

  HRESULT Export(IUnknown* raster) const {
    auto ws = NewWorkspace(out);
    const auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
    EXPECT_EQ(impl->put_CompressionLevel(deflate), S_OK);
    if (tracker) {
      EXPECT_EQ(impl->putref_ProgressTracker(tracker.get()), S_OK);
    }
    return impl->ExportRaster(raster, Strings(variable_info).get(), Strings(dimension_names).get());
  }
};

/// What GDAL and netCDF4-python read of the file's variable (tests/export/raster_reference.py).
inline Json RasterReference(const fs::path& file, const std::string& variable = "grid") {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "export" / "raster_reference.py";
  int code = -1;
  const std::string output = RunCommand(Python3() + " " + ShellQuote(script.string()) + " " +
                                            ShellQuote(file.string()) + " " + ShellQuote(variable),
                                        &code);
  EXPECT_EQ(code, 0) << "the raster reference failed on " << file << ": " << output;
  if (code != 0) return Json();
  return Json::parse(output);
}

}  // namespace nimbara::test
