// Gridkit's raster functions that raster datasets call: comparing no-data values, masking the
// cells of a pixel block that hold a no-data value, and giving a spatial reference the domain
// of an extent.
#pragma once

#include "com/variant.h"
#include "host/geometry.h"
#include "host/pixel_block.h"
#include "host/spatial_reference.h"

namespace gridkit {

/// 0 when the two no-data values are the same, non-zero when they differ. A value is empty
/// (VT_EMPTY, VT_NULL), one number (every band), or a VT_ARRAY | VT_VARIANT of one number per
/// band; numbers compare by value whatever their VARTYPE (NaN equals NaN), arrays element by
/// element. Two empty values are the same; an empty value and a number differ.
NIMBARA_PLATFORM_API int CompareNoData(const VARIANT& a, const VARIANT& b);

/// Marks as no data, in the masks of `block`, every cell whose pixel equals the no-data value
/// of its plane (`no_data` as CompareNoData reads it; a number the plane's pixel type cannot
/// hold exactly matches no cell). The number of cells marked; -1 for a null block, a no-data
/// value that is neither empty nor numeric, or a plane whose pixels or mask cannot be had.
NIMBARA_PLATFORM_API LONG Mask(const VARIANT& no_data, IPixelBlock3* block);

/// Replaces, in place, each of the `n` pixels of `pixel_type` (0 to 3 one byte each, 4 signed
/// 8-bit, 5 and 6 16-bit, 7 and 8 32-bit, 9 float, 10 double) whose mask byte is 0 by the
/// no-data value: the number `no_data` holds (an array's element 0), truncated toward zero and
/// reduced to the width of an integer pixel type. The number of pixels replaced; -1, nothing
/// changed, for a null array, n < 0, another pixel type, or a no-data value that is no number,
/// that no integer pixel can be made from (not finite, beyond 64 bits), or that is finite and
/// beyond float's range for float pixels (NaN and infinities are kept by floating pixels).
NIMBARA_PLATFORM_API LONG Mask(const BYTE* mask, void* pixels, LONG pixel_type, const VARIANT& no_data, LONG n);

/// Copies element `index` (counted from the lower bound) of the one-dimensional array in
/// `array` (VT_ARRAY with any element type) into `element` as a VARIANT of that element's
/// type. E_POINTER; E_INVALIDARG for a value that is no array or an index outside it.
NIMBARA_PLATFORM_API HRESULT GetSafeArrayElement(const VARIANT& array, LONG index, VARIANT* element);

/// Gives `reference` the x and y domain of `extent` (its corners). Nothing happens, and S_OK is
/// the answer, when either is null or the extent is empty; otherwise the setter's answer.
NIMBARA_PLATFORM_API HRESULT InitializeSpatialDomain(ISpatialReference* reference, IEnvelope* extent);

}  // namespace gridkit
