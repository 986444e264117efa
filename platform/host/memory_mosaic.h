// An in-memory mosaic dataset for tests and tools: the mosaic's raster information, its catalog
// of item rows, and the mosaic raster with its block size and no-data value, recording what is
// set on it.
#pragma once

#include <memory>

#include "com/com_ptr.h"
#include "host/memory_catalog.h"
#include "host/raster_info.h"
#include "qmbase/string.h"

/// A mosaic dataset's view of its catalog.
struct IMosaicDataset : IUnknown {
  static constexpr IID iid = make_guid("{2B6F8D03-6E41-4C9A-A7B5-3D1E0F92C4A8}");
  /// A new reference to the catalog (ITable and its rows). E_POINTER.
  virtual HRESULT get_Catalog(IUnknown** catalog) = 0;  // 1

 protected:
  ~IMosaicDataset() = default;
};

/// A mosaic dataset's second interface: the raster the items are mosaicked into.
struct IMosaicDataset2 : IUnknown {
  static constexpr IID iid = make_guid("{B8E15C7A-0D92-4F36-9E4B-6A2C71D0F35E}");
  /// A new reference to the mosaic raster (IRawBlocks, IRasterProps). E_POINTER.
  virtual HRESULT get_MosaicRaster(IUnknown** raster) = 0;  // 1

 protected:
  ~IMosaicDataset2() = default;
};

namespace platform {

/// What is set on the mosaic raster's IRasterProps, the last value of each.
struct MosaicRasterRecord {
  int extent_sets = 0;
  double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
  LONG width = 0, height = 0, pixel_type = -1;
};

struct MemoryMosaicSpec {
  LONG columns = 1, rows = 1, bands = 1, pixel_type = 9;
  double xmin = 0.0, ymin = 0.0, cell_width = 1.0, cell_height = 1.0;
  ComPtr<ISpatialReference> reference;
  /// The raster information's no-data value (VT_EMPTY: none).
  qm::Variant no_data;
  /// The mosaic raster's block size and no-data value.
  LONG block_width = 0, block_height = 0;
  qm::Variant raster_no_data;
  /// The catalog (its dataset type is not read).
  MemoryCatalogSpec catalog;
  /// Interfaces the dataset lacks on request.
  bool without_mosaic_view = false;
  bool without_raw_blocks = false;
  bool without_geo_dataset = false;
  /// Filled by the mosaic raster's setters.
  std::shared_ptr<MosaicRasterRecord> record = std::make_shared<MosaicRasterRecord>();
};

/// A new mosaic dataset answering IDataset (type 29), IGeoDataset (the mosaic's spatial
/// reference and extent), IRawBlocks (its raster information: size, cell size, extent, band
/// count, pixel type, no-data, spatial reference), IMosaicDataset and IMosaicDataset2.
/// E_POINTER; the catalog's and the raster information's failures; E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT CreateMemoryMosaic(const MemoryMosaicSpec& spec, IUnknown** mosaic);

}  // namespace platform
