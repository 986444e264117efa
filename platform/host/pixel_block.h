// The host's pixel block: planes of pixels of one pixel type, each with its mask, and the
// block's no-data value. A raster read writes the planes in place.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_PixelBlock = make_guid("{AB1B6868-B08C-443A-B7EF-F6B2FDEC434C}");

namespace platform {
/// The host's pixel types (0 to 2 are 1-, 2- and 4-bit values, held one per byte).
enum PixelType : LONG {
  kPixelTypeU1 = 0,
  kPixelTypeU2 = 1,
  kPixelTypeU4 = 2,
  kPixelTypeU8 = 3,
  kPixelTypeS8 = 4,
  kPixelTypeU16 = 5,
  kPixelTypeS16 = 6,
  kPixelTypeU32 = 7,
  kPixelTypeS32 = 8,
  kPixelTypeFloat = 9,
  kPixelTypeDouble = 10,
};
}  // namespace platform

/// The block's shape. Operation positions of both block interfaces are the stand-in's
/// choice. Getters give E_POINTER for a null out; a block not yet set up has no plane and a
/// width and height of 0.
struct IPixelBlock : IUnknown {
  static constexpr IID iid = make_guid("{169BAFE0-40F6-11D2-9CFA-00A0249480F0}");
  virtual HRESULT get_Width(LONG* width) = 0;    // 1
  virtual HRESULT get_Height(LONG* height) = 0;  // 2
  virtual HRESULT get_Planes(LONG* planes) = 0;  // 3
  /// E_INVALIDARG (-1) for a plane outside 0 .. planes - 1.
  virtual HRESULT get_PixelType(LONG plane, LONG* type) = 0;  // 4

 protected:
  ~IPixelBlock() = default;
};

/// The block's data. A plane's pixels are a two-dimensional SAFEARRAY (width, height) of the
/// pixel type's element (VT_UI1 for 0 to 3, VT_I1, VT_UI2, VT_I2, VT_UI4, VT_I4, VT_R4, VT_R8),
/// row after row with x fastest; its mask the same shape of VT_UI1, 1 for a valid cell and
/// 0 for no data (a new block: pixels 0, every cell valid).
struct IPixelBlock3 : IPixelBlock {
  static constexpr IID iid = make_guid("{0ED55C8F-1EC2-4B40-A5D9-F3DA548F1F40}");
  /// Bytes of one pixel (1 for the types below 8 bits); 0 before the block is set up.
  virtual HRESULT get_BytesPerPixel(LONG* bytes) = 0;  // 5
  /// The plane's own array, not a copy, so writes into its data reach the block. The block
  /// keeps the array locked while it lives: clearing the VARIANT leaves the array to the
  /// block, and the array is valid as long as the block is. E_INVALIDARG (VT_EMPTY) for a
  /// plane outside 0 .. planes - 1.
  virtual HRESULT get_PixelData(LONG plane, VARIANT* pixels) = 0;  // 6
  /// The plane's own mask array, handed out as the pixels are.
  virtual HRESULT get_NoDataMask(LONG plane, VARIANT* mask) = 0;  // 7
  /// A copy of the block's no-data value (VT_EMPTY until one is given).
  virtual HRESULT get_NoDataValue(VARIANT* value) = 0;  // 8
  /// Keeps a copy of `value`; E_OUTOFMEMORY.
  virtual HRESULT put_NoDataValue(VARIANT value) = 0;  // 9

 protected:
  ~IPixelBlock3() = default;
};

/// Sets up a new block.
struct IPixelBlockSetup : IUnknown {
  static constexpr IID iid = make_guid("{019C1631-44DB-4687-BC0E-9328C6E55BBF}");
  /// Makes `planes` planes of width x height pixels of `pixel_type` (0 to 10). E_INVALIDARG
  /// for a negative size, no plane or another pixel type; E_UNEXPECTED when the block was
  /// already set up (arrays handed out stay valid); E_OUTOFMEMORY when the planes do not fit.
  virtual HRESULT Initialize(LONG planes, LONG width, LONG height, LONG pixel_type) = 0;  // 1

 protected:
  ~IPixelBlockSetup() = default;
};
