// The raster geometry of a variable as the module answers it, for a person at a terminal.
#include "describe_geometry.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/geometry.h"
#include "host/property_set.h"
#include "qmbase/string.h"

namespace {

std::vector<qm::BString> Dimensions(INetCDFWorkspace* workspace, BSTR variable) {
  std::vector<qm::BString> names;
  ComPtr<IStringArray> list;
  if (FAILED(workspace->GetVariableDimensions(variable, list.put())) || !list) return names;
  LONG n = 0;
  list->get_Count(&n);
  for (LONG i = 0; i < n; ++i) {
    qm::BString name;
    // Names that cannot be read are skipped. A failed query gives an empty list, which the caller
    // treats like a variable with too few dimensions.
    if (SUCCEEDED(list->get_Element(i, name.put()))) names.push_back(name);
  }
  return names;
}

bool HasVariable(INetCDFWorkspaceImpl* impl, BSTR name) {
  // Starting from "absent" means that the variable counts as present only when the call succeeds
  // and also says so.
  VARIANT_BOOL absent = VARIANT_TRUE;
  return SUCCEEDED(impl->IsVariableAbsent(name, &absent)) && absent == VARIANT_FALSE;
}

qm::Variant Property(IPropertySet* set, const char16_t* key) {
  qm::Variant value;
  qm::BString name(key);
  set->GetProperty(name.get(), &value);
  return value;
}

void PrintGeometry(IPropertySet* set, const qm::BString& x, const qm::BString& y) {
  const qm::Variant width = Property(set, u"Raster_Width"), height = Property(set, u"Raster_Height");
  const qm::Variant cell_width = Property(set, u"Raster_Pixel_Width");
  const qm::Variant cell_height = Property(set, u"Raster_Pixel_Height");
  // A raster needs a positive cell size; an axis of one value (or of equal values) has none.
  for (const auto& [cell, axis] : {std::pair{&cell_width, &x}, std::pair{&cell_height, &y}}) {
    // Written as a negated comparison so that a NaN cell size is refused together with zero and
    // negative ones. The x axis is tested first, so it alone is named when neither has a step.
    if (!(cell->dblVal > 0)) {
      std::printf("    raster: none, the axis %s has no step\n", axis->ToUtf8().c_str());
      return;
    }
  }
  const qm::Variant extent = Property(set, u"Raster_Extent");
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  // The variant is a union, so its type must be checked before the pointer is read as an object.
  if (extent.vt == VT_UNKNOWN) {
    if (auto envelope = QueryAs<IEnvelope>(extent.punkVal)) envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  }
  std::printf("    raster: %d x %d cells of %.10g x %.10g, centres from (%.10g, %.10g) to (%.10g, %.10g)\n",
              static_cast<int>(width.lVal), static_cast<int>(height.lVal), cell_width.dblVal, cell_height.dblVal,
              xmin, ymin, xmax, ymax);
}

}  // namespace

void DescribeRasterGeometry(INetCDFWorkspace* workspace, INetCDFWorkspaceImpl* impl, BSTR variable) {
  const std::vector<qm::BString> dims = Dimensions(workspace, variable);
  if (dims.size() < 2) return;
  // Both names are references into dims, which therefore has to stay alive and unchanged until the
  // end of the function.
  const qm::BString& x = dims[dims.size() - 1];
  const qm::BString& y = dims[dims.size() - 2];
  // A dimension can exist without a variable of the same name; with no coordinates on either axis
  // there is no geometry to explain, so nothing is printed.
  if (!HasVariable(impl, x.get()) || !HasVariable(impl, y.get())) return;
  ComPtr<IPropertySet> geometry;
  if (SUCCEEDED(impl->GetRasterGeometry(x.get(), y.get(), nullptr, nullptr, geometry.put())) && geometry) {
    PrintGeometry(geometry.get(), x, y);
    return;
  }
  // The geometry was refused, so each axis is asked in turn for the reason, x before y. The
  // comparison with S_OK is stricter than SUCCEEDED, which would also accept S_FALSE. If neither
  // axis reports itself irregular, the general line below is printed.
  for (const qm::BString* axis : {&x, &y}) {
    VARIANT_BOOL irregular = VARIANT_FALSE;
    if (impl->IsIrregularlySpaced(axis->get(), &irregular) == S_OK && irregular == VARIANT_TRUE) {
      std::printf("    raster: none, the axis %s is irregular\n", axis->ToUtf8().c_str());
      return;
    }
  }
  std::printf("    raster: none, the axes %s and %s cannot be scanned\n", x.ToUtf8().c_str(), y.ToUtf8().c_str());
}
