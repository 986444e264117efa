// The component-category manager (ICatRegister), which writes "Implemented Categories"
// under a class key and category descriptions under "Component Categories".
#pragma once

#include "com/unknown.h"

// Defines the record and the interface for registering categories and attaching them to classes.
// Calls take a count and a caller-owned array, and the order of the virtual methods is a fixed
// binary contract.
struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  // A fixed buffer inside the struct: at most 127 characters plus the terminator, which readers
  // rely on to find the end.
  OLECHAR szDescription[128];
};

inline constexpr CLSID CLSID_StdComponentCategoriesMgr = make_guid("{0002E005-0000-0000-C000-000000000046}");

struct ICatRegister : IUnknown {
  static constexpr IID iid = make_guid("{0002E012-0000-0000-C000-000000000046}");
  virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;                 // 1
  virtual HRESULT UnRegisterCategories(ULONG count, CATID* ids) = 0;                        // 2
  virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;    // 3
  virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;  // 4
  virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;     // 5
  virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) = 0;   // 6

 protected:
  ~ICatRegister() = default;
};
