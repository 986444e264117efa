/*
 * Builds blocks of pixel planes in memory and lends their arrays to callers without copying.
 * Initialize checks the shape against a byte limit, makes a locked pixel array and a locked mask
 * per plane, and stores them once all of them exist. The getters then pass out pointers into those
 * planes, so the block must outlive any use of the arrays. Before a successful Initialize there is
 * no plane, and a plane index is refused.
 */
#include "host/pixel_block.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "com/object.h"
#include "com/safearray.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
struct PixelFormat {
  VARTYPE element;
  LONG bytes;
};

// Element of each host pixel type, indexed by the type.
constexpr PixelFormat kPixelFormats[] = {
    {VT_UI1, 1}, {VT_UI1, 1}, {VT_UI1, 1}, {VT_UI1, 1}, {VT_I1, 1}, {VT_UI2, 2},
    {VT_I2, 2},  {VT_UI4, 4}, {VT_I4, 4},  {VT_R4, 4},  {VT_R8, 8},
};
// Bounds the type number before it indexes the table; a new type needs its row at the matching
// position.
constexpr LONG kPixelTypeCount = static_cast<LONG>(std::size(kPixelFormats));

// The counts of a block come from callers: a plane count near 2^31 would otherwise be
// allocated before anything fails. A block holds at most 4 GiB, each plane counted with its
// mask and what its two arrays cost besides their cells.
constexpr uint64_t kBlockByteLimit = uint64_t{4} << 30;
constexpr uint64_t kPlaneOverheadBytes = 256;

// True when `planes` planes of width x height pixels of `pixel_bytes` bytes fit the limit (a
// product beyond 64 bits does not).
bool BlockFitsLimit(LONG planes, LONG width, LONG height, LONG pixel_bytes) {
  // The extra byte per cell is the mask. One plane of 1000 x 1000 four-byte pixels counts
  // 1,000,000 x 5 + 256 = 5,000,256 bytes. Planes without cells still count 256 bytes, which
  // bounds their number too. The casts need arguments that are not negative, which Initialize
  // checks first.
  uint64_t cells = 0, per_plane = 0, total = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(width), static_cast<uint64_t>(height), &cells) ||
      __builtin_mul_overflow(cells, static_cast<uint64_t>(pixel_bytes) + 1, &per_plane) ||
      __builtin_add_overflow(per_plane, kPlaneOverheadBytes, &per_plane) ||
      __builtin_mul_overflow(per_plane, static_cast<uint64_t>(planes), &total))
    return false;
  return total <= kBlockByteLimit;
}

// A two-dimensional array that stays locked, so that no holder of a VARIANT can destroy it.
class LockedArray {
 public:
  LockedArray() = default;
  LockedArray(const LockedArray&) = delete;
  LockedArray& operator=(const LockedArray&) = delete;
  // Emptying the source leaves one owner, so the array is unlocked and destroyed once when planes
  // are moved.
  LockedArray(LockedArray&& other) noexcept : array_(std::exchange(other.array_, nullptr)) {}
  ~LockedArray() {
    if (array_ == nullptr) return;
    // The unlock has to come first: SafeArrayDestroy refuses an array that is still locked.
    SafeArrayUnaccessData(array_);
    SafeArrayDestroy(array_);
  }

  /// False when memory runs out.
  bool Create(VARTYPE element, LONG width, LONG height) {
    // The first bound varies fastest in a SAFEARRAY, so width comes first to lay the cells out row
    // by row.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    array_ = SafeArrayCreate(element, 2, bounds);
    void* data = nullptr;
    // The lock taken here is held until the destructor; the data pointer itself is not needed.
    return array_ != nullptr && SUCCEEDED(SafeArrayAccessData(array_, &data));
  }
  SAFEARRAY* get() const { return array_; }

  // Lends the array without a copy or a change of owner. Needs a successful Create, which holds
  // for every stored plane.
  HRESULT HandOut(VARIANT* out) const {
    out->vt = static_cast<VARTYPE>(VT_ARRAY | array_->vt);
    out->parray = array_;
    return S_OK;
  }

 private:
  SAFEARRAY* array_ = nullptr;
};

struct Plane {
  LockedArray pixels;
  LockedArray mask;
};

