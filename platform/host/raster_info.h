// The host's raster information: the spatial reference and extent that a raster dataset hands
// to its bands, and what a raster tells of its storage: block and cell size, size, band count,
// pixel type and no-data value.
#pragma once

#include "com/variant.h"
#include "host/geometry.h"
#include "host/point.h"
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
  /// Block width and height in cells (0 until given: no block size).
  virtual HRESULT get_BlockWidth(LONG* width) = 0;    // 5
  virtual HRESULT put_BlockWidth(LONG width) = 0;     // 6
  virtual HRESULT get_BlockHeight(LONG* height) = 0;  // 7
  virtual HRESULT put_BlockHeight(LONG height) = 0;   // 8
  /// Cell width as x and cell height as y, in a new point (0, 0 until given).
  virtual HRESULT get_CellSize(IPnt** size) = 0;  // 9
  /// Takes the point's coordinates; E_POINTER for none.
  virtual HRESULT put_CellSize(IPnt* size) = 0;  // 10
  /// Columns as x and rows as y, in a new point (0, 0 until given).
  virtual HRESULT get_Size(IPnt** size) = 0;  // 11
  virtual HRESULT put_Size(IPnt* size) = 0;   // 12
  virtual HRESULT get_BandCount(LONG* count) = 0;        // 13
  virtual HRESULT put_BandCount(LONG count) = 0;         // 14
  virtual HRESULT get_PixelType(LONG* pixel_type) = 0;   // 15
  virtual HRESULT put_PixelType(LONG pixel_type) = 0;    // 16
  /// A copy of the no-data value (VT_EMPTY until given); E_OUTOFMEMORY.
  virtual HRESULT get_NoData(VARIANT* value) = 0;  // 17
  virtual HRESULT put_NoData(VARIANT value) = 0;   // 18

 protected:
  ~IRasterInfo() = default;
};

/// The interface by which a dataset makes and feeds its raster information.
struct IRasterInfo2 : IRasterInfo {
  static constexpr IID iid = make_guid("{5E6CF525-4E74-419B-946F-7DA9BFDF815D}");

 protected:
  ~IRasterInfo2() = default;
};
