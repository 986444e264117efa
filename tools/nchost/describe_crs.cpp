/*
 * Asks the workspace for the spatial reference of a variable on its last two dimensions,
 * classifies it by the interfaces it answers to, and prints one line. A step that fails before the
 * line is printed ends the description silently.
 */
#include "describe_crs.h"

#include <cstdio>
#include <string>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"

namespace {

std::string Element(IStringArray* array, LONG index) {
  qm::BString text;
  array->get_Element(index, text.put());
  return text.ToUtf8();
}

const char* KindOf(ISpatialReference* reference) {
  // The first interface that answers decides, so a reference that offers both is called projected.
  if (QueryAs<IProjectedCoordinateSystem>(reference)) return "projected";
  if (QueryAs<IGeographicCoordinateSystem>(reference)) return "geographic";
  return "unknown";
}

}  // namespace

void DescribeCoordinateSystem(INetCDFWorkspace* workspace, BSTR variable) {
  ComPtr<IStringArray> dimensions;
  LONG count = 0;
  if (FAILED(workspace->GetVariableDimensions(variable, dimensions.put())) || !dimensions ||
      FAILED(dimensions->get_Count(&count)) || count < 2)
    return;
  // With dimensions (time, lat, lon) the count is 3, so x is element 2, lon, and y is element 1,
  // lat. The check for fewer than two keeps both indexes from going negative.
  const qm::BString x(qm::Utf8ToUtf16(Element(dimensions.get(), count - 1)));
  const qm::BString y(qm::Utf8ToUtf16(Element(dimensions.get(), count - 2)));
  ComPtr<ISpatialReference> reference;
  if (FAILED(workspace->GetSpatialReference(variable, x.get(), y.get(), reference.put())) || !reference) return;

  qm::Variant grid_mapping;
  const qm::BString attribute(u"grid_mapping");
  const bool has_grid_mapping = SUCCEEDED(workspace->GetAttributeValue(variable, attribute.get(), 0, &grid_mapping));
  const char* kind = KindOf(reference.get());
  // Without the attribute only a geographic reference is worth a line; a projected or unknown one
  // is dropped here.
  if (!has_grid_mapping && std::string(kind) != "geographic") return;

  qm::BString text;
  if (const auto exported = QueryAs<IProjectionTextExport>(reference.get()))
    exported->ExportToText(text.put(), nullptr);
  std::printf("    coordinate system: %s%s%s\n", kind, text.IsEmpty() ? "" : " ", text.ToUtf8().c_str());
}
