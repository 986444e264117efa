// Operations of the workspace whose subsystems are not built yet.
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
HRESULT NetCDFWorkspace::ExportTable(IUnknown*, IStringArray*, IStringArray*, IStringArray*, IStringArray*) {
  return E_NOTIMPL;
}

}  // namespace vexo
