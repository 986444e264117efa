#include "host/arrays.h"

#include <vector>

#include "com/bstr.h"
#include "com/object.h"
#include "host/persist.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"

namespace {

// Element storage of the three arrays: how a value is copied in and handed out.
struct TextTraits {
  using Stored = std::u16string;
  using In = BSTR;
  using Out = BSTR;
  static Stored Take(In v) { return std::u16string(BstrView(v)); }
  static HRESULT Give(const Stored& s, Out* out) {
    *out = SysAllocString(std::u16string_view(s));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static void Clear(Out* out) { *out = nullptr; }
  static constexpr const CLSID& kClass = CLSID_StringArray;
  static constexpr uint64_t kLeastBytes = 4;  // an empty string record
  static HRESULT Write(IStream* stream, const Stored& s) { return qm::QmStreamWriteString(stream, s); }
  static HRESULT Read(IStream* stream, Stored& s) { return qm::QmStreamReadString(stream, s); }
};

struct VariantTraits {
  using Stored = qm::Variant;
  using In = VARIANT;
  using Out = VARIANT;
  static Stored Take(const In& v) { return qm::Variant(v); }
  static HRESULT Give(const Stored& s, Out* out) { return VariantCopy(out, &s); }
  static void Clear(Out* out) { VariantInit(out); }
  static constexpr const CLSID& kClass = CLSID_VariantArray;
  static constexpr uint64_t kLeastBytes = 1;
  // Nothing keeps a variant array in a stream.
  static HRESULT Write(IStream*, const Stored&) { return E_NOTIMPL; }
  static HRESULT Read(IStream*, Stored&) { return E_NOTIMPL; }
};

struct LongTraits {
  using Stored = LONG;
  using In = LONG;
  using Out = LONG;
  static Stored Take(In v) { return v; }
  static HRESULT Give(const Stored& s, Out* out) {
    *out = s;
    return S_OK;
  }
  static void Clear(Out* out) { *out = 0; }
  static constexpr const CLSID& kClass = CLSID_LongArray;
  static constexpr uint64_t kLeastBytes = 4;
  static HRESULT Write(IStream* stream, const Stored& s) { return qm::QmStreamWrite(stream, static_cast<int32_t>(s)); }
  static HRESULT Read(IStream* stream, Stored& s) { return qm::QmStreamRead(stream, &s); }
};

// The content version every array writes first.
constexpr int16_t kArrayContentVersion = 1;

template <class Interface, class Traits>
class Array final : public platform::Object<Interface, platform::PersistStreamOf<Traits::kClass>> {
 public:
  // IPersistStream: an int16 content version, an int32 count and the elements.
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    if (items_.size() > static_cast<size_t>(INT32_MAX)) return E_FAIL;
    HRESULT hr = qm::QmStreamWrite(stream, kArrayContentVersion);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int32_t>(items_.size()));
    for (size_t i = 0; SUCCEEDED(hr) && i < items_.size(); ++i) hr = Traits::Write(stream, items_[i]);
    return hr;
  }
  /// Replaces the elements only when the whole content reads; E_FAIL for another content
  /// version or a count beyond the bytes left.
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    int16_t version = 0;
    int32_t count = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version != kArrayContentVersion) return E_FAIL;
    if (FAILED(hr = qm::QmStreamRead(stream, &count))) return hr;
    if (!qm::QmStreamMayHold(stream, count, Traits::kLeastBytes)) return E_FAIL;
    std::vector<typename Traits::Stored> items;
    for (int32_t i = 0; i < count; ++i) {
      typename Traits::Stored item{};
      if (FAILED(hr = Traits::Read(stream, item))) return hr;
      items.push_back(std::move(item));
    }
    items_ = std::move(items);
    return S_OK;
  }

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT get_Element(LONG index, typename Traits::Out* element) override {
    if (!element) return E_POINTER;
    // Done before the range check, so a bad index leaves a defined blank value. It overwrites
    // without freeing: an old BSTR or VARIANT content in *element must be released by the caller
    // beforehand.
    Traits::Clear(element);
    if (!InRange(index)) return E_INVALIDARG;
    return Traits::Give(items_[static_cast<size_t>(index)], element);
  }
  HRESULT put_Element(LONG index, typename Traits::In element) override {
    if (!InRange(index)) return E_INVALIDARG;
    items_[static_cast<size_t>(index)] = Traits::Take(element);
    return S_OK;
  }
  HRESULT Remove(LONG index) override {
    if (!InRange(index)) return E_INVALIDARG;
    items_.erase(items_.begin() + index);
    return S_OK;
  }
  HRESULT RemoveAll() override {
    items_.clear();
    return S_OK;
  }
  HRESULT Add(typename Traits::In element) override {
    items_.push_back(Traits::Take(element));
    return S_OK;
  }
  HRESULT Insert(LONG index, typename Traits::In element) override {
    // index may equal the size, which appends: with 3 items, 0 to 3 are valid here but only 0 to 2
    // pass InRange.
    if (index < 0 || static_cast<size_t>(index) > items_.size()) return E_INVALIDARG;
    items_.insert(items_.begin() + index, Traits::Take(element));
    return S_OK;
  }

 private:
  void* QueryOther(REFIID iid) override { return this->PersistOf(iid); }
  bool InRange(LONG index) const { return index >= 0 && static_cast<size_t>(index) < items_.size(); }
  std::vector<typename Traits::Stored> items_;
};

using StringArray = Array<IStringArray, TextTraits>;
using VariantArray = Array<IVariantArray, VariantTraits>;
using LongArray = Array<ILongArray, LongTraits>;

HRESULT CreateStringArray(REFIID iid, void** ppv) { return platform::CreateObject<StringArray>(iid, ppv); }
HRESULT CreateVariantArray(REFIID iid, void** ppv) { return platform::CreateObject<VariantArray>(iid, ppv); }
HRESULT CreateLongArray(REFIID iid, void** ppv) { return platform::CreateObject<LongArray>(iid, ppv); }

// Exists for its initialiser, which does the registering; && stops at the first registration that
// returns false.
const bool registered = qm::RegisterHostClass(CLSID_StringArray, CreateStringArray) &&
                        qm::RegisterHostClass(CLSID_VariantArray, CreateVariantArray) &&
                        qm::RegisterHostClass(CLSID_LongArray, CreateLongArray);
}  // namespace
