/*
 * Serves a raster dataset whose pixels are computed whenever a block is read, so no pixel storage
 * is kept. CreateMemoryRaster checks the spec, makes the dataset and runs SetUpDataset, which must
 * succeed before the object is handed out because it creates the extent, the raster information
 * and the bands. A read enters at ReadRasterBlock, which passes the planes of the caller's block
 * to FillPlane. Dataset and bands each copy the spec and count their own references, and the
 * dataset detaches its bands when it is destroyed.
 */
#include "host/memory_raster.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "com/object.h"
#include "com/safearray.h"
#include "gridkit/basic_raster_band.h"
#include "gridkit/basic_raster_dataset.h"
#include "gridkit/raster_functions.h"
#include "host/geometry.h"
#include "host/property_set.h"
#include "host/raster_info.h"
#include "host/names.h"
#include "host/out_values.h"
#include "host/persist.h"
#include "host/pixel_block.h"
#include "host/statistics.h"
#include "qmbase/create_instance.h"

namespace platform {
namespace {

// The end of the name chain: a factory that tells its class id and opens nothing.
class ReportedFactory final : public Object<IWorkspaceFactory, IPersist> {
 public:
  explicit ReportedFactory(const CLSID& clsid) : clsid_(clsid) {}
  HRESULT Open(IPropertySet*, IWorkspace** workspace) override { return NotImplemented(workspace); }
  HRESULT Create(BSTR, BSTR, IPropertySet*, LONG, IWorkspaceName** name) override { return NotImplemented(name); }
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }

 private:
  CLSID clsid_;
};

// A plain (truncating, low-bits) conversion of a generated value into an integer pixel.
template <class T>
T IntegerPixel(double value) {
  // Converting a double outside the range of int64_t is undefined, so NaN, infinities and
  // magnitudes from 9.2e18 up, just below 2^63, become 0 instead.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return T{};
  // Going through unsigned 64 bits keeps the low bits: for uint8_t, 300.7 becomes 300 and then 44,
  // and -1.5 becomes -1 and then 255.
  return static_cast<T>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(value))));
}

// Writes w * h pixels and as many mask bytes, row after row, so both buffers must have that room.
// Positions are not clipped to the raster, so spec.pixel and spec.valid can be asked about cells
// beyond its last column or row.
template <class T>
void FillPlane(const MemoryRasterSpec& spec, LONG band, LONG column0, LONG row0, LONG w, LONG h, T* pixels,
               BYTE* mask) {
  for (LONG r = 0; r < h; ++r) {
    for (LONG c = 0; c < w; ++c) {
      const LONG column = column0 + c, row = row0 + r;
      // Bands, rows and columns count from 0 here. In a raster 10 columns wide, band 1, row 2,
      // column 3 gives 1000 + 20 + 3 = 1023.
      const double value = spec.pixel ? spec.pixel(band, column, row)
                                      : band * 1000.0 + static_cast<double>(row) * spec.columns + column;
      // Multiplied as size_t because the product of two LONG sizes can pass 32 bits: 50000 * 50000
      // is 2.5 billion.
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c);
      if constexpr (std::is_floating_point_v<T>) {
        // A floating-point pixel keeps its fraction and a NaN, both of which IntegerPixel would
        // lose.
        pixels[i] = static_cast<T>(value);
      } else {
        pixels[i] = IntegerPixel<T>(value);
      }
      mask[i] = !spec.valid || spec.valid(band, column, row) ? 1 : 0;
    }
  }
}

class MemoryRasterBand final : public gridkit::BasicRasterBand {
 public:
  // The band takes its own copy of the spec, so it can still answer from it after the dataset is
  // gone.
  MemoryRasterBand(const MemoryRasterSpec& spec, const gridkit::BandSetup& setup) : spec_(spec) { SetUp(setup); }

