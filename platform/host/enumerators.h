// The host's single-step enumerators.
#pragma once

#include "com/unknown.h"
#include "host/forward.h"

// Only pointers to these are used here, so a declaration is enough.
struct IRelationshipClass;
struct IDatasetName;

// Next hands out one item per call, with no count or array as in the standard COM enumerators. The
// numbers give the slots after IUnknown's three, which compiled callers rely on.
struct IEnumDataset : IUnknown {
  static constexpr IID iid = make_guid("{2D04C044-7766-11D0-B77D-00805F7CED21}");
  virtual HRESULT Next(IDataset** item) = 0;  // 1
  virtual HRESULT Reset() = 0;                 // 2

 protected:
  ~IEnumDataset() = default;
};

struct IEnumDatasetName : IUnknown {
  static constexpr IID iid = make_guid("{89E75919-C287-11D1-AA77-00C04FA33A15}");
  virtual HRESULT Next(IDatasetName** item) = 0;  // 1
  virtual HRESULT Reset() = 0;                     // 2

 protected:
  ~IEnumDatasetName() = default;
};

struct IEnumRelationshipClass : IUnknown {
  static constexpr IID iid = make_guid("{22B00697-8895-11D2-8A0D-006097AFF44E}");
  virtual HRESULT Next(IRelationshipClass** item) = 0;  // 1
  virtual HRESULT Reset() = 0;                           // 2

 protected:
  ~IEnumRelationshipClass() = default;
};

// Same two slots, but the item is a BSTR and not an interface pointer.
struct IEnumBSTR : IUnknown {
  static constexpr IID iid = make_guid("{18A45BA8-1266-11D1-86AD-0000F8751720}");
  virtual HRESULT Next(BSTR* item) = 0;  // 1
  virtual HRESULT Reset() = 0;           // 2

 protected:
  ~IEnumBSTR() = default;
};
