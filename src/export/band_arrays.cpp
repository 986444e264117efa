#include "com/safearray.h"
#include "export/raster_export_parts.h"

namespace vexo {

BandArrays::~BandArrays() {
  if (mask_data_ != nullptr) SafeArrayUnaccessData(mask_array_);
  if (pixel_data_ != nullptr) SafeArrayUnaccessData(pixel_array_);
}

namespace {

/// The number of elements of an array of one or two dimensions.
unsigned long long ElementsOf(const SAFEARRAY* array) {
  unsigned long long n = 1;
  for (USHORT d = 0; d < array->cDims && d < 2; ++d) n *= array->rgsabound[d].cElements;
  return array->cDims == 0 ? 0 : n;
}

}  // namespace

size_t BlockPixelBytes(LONG pixel_type) {
  if (pixel_type >= 0 && pixel_type <= 4) return 1;
  if (pixel_type == 5 || pixel_type == 6) return 2;
  if (pixel_type >= 7 && pixel_type <= 9) return 4;
  return pixel_type == 10 ? 8 : 0;
}

HRESULT BandArrays::Open(IPixelBlock3* block, LONG band, LONG cells, LONG pixel_type) {
  VARIANT pixels, mask;  // the block's own arrays, kept by the block
  VariantInit(&pixels);
  VariantInit(&mask);
  if (FAILED(block->get_PixelData(band, &pixels)) || FAILED(block->get_NoDataMask(band, &mask)) ||
      (pixels.vt & VT_ARRAY) == 0 || (mask.vt & VT_ARRAY) == 0 || pixels.parray == nullptr || mask.parray == nullptr)
    return E_FAIL;
  // Arrays shorter than the block would be read past their end.
  const auto n = static_cast<unsigned long long>(cells < 0 ? 0 : cells);
  if (ElementsOf(pixels.parray) * pixels.parray->cbElements < n * BlockPixelBytes(pixel_type) ||
      ElementsOf(mask.parray) < n || mask.parray->cbElements != 1)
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