  HRESULT get_NoDataValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    return VariantCopy(value, &spec_.no_data);
  }
  HRESULT ComputeNoDataValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // Unlike get_NoDataValue, this releases what the VARIANT held, so the caller must pass an
    // initialised one.
    VariantClear(value);
    return VariantCopy(value, &spec_.computed_no_data);
  }
  HRESULT get_SpatialReference(ISpatialReference** reference) override { return spec_.reference.CopyTo(reference); }
  HRESULT get_Statistics(IUnknown** statistics) override {
    if (statistics == nullptr) return E_POINTER;
    *statistics = nullptr;
    // Without figures in the spec the call fails with a null result; it does not compute any from
    // the pixels.
    if (!spec_.statistics) return E_FAIL;
    ComPtr<IRasterStatistics> figures;
    // A new object is made at each call, so a caller who changes it does not change what the next
    // caller gets.
    HRESULT hr = qm::QmCreateInstance(CLSID_RasterStatistics, figures.put());
    if (FAILED(hr)) return hr;
    (void)figures->put_Minimum(spec_.statistics->first);
    (void)figures->put_Maximum(spec_.statistics->second);
    return figures->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(statistics));
  }

 protected:
  HRESULT OuterQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Each interface is a different base with its own address, hence the casts. IUnknown has to
    // give the same pointer every time, because COM compares it to tell whether two interfaces
    // belong to one object.
    if (iid == IUnknown::iid || iid == IRasterBand::iid) *ppv = static_cast<IRasterBand*>(this);
    else if (iid == IDataset::iid) *ppv = static_cast<IDataset*>(this);
    else if (iid == IRasterProps::iid) *ppv = static_cast<IRasterProps*>(this);
    else if (iid == IRasterBandImpl::iid) *ppv = static_cast<IRasterBandImpl*>(this);
    else if (iid == IRawPixels::iid) *ppv = static_cast<IRawPixels*>(this);
    if (*ppv == nullptr) return E_NOINTERFACE;
    InternalAddRef();
    return S_OK;
  }
  ULONG InternalAddRef() override { return ++count_; }
  ULONG InternalRelease() override {
    // The new count is kept in a local because the member no longer exists after the delete.
    const ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }

 private:
  MemoryRasterSpec spec_;
  // Starts at 1, the reference of whoever called new.
  std::atomic<ULONG> count_{1};
};

class MemoryRasterDataset final : public gridkit::BasicRasterDataset {
 public:
  explicit MemoryRasterDataset(MemoryRasterSpec spec) : spec_(std::move(spec)) {}

