// Operations of the workspace whose subsystems are not built yet.
#include "workspace/netcdf_workspace.h"

namespace vexo {

HRESULT NetCDFWorkspace::OpenView(BSTR, IMDDatasetView*, IDataset** dataset) {
  if (dataset) *dataset = nullptr;
  return E_NOTIMPL;
}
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
HRESULT NetCDFWorkspace::OpenDefaultView(LONG, IDataset**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::ReadPixelBlock(INetCDFRasterDataset*, LONG*, IPnt*, IPixelBlock*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::AddView(BSTR, IDataset*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::RemoveView(BSTR) { return E_NOTIMPL; }

}  // namespace vexo
