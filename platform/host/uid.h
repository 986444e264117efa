// The host's UID object: one class id (its value, as the braced GUID text) and a subtype
// number. A new UID holds GUID_NULL and subtype 0.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_UID = make_guid("{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}");

/// Operation positions are the stand-in's choice.
struct IUID : IUnknown {
  static constexpr IID iid = make_guid("{1714D59B-FB22-11D1-94A2-080009EEBECB}");
  /// The value as a VT_BSTR "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case); E_POINTER,
  /// E_OUTOFMEMORY.
  virtual HRESULT get_Value(VARIANT* value) = 0;  // 1
  /// A VT_BSTR GUID text, braced or not; E_INVALIDARG (value unchanged) for anything else.
  virtual HRESULT put_Value(VARIANT value) = 0;     // 2
  virtual HRESULT get_SubType(LONG* subtype) = 0;  // 3
  virtual HRESULT put_SubType(LONG subtype) = 0;   // 4

 protected:
  ~IUID() = default;
};

/// Sets a UID from a GUID itself, without its text.
struct IUIDSetup : IUnknown {
  static constexpr IID iid = make_guid("{3B916CDD-E139-11D2-9F38-00C04F6BC61A}");
  /// E_POINTER for a null value.
  virtual HRESULT SetGuid(const GUID* value, LONG subtype) = 0;  // 1

 protected:
  ~IUIDSetup() = default;
};
