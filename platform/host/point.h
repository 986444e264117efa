// The host's plain point: an x and a y (a cell position or a cell size of a raster; the
// top-left cell of a pixel-block read). A new point is (0, 0).
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_Pnt = make_guid("{064087E4-09B9-4892-A893-FCA89BB171D1}");

/// Operation positions are the stand-in's choice; every getter gives E_POINTER for a null out.
struct IPnt : IUnknown {
  static constexpr IID iid = make_guid("{55614793-3490-11D3-A627-0008C7D3AF56}");
  virtual HRESULT get_X(double* x) = 0;                    // 1
  virtual HRESULT put_X(double x) = 0;                     // 2
  virtual HRESULT get_Y(double* y) = 0;                    // 3
  virtual HRESULT put_Y(double y) = 0;                     // 4
  virtual HRESULT SetCoords(double x, double y) = 0;       // 5
  /// E_POINTER when either out is null (and neither is written).
  virtual HRESULT QueryCoords(double* x, double* y) = 0;  // 6

 protected:
  ~IPnt() = default;
};
