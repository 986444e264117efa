// The width of the fixed-size value types a VARIANT holds in place: one table for the arrays
// that store them and the streams that keep them.
#pragma once

#include "com/variant.h"

/// The bytes of a scalar VARTYPE's value (1 for VT_I1 and VT_UI1 up to 8 for the 64-bit
/// integers, VT_R8, VT_CY and VT_DATE); 0 for every other VARTYPE (empty, null, strings,
/// interfaces, variants and the rest).
inline ULONG ScalarVartypeBytes(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return 0;
  }
}
