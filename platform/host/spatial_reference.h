// The host's spatial references: the common interface of every coordinate system.
#pragma once

#include "com/variant.h"

/// What every coordinate system answers: the domain of its x and y coordinates, its XY origin
/// settings (an x origin, a y origin and a third value), its Z and M settings (two values
/// each) and two two-value settings of the host's model. The stand-in records them and
/// enforces none. A new system of the stand-in has no domain and no two-value settings (their
/// getters answer S_FALSE and NaNs), the XY origin settings (0, 0, 1) and the Z and M settings
/// (0, 1) each. The reserved positions, which no caller uses, answer E_NOTIMPL here, so that
/// no implementation spells them out.
struct ISpatialReference : IUnknown {
  static constexpr IID iid = make_guid("{4434D680-F4DA-11D1-BCA6-0000F875BCCE}");
  /// The recorded domain: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetDomain(double* xmin, double* xmax, double* ymin, double* ymax) = 0;  // 1
  /// Records the first two-value setting. S_OK.
  virtual HRESULT SetSettingPair1(double first, double second) = 0;  // 2
  /// Records the second two-value setting. S_OK.
  virtual HRESULT SetSettingPair2(double first, double second) = 0;  // 3
  /// The recorded first setting: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetSettingPair1(double* first, double* second) = 0;  // 4
  /// The recorded second setting: S_OK, or S_FALSE and NaNs when none was set. E_POINTER.
  virtual HRESULT GetSettingPair2(double* first, double* second) = 0;  // 5
  /// The XY origin settings. S_OK; E_POINTER.
  virtual HRESULT GetXYOrigin(double* x_origin, double* y_origin, double* third) = 0;  // 6
  /// Records the XY origin settings. S_OK.
  virtual HRESULT SetXYOrigin(double x_origin, double y_origin, double third) = 0;  // 7
  /// The Z settings. S_OK; E_POINTER.
  virtual HRESULT GetZSettings(double* first, double* second) = 0;  // 8
  /// Records the Z settings. S_OK.
  virtual HRESULT SetZSettings(double first, double second) = 0;  // 9
  /// The M settings. S_OK; E_POINTER.
  virtual HRESULT GetMSettings(double* first, double* second) = 0;  // 10
  /// Records the M settings. S_OK.
  virtual HRESULT SetMSettings(double first, double second) = 0;  // 11
  virtual HRESULT ReservedReference12() { return E_NOTIMPL; }  // 12
  virtual HRESULT ReservedReference13() { return E_NOTIMPL; }  // 13
  virtual HRESULT ReservedReference14() { return E_NOTIMPL; }  // 14
  virtual HRESULT ReservedReference15() { return E_NOTIMPL; }  // 15
  virtual HRESULT ReservedReference16() { return E_NOTIMPL; }  // 16
  virtual HRESULT ReservedReference17() { return E_NOTIMPL; }  // 17
  virtual HRESULT ReservedReference18() { return E_NOTIMPL; }  // 18
  virtual HRESULT ReservedReference19() { return E_NOTIMPL; }  // 19
  /// Records the x and y domain. S_OK.
  virtual HRESULT SetDomain(double xmin, double xmax, double ymin, double ymax) = 0;  // 20

 protected:
  ~ISpatialReference() = default;
};
