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

/// Gives `reference` the x and y domain of `extent` (its corners). Nothing happens, and S_OK is
/// the answer, when either is null or the extent is empty; otherwise the setter's answer.
NIMBARA_PLATFORM_API HRESULT InitializeSpatialDomain(ISpatialReference* reference, IEnvelope* extent);

}  // namespace gridkit
