// The host's index collection of a table. The stand-in's tables keep no indexes: a new
// collection is empty.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_Indexes = make_guid("{03859813-4DA5-11D1-8824-0000F877762D}");

struct IIndex;

struct IIndexes : IUnknown {
  static constexpr IID iid = make_guid("{2063FD03-4CE0-11D1-89DB-006097AFF44E}");
  virtual HRESULT get_IndexCount(LONG* count) = 0;           // 1
  /// E_INVALIDARG (null) outside 0..count-1.
  virtual HRESULT get_Index(LONG index, IIndex** out) = 0;   // 2

 protected:
  ~IIndexes() = default;
};
