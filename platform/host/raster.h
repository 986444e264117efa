// The host's raster made from a raster dataset: the dataset's bands in order with its
// geometry and no-data value. Its pixel read goes back to the dataset's ReadRasterBlock.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "gridkit/raster_interfaces.h"
#include "host/raster_dataset.h"
#include "qmbase/string.h"

namespace platform {

/// What a raster is made of.
struct RasterDescription {
  ComPtr<IRasterDataset> dataset;  // the raster keeps it alive
  std::vector<ComPtr<IRasterBand>> bands;
  LONG width = 0;
  LONG height = 0;
  LONG pixel_type = 0;
  ComPtr<IEnvelope> extent;
  ComPtr<ISpatialReference> reference;
  qm::Variant no_data;
  // 0: the dataset's block size (IRasterDataset2), 0 when it gives none.
  LONG block_width = 0;
  LONG block_height = 0;
  // Not positive: the extent's width over the columns and its height over the rows.
  double cell_width = 0.0;
  double cell_height = 0.0;
};

/// A new raster that answers IRasterDatasetSource, IRasterBandCollection, IRasterProps,
/// IRawPixels (whose Read hands the request to the dataset's IRasterDataset3 ReadRasterBlock
/// with the raster itself), IRawBlocks (a new raster information of its block and cell size,
/// size, band count, pixel type, no-data value, extent and reference) and IRasterCellSize. The
/// caller owns it. E_POINTER, E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT CreateRasterOfDataset(const RasterDescription& description, IUnknown** raster);

/// A new pixel block of `planes` planes of (columns, rows) pixels of `pixel_type`; the creation's
/// or set-up's failure otherwise. `size` gives the columns as x and the rows as y.
NIMBARA_PLATFORM_API HRESULT CreateSizedPixelBlock(LONG planes, IPnt* size, LONG pixel_type, IPixelBlock** block);

}  // namespace platform