class PixelBlock final : public platform::Object<IPixelBlock3, IPixelBlockSetup> {
 public:
  HRESULT get_Width(LONG* width) override { return platform::GiveValue<LONG>(width_, width); }
  HRESULT get_Height(LONG* height) override { return platform::GiveValue<LONG>(height_, height); }
  HRESULT get_Planes(LONG* planes) override {
    return platform::GiveValue<LONG>(static_cast<LONG>(planes_.size()), planes);
  }
  HRESULT get_PixelType(LONG plane, LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = -1;
    if (!HasPlane(plane)) return E_INVALIDARG;
    *type = pixel_type_;
    return S_OK;
  }

  HRESULT get_BytesPerPixel(LONG* bytes) override {
    // Without the empty test a block not yet set up would answer 1, the size of type 0.
    return platform::GiveValue<LONG>(planes_.empty() ? 0 : kPixelFormats[pixel_type_].bytes, bytes);
  }
  HRESULT get_PixelData(LONG plane, VARIANT* pixels) override {
    if (pixels == nullptr) return E_POINTER;
    // VariantInit overwrites without releasing, so the caller's VARIANT must not own anything on
    // entry.
    VariantInit(pixels);
    if (!HasPlane(plane)) return E_INVALIDARG;
    return planes_[static_cast<size_t>(plane)].pixels.HandOut(pixels);
  }
  HRESULT get_NoDataMask(LONG plane, VARIANT* mask) override {
    if (mask == nullptr) return E_POINTER;
    VariantInit(mask);
    if (!HasPlane(plane)) return E_INVALIDARG;
    return planes_[static_cast<size_t>(plane)].mask.HandOut(mask);
  }
  HRESULT get_NoDataValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    return VariantCopy(value, &no_data_);
  }
  HRESULT put_NoDataValue(VARIANT value) override { return VariantCopy(&no_data_, &value); }

  // Works on a local list and assigns the members last, so a failed call leaves the block empty
  // and it can be tried again.
  HRESULT Initialize(LONG planes, LONG width, LONG height, LONG pixel_type) override {
    // Comes first because the later lines index the format table and cast the sizes to unsigned.
    if (planes < 1 || width < 0 || height < 0 || pixel_type < 0 || pixel_type >= kPixelTypeCount) return E_INVALIDARG;
    // Replacing the planes would destroy arrays that callers may still hold.
    if (!planes_.empty()) return E_UNEXPECTED;
    if (!BlockFitsLimit(planes, width, height, kPixelFormats[pixel_type].bytes)) return E_OUTOFMEMORY;
    std::vector<Plane> made;
    try {
      made.resize(static_cast<size_t>(planes));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (Plane& plane : made) {
      if (!plane.pixels.Create(kPixelFormats[pixel_type].element, width, height) ||
          !plane.mask.Create(VT_UI1, width, height))
        return E_OUTOFMEMORY;
      // Filling by bytes works because a mask cell is one byte. The null test covers an array
      // without cell storage.
      if (SAFEARRAY* mask = plane.mask.get(); mask->pvData != nullptr)
        std::memset(mask->pvData, 1, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    planes_ = std::move(made);
    width_ = width;
    height_ = height;
    pixel_type_ = pixel_type;
    return S_OK;
  }

 private:
  bool HasPlane(LONG plane) const { return plane >= 0 && static_cast<size_t>(plane) < planes_.size(); }

  // IPixelBlock is a base of IPixelBlock3 and not itself in the Object list, so its id is answered
  // here.
  void* QueryOther(REFIID iid) override {
    return iid == IPixelBlock::iid ? static_cast<IPixelBlock*>(static_cast<IPixelBlock3*>(this)) : nullptr;
  }

  std::vector<Plane> planes_;
  LONG width_ = 0;
  LONG height_ = 0;
  LONG pixel_type_ = 0;
  qm::Variant no_data_;
};

HRESULT CreatePixelBlock(REFIID iid, void** ppv) { return platform::CreateObject<PixelBlock>(iid, ppv); }
// Initialising this constant is what registers the class; its value is not read here.
const bool registered = qm::RegisterHostClass(CLSID_PixelBlock, CreatePixelBlock);
}  // namespace
