// The host's pixel-block cursor: made by its class id and set up over any raster, it hands out
// the raster's pixels block by block as the raster cursor does (host/raster_cursor.h): blocks
// of the chosen size left to right, strips top to bottom, the first one read by the set-up,
// the blocks on the right and bottom edges clipped, every band's pixels and mask in a new
// pixel block of all bands, marked as the raster's read marks them.
#pragma once

#include "host/raster_cursor.h"

inline constexpr CLSID CLSID_PixelBlockCursor = make_guid("{6D2B8E47-C1A5-4F93-8E0B-3A7C5D1F9B24}");

/// The walk of IRasterCursor, under the pixel-block cursor's own interface id.
struct IPixelBlockCursor : IRasterCursor {
  static constexpr IID iid = make_guid("{E4A91C3F-7B20-4D86-A5F1-0C9B2E6D8A53}");

 protected:
  ~IPixelBlockCursor() = default;
};

/// The set-up of IRasterCursorInit, under the pixel-block cursor's own interface id.
struct IPixelBlockCursorInit : IRasterCursorInit {
  static constexpr IID iid = make_guid("{29C7F0B5-8E13-4A6D-B4C2-D5F83A1E7C90}");

 protected:
  ~IPixelBlockCursorInit() = default;
};
