// An in-memory raster dataset for tests and the command-line host: any size, bands and pixel
// type, pixels made by a function when a block is read, the no-data value and the value that
// ComputeNoDataValue gives of any VARTYPE, a raster-information block size (0 included), and
// a name chain whose workspace factory reports a chosen class id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/spatial_reference.h"
#include "qmbase/string.h"

namespace platform {

/// What an in-memory raster is made of.
struct MemoryRasterSpec {
  LONG columns = 1;
  LONG rows = 1;
  LONG bands = 1;
  LONG pixel_type = 3;
  double xmin = 0.0;
  double ymin = 0.0;
  double cell_width = 1.0;
  double cell_height = 1.0;
  /// The block size the dataset and its rasters report (0 is reported as given).
  LONG block_width = 0;
  LONG block_height = 0;
  /// Every band's no-data value (VT_EMPTY: none).
  qm::Variant no_data;
  /// What each band's ComputeNoDataValue gives.
  qm::Variant computed_no_data;
  /// Band names; a band without one is named "Band_<n>" (counted from 1).
  std::vector<std::u16string> band_names;
  ComPtr<ISpatialReference> reference;
  /// The class id of the workspace factory at the end of the dataset's name chain; without one
  /// the dataset gives no full name.
  std::optional<CLSID> factory_class;
  /// The value of a pixel, converted to the pixel type when a block is read (integers by
  /// truncation and the type's low bits). Without one: band * 1000 + row * columns + column.
  std::function<double(LONG band, LONG column, LONG row)> pixel;
  /// Whether a cell is valid (its mask byte 1); without one every cell is, except those whose
  /// pixel equals the no-data value.
  std::function<bool(LONG band, LONG column, LONG row)> valid;
};

/// A new raster dataset (IDataset, IGeoDataset, IRasterDataset2 with CreateFullRaster and
/// CreateDefaultRaster, IRasterBandCollection, IRawBlocks). Its bands answer IRasterBand,
/// IRasterProps and IRasterBandImpl. E_POINTER; E_INVALIDARG for a negative size, no band or a
/// pixel type outside 0 to 10 (reported, not refused, for pixel_type 11 and above: its blocks
/// cannot be made); E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT CreateMemoryRaster(const MemoryRasterSpec& spec, IUnknown** dataset);

}  // namespace platform
