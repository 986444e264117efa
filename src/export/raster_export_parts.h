// Pieces of the raster export that the catalog export shares.
#pragma once

#include <netcdf>
#include <string>

#include "export/raster_export.h"
#include "host/arrays.h"
#include "host/pixel_block.h"

namespace vexo {

/// Element `index` of a host string array as UTF-8; empty when the array does not hold it.
[[nodiscard]] std::string ElementOf(IStringArray* array, LONG index);

/// Whether the raster's workspace factory is one of those whose rasters are masked. A missing
/// link of the name chain means a source that is not masked.
[[nodiscard]] bool IsMaskedSource(IUnknown* raster);

/// The value's bytes for the VARTYPEs of the missing_value table; null for every other.
[[nodiscard]] const void* NoDataBytes(const VARIANT& value);

/// missing_value as one value of the data variable's type, from the no-data VARIANT's bytes.
/// The caller holds NetCDFAccessLock.
void PutMissingValue(const NetCDFWorkspace& workspace, const netCDF::NcVar& data, const ExportNoData& no_data);

/// Bytes of one pixel of a pixel type as a block holds it; 0 for a type without a writer.
[[nodiscard]] size_t BlockPixelBytes(LONG pixel_type);

/// One band's pixel array and mask of a pixel block (the block's own arrays), accessed while
/// this object lives.
class BandArrays {
 public:
  BandArrays() = default;
  BandArrays(const BandArrays&) = delete;
  BandArrays& operator=(const BandArrays&) = delete;
  ~BandArrays();
  /// E_FAIL when the block lacks the band's pixel array or mask, or when either holds fewer
  /// than `cells` pixels of `pixel_type` or mask bytes.
  [[nodiscard]] HRESULT Open(IPixelBlock3* block, LONG band, LONG cells, LONG pixel_type);
  [[nodiscard]] void* pixels() const { return pixel_data_; }
  [[nodiscard]] const uint8_t* mask() const { return static_cast<const uint8_t*>(mask_data_); }

 private:
  SAFEARRAY* pixel_array_ = nullptr;
  SAFEARRAY* mask_array_ = nullptr;
  void* pixel_data_ = nullptr;
  void* mask_data_ = nullptr;
};

}  // namespace vexo
