/*
 * Answers the host's raster interfaces from a description of a raster dataset. The constructor
 * settles the block and cell sizes that the description leaves open; after that only the extent,
 * the spatial reference and the no-data value can change, and one mutex guards those three. No
 * pixels are kept here: a caller makes a block with CreatePixelBlock and passes it to Read, which
 * forwards it to the dataset together with this raster. CreateRasterOfDataset makes the object,
 * and CreateSizedPixelBlock turns a size given as a point into a pixel block.
 */
#include "host/raster.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "com/object.h"
#include "host/out_values.h"
#include "host/pixel_block.h"
#include "host/raster_info.h"
#include "qmbase/create_instance.h"

namespace platform {
namespace {

class Raster final
    : public Object<IRasterDatasetSource, IRasterBandCollection, IRasterProps, IRawPixels, IRawBlocks, IRasterCellSize> {
 public:
  explicit Raster(RasterDescription description) : d_(std::move(description)) {
    const auto sized = d_.dataset.As<IRasterDataset2>();
    // A positive size from the description wins and the dataset is not asked. A dataset without
    // IRasterDataset2, or one whose call fails, leaves 0. Width and height are settled
    // independently.
    if (d_.block_width <= 0 && (!sized || FAILED(sized->get_BlockWidth(&d_.block_width)))) d_.block_width = 0;
    if (d_.block_height <= 0 && (!sized || FAILED(sized->get_BlockHeight(&d_.block_height)))) d_.block_height = 0;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    if (d_.extent && SUCCEEDED(d_.extent->QueryCoords(&xmin, &ymin, &xmax, &ymax))) {
      // The negated test treats NaN like a size that was not given. An extent from x 100 to 400
      // over 150 columns gives cells 2.0 wide. The column test avoids a division by zero, and
      // without a readable extent the sizes stay as described.
      if (!(d_.cell_width > 0.0) && d_.width > 0) d_.cell_width = (xmax - xmin) / d_.width;
      if (!(d_.cell_height > 0.0) && d_.height > 0) d_.cell_height = (ymax - ymin) / d_.height;
    }
  }

  // IRasterDatasetSource
  HRESULT get_RasterDataset(IRasterDataset** dataset) override {
    if (dataset == nullptr) return E_POINTER;
    *dataset = nullptr;
    if (!d_.dataset) return E_FAIL;
    return d_.dataset.CopyTo(dataset);
  }

  // IRasterBandCollection
  HRESULT get_Count(LONG* count) override { return GiveValue(static_cast<LONG>(d_.bands.size()), count); }
  HRESULT Item(LONG index, IRasterBand** band) override {
    if (band == nullptr) return E_POINTER;
    *band = nullptr;
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= d_.bands.size()) return E_INVALIDARG;
    return d_.bands[static_cast<size_t>(index)].CopyTo(band);
  }
  HRESULT Add(IRasterBand*, LONG) override { return E_NOTIMPL; }
  HRESULT Remove(LONG) override { return E_NOTIMPL; }
  HRESULT AppendBand(IRasterBand*) override { return E_NOTIMPL; }
  HRESULT AppendBands(IRasterBandCollection*) override { return E_NOTIMPL; }
  HRESULT BandByName(BSTR name, IRasterBand** band) override {
    if (band == nullptr) return E_POINTER;
    *band = nullptr;
    LONG index = -1;
    // A name that is not found comes back as S_FALSE, which is a success code, so the test is
    // against S_OK and not FAILED.
    if (get_BandIndex(name, &index) != S_OK) return E_FAIL;
    return Item(index, band);
  }
  HRESULT get_BandIndex(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    // The first match in band order wins, so of two bands whose names differ only in case the
    // later one can't be reached by name. Empty entries and bands that fail to give a name are
    // passed over.
    for (size_t i = 0; i < d_.bands.size(); ++i) {
      qm::BString band_name;
      if (d_.bands[i] && SUCCEEDED(d_.bands[i]->get_Bandname(band_name.put())) &&
          qm::EqualsNoCase(band_name.view(), BstrView(name))) {
        *index = static_cast<LONG>(i);
        return S_OK;
      }
    }
    // Not found is no failure: the index stays -1, and callers must tell S_FALSE from S_OK.
    return S_FALSE;
  }

  // IRasterProps
  HRESULT get_Extent(IEnvelope** extent) override {
    if (extent == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    return d_.extent.CopyTo(extent);
  }
  HRESULT put_Extent(IEnvelope* extent) override {
    ComPtr<IEnvelope> kept(extent);
    std::lock_guard lock(mutex_);
    // The swap leaves the former extent in `kept`, which is declared before the lock and so
    // destroyed after it. The old envelope is therefore released with the mutex already free.
    std::swap(d_.extent, kept);
    return S_OK;
  }
  HRESULT get_Height(LONG* rows) override { return GiveValue(d_.height, rows); }
  HRESULT put_Height(LONG) override { return E_NOTIMPL; }
  HRESULT get_Width(LONG* columns) override { return GiveValue(d_.width, columns); }
  HRESULT put_Width(LONG) override { return E_NOTIMPL; }
  HRESULT get_PixelType(LONG* pixel_type) override { return GiveValue(d_.pixel_type, pixel_type); }
  HRESULT put_PixelType(LONG) override { return E_NOTIMPL; }
  HRESULT MeanCellSize(IPnt** size) override { return NotImplemented(size); }
  HRESULT get_IsInteger(VARIANT_BOOL* integer) override {
    // Types 0 to 8 count as integer: 8 gives VARIANT_TRUE, while 9 and -1 give VARIANT_FALSE.
    return GiveValue<VARIANT_BOOL>(d_.pixel_type >= 0 && d_.pixel_type <= 8 ? VARIANT_TRUE : VARIANT_FALSE, integer);
  }
  HRESULT get_NoDataValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // VariantCopy clears its destination first, so a caller's uninitialised VARIANT has to be made
    // empty before the copy.
    VariantInit(value);
    std::lock_guard lock(mutex_);
    return VariantCopy(value, &d_.no_data);
  }
  HRESULT put_NoDataValue(VARIANT value) override {
    qm::Variant kept(value);
    std::lock_guard lock(mutex_);
    d_.no_data = std::move(kept);
    return S_OK;
  }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    return d_.reference.CopyTo(reference);
  }
  HRESULT put_SpatialReference(ISpatialReference* reference) override {
    ComPtr<ISpatialReference> kept(reference);
    std::lock_guard lock(mutex_);
    std::swap(d_.reference, kept);
    return S_OK;
  }

