// SAFEARRAY basics: one-dimensional arrays (what property sets and arrays hand across) and
// two-dimensional ones (the planes of pixel blocks, the first dimension varying fastest).
#pragma once

#include "com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[2];  // dimension d (from 1) in rgsabound[d - 1]; room for two
  VARTYPE vt;  // element type (the real structure keeps it before the header)
};

NIMBARA_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
/// One or two dimensions, `bounds` in dimension order; null for more, or when the element count
/// does not fit 32 bits or memory runs out.
NIMBARA_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
NIMBARA_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
NIMBARA_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out);
NIMBARA_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* array);
NIMBARA_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* out);
NIMBARA_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* out);
NIMBARA_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* out);
NIMBARA_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
NIMBARA_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
/// Element copy out: BSTRs and VARIANTs are deep-copied, interfaces AddRef'ed. `indices` holds
/// one index per dimension, in dimension order.
NIMBARA_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* out);
/// Element copy in: the array takes its own copy.
NIMBARA_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
