// The raster stand-ins of the exports: the in-memory raster, its raster information, the raster
// and pixel-block cursors with clipped edge blocks, and Gridkit's masking by mask bytes and
// array elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "com/safearray.h"
#include "gridkit/raster_band_interfaces.h"
#include "gridkit/raster_functions.h"
#include "gridkit/raster_interfaces.h"
#include "host/memory_raster.h"
#include "host/pixel_block.h"
#include "host/pixel_block_cursor.h"
#include "host/raster_cursor.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "qmbase/create_instance.h"

namespace {

ComPtr<IUnknown> FullRasterOf(const platform::MemoryRasterSpec& spec) {
  ComPtr<IUnknown> dataset;
  EXPECT_EQ(platform::CreateMemoryRaster(spec, dataset.put()), S_OK);
  ComPtr<IUnknown> raster;
  EXPECT_EQ(dataset.As<IRasterDataset2>()->CreateFullRaster(raster.put()), S_OK);
  return raster;
}

ComPtr<IPnt> Point(double x, double y) {
  ComPtr<IPnt> p;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Pnt, p.put()), S_OK);
  p->SetCoords(x, y);
  return p;
}

/// A cursor of the class `clsid` over `raster` by blocks of `width` x `height`, or its set-up's
/// failure in `hr`.
ComPtr<IRasterCursor> CursorOver(REFCLSID clsid, IUnknown* raster, double width, double height, HRESULT* hr) {
  ComPtr<IRasterCursorInit> init;
  EXPECT_EQ(qm::QmCreateInstance(clsid, init.put()), S_OK);
  *hr = init->InitByRaster(raster, Point(width, height).get());
  return init.As<IRasterCursor>();
}

struct CursorKind {
  const char* name;
  CLSID clsid;
};
const CursorKind kCursors[] = {{"raster cursor", CLSID_RasterCursor}, {"pixel-block cursor", CLSID_PixelBlockCursor}};

