// The host's number-format object: numbers to text and back in the user-locale profile.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_NumberFormat = make_guid("{7E4F4719-8E54-11D2-AAD8-000000000000}");

struct INumberFormat : IUnknown {
  static constexpr IID iid = make_guid("{7E4F470D-8E54-11D2-AAD8-000000000000}");
  /// A numeric VARIANT (VT_I1 ... VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8) as VariantChangeTypeEx
  /// writes it to VT_BSTR. E_POINTER for a null out; E_FAIL (and a null text) for any other
  /// VARTYPE. The caller owns the text.
  virtual HRESULT ValueToString(VARIANT value, BSTR* text) = 0;  // 1
  /// A VT_R8 from a number written with the profile's decimal separator or with '.', blanks
  /// around it allowed. E_POINTER for a null out; E_FAIL with VT_EMPTY for text that is not a
  /// number or lies beyond the double range. The out VARIANT is overwritten, not cleared.
  virtual HRESULT StringToValue(BSTR text, VARIANT* value) = 0;  // 2

 protected:
  ~INumberFormat() = default;
};
