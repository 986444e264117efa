// The host's value containers: string, variant and long arrays.
#pragma once

#include "com/variant.h"

// Each CLSID is the key under which arrays.cpp registers its factory, so a changed value hides the
// class from callers that create it by the old one.
inline constexpr CLSID CLSID_StringArray = make_guid("{A7F92065-36CE-47B6-A463-4763DA947CC2}");
inline constexpr CLSID CLSID_VariantArray = make_guid("{762F0474-ECA2-475B-99F4-26678D79436E}");
inline constexpr CLSID CLSID_LongArray = make_guid("{98BFB808-E91F-11D2-9F81-00C04F8ECE27}");

// The trailing numbers give each method's place after the three of IUnknown. Compiled callers go
// by that place in the vtable, so methods must not be reordered or inserted in between. Indexes
// start at 0.
struct IStringArray : IUnknown {
  static constexpr IID iid = make_guid("{206216C9-7253-4A4D-92DD-60329FD9D792}");
  virtual HRESULT get_Count(LONG* count) = 0;                  // 1
  virtual HRESULT get_Element(LONG index, BSTR* element) = 0;  // 2
  virtual HRESULT put_Element(LONG index, BSTR element) = 0;   // 3
  virtual HRESULT Remove(LONG index) = 0;                      // 4
  virtual HRESULT RemoveAll() = 0;                             // 5
  virtual HRESULT Add(BSTR element) = 0;                       // 6
  virtual HRESULT Insert(LONG index, BSTR element) = 0;        // 7

 protected:
  // Protected and non-virtual, so that outside code cannot delete through the interface; Release
  // ends the object's life.
  ~IStringArray() = default;
};

// Matches IStringArray slot for slot, with a VARIANT passed by value where an element comes in.
struct IVariantArray : IUnknown {
  static constexpr IID iid = make_guid("{3A10189D-0377-4DDF-8C05-A2672AF6A403}");
  virtual HRESULT get_Count(LONG* count) = 0;                     // 1
  virtual HRESULT get_Element(LONG index, VARIANT* element) = 0;  // 2
  virtual HRESULT put_Element(LONG index, VARIANT element) = 0;   // 3
  virtual HRESULT Remove(LONG index) = 0;                         // 4
  virtual HRESULT RemoveAll() = 0;                                // 5
  virtual HRESULT Add(VARIANT element) = 0;                       // 6
  virtual HRESULT Insert(LONG index, VARIANT element) = 0;        // 7

 protected:
  ~IVariantArray() = default;
};

struct ILongArray : IUnknown {
  static constexpr IID iid = make_guid("{54F9FFB6-E91F-11D2-9F81-00C04F8ECE27}");
  virtual HRESULT get_Count(LONG* count) = 0;                  // 1
  // A bad index also sets *element to 0, so only the HRESULT tells it from a stored 0.
  virtual HRESULT get_Element(LONG index, LONG* element) = 0;  // 2
  virtual HRESULT put_Element(LONG index, LONG element) = 0;   // 3
  virtual HRESULT Remove(LONG index) = 0;                      // 4
  virtual HRESULT RemoveAll() = 0;                             // 5
  virtual HRESULT Add(LONG element) = 0;                       // 6
  virtual HRESULT Insert(LONG index, LONG element) = 0;        // 7

 protected:
  ~ILongArray() = default;
};
