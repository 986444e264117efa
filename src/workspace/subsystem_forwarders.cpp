// The workspace's operations that the raster and coordinate-system folders carry out: one-line
// forwarders, so that each operation lives in its own folder.
#include "crs/spatial_reference_reader.h"
#include "raster/pixel_block_read.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

HRESULT NetCDFWorkspace::GetSpatialReference(BSTR variable, BSTR x_name, BSTR y_name, ISpatialReference** reference) {
  return ReadSpatialReference(*this, variable, x_name, y_name, reference);
}

HRESULT NetCDFWorkspace::ReadPixelBlock(INetCDFRasterDataset* dataset, LONG* band_indices, IPnt* top_left,
                                        IPixelBlock* block) {
  return vexo::ReadPixelBlock(*this, dataset, band_indices, top_left, block);
}

HRESULT NetCDFWorkspace::ReadPixelBlock(INetCDFRasterDataset* dataset, const LONG* band_indices,
                                        size_t band_index_count, IPnt* top_left, IPixelBlock* block) {
  return vexo::ReadPixelBlock(*this, dataset, band_indices, band_index_count, top_left, block);
}

}  // namespace vexo
