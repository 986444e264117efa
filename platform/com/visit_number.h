// The number a VARIANT holds, in its own C++ type: one switch over the numeric VARTYPEs for every
// conversion that treats them alike.
#pragma once

#include <cstdint>

#include "com/variant.h"

/// Calls `f(number)` with the VARIANT's number as int8_t, uint8_t, int16_t, uint16_t, int32_t
/// (VT_I4 and VT_INT), uint32_t (VT_UI4 and VT_UINT), int64_t, uint64_t, float or double, and
/// answers true; false, calling nothing, for every other VARTYPE.
template <class F>
bool VisitNumber(const VARIANT& v, F&& f) {
  switch (v.vt) {
    case VT_I1:
      f(static_cast<int8_t>(v.cVal));
      return true;
    case VT_UI1:
      f(static_cast<uint8_t>(v.bVal));
      return true;
    case VT_I2:
      f(static_cast<int16_t>(v.iVal));
      return true;
    case VT_UI2:
      f(static_cast<uint16_t>(v.uiVal));
      return true;
    case VT_I4:
      f(static_cast<int32_t>(v.lVal));
      return true;
    case VT_INT:
      f(static_cast<int32_t>(v.intVal));
      return true;
    case VT_UI4:
      f(static_cast<uint32_t>(v.ulVal));
      return true;
    case VT_UINT:
      f(static_cast<uint32_t>(v.uintVal));
      return true;
    case VT_I8:
      f(static_cast<int64_t>(v.llVal));
      return true;
    case VT_UI8:
      f(static_cast<uint64_t>(v.ullVal));
      return true;
    case VT_R4:
      f(v.fltVal);
      return true;
    case VT_R8:
      f(v.dblVal);
      return true;
    default:
      return false;
  }
}

/// True for the VARTYPEs VisitNumber hands on.
inline bool IsNumberVartype(VARTYPE vt) {
  VARIANT probe{};
  probe.vt = vt;
  return VisitNumber(probe, [](auto) {});
}
