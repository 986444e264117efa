// The host raster interfaces that the raster dataset, its bands and the pixel-block read meet:
// a band collection, a band, the raster properties and the raw pixel read. Operations the
// module calls by name keep the positions given here; the others hold their place.
#pragma once

#include "com/variant.h"
#include "host/geometry.h"
#include "host/point.h"
#include "host/spatial_reference.h"

struct IPixelBlock;
struct IRasterBand;
struct ITable;
struct IRasterDataset;

/// The bands of a raster dataset or raster, in band order.
struct IRasterBandCollection : IUnknown {
  static constexpr IID iid = make_guid("{7ACA3D10-0629-11D2-8D24-0000F8780535}");
  virtual HRESULT get_Count(LONG* count) = 0;                             // 1
  /// The band at `index` (counted); E_INVALIDARG outside 0 .. count - 1.
  virtual HRESULT Item(LONG index, IRasterBand** band) = 0;               // 2
  virtual HRESULT Add(IRasterBand* band, LONG index) = 0;                 // 3
  virtual HRESULT Remove(LONG index) = 0;                                 // 4
  virtual HRESULT AppendBand(IRasterBand* band) = 0;                      // 5
  virtual HRESULT AppendBands(IRasterBandCollection* bands) = 0;          // 6
  virtual HRESULT BandByName(BSTR name, IRasterBand** band) = 0;          // 7
  /// The index of the band named `name` (case-insensitive); -1 and S_FALSE when none is.
  virtual HRESULT get_BandIndex(BSTR name, LONG* index) = 0;              // 8

 protected:
  ~IRasterBandCollection() = default;
};

/// One band of a raster.
struct IRasterBand : IUnknown {
  static constexpr IID iid = make_guid("{31E6C041-EC46-11D1-8D21-0000F8780535}");
  virtual HRESULT HasAttributeTable(VARIANT_BOOL* has) = 0;               // 1
  virtual HRESULT HasStatistics(VARIANT_BOOL* has) = 0;                   // 2
  virtual HRESULT HasColormap(VARIANT_BOOL* has) = 0;                     // 3
  virtual HRESULT get_Statistics(IUnknown** statistics) = 0;              // 4
  virtual HRESULT ComputeStatisticsAndHistogram() = 0;                    // 5
  virtual HRESULT get_Histogram(IUnknown** histogram) = 0;                // 6
  virtual HRESULT get_Colormap(IUnknown** colormap) = 0;                  // 7
  virtual HRESULT GetAttributeTable(ITable** table) = 0;                  // 8
  virtual HRESULT Reserved9() = 0;                                        // 9
  virtual HRESULT get_ClassNames(IUnknown** names) = 0;                   // 10
  virtual HRESULT get_RasterDataset(IRasterDataset** dataset) = 0;        // 11
  virtual HRESULT get_RepresentationType(LONG* type) = 0;                 // 12
  virtual HRESULT put_RepresentationType(LONG type) = 0;                  // 13
  virtual HRESULT Reserved14() = 0;                                       // 14
  virtual HRESULT Reserved15() = 0;                                       // 15
  virtual HRESULT Reserved16(VARIANT_BOOL* answer) = 0;                   // 16
  virtual HRESULT Reserved17() = 0;                                       // 17
  virtual HRESULT get_Bandname(BSTR* name) = 0;                           // 18
  virtual HRESULT put_DirectlyOpened(VARIANT_BOOL opened) = 0;            // 19
  virtual HRESULT get_DirectlyOpened(VARIANT_BOOL* opened) = 0;           // 20

 protected:
  ~IRasterBand() = default;
};

/// The geometry, pixel type and no-data value of a raster or band.
struct IRasterProps : IUnknown {
  static constexpr IID iid = make_guid("{4B7B1BD0-A705-11D2-8E30-00A0249480F0}");
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;                     // 1
  virtual HRESULT put_Extent(IEnvelope* extent) = 0;                      // 2
  virtual HRESULT get_Height(LONG* rows) = 0;                             // 3
  virtual HRESULT put_Height(LONG rows) = 0;                              // 4
  virtual HRESULT get_Width(LONG* columns) = 0;                           // 5
  virtual HRESULT put_Width(LONG columns) = 0;                            // 6
  virtual HRESULT get_PixelType(LONG* pixel_type) = 0;                    // 7
  virtual HRESULT put_PixelType(LONG pixel_type) = 0;                     // 8
  virtual HRESULT MeanCellSize(IPnt** size) = 0;                          // 9
  virtual HRESULT get_IsInteger(VARIANT_BOOL* integer) = 0;               // 10
  virtual HRESULT get_NoDataValue(VARIANT* value) = 0;                    // 11
  virtual HRESULT put_NoDataValue(VARIANT value) = 0;                     // 12
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;  // 13
  virtual HRESULT put_SpatialReference(ISpatialReference* reference) = 0;   // 14

 protected:
  ~IRasterProps() = default;
};

/// Reading and writing the pixels of a band by block.
struct IRawPixels : IUnknown {
  static constexpr IID iid = make_guid("{5A2D94AE-190A-479C-93B9-D6645BB121E6}");
  /// Fills `block` from the cell `top_left` (column, row) on.
  virtual HRESULT Read(IPnt* top_left, IPixelBlock* block) = 0;           // 1
  virtual HRESULT Write(IPnt* top_left, IPixelBlock* block) = 0;          // 2
  virtual HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) = 0;  // 3
  virtual HRESULT get_RasterInfo(IUnknown** info) = 0;                    // 4

 protected:
  ~IRawPixels() = default;
};
