// Operations of the workspace whose subsystems are not built yet.
#include "export/table_export.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

HRESULT NetCDFWorkspace::ExportRaster(IUnknown*, IStringArray*, IStringArray*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::ExportRasterCatalog(IDataset*, IStringArray*, IStringArray*, IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}
HRESULT NetCDFWorkspace::ExportFeatureClass(IUnknown*, IStringArray*, IStringArray*, IStringArray*, IStringArray*,
                                            IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}
HRESULT NetCDFWorkspace::ExportTable(IUnknown* table, IStringArray* variable_fields, IStringArray* variable_units,
                                     IStringArray* dimension_fields, IStringArray* dimension_units) {
  return vexo::ExportTable(*this, table, variable_fields, variable_units, dimension_fields, dimension_units);
}

}  // namespace vexo
