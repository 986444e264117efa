// The export operations: forwarders into src/export/, and those whose subsystems are not built yet.
#include "workspace/netcdf_workspace.h"

#include "export/catalog_export.h"
#include "export/dimension_values.h"
#include "export/feature_class_export.h"
#include "export/raster_export.h"
#include "export/table_export.h"

namespace vexo {

// Declared noexcept, so an exception leaving ClearDimensionValues would end the process.
void NetCDFWorkspace::ClearDimensionValueLists() noexcept { ClearDimensionValues(*this); }

HRESULT NetCDFWorkspace::ExportRaster(IUnknown* raster, IStringArray* variable_info, IStringArray* dimensions) {
  // The vexo:: prefix is needed: inside the class the plain name finds this member, which hides
  // the namespace function of the same name. The export forwarders add no lock or argument check
  // of their own and return the exporter's HRESULT unchanged.
  return vexo::ExportRaster(*this, raster, variable_info, dimensions);
}

HRESULT NetCDFWorkspace::ExportRasterCatalog(IDataset* dataset, IStringArray* variable_info, IStringArray* dimensions,
                                             IStringArray* dimension_fields, IStringArray* dimension_units) {
  return vexo::ExportRasterCatalog(*this, dataset, variable_info, dimensions, dimension_fields, dimension_units);
}
HRESULT NetCDFWorkspace::ExportFeatureClass(IUnknown* feature_class, IStringArray* variable_fields,
                                            IStringArray* variable_units, IStringArray* coordinate_names,
                                            IStringArray* coordinate_units, IStringArray* dimension_fields,
                                            IStringArray* dimension_units) {
  // Six of the arguments share the type IStringArray*, so two swapped ones would still compile.
  // The order is fields then units for variables, names then units for coordinates, fields then
  // units for dimensions.
  return vexo::ExportFeatureClass(*this, feature_class, variable_fields, variable_units, coordinate_names,
                                  coordinate_units, dimension_fields, dimension_units);
}
HRESULT NetCDFWorkspace::ExportTable(IUnknown* table, IStringArray* variable_fields, IStringArray* variable_units,
                                     IStringArray* dimension_fields, IStringArray* dimension_units) {
  return vexo::ExportTable(*this, table, variable_fields, variable_units, dimension_fields, dimension_units);
}

}  // namespace vexo
