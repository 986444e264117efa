#include "com/safearray.h"
#include "export/raster_export_parts.h"

namespace vexo {

BandArrays::~BandArrays() {
  if (mask_data_ != nullptr) SafeArrayUnaccessData(mask_array_);
  if (pixel_data_ != nullptr) SafeArrayUnaccessData(pixel_array_);
}

HRESULT BandArrays::Open(IPixelBlock3* block, LONG band) {
  VARIANT pixels, mask;  // the block's own arrays, kept by the block
  VariantInit(&pixels);
  VariantInit(&mask);
  if (FAILED(block->get_PixelData(band, &pixels)) || FAILED(block->get_NoDataMask(band, &mask)) ||
      (pixels.vt & VT_ARRAY) == 0 || (mask.vt & VT_ARRAY) == 0 || pixels.parray == nullptr || mask.parray == nullptr)
    return E_FAIL;
  if (FAILED(SafeArrayAccessData(pixels.parray, &pixel_data_))) return E_FAIL;
  pixel_array_ = pixels.parray;
  if (FAILED(SafeArrayAccessData(mask.parray, &mask_data_))) {
    mask_data_ = nullptr;
    return E_FAIL;
  }
  mask_array_ = mask.parray;
  return S_OK;
}

}  // namespace vexo
