// Settings the host makes on a spatial reference when a feature view is fitted to its extent.
// What each does inside the host is the host's: the stand-in records every call with its
// arguments (RecordedSettings) and enforces none. Positions are those the callers use; the
// reserved ones, which no caller uses, answer E_NOTIMPL here, so that no implementation spells
// them out.
#pragma once

#include <string>
#include <vector>

#include "com/types.h"
#include "host/geometry.h"
#include "host/spatial_reference.h"

/// Two switches of a spatial reference (positions 2 and 4).
struct ISpatialReferenceSwitches : IUnknown {
  static constexpr IID iid = make_guid("{A1B0D8B3-474C-4FAB-808E-0A3C5C498B1B}");
  virtual HRESULT ReservedSwitch1() { return E_NOTIMPL; }  // 1
  virtual HRESULT SetSwitch2(VARIANT_BOOL value) = 0;      // 2
  virtual HRESULT ReservedSwitch3() { return E_NOTIMPL; }  // 3
  virtual HRESULT SetSwitch4(VARIANT_BOOL value) = 0;      // 4

 protected:
  ~ISpatialReferenceSwitches() = default;
};

/// The extent a geographic system is used over (position 39).
struct IGeographicExtent : IUnknown {
  static constexpr IID iid = make_guid("{F78B2A38-89C4-11D4-9F9F-00C04F6BC8E8}");
  virtual HRESULT ReservedExtent1() { return E_NOTIMPL; }   // 1
  virtual HRESULT ReservedExtent2() { return E_NOTIMPL; }   // 2
  virtual HRESULT ReservedExtent3() { return E_NOTIMPL; }   // 3
  virtual HRESULT ReservedExtent4() { return E_NOTIMPL; }   // 4
  virtual HRESULT ReservedExtent5() { return E_NOTIMPL; }   // 5
  virtual HRESULT ReservedExtent6() { return E_NOTIMPL; }   // 6
  virtual HRESULT ReservedExtent7() { return E_NOTIMPL; }   // 7
  virtual HRESULT ReservedExtent8() { return E_NOTIMPL; }   // 8
  virtual HRESULT ReservedExtent9() { return E_NOTIMPL; }   // 9
  virtual HRESULT ReservedExtent10() { return E_NOTIMPL; }  // 10
  virtual HRESULT ReservedExtent11() { return E_NOTIMPL; }  // 11
  virtual HRESULT ReservedExtent12() { return E_NOTIMPL; }  // 12
  virtual HRESULT ReservedExtent13() { return E_NOTIMPL; }  // 13
  virtual HRESULT ReservedExtent14() { return E_NOTIMPL; }  // 14
  virtual HRESULT ReservedExtent15() { return E_NOTIMPL; }  // 15
  virtual HRESULT ReservedExtent16() { return E_NOTIMPL; }  // 16
  virtual HRESULT ReservedExtent17() { return E_NOTIMPL; }  // 17
  virtual HRESULT ReservedExtent18() { return E_NOTIMPL; }  // 18
  virtual HRESULT ReservedExtent19() { return E_NOTIMPL; }  // 19
  virtual HRESULT ReservedExtent20() { return E_NOTIMPL; }  // 20
  virtual HRESULT ReservedExtent21() { return E_NOTIMPL; }  // 21
  virtual HRESULT ReservedExtent22() { return E_NOTIMPL; }  // 22
  virtual HRESULT ReservedExtent23() { return E_NOTIMPL; }  // 23
  virtual HRESULT ReservedExtent24() { return E_NOTIMPL; }  // 24
  virtual HRESULT ReservedExtent25() { return E_NOTIMPL; }  // 25
  virtual HRESULT ReservedExtent26() { return E_NOTIMPL; }  // 26
  virtual HRESULT ReservedExtent27() { return E_NOTIMPL; }  // 27
  virtual HRESULT ReservedExtent28() { return E_NOTIMPL; }  // 28
  virtual HRESULT ReservedExtent29() { return E_NOTIMPL; }  // 29
  virtual HRESULT ReservedExtent30() { return E_NOTIMPL; }  // 30
  virtual HRESULT ReservedExtent31() { return E_NOTIMPL; }  // 31
  virtual HRESULT ReservedExtent32() { return E_NOTIMPL; }  // 32
  virtual HRESULT ReservedExtent33() { return E_NOTIMPL; }  // 33
  virtual HRESULT ReservedExtent34() { return E_NOTIMPL; }  // 34
  virtual HRESULT ReservedExtent35() { return E_NOTIMPL; }  // 35
  virtual HRESULT ReservedExtent36() { return E_NOTIMPL; }  // 36
  virtual HRESULT ReservedExtent37() { return E_NOTIMPL; }  // 37
  virtual HRESULT ReservedExtent38() { return E_NOTIMPL; }  // 38
  virtual HRESULT SetUsedExtent(WKSEnvelope* extent) = 0;   // 39

 protected:
  ~IGeographicExtent() = default;
};

/// The host's step for a system's default XY settings (position 1).
struct ISpatialReferenceXYDefaults : IUnknown {
  static constexpr IID iid = make_guid("{833AC5B9-20E3-4896-8D55-770F4E90A2E4}");
  virtual HRESULT SetXYDefaults() = 0;  // 1

 protected:
  ~ISpatialReferenceXYDefaults() = default;
};

/// The host's steps for the defaults of all, Z and M settings (positions 1, 5 and 9).
struct ISpatialReferenceZMDefaults : IUnknown {
  static constexpr IID iid = make_guid("{587DC301-2766-4597-A3E5-9FA152329EB8}");
  virtual HRESULT SetAllDefaults() = 0;                      // 1
  virtual HRESULT ReservedDefaults2() { return E_NOTIMPL; }  // 2
  virtual HRESULT ReservedDefaults3() { return E_NOTIMPL; }  // 3
  virtual HRESULT ReservedDefaults4() { return E_NOTIMPL; }  // 4
  virtual HRESULT SetZDefaults() = 0;                        // 5
  virtual HRESULT ReservedDefaults6() { return E_NOTIMPL; }  // 6
  virtual HRESULT ReservedDefaults7() { return E_NOTIMPL; }  // 7
  virtual HRESULT ReservedDefaults8() { return E_NOTIMPL; }  // 8
  virtual HRESULT SetMDefaults() = 0;                        // 9

 protected:
  ~ISpatialReferenceZMDefaults() = default;
};

namespace platform {
/// The settings calls a spatial reference of the stand-in received, in order, each with its
/// arguments: "switch2 0", "switch4 -1", "extent XMIN YMIN XMAX YMAX", "domain XMIN XMAX YMIN
/// YMAX", "xy", "all", "m", "z", "pair1 A B", "pair2 A B", "xyorigin X Y T", "zsettings A B",
/// "msettings A B". Empty for another object.
NIMBARA_PLATFORM_API std::vector<std::string> RecordedSettings(ISpatialReference* reference);
}  // namespace platform
