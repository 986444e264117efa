// The host's raster cursor: walks a raster block by block in storage order (blocks left to
// right, strips top to bottom), each block read into a new pixel block of all bands, the
// blocks on the right and bottom edges clipped to the raster.
#pragma once

#include "com/variant.h"
#include "host/pixel_block.h"
#include "host/point.h"

inline constexpr CLSID CLSID_RasterCursor = make_guid("{3E1C7B52-96A4-4D8B-B0F2-5A6C1D9E7F30}");

/// Operation positions of both interfaces are the stand-in's choice.
struct IRasterCursor : IUnknown {
  static constexpr IID iid = make_guid("{A7F3C4E1-2B9D-4E6A-8C15-0D4B7E9A2F68}");
  /// The current block's first cell: its column as x and its row as y, in a new point.
  /// E_POINTER; E_FAIL before the cursor is set up.
  virtual HRESULT get_TopLeft(IPnt** top_left) = 0;  // 1
  /// The current block (counted), as the raster's read filled it. E_POINTER; E_FAIL before
  /// the cursor is set up.
  virtual HRESULT get_PixelBlock(IPixelBlock** block) = 0;  // 2
  /// Moves to the next block and reads it: VARIANT_TRUE then, VARIANT_FALSE (and S_FALSE)
  /// after the last block. A failing read gives its failure with VARIANT_FALSE. E_POINTER.
  virtual HRESULT Next(VARIANT_BOOL* more) = 0;  // 3
  /// Back to the first block, read again.
  virtual HRESULT Reset() = 0;  // 4

 protected:
  ~IRasterCursor() = default;
};

struct IRasterCursorInit : IUnknown {
  static constexpr IID iid = make_guid("{5C8E2D17-F3A4-4B09-9E6D-71B2C0A5E84F}");
  /// Sets the cursor up over `raster` (IRasterProps for its size, IRawPixels for the reads)
  /// with blocks of `block_size` (columns as x, rows as y) and reads the first block.
  /// E_POINTER for a null argument; E_INVALIDARG for a block size below 1 or a raster without
  /// cells; E_NOINTERFACE for a raster without those interfaces; the first read's failure;
  /// E_UNEXPECTED when already set up.
  virtual HRESULT InitByRaster(IUnknown* raster, IPnt* block_size) = 0;  // 1

 protected:
  ~IRasterCursorInit() = default;
};