  // IRawPixels
  HRESULT Read(IPnt* top_left, IPixelBlock* block) override {
    const auto reader = d_.dataset.As<IRasterDataset3>();
    if (!reader) return E_FAIL;
    // The raster has several interface bases, each with its own IUnknown, so the cast names the
    // one to pass. Through it the dataset can ask this raster for its other interfaces.
    return reader->ReadRasterBlock(top_left, static_cast<IRasterDatasetSource*>(this), block);
  }
  HRESULT Write(IPnt*, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override {
    // This one override serves both IRawPixels and IRawBlocks, which declare the same signature.
    // The block gets one plane per band.
    return CreateSizedPixelBlock(static_cast<LONG>(d_.bands.size()), size, d_.pixel_type, block);
  }
  HRESULT get_RasterInfo(IUnknown** info) override { return NotImplemented(info); }

  // IRawBlocks
  HRESULT get_RasterInfo(IRasterInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    ComPtr<IRasterInfo> made;
    HRESULT hr = qm::QmCreateInstance(CLSID_RasterInfo, made.put());
    if (FAILED(hr)) return hr;
    ComPtr<IPnt> cell, size;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_Pnt, cell.put())) ||
        FAILED(hr = qm::QmCreateInstance(CLSID_Pnt, size.put())))
      return hr;
    (void)cell->SetCoords(d_.cell_width, d_.cell_height);
    (void)size->SetCoords(d_.width, d_.height);
    qm::Variant no_data;
    ComPtr<IEnvelope> extent;
    ComPtr<ISpatialReference> reference;
    {
      // The three settable properties are taken together, so the information never mixes values
      // from before and after one setter call. The setters on the new object then run without the
      // mutex held.
      std::lock_guard lock(mutex_);
      no_data = d_.no_data;
      extent = d_.extent;
      reference = d_.reference;
    }
    (void)made->putref_Extent(extent.get());
    (void)made->putref_SpatialReference(reference.get());
    (void)made->put_BlockWidth(d_.block_width);
    (void)made->put_BlockHeight(d_.block_height);
    (void)made->put_CellSize(cell.get());
    (void)made->put_Size(size.get());
    (void)made->put_BandCount(static_cast<LONG>(d_.bands.size()));
    (void)made->put_PixelType(d_.pixel_type);
    (void)made->put_NoData(no_data);
    *info = made.Detach();
    return S_OK;
  }
  HRESULT ReadBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT WriteBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

  // IRasterCellSize
  HRESULT QueryCellSize(double* width, double* height) override {
    // Both pointers are checked before either is written, so a failing call changes nothing.
    if (width == nullptr || height == nullptr) return E_POINTER;
    *width = d_.cell_width;
    *height = d_.cell_height;
    return S_OK;
  }

 private:
  std::mutex mutex_;  // the settable properties: extent, spatial reference, no-data value
  // Apart from the three properties under the mutex, nothing here changes after construction,
  // which is why the other getters read it without locking. A new setter for another member would
  // need the lock in its getter too.
  RasterDescription d_;
};

}  // namespace

HRESULT CreateRasterOfDataset(const RasterDescription& description, IUnknown** raster) {
  if (raster == nullptr) return E_POINTER;
  *raster = nullptr;
  Raster* made = new (std::nothrow) Raster(description);
  if (made == nullptr) return E_OUTOFMEMORY;
  // The query takes the caller's reference and the Release below drops the one from creation. If
  // the query fails, that Release destroys the raster.
  const HRESULT hr = made->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(raster));
  made->Release();
  return hr;
}

HRESULT CreateSizedPixelBlock(LONG planes, IPnt* size, LONG pixel_type, IPixelBlock** block) {
  if (block == nullptr) return E_POINTER;
  *block = nullptr;
  if (size == nullptr) return E_POINTER;
  double x = 0.0, y = 0.0;
  if (FAILED(size->QueryCoords(&x, &y))) return E_FAIL;
  constexpr double kLimit = static_cast<double>(std::numeric_limits<LONG>::max());
  // Written as a positive range test so that NaN is refused as well. The upper bound, 2147483647,
  // keeps the casts to LONG below defined; they drop fractions, so 10.7 columns become 10. Zero
  // passes here and is left to Initialize.
  if (!(x >= 0.0 && x <= kLimit && y >= 0.0 && y <= kLimit)) return E_INVALIDARG;
  ComPtr<IPixelBlockSetup> setup;
  HRESULT hr = qm::QmCreateInstance(CLSID_PixelBlock, setup.put());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = setup->Initialize(planes, static_cast<LONG>(x), static_cast<LONG>(y), pixel_type))) return hr;
  return setup->QueryInterface(IPixelBlock::iid, reinterpret_cast<void**>(block));
}

}  // namespace platform
