// The export operations: forwarders into src/export/, and those whose subsystems are not built yet.
#include "workspace/netcdf_workspace.h"

#include "export/raster_export.h"

namespace vexo {

HRESULT NetCDFWorkspace::ExportRaster(IUnknown* raster, IStringArray* variable_info, IStringArray* dimensions) {
  return vexo::ExportRaster(*this, raster, variable_info, dimensions);
}

HRESULT NetCDFWorkspace::ExportRasterCatalog(IDataset*, IStringArray*, IStringArray*, IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}
HRESULT NetCDFWorkspace::ExportFeatureClass(IUnknown*, IStringArray*, IStringArray*, IStringArray*, IStringArray*,
                                            IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}
HRESULT NetCDFWorkspace::ExportTable(IUnknown*, IStringArray*, IStringArray*, IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}

}  // namespace vexo
