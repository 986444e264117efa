// IUnknown and the few system interfaces every COM server meets.
#pragma once

#include "com/guid.h"

// The declaration order fixes the vtable slots and is therefore a binary contract: methods must
// not be reordered or inserted.
struct IUnknown {
  static constexpr IID iid = make_guid("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;  // 1
  virtual ULONG AddRef() = 0;                                   // 2
  virtual ULONG Release() = 0;                                  // 3

 protected:
  // Protected so that nobody deletes through an interface pointer instead of calling Release, and
  // non-virtual because a virtual destructor would add vtable slots.
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID iid = make_guid("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;  // 1
  virtual HRESULT LockServer(BOOL lock) = 0;                                     // 2

 protected:
  ~IClassFactory() = default;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid = make_guid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;  // 1

 protected:
  ~ISupportErrorInfo() = default;
};

// Adds just its IID to IUnknown, so through this type an object can be queried for and counted.
struct IDispatch : IUnknown {
  static constexpr IID iid = make_guid("{00020400-0000-0000-C000-000000000046}");

 protected:
  ~IDispatch() = default;
};

/// Typed QueryInterface: `QueryInterfaceAs(unk, &foo)` asks for iid_of<Foo>().
template <class T>
HRESULT QueryInterfaceAs(IUnknown* from, T** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (from == nullptr) return E_POINTER;
  // T must declare its own `iid`; otherwise it inherits its base's, and the query asks for the
  // wrong interface.
  return from->QueryInterface(iid_of<T>(), reinterpret_cast<void**>(out));
}

using LPUNKNOWN = IUnknown*;
