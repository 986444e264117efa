// The host's comparisons of two coordinate systems. Both compare what the systems are (the
// same kind of system with the same projection text) and leave the recorded settings out;
// the clone interface's Equals compares the settings too.
#pragma once

#include "com/variant.h"
#include "host/spatial_reference.h"

/// A projected system's comparison with another system: VARIANT_TRUE for a projected system of
/// the same projection text. S_OK; E_POINTER.
struct IProjectedComparison : IUnknown {
  static constexpr IID iid = make_guid("{F1F5D2B8-082D-4DAB-A5A8-83AE0F63A8C4}");
  virtual HRESULT IsSameProjectedSystem(ISpatialReference* other, VARIANT_BOOL* same) = 0;  // 1

 protected:
  ~IProjectedComparison() = default;
};

/// Every system's comparison with another: VARIANT_TRUE for a system of the same kind and
/// projection text. The stand-in takes no options; `options` is passed over. S_OK; E_POINTER.
struct ISpatialReferenceComparison : IUnknown {
  static constexpr IID iid = make_guid("{B06BF73D-4940-46B8-A5E6-765022F57715}");
  virtual HRESULT IsSameSystem(ISpatialReference* other, LONG options, VARIANT_BOOL* same) = 0;  // 1

 protected:
  ~ISpatialReferenceComparison() = default;
};
