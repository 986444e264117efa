// The host's property set: named VARIANT values, names compared without regard to case.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_PropertySet = make_guid("{588E5A11-D09B-11D1-AA7C-00C04FA33A15}");

struct IPropertySet : IUnknown {
  static constexpr IID iid = make_guid("{F0BA6ABC-8E9F-11D0-B4AB-0000F8037368}");
  virtual HRESULT get_Count(LONG* count) = 0;                                // 1
  virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;                // 2
  /// names: a text or an array of texts; values: an array of VARIANTs.
  virtual HRESULT GetProperties(VARIANT names, VARIANT* values) = 0;        // 3
  /// Both outs receive VT_ARRAY|VT_VARIANT arrays in insertion order.
  virtual HRESULT GetAllProperties(VARIANT* names, VARIANT* values) = 0;    // 4
  virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;                 // 5
  virtual HRESULT SetProperties(VARIANT names, VARIANT values) = 0;          // 6
  virtual HRESULT IsEqual(IPropertySet* other, VARIANT_BOOL* equal) = 0;    // 7
  virtual HRESULT RemoveProperty(BSTR name) = 0;                             // 8

 protected:
  ~IPropertySet() = default;
};

/// The host's copy interface.
struct IClone : IUnknown {
  static constexpr IID iid = make_guid("{9BFF8AEB-E415-11D0-943C-080009EEBECB}");
  virtual HRESULT Clone(IClone** copy) = 0;  // 1
  /// Whether `other` equals this object by what its class compares (the spatial references:
  /// kind, projection text and settings). Given a body here because most classes compare
  /// nothing: they answer E_NOTIMPL with VARIANT_FALSE.
  virtual HRESULT Equals(IClone* other, VARIANT_BOOL* equal) {  // 2
    (void)other;
    if (equal == nullptr) return E_POINTER;
    *equal = VARIANT_FALSE;
    return E_NOTIMPL;
  }

 protected:
  ~IClone() = default;
};

/// The property set's information interface (the host's; only operation 9 is served).
struct IPropertySetInfo : IUnknown {
  static constexpr IID iid = make_guid("{613C41D5-3325-11D4-8141-00C04F686238}");
  virtual HRESULT Reserved1() = 0;  // 1
  virtual HRESULT Reserved2() = 0;  // 2
  virtual HRESULT Reserved3() = 0;  // 3
  virtual HRESULT Reserved4() = 0;  // 4
  virtual HRESULT Reserved5() = 0;  // 5
  virtual HRESULT Reserved6() = 0;  // 6
  virtual HRESULT Reserved7() = 0;  // 7
  virtual HRESULT Reserved8() = 0;  // 8
  /// A copy of the set (as its IPropertySet) and whether it carries secured values.
  virtual HRESULT GetConnectionInfo(IUnknown** info, VARIANT_BOOL* secured) = 0;  // 9

 protected:
  ~IPropertySetInfo() = default;
};