  // Kept out of the constructor so that failures can be returned as an HRESULT. It appends bands,
  // so it is to run once per dataset.
  HRESULT SetUpDataset() {
    SetColumns(spec_.columns);
    SetRows(spec_.rows);
    SetPixelType(spec_.pixel_type);
    SetDatasetName(qm::String(u"memory"));
    ComPtr<IEnvelope> extent;
    HRESULT hr = qm::QmCreateInstance(CLSID_Envelope, extent.put());
    if (FAILED(hr)) return hr;
    hr = extent->PutCoords(spec_.xmin, spec_.ymin, spec_.xmin + spec_.columns * spec_.cell_width,
                                   spec_.ymin + spec_.rows * spec_.cell_height);
    if (FAILED(hr)) return hr;
    SetExtent(extent.get());
    SetSpatialReference(spec_.reference.get());
    ComPtr<IRasterInfo> info;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_RasterInfo, info.put()))) return hr;
    (void)info->putref_Extent(extent.get());
    (void)info->putref_SpatialReference(spec_.reference.get());
    // The dataset and all its bands are given this same information object.
    SetRasterInformation(info.get());
    if (spec_.no_data.vt != VT_EMPTY) AddNoDataValue(spec_.no_data);
    for (LONG b = 0; b < spec_.bands; ++b) {
      gridkit::BandSetup setup;
      // With one given name, "red", and two bands, the names are "red" and "Band_2".
      setup.name = qm::String(static_cast<size_t>(b) < spec_.band_names.size()
                                  ? spec_.band_names[static_cast<size_t>(b)]
                                  : u"Band_" + qm::Utf8ToUtf16(std::to_string(b + 1)));
      setup.width = spec_.columns;
      setup.height = spec_.rows;
      setup.pixel_type = spec_.pixel_type;
      setup.raster_info = info.get();
      setup.extent = extent.get();
      setup.native_extent = extent.get();
      setup.dataset = static_cast<IRasterDataset3*>(this);
      auto* band = new (std::nothrow) MemoryRasterBand(spec_, setup);
      if (band == nullptr) return E_OUTOFMEMORY;
      // The list must hold its own reference before the Release below; otherwise that Release
      // would bring the count from 1 to 0 and delete the band.
      AppendToBandList(static_cast<IRasterBand*>(band));
      static_cast<IRasterBand*>(band)->Release();  // the list holds it
    }
    return S_OK;
  }

  ~MemoryRasterDataset() override {
    // A caller may hold a band longer than the dataset, so each band is told to let go of it here.
    // The cast skips list entries of another class.
    for (const ComPtr<IRasterBand>& band : TakeBandList())
      if (auto* memory = dynamic_cast<gridkit::BasicRasterBand*>(band.get())) memory->DetachDataset();
  }

  // Builds the chain from its end: the factory goes into a workspace name, and that into the
  // dataset name, which is returned as IName. Each call makes new objects.
  HRESULT get_FullName(IName** name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (!spec_.factory_class) return E_FAIL;
    ComPtr<IDatasetName> dataset_name;
    ComPtr<IWorkspaceNameSetup> setup;
    HRESULT hr = qm::QmCreateInstance(CLSID_RasterDatasetName, dataset_name.put());
    if (FAILED(hr) || FAILED(hr = qm::QmCreateInstance(CLSID_WorkspaceName, setup.put()))) return hr;
    ComPtr<IPropertySet> properties;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_PropertySet, properties.put()))) return hr;
    const auto factory = MakeObject<IWorkspaceFactory, ReportedFactory>(*spec_.factory_class);
    if (!factory) return E_OUTOFMEMORY;
    if (FAILED(hr = setup->Setup(qm::BString(std::u16string_view(u"memory")).get(), properties.get(), factory.get())))
      return hr;
    // Setup and IWorkspaceName are two interfaces of one object: it is filled through the first
    // and linked through the second.
    const auto workspace_name = setup.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    if (FAILED(hr = dataset_name->putref_WorkspaceName(workspace_name.get()))) return hr;
    return dataset_name->QueryInterface(IName::iid, reinterpret_cast<void**>(name));
  }
  HRESULT get_BlockWidth(LONG* width) override {
    if (width == nullptr) return E_POINTER;
    *width = spec_.block_width;
    return S_OK;
  }
  HRESULT get_BlockHeight(LONG* height) override {
    if (height == nullptr) return E_POINTER;
    *height = spec_.block_height;
    return S_OK;
  }

  // top_left is a column and row of the raster, and the block's own width and height decide how
  // much is read. The unnamed second argument is ignored.
  HRESULT ReadRasterBlock(IPnt* top_left, IUnknown*, IPixelBlock* block) override {
    if (top_left == nullptr || block == nullptr) return E_POINTER;
    double x = 0.0, y = 0.0;
    HRESULT hr = top_left->QueryCoords(&x, &y);
    if (FAILED(hr)) return hr;
    ComPtr<IPixelBlock3> pixels;
    if (FAILED(block->QueryInterface(IPixelBlock3::iid, pixels.put_void()))) return E_NOINTERFACE;
    LONG w = 0, h = 0, planes = 0;
    if (FAILED(hr = block->get_Width(&w)) || FAILED(hr = block->get_Height(&h)) ||
        FAILED(hr = block->get_Planes(&planes)))
      return hr;
    // Fractions are cut off towards zero, so 12.9 starts at column 12.
    const LONG column0 = static_cast<LONG>(x), row0 = static_cast<LONG>(y);
    // Plane p shows band p. Planes beyond the last band are left as they were.
    for (LONG p = 0; p < planes && p < spec_.bands; ++p) {
      VARIANT data, mask;  // the block's own arrays
      // Since the arrays belong to the block, writing into them changes the block directly, and
      // the two VARIANTs must not be cleared here.
      if (FAILED(hr = pixels->get_PixelData(p, &data)) || FAILED(hr = pixels->get_NoDataMask(p, &mask))) return hr;
      void* raw = nullptr;
      void* mask_raw = nullptr;
      if (FAILED(hr = SafeArrayAccessData(data.parray, &raw))) return hr;
      if (FAILED(hr = SafeArrayAccessData(mask.parray, &mask_raw))) {
        // The pixel array is already locked at this point and has to be unlocked before leaving.
        SafeArrayUnaccessData(data.parray);
        return hr;
      }
      auto* m = static_cast<BYTE*>(mask_raw);
      // The mask strips the VT_ARRAY flag and leaves the element type, which picks the pixel type
      // for FillPlane.
      switch (data.vt & VT_TYPEMASK) {
        case VT_UI1: FillPlane(spec_, p, column0, row0, w, h, static_cast<uint8_t*>(raw), m); break;
        case VT_I1: FillPlane(spec_, p, column0, row0, w, h, static_cast<int8_t*>(raw), m); break;
        case VT_UI2: FillPlane(spec_, p, column0, row0, w, h, static_cast<uint16_t*>(raw), m); break;
        case VT_I2: FillPlane(spec_, p, column0, row0, w, h, static_cast<int16_t*>(raw), m); break;
        case VT_UI4: FillPlane(spec_, p, column0, row0, w, h, static_cast<uint32_t*>(raw), m); break;
        case VT_I4: FillPlane(spec_, p, column0, row0, w, h, static_cast<int32_t*>(raw), m); break;
        case VT_R4: FillPlane(spec_, p, column0, row0, w, h, static_cast<float*>(raw), m); break;
        case VT_R8: FillPlane(spec_, p, column0, row0, w, h, static_cast<double*>(raw), m); break;
        default: break;
      }
      SafeArrayUnaccessData(mask.parray);
      SafeArrayUnaccessData(data.parray);
    }
    (void)pixels->put_NoDataValue(spec_.no_data);
    // Comes after the loop because it needs the finished pixels, and runs even when spec_.valid is
    // given. A no-data value that is an array is not applied to the mask.
    if (spec_.no_data.vt != VT_EMPTY && (spec_.no_data.vt & VT_ARRAY) == 0) (void)gridkit::Mask(spec_.no_data, pixels.get());
    return S_OK;
  }

 protected:
  HRESULT OuterQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // IDataset is the one base chosen to stand for IUnknown, so the identity pointer stays the
    // same.
    if (iid == IUnknown::iid || iid == IDataset::iid) *ppv = static_cast<IDataset*>(this);
    else if (iid == IRasterDataset::iid || iid == IRasterDataset2::iid || iid == IRasterDataset3::iid)
      *ppv = static_cast<IRasterDataset3*>(this);
    else if (iid == IGeoDataset::iid || iid == IGeoDataset2::iid) *ppv = static_cast<IGeoDataset2*>(this);
    else if (iid == IRasterBandCollection::iid) *ppv = static_cast<IRasterBandCollection*>(this);
    else if (iid == IRawBlocks::iid) *ppv = static_cast<IRawBlocks*>(this);
    if (*ppv == nullptr) return E_NOINTERFACE;
    InternalAddRef();
    return S_OK;
  }
  ULONG InternalAddRef() override { return ++count_; }
  ULONG InternalRelease() override {
    const ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }

 private:
  MemoryRasterSpec spec_;
  std::atomic<ULONG> count_{1};
};

}  // namespace

HRESULT CreateMemoryRaster(const MemoryRasterSpec& spec, IUnknown** dataset) {
  if (dataset == nullptr) return E_POINTER;
  *dataset = nullptr;
  // Zero columns or rows are accepted, but at least one band is needed. Pixel types have no upper
  // limit here.
  if (spec.columns < 0 || spec.rows < 0 || spec.bands < 1 || spec.pixel_type < 0) return E_INVALIDARG;
  auto* made = new (std::nothrow) MemoryRasterDataset(spec);
  if (made == nullptr) return E_OUTOFMEMORY;
  // Takes over the first reference, so a failing SetUpDataset deletes the dataset on return,
  // together with bands already appended that nobody else holds.
  const ComPtr<IDataset> held = ComPtr<IDataset>::Attach(static_cast<IDataset*>(made));
  const HRESULT hr = made->SetUpDataset();
  if (FAILED(hr)) return hr;
  // The query raises the count to 2 and held drops it back to 1 on return, which leaves the caller
  // as sole owner.
  return held->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(dataset));
}

}  // namespace platform
