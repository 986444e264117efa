/*
 * Walks a raster in blocks, keeping the current position and the block read there. InitByRaster
 * must succeed first; it reads the first block, after which Next moves on and Reset goes back,
 * both reading through ReadCurrent. One template implements two cursor classes that differ only in
 * their interfaces, and both are registered for creation by CLSID. The state has no lock, so one
 * cursor must not be used from several threads at once.
 */
#include "host/raster_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "com/object.h"
#include "gridkit/raster_interfaces.h"
#include "host/pixel_block_cursor.h"
#include "qmbase/create_instance.h"

namespace {

// Both cursors walk a raster the same way; each answers its own interfaces.
template <class Cursor, class Init>
class BlockCursor final : public platform::Object<Cursor, Init> {
 public:
  HRESULT InitByRaster(IUnknown* raster, IPnt* block_size) override {
    if (raster == nullptr || block_size == nullptr) return E_POINTER;
    if (pixels_) return E_UNEXPECTED;
    double bw = 0.0, bh = 0.0;
    HRESULT hr = block_size->QueryCoords(&bw, &bh);
    if (FAILED(hr)) return hr;
    constexpr double kLimit = static_cast<double>(std::numeric_limits<LONG>::max());
    // NaN fails this test too, and the bound keeps the casts to LONG defined. Fractions are
    // dropped, so 256.9 becomes 256; a size of at least 1 guarantees that Next advances.
    if (!(bw >= 1.0 && bw <= kLimit && bh >= 1.0 && bh <= kLimit)) return E_INVALIDARG;
    ComPtr<IRasterProps> props;
    ComPtr<IRawPixels> pixels;
    if (FAILED(raster->QueryInterface(IRasterProps::iid, props.put_void())) ||
        FAILED(raster->QueryInterface(IRawPixels::iid, pixels.put_void())))
      return E_NOINTERFACE;
    LONG columns = 0, rows = 0;
    if (FAILED(hr = props->get_Width(&columns)) || FAILED(hr = props->get_Height(&rows))) return hr;
    if (columns <= 0 || rows <= 0) return E_INVALIDARG;
    block_width_ = static_cast<LONG>(bw);
    block_height_ = static_cast<LONG>(bh);
    columns_ = columns;
    rows_ = rows;
    // A set pixels_ marks the cursor as set up, so it is stored only after every check has passed.
    pixels_ = pixels;
    column_ = row_ = 0;
    hr = ReadCurrent();
    // Undoes the mark, so that InitByRaster can be called again after a failed first read.
    if (FAILED(hr)) pixels_.reset();
    return hr;
  }

  HRESULT get_TopLeft(IPnt** top_left) override {
    if (top_left == nullptr) return E_POINTER;
    *top_left = nullptr;
    if (!pixels_) return E_FAIL;
    ComPtr<IPnt> point;
    const HRESULT hr = qm::QmCreateInstance(CLSID_Pnt, point.put());
    if (FAILED(hr)) return hr;
    (void)point->SetCoords(column_, row_);
    *top_left = point.Detach();
    return S_OK;
  }

  HRESULT get_PixelBlock(IPixelBlock** block) override {
    if (block == nullptr) return E_POINTER;
    *block = nullptr;
    // The block is also missing after a failed read, until a later Next or Reset reads one.
    if (!pixels_ || !block_) return E_FAIL;
    return block_.CopyTo(block);
  }

  HRESULT Next(VARIANT_BOOL* more) override {
    if (more == nullptr) return E_POINTER;
    *more = VARIANT_FALSE;
    if (!pixels_) return E_FAIL;
    // Added in 64 bits because position plus block size can exceed a LONG: 2000000000 + 1000000000
    // would overflow.
    long long column = static_cast<long long>(column_) + block_width_, row = row_;
    // With 250 by 150 cells and blocks of 100, the positions are columns 0, 100, 200 in row 0,
    // then the same in row 100. After that, row 200 is past the end.
    if (column >= columns_) {
      column = 0;
      row += block_height_;
      // The position is not yet changed here, so the last block stays current and further calls
      // give S_FALSE again.
      if (row >= rows_) return S_FALSE;  // the last strip is done
    }
    column_ = static_cast<LONG>(column);
    row_ = static_cast<LONG>(row);
    // The position has already moved, so after a failed read the following Next goes on to the
    // block after it.
    const HRESULT hr = ReadCurrent();
    if (FAILED(hr)) return hr;
    *more = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT Reset() override {
    if (!pixels_) return E_FAIL;
    column_ = row_ = 0;
    return ReadCurrent();
  }

 private:
  // A new block for every position, so that a block handed out keeps its pixels.
  HRESULT ReadCurrent() {
    // Dropped first, so that a failed read can't leave the previous block standing for the new
    // position.
    block_.reset();
    // Clips at the edges: at column 200 of 250 a block of 100 is 50 wide. The position always lies
    // inside the raster, so both sizes are at least 1.
    const LONG w = std::min(block_width_, columns_ - column_);
    const LONG h = std::min(block_height_, rows_ - row_);
    ComPtr<IPnt> size, top_left;
    HRESULT hr = qm::QmCreateInstance(CLSID_Pnt, size.put());
    if (FAILED(hr) || FAILED(hr = qm::QmCreateInstance(CLSID_Pnt, top_left.put()))) return hr;
    (void)size->SetCoords(w, h);
    (void)top_left->SetCoords(column_, row_);
    ComPtr<IPixelBlock> block;
    if (FAILED(hr = pixels_->CreatePixelBlock(size.get(), block.put()))) return hr;
    if (!block) return E_FAIL;
    if (FAILED(hr = pixels_->Read(top_left.get(), block.get()))) return hr;
    // Stored only once the pixels are in, so get_PixelBlock never hands out an unfilled block.
    block_ = block;
    return S_OK;
  }

  void* QueryOther(REFIID iid) override {
    // A cursor of a derived interface answers its bases' ids too.
    if constexpr (!std::is_same_v<Cursor, IRasterCursor>) {
      // Each cast passes through the derived interface, which picks the right base. For the plain
      // raster cursor this branch is left out, as its own interfaces already are these two.
      if (iid == IRasterCursor::iid) return static_cast<IRasterCursor*>(static_cast<Cursor*>(this));
      if (iid == IRasterCursorInit::iid) return static_cast<IRasterCursorInit*>(static_cast<Init*>(this));
    }
    return nullptr;
  }

  ComPtr<IRawPixels> pixels_;
  ComPtr<IPixelBlock> block_;
  LONG block_width_ = 0, block_height_ = 0, columns_ = 0, rows_ = 0;
  // First cell of the current block; both are multiples of the block size.
  LONG column_ = 0, row_ = 0;
};

using RasterCursor = BlockCursor<IRasterCursor, IRasterCursorInit>;
using PixelBlockCursor = BlockCursor<IPixelBlockCursor, IPixelBlockCursorInit>;

HRESULT CreateRasterCursor(REFIID iid, void** ppv) { return platform::CreateObject<RasterCursor>(iid, ppv); }
HRESULT CreatePixelBlockCursor(REFIID iid, void** ppv) { return platform::CreateObject<PixelBlockCursor>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_RasterCursor, CreateRasterCursor);
const bool pixel_block_cursor_registered = qm::RegisterHostClass(CLSID_PixelBlockCursor, CreatePixelBlockCursor);

}  // namespace
