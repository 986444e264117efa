// The host's raster information: the spatial reference and extent that a raster dataset hands
// to its bands.
#pragma once

#include "com/variant.h"
#include "host/geometry.h"
#include "host/spatial_reference.h"

inline constexpr CLSID CLSID_RasterInfo = make_guid("{C4709A2E-299E-4609-9904-6C595319B30F}");

/// Operation positions are the stand-in's choice. Getters give E_POINTER for a null out and
/// hand out the kept object (counted), null when none is kept.
struct IRasterInfo : IUnknown {
  static constexpr IID iid = make_guid("{A10A39E4-B9CA-11D2-8E30-00A0249480F0}");
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;                         // 1
  virtual HRESULT putref_Extent(IEnvelope* extent) = 0;                       // 2
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;    // 3
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;  // 4

 protected:
  ~IRasterInfo() = default;
};

/// The interface by which a dataset makes and feeds its raster information.
struct IRasterInfo2 : IRasterInfo {
  static constexpr IID iid = make_guid("{5E6CF525-4E74-419B-946F-7DA9BFDF815D}");

 protected:
  ~IRasterInfo2() = default;
};
