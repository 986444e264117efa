// VARIANT with the real VARTYPE numbers and layout, and the Automation calls on it.
#pragma once

#include "com/unknown.h"

struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// The record member of a VARIANT (a named type: an anonymous one inside the anonymous union
// is not standard C++).
struct VariantRecord {
  void* pvRecord;
  void* pRecInfo;
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    void* byref;
    VARIANT* pvarVal;
    VariantRecord brecVal;
  };
};
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;

// Flags of VariantChangeType(Ex).
constexpr WORD VARIANT_NOVALUEPROP = 0x01;
constexpr WORD VARIANT_ALPHABOOL = 0x02;
constexpr WORD VARIANT_NOUSEROVERRIDE = 0x04;
constexpr WORD VARIANT_LOCALBOOL = 0x10;

NIMBARA_PLATFORM_API void VariantInit(VARIANT* v);
/// Frees what the VARIANT owns (BSTR, interface reference, SAFEARRAY) and sets VT_EMPTY.
NIMBARA_PLATFORM_API HRESULT VariantClear(VARIANT* v);
/// Deep copy: clears the destination first; BSTRs and arrays are duplicated, interfaces AddRef'ed.
NIMBARA_PLATFORM_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
NIMBARA_PLATFORM_API HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source,
                                               WORD flags, VARTYPE target);
/// The Automation type change under a locale; see variant_convert.cpp for the conversions.
NIMBARA_PLATFORM_API HRESULT VariantChangeTypeEx(VARIANT* destination, const VARIANT* source,
                                                 LCID locale, WORD flags, VARTYPE target);
