#include "host/raster_info.h"

#include <mutex>
#include <utility>

#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {

// The dataset feeds it while its bands read it on other threads.
class RasterInfo final : public platform::Object<IRasterInfo2> {
 public:
  HRESULT get_Extent(IEnvelope** extent) override { return Give(extent_, extent); }
  HRESULT putref_Extent(IEnvelope* extent) override { return Keep(extent, extent_); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override { return Give(reference_, reference); }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override { return Keep(reference, reference_); }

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

  void* QueryOther(REFIID iid) override { return iid == IRasterInfo::iid ? static_cast<IRasterInfo*>(this) : nullptr; }

  std::mutex mutex_;
  ComPtr<IEnvelope> extent_;
  ComPtr<ISpatialReference> reference_;
};

HRESULT CreateRasterInfo(REFIID iid, void** ppv) { return platform::CreateObject<RasterInfo>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_RasterInfo, CreateRasterInfo);
}  // namespace
