#include "host/raster_info.h"

#include <mutex>
#include <utility>

#include "com/object.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// The dataset feeds it while its bands read it on other threads.
class RasterInfo final : public platform::Object<IRasterInfo2> {
 public:
  HRESULT get_Extent(IEnvelope** extent) override { return Give(extent_, extent); }
  HRESULT putref_Extent(IEnvelope* extent) override { return Keep(extent, extent_); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override { return Give(reference_, reference); }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override { return Keep(reference, reference_); }
  HRESULT get_BlockWidth(LONG* width) override { return GiveNumber(block_width_, width); }
  HRESULT put_BlockWidth(LONG width) override { return KeepNumber(width, block_width_); }
  HRESULT get_BlockHeight(LONG* height) override { return GiveNumber(block_height_, height); }
  HRESULT put_BlockHeight(LONG height) override { return KeepNumber(height, block_height_); }
  HRESULT get_CellSize(IPnt** size) override { return GivePoint(cell_x_, cell_y_, size); }
  HRESULT put_CellSize(IPnt* size) override { return KeepPoint(size, cell_x_, cell_y_); }
  HRESULT get_Size(IPnt** size) override { return GivePoint(columns_, rows_, size); }
  HRESULT put_Size(IPnt* size) override { return KeepPoint(size, columns_, rows_); }
  HRESULT get_BandCount(LONG* count) override { return GiveNumber(band_count_, count); }
  HRESULT put_BandCount(LONG count) override { return KeepNumber(count, band_count_); }
  HRESULT get_PixelType(LONG* pixel_type) override { return GiveNumber(pixel_type_, pixel_type); }
  HRESULT put_PixelType(LONG pixel_type) override { return KeepNumber(pixel_type, pixel_type_); }
  HRESULT get_NoData(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    std::lock_guard lock(mutex_);
    return VariantCopy(value, &no_data_);
  }
  HRESULT put_NoData(VARIANT value) override {
    qm::Variant kept(value);
    std::lock_guard lock(mutex_);
    std::swap(no_data_, kept);
    return S_OK;
  }

 private:
  template <class I>
  HRESULT Give(const ComPtr<I>& kept, I** out) {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    return kept.CopyTo(out);
  }
  template <class I>
  HRESULT Keep(I* given, ComPtr<I>& kept) {
    ComPtr<I> replaced(given);
    std::lock_guard lock(mutex_);
    std::swap(kept, replaced);  // the old one is released after the lock is left
    return S_OK;
  }

  template <class T>
  HRESULT GiveNumber(const T& kept, T* out) {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *out = kept;
    return S_OK;
  }
  template <class T>
  HRESULT KeepNumber(T given, T& kept) {
    std::lock_guard lock(mutex_);
    kept = given;
    return S_OK;
  }
  HRESULT GivePoint(const double& x, const double& y, IPnt** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ComPtr<IPnt> point;
    const HRESULT hr = qm::QmCreateInstance(CLSID_Pnt, point.put());
    if (FAILED(hr)) return hr;
    double px = 0.0, py = 0.0;
    {
      std::lock_guard lock(mutex_);
      px = x;
      py = y;
    }
    (void)point->SetCoords(px, py);
    *out = point.Detach();
    return S_OK;
  }
  HRESULT KeepPoint(IPnt* given, double& x, double& y) {
    if (given == nullptr) return E_POINTER;
    double px = 0.0, py = 0.0;
    const HRESULT hr = given->QueryCoords(&px, &py);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(mutex_);
    x = px;
    y = py;
    return S_OK;
  }

  void* QueryOther(REFIID iid) override { return iid == IRasterInfo::iid ? static_cast<IRasterInfo*>(this) : nullptr; }

  std::mutex mutex_;
  ComPtr<IEnvelope> extent_;
  ComPtr<ISpatialReference> reference_;
  LONG block_width_ = 0;
  LONG block_height_ = 0;
  double cell_x_ = 0.0;
  double cell_y_ = 0.0;
  double columns_ = 0.0;
  double rows_ = 0.0;
  LONG band_count_ = 0;
  LONG pixel_type_ = 0;
  qm::Variant no_data_;
};

HRESULT CreateRasterInfo(REFIID iid, void** ppv) { return platform::CreateObject<RasterInfo>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_RasterInfo, CreateRasterInfo);
}  // namespace
