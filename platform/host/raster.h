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
};

/// A new raster that answers IRasterDatasetSource, IRasterBandCollection, IRasterProps and
/// IRawPixels (whose Read hands the request to the dataset's IRasterDataset3 ReadRasterBlock
/// with the raster itself). The caller owns it. E_POINTER, E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT CreateRasterOfDataset(const RasterDescription& description, IUnknown** raster);

/// A new pixel block of `planes` planes of (columns, rows) pixels of `pixel_type`; the creation's
/// or set-up's failure otherwise. `size` gives the columns as x and the rows as y.
NIMBARA_PLATFORM_API HRESULT CreateSizedPixelBlock(LONG planes, IPnt* size, LONG pixel_type, IPixelBlock** block);

}  // namespace platform
