// The host's spatial references: the common interface of every coordinate system.
#pragma once

#include "com/variant.h"

/// What every coordinate system answers: the domain of its x and y coordinates and two
/// two-value settings of the host's model. The stand-in records them and enforces none.
struct ISpatialReference : IUnknown {
  static constexpr IID iid = make_guid("{4434D680-F4DA-11D1-BCA6-0000F875BCCE}");
  /// Records the x and y domain. S_OK.
  virtual HRESULT SetDomain(double xmin, double xmax, double ymin, double ymax) = 0;  // 1
  /// Records the first two-value setting. S_OK.
  virtual HRESULT SetSettingPair1(double first, double second) = 0;  // 2
  /// Records the second two-value setting. S_OK.
  virtual HRESULT SetSettingPair2(double first, double second) = 0;  // 3
  /// The recorded domain: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetDomain(double* xmin, double* xmax, double* ymin, double* ymax) = 0;  // 4
  /// The recorded first setting: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetSettingPair1(double* first, double* second) = 0;  // 5
  /// The recorded second setting: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetSettingPair2(double* first, double* second) = 0;  // 6

 protected:
  ~ISpatialReference() = default;
};
