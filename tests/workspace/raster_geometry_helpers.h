// Helpers of the raster-geometry tests: a workspace over a CDL text, and the raster geometry
// property set of a view read back into plain numbers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "host/arrays.h"
#include "host/geometry.h"
#include "host/property_set.h"
#include "workspace/workspace_fixture.h"

namespace nimbara::test {

/// A connected workspace over a CDL text written with ncgen into `dir`.
inline ComPtr<INetCDFWorkspaceImpl> WorkspaceOver(const TempDir& dir, const std::string& cdl,
                                                 const std::string& name = "grid.nc") {
  Ncgen(cdl, dir / name);
  auto connection = Connected(dir / name);
  return QueryAs<INetCDFWorkspaceImpl>(connection.get());
}

/// What GetRasterGeometry answered, and the keys in the order they were set.
struct RasterGeometry {
  HRESULT hr = E_FAIL;
  std::vector<std::string> keys;
  LONG columns = 0;
  LONG rows = 0;
  double cell_width = std::numeric_limits<double>::quiet_NaN();
  double cell_height = std::numeric_limits<double>::quiet_NaN();
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

inline RasterGeometry GeometryOf(INetCDFWorkspaceImpl* ws, const std::u16string& x, const std::u16string& y,
                                 IStringArray* selection_names = nullptr, ILongArray* selection_indices = nullptr) {
  RasterGeometry g;
  ComPtr<IPropertySet> set;
  g.hr = ws->GetRasterGeometry(Bstr(x).get(), Bstr(y).get(), selection_names, selection_indices, set.put());
  if (FAILED(g.hr)) {
    EXPECT_FALSE(set) << "a failure leaves the result null";
    return g;
  }
  qm::Variant names, values;
  EXPECT_EQ(set->GetAllProperties(&names, &values), S_OK);
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    qm::Variant name, value;
    SafeArrayGetElement(names.parray, &i, &name);
    SafeArrayGetElement(values.parray, &i, &value);
    const std::string key = qm::Utf16ToUtf8(BstrView(name.bstrVal));
    g.keys.push_back(key);
    if (key == "Raster_Width" && value.vt == VT_I4) g.columns = value.lVal;
    if (key == "Raster_Height" && value.vt == VT_I4) g.rows = value.lVal;
    if (key == "Raster_Pixel_Width" && value.vt == VT_R8) g.cell_width = value.dblVal;
    if (key == "Raster_Pixel_Height" && value.vt == VT_R8) g.cell_height = value.dblVal;
    if (key == "Raster_Extent" && value.vt == VT_UNKNOWN) {
      auto envelope = QueryAs<IEnvelope>(value.punkVal);
      EXPECT_TRUE(envelope) << "the extent is an envelope";
      if (envelope) envelope->QueryCoords(&g.xmin, &g.ymin, &g.xmax, &g.ymax);
    }
  }
  return g;
}

/// A host string array and long array of view selections.
inline std::pair<ComPtr<IStringArray>, ComPtr<ILongArray>> Selections(
    const std::vector<std::pair<std::u16string, LONG>>& items) {
  ComPtr<IStringArray> names;
  ComPtr<ILongArray> indices;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, names.put()), S_OK);
  EXPECT_EQ(qm::QmCreateInstance(CLSID_LongArray, indices.put()), S_OK);
  for (const auto& [name, index] : items) {
    names->Add(Bstr(name).get());
    indices->Add(index);
  }
  return {names, indices};
}

}  // namespace nimbara::test
