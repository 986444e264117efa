// The test interface of the coordinate-system readers.
#ifdef NIMBARA_TEST_API
#include "crs/classify_coordinates.h"
#include "crs/grid_mapping_table.h"
#include "nimbara/testing.h"
#include "workspace/netcdf_workspace.h"

namespace vexo::testing {

// Gives tests plain entry points that forward to the vexo functions: names come in as UTF-16
// views, and texts go out as standard strings copied from qm::String. Classification alone must
// first turn an IUnknown into the concrete workspace class. No state is kept between calls.
CoordinateClassification ClassifyCoordinateVariables(IUnknown* workspace, std::u16string_view variable,
                                                     std::u16string_view x_name, std::u16string_view y_name) {
  NetCDFWorkspace* ws = AsNetCDFWorkspace(workspace);
  // An object that is no NetCDFWorkspace gets the default answer, the same kind an unclassifiable
  // variable gets.
  if (ws == nullptr) return {kOtherCoordinates, {}, {}, {}};
  const qm::BString v(variable), x(x_name), y(y_name);
  const vexo::CoordinateClassification c = vexo::ClassifyCoordinateVariables(*ws, v.get(), x.get(), y.get());
  return {c.kind, c.grid_mapping_variable.str(), c.grid_mapping_name.str(), c.projection_name.str()};
}

HRESULT GetProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name,
                         IStringArray** row) {
  return vexo::GetProjectionRow(grid_mapping_name, projection_name, row);
}

std::u16string ProjectionToGridMapping(IProjectedCoordinateSystem* projected, std::u16string_view projection_name,
                                       int32_t* found) {
  qm::String name;
  int32_t flag = 0;
  vexo::ProjectionToGridMapping(projected, projection_name, name, flag);
  // The flag goes through a local, so a test may pass null for found.
  if (found) *found = flag;
  return name.str();
}

int ReleaseParameterArray(IProjectionParameter** parameters) { return vexo::ReleaseParameterArray(parameters); }

}  // namespace vexo::testing
#endif  // NIMBARA_TEST_API
