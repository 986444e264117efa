// The test interface of the catalog export's pieces.
#ifdef NIMBARA_TEST_API
#include "export/catalog_export.h"
#include "export/dimension_values.h"
#include "export/mosaic_export.h"
#include "nimbara/testing.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"

namespace vexo::testing {

// Passes test calls on to the export functions of the same names in namespace vexo. A workspace
// arrives as a plain IUnknown and is resolved to a NetCDFWorkspace before the call. The dimension
// value functions share the lists kept in that workspace, so the counts and values they answer are
// those of the latest CollectDimensionValues, or nothing after ClearDimensionValues.
void AxisUnitsForNames(const std::string& x_name, const std::string& y_name, std::string& x_units,
                       std::string& y_units) {
  vexo::AxisUnitsForNames(x_name, y_name, x_units, y_units);
}

HRESULT WriteVariantValues(IVariantArray* values, const netCDF::NcVar& variable, double no_data) {
  // The callee leaves this lock to its caller, so it is taken here and held until Boundary has
  // formed the answer.
  CriticalSectionLock lock(NetCDFAccessLock);
  return Boundary([&] { return vexo::WriteVariantValues(values, variable, no_data); });
}

HRESULT CollectDimensionValues(IUnknown* workspace, IUnknown* sort, IStringArray* fields) {
  // Resolved outside Boundary, so an exception from this line goes straight to the test.
  NetCDFWorkspace& ws = WorkspaceOrThrow(workspace);
  return Boundary([&] { return vexo::CollectDimensionValues(ws, QueryAs<ITableSort>(sort).get(), fields); });
}

int32_t GetDimensionValueCount(IUnknown* workspace, int32_t index) {
  return vexo::GetDimensionValueCount(WorkspaceOrThrow(workspace), index);
}

HRESULT GetDimensionValues(IUnknown* workspace, int32_t index, IUnknown** values) {
  return vexo::GetDimensionValues(WorkspaceOrThrow(workspace), index, values);
}

void ClearDimensionValues(IUnknown* workspace) { vexo::ClearDimensionValues(WorkspaceOrThrow(workspace)); }

HRESULT FillVariableWithNoData(const netCDF::NcVar& data, int pixel_type, const VARIANT& no_data,
                               bool has_band_dimension, std::vector<size_t>& count) {
  CriticalSectionLock lock(NetCDFAccessLock);
  return Boundary([&] { return vexo::FillVariableWithNoData(data, pixel_type, no_data, has_band_dimension, count); });
}

bool SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b) { return vexo::SpatialReferencesEqual(a, b); }

}  // namespace vexo::testing
#endif