// Both cursors walk blocks left to right, strips top to bottom, the first before Next, and
// clip the blocks on the right and bottom edges; each block's pixels are the raster's.
TEST(RasterStandIns, CursorsWalkClippedBlocksInStorageOrder) {
  platform::MemoryRasterSpec spec;
  spec.columns = 5;
  spec.rows = 3;
  spec.bands = 2;
  spec.pixel_type = 8;
  const auto raster = FullRasterOf(spec);
  for (const CursorKind& kind : kCursors) {
    SCOPED_TRACE(kind.name);
    HRESULT hr = E_FAIL;
    const auto cursor = CursorOver(kind.clsid, raster.get(), 2, 2, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(cursor);
    struct Seen {
      double x, y;
      LONG w, h;
    };
    const std::vector<Seen> expected = {{0, 0, 2, 2}, {2, 0, 2, 2}, {4, 0, 1, 2},
                                        {0, 2, 2, 1}, {2, 2, 2, 1}, {4, 2, 1, 1}};
    size_t i = 0;
    VARIANT_BOOL more = VARIANT_TRUE;
    do {
      ASSERT_LT(i, expected.size());
      ComPtr<IPnt> top_left;
      ASSERT_EQ(cursor->get_TopLeft(top_left.put()), S_OK);
      double x = -1, y = -1;
      top_left->QueryCoords(&x, &y);
      ComPtr<IPixelBlock> block;
      ASSERT_EQ(cursor->get_PixelBlock(block.put()), S_OK);
      LONG w = 0, h = 0;
      block->get_Width(&w);
      block->get_Height(&h);
      EXPECT_EQ(x, expected[i].x) << i;
      EXPECT_EQ(y, expected[i].y) << i;
      EXPECT_EQ(w, expected[i].w) << i;
      EXPECT_EQ(h, expected[i].h) << i;
      VARIANT pixels;
      ASSERT_EQ(block.As<IPixelBlock3>()->get_PixelData(1, &pixels), S_OK);
      int32_t* data = nullptr;
      SafeArrayAccessData(pixels.parray, reinterpret_cast<void**>(&data));
      EXPECT_EQ(data[w * h - 1], 1000 + (y + h - 1) * 5 + (x + w - 1)) << i;
      SafeArrayUnaccessData(pixels.parray);
      ++i;
    } while (cursor->Next(&more) == S_OK && more == VARIANT_TRUE);
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(more, VARIANT_FALSE);
    EXPECT_EQ(cursor->Next(&more), S_FALSE) << "past the end it stays there";
    // Reset reads the first block again.
    ASSERT_EQ(cursor->Reset(), S_OK);
    ComPtr<IPnt> first;
    ASSERT_EQ(cursor->get_TopLeft(first.put()), S_OK);
    double x = -1, y = -1;
    first->QueryCoords(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

// A block's arrays are its own, handed out by reference; its masks are as the raster's read
// marks them (a cell the raster calls invalid, and one holding the no-data value, 0); a block
// handed out keeps its pixels when the cursor moves on.
TEST(RasterStandIns, CursorBlocksHoldTheirPlanesByReference) {
  platform::MemoryRasterSpec spec;
  spec.columns = 3;
  spec.rows = 2;
  spec.pixel_type = 6;
  spec.no_data = qm::Variant::I2(-1);
  spec.pixel = [](LONG, LONG column, LONG row) { return row == 1 && column == 2 ? -1.0 : row * 3.0 + column; };
  spec.valid = [](LONG, LONG column, LONG row) { return !(row == 0 && column == 1); };
  const auto raster = FullRasterOf(spec);
  for (const CursorKind& kind : kCursors) {
    SCOPED_TRACE(kind.name);
    HRESULT hr = E_FAIL;
    const auto cursor = CursorOver(kind.clsid, raster.get(), 3, 1, &hr);
    ASSERT_EQ(hr, S_OK);
    ComPtr<IPixelBlock> block;
    ASSERT_EQ(cursor->get_PixelBlock(block.put()), S_OK);
    const auto planes = block.As<IPixelBlock3>();
    VARIANT pixels, mask;
    ASSERT_EQ(planes->get_PixelData(0, &pixels), S_OK);
    ASSERT_EQ(planes->get_NoDataMask(0, &mask), S_OK);
    EXPECT_EQ(pixels.vt, VT_ARRAY | VT_I2);
    EXPECT_EQ(mask.vt, VT_ARRAY | VT_UI1);
    int16_t* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(pixels.parray, reinterpret_cast<void**>(&data)), S_OK);
    data[0] = 77;  // reaches the block's own plane
    SafeArrayUnaccessData(pixels.parray);
    VARIANT again;
    ASSERT_EQ(planes->get_PixelData(0, &again), S_OK);
    EXPECT_EQ(again.parray, pixels.parray);
    const auto* bytes = static_cast<const BYTE*>(mask.parray->pvData);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 3), (std::vector<BYTE>{1, 0, 1}));

    VARIANT_BOOL more = VARIANT_FALSE;
    ASSERT_EQ(cursor->Next(&more), S_OK);
    ASSERT_EQ(more, VARIANT_TRUE);
    ComPtr<IPixelBlock> second;
    ASSERT_EQ(cursor->get_PixelBlock(second.put()), S_OK);
    VARIANT second_mask;
    ASSERT_EQ(second.As<IPixelBlock3>()->get_NoDataMask(0, &second_mask), S_OK);
    const auto* second_bytes = static_cast<const BYTE*>(second_mask.parray->pvData);
    EXPECT_EQ(std::vector<BYTE>(second_bytes, second_bytes + 3), (std::vector<BYTE>{1, 1, 0}));
    EXPECT_EQ(static_cast<const int16_t*>(pixels.parray->pvData)[0], 77) << "the first block keeps its pixels";
  }
}

// Set-ups both cursors refuse, and a cursor used before its set-up.
TEST(RasterStandIns, CursorSetUpsRefused) {
  platform::MemoryRasterSpec spec;
  spec.columns = 2;
  spec.rows = 2;
  const auto raster = FullRasterOf(spec);
  platform::MemoryRasterSpec empty = spec;
  empty.columns = 0;
  const auto no_cells = FullRasterOf(empty);
  const auto not_a_raster = Point(1, 1);
  for (const CursorKind& kind : kCursors) {
    SCOPED_TRACE(kind.name);
    struct Case {
      const char* label;
      IUnknown* raster;
      double width, height;
      HRESULT hr;
    };
    const std::vector<Case> cases = {
        {"a block width of 0", raster.get(), 0, 2, E_INVALIDARG},
        {"a negative block height", raster.get(), 2, -1, E_INVALIDARG},
        {"a raster without cells", no_cells.get(), 2, 2, E_INVALIDARG},
        {"no raster", not_a_raster.get(), 2, 2, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      HRESULT hr = S_OK;
      const auto cursor = CursorOver(kind.clsid, c.raster, c.width, c.height, &hr);
      EXPECT_EQ(hr, c.hr);
      ComPtr<IPixelBlock> block;
      EXPECT_EQ(cursor->get_PixelBlock(block.put()), E_FAIL);
      VARIANT_BOOL more = VARIANT_TRUE;
      EXPECT_EQ(cursor->Next(&more), E_FAIL);
      EXPECT_EQ(more, VARIANT_FALSE);
    }
    HRESULT hr = E_FAIL;
    const auto cursor = CursorOver(kind.clsid, raster.get(), 1, 1, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(cursor.As<IRasterCursorInit>()->InitByRaster(raster.get(), Point(1, 1).get()), E_UNEXPECTED);
  }
  // The pixel-block cursor answers its own interfaces and their bases.
  ComPtr<IPixelBlockCursorInit> init;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PixelBlockCursor, init.put()), S_OK);
  EXPECT_TRUE(init.As<IPixelBlockCursor>());
  EXPECT_TRUE(init.As<IRasterCursor>());
}

// The raster information tells the block, cell and raster size, bands, pixel type and no-data.
TEST(RasterStandIns, RasterInformationOfAMemoryRaster) {
  platform::MemoryRasterSpec spec;
  spec.columns = 7;
  spec.rows = 4;
  spec.bands = 3;
  spec.pixel_type = 9;
  spec.cell_width = 2.5;
  spec.cell_height = 0.5;
  spec.block_width = 0;
  spec.block_height = 128;
  spec.no_data = qm::Variant::R4(-1.5f);
  const auto raster = FullRasterOf(spec);
  ComPtr<IRasterInfo> info;
  ASSERT_EQ(raster.As<IRawBlocks>()->get_RasterInfo(info.put()), S_OK);
  LONG bw = -1, bh = -1, bands = 0, type = 0;
  info->get_BlockWidth(&bw);
  info->get_BlockHeight(&bh);
  info->get_BandCount(&bands);
  info->get_PixelType(&type);
  EXPECT_EQ(bw, 0);
  EXPECT_EQ(bh, 128);
  EXPECT_EQ(bands, 3);
  EXPECT_EQ(type, 9);
  ComPtr<IPnt> cell, size;
  info->get_CellSize(cell.put());
  info->get_Size(size.put());
  double cw = 0, ch = 0, cols = 0, rows = 0;
  cell->QueryCoords(&cw, &ch);
  size->QueryCoords(&cols, &rows);
  EXPECT_EQ(cw, 2.5);
  EXPECT_EQ(ch, 0.5);
  EXPECT_EQ(cols, 7);
  EXPECT_EQ(rows, 4);
  qm::Variant no_data;
  info->get_NoData(&no_data);
  EXPECT_EQ(no_data.vt, VT_R4);
  double w = 0, h = 0;
  ASSERT_EQ(raster.As<IRasterCellSize>()->QueryCellSize(&w, &h), S_OK);
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(h, 0.5);
  ComPtr<IRasterBand> band;
  ASSERT_EQ(raster.As<IRasterBandCollection>()->Item(0, band.put()), S_OK);
  qm::Variant computed;
  ASSERT_EQ(band.As<IRasterBandImpl>()->ComputeNoDataValue(&computed), S_OK);
  EXPECT_EQ(computed.vt, VT_EMPTY);
}

// Pixels whose mask byte is 0 take the no-data value in the pixel type's width; other
// pixels stay; values that are no number change nothing.
TEST(RasterStandIns, MaskByMaskBytes) {
  const std::vector<BYTE> mask = {1, 0, 1, 0};
  {
    std::vector<uint16_t> pixels = {1, 2, 3, 4};
    EXPECT_EQ(gridkit::Mask(mask.data(), pixels.data(), 5, qm::Variant::R8(-9999.0), 4), 2);
    EXPECT_EQ(pixels, (std::vector<uint16_t>{1, 55537, 3, 55537}));
  }
  {
    std::vector<float> pixels = {1, 2, 3, 4};
    EXPECT_EQ(gridkit::Mask(mask.data(), pixels.data(), 9, qm::Variant::R8(-9999.0), 4), 2);
    EXPECT_EQ(pixels, (std::vector<float>{1, -9999, 3, -9999}));
    EXPECT_EQ(gridkit::Mask(mask.data(), pixels.data(), 9, qm::Variant::R8(1e300), 4), -1);
    EXPECT_EQ(pixels, (std::vector<float>{1, -9999, 3, -9999}));
  }
  {
    std::vector<uint8_t> pixels = {1, 2, 3, 4};
    EXPECT_EQ(gridkit::Mask(mask.data(), pixels.data(), 3, qm::Variant(), 4), -1);
    EXPECT_EQ(gridkit::Mask(mask.data(), pixels.data(), 11, qm::Variant::R8(1.0), 4), -1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
  }
}

// Element k of an array of numbers, as a VARIANT of the element's type.
TEST(RasterStandIns, SafeArrayElement) {
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_I2;
  array.parray = SafeArrayCreateVector(VT_I2, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    SHORT v = static_cast<SHORT>(10 * (i + 1));
    SafeArrayPutElement(array.parray, &i, &v);
  }
  qm::Variant element;
  ASSERT_EQ(gridkit::GetSafeArrayElement(array, 0, &element), S_OK);
  EXPECT_EQ(element.vt, VT_I2);
  EXPECT_EQ(element.iVal, 10);
  ASSERT_EQ(gridkit::GetSafeArrayElement(array, 2, &element), S_OK);
  EXPECT_EQ(element.iVal, 30);
  EXPECT_EQ(gridkit::GetSafeArrayElement(array, 3, &element), E_INVALIDARG);
  EXPECT_EQ(gridkit::GetSafeArrayElement(qm::Variant::R8(1.0), 0, &element), E_INVALIDARG);
  VariantClear(&array);
}

}  // namespace
