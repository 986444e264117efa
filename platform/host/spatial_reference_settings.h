// Settings the host makes on a spatial reference when a feature view is fitted to its extent.
// What each does inside the host is the host's: the stand-in records every call with its
// arguments (RecordedSettings) and enforces none. Positions are those the callers use.
#pragma once

#include <string>
#include <vector>

#include "com/types.h"
#include "host/geometry.h"
#include "host/spatial_reference.h"

/// Two switches of a spatial reference (positions 2 and 4).
struct ISpatialReferenceSwitches : IUnknown {
  static constexpr IID iid = make_guid("{A1B0D8B3-474C-4FAB-808E-0A3C5C498B1B}");
  virtual HRESULT ReservedSwitch1() = 0;               // 1
  virtual HRESULT SetSwitch2(VARIANT_BOOL value) = 0;  // 2
  virtual HRESULT ReservedSwitch3() = 0;               // 3
  virtual HRESULT SetSwitch4(VARIANT_BOOL value) = 0;  // 4

 protected:
  ~ISpatialReferenceSwitches() = default;
};

/// The extent a geographic system is used over (position 39).
struct IGeographicExtent : IUnknown {
  static constexpr IID iid = make_guid("{F78B2A38-89C4-11D4-9F9F-00C04F6BC8E8}");
  virtual HRESULT ReservedExtent1() = 0;  // 1
  virtual HRESULT ReservedExtent2() = 0;  // 2
  virtual HRESULT ReservedExtent3() = 0;  // 3
  virtual HRESULT ReservedExtent4() = 0;  // 4
  virtual HRESULT ReservedExtent5() = 0;  // 5
  virtual HRESULT ReservedExtent6() = 0;  // 6
  virtual HRESULT ReservedExtent7() = 0;  // 7
  virtual HRESULT ReservedExtent8() = 0;  // 8
  virtual HRESULT ReservedExtent9() = 0;  // 9
  virtual HRESULT ReservedExtent10() = 0;  // 10
  virtual HRESULT ReservedExtent11() = 0;  // 11
  virtual HRESULT ReservedExtent12() = 0;  // 12
  virtual HRESULT ReservedExtent13() = 0;  // 13
  virtual HRESULT ReservedExtent14() = 0;  // 14
  virtual HRESULT ReservedExtent15() = 0;  // 15
  virtual HRESULT ReservedExtent16() = 0;  // 16
  virtual HRESULT ReservedExtent17() = 0;  // 17
  virtual HRESULT ReservedExtent18() = 0;  // 18
  virtual HRESULT ReservedExtent19() = 0;  // 19
  virtual HRESULT ReservedExtent20() = 0;  // 20
  virtual HRESULT ReservedExtent21() = 0;  // 21
  virtual HRESULT ReservedExtent22() = 0;  // 22
  virtual HRESULT ReservedExtent23() = 0;  // 23
  virtual HRESULT ReservedExtent24() = 0;  // 24
  virtual HRESULT ReservedExtent25() = 0;  // 25
  virtual HRESULT ReservedExtent26() = 0;  // 26
  virtual HRESULT ReservedExtent27() = 0;  // 27
  virtual HRESULT ReservedExtent28() = 0;  // 28
  virtual HRESULT ReservedExtent29() = 0;  // 29
  virtual HRESULT ReservedExtent30() = 0;  // 30
  virtual HRESULT ReservedExtent31() = 0;  // 31
  virtual HRESULT ReservedExtent32() = 0;  // 32
  virtual HRESULT ReservedExtent33() = 0;  // 33
  virtual HRESULT ReservedExtent34() = 0;  // 34
  virtual HRESULT ReservedExtent35() = 0;  // 35
  virtual HRESULT ReservedExtent36() = 0;  // 36
  virtual HRESULT ReservedExtent37() = 0;  // 37
  virtual HRESULT ReservedExtent38() = 0;  // 38
  virtual HRESULT SetUsedExtent(WKSEnvelope* extent) = 0;  // 39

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
  virtual HRESULT SetAllDefaults() = 0;     // 1
  virtual HRESULT ReservedDefaults2() = 0;  // 2
  virtual HRESULT ReservedDefaults3() = 0;  // 3
  virtual HRESULT ReservedDefaults4() = 0;  // 4
  virtual HRESULT SetZDefaults() = 0;       // 5
  virtual HRESULT ReservedDefaults6() = 0;  // 6
  virtual HRESULT ReservedDefaults7() = 0;  // 7
  virtual HRESULT ReservedDefaults8() = 0;  // 8
  virtual HRESULT SetMDefaults() = 0;       // 9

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
