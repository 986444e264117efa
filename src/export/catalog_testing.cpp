// The test interface of the catalog export's pieces.
#ifdef NIMBARA_TEST_API
#include "export/catalog_export.h"
#include "export/dimension_values.h"
#include "export/mosaic_export.h"
#include "nimbara/testing.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"

namespace vexo::testing {

void AxisUnitsForNames(const std::string& x_name, const std::string& y_name, std::string& x_units,
                       std::string& y_units) {
  vexo::AxisUnitsForNames(x_name, y_name, x_units, y_units);
}

HRESULT WriteVariantValues(const std::vector<qm::Variant>& values, const netCDF::NcVar& variable, double no_data) {
  CriticalSectionLock lock(NetCDFAccessLock);
  return Boundary([&] { return vexo::WriteVariantValues(values, variable, no_data); });
}

HRESULT FillVariableWithNoData(const netCDF::NcVar& data, int pixel_type, const VARIANT& no_data,
                               bool has_band_dimension, std::vector<size_t>& count) {
  CriticalSectionLock lock(NetCDFAccessLock);
  return Boundary([&] { return vexo::FillVariableWithNoData(data, pixel_type, no_data, has_band_dimension, count); });
}

bool SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b) { return vexo::SpatialReferencesEqual(a, b); }

}  // namespace vexo::testing
#endif
