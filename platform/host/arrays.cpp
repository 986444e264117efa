/*
 * Implements three COM containers with one template, Array, over a zero-based std::vector. A
 * traits struct for each element type says how an argument becomes a stored value, how a stored
 * value is handed out and how an out parameter is blanked. The three classes are registered under
 * their CLSIDs during static initialisation, through factories that call CreateObject.
 */
#include "host/arrays.h"

#include <vector>

#include "com/bstr.h"
#include "com/object.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Element storage of the three arrays: how a value is copied in and handed out.
struct TextTraits {
  using Stored = std::u16string;
  using In = BSTR;
  using Out = BSTR;
  static Stored Take(In v) { return std::u16string(BstrView(v)); }
  // The caller owns the new BSTR; changing it does not affect the array.
  static HRESULT Give(const Stored& s, Out* out) {
    *out = SysAllocString(std::u16string_view(s));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static void Clear(Out* out) { *out = nullptr; }
};

struct VariantTraits {
  using Stored = qm::Variant;
  using In = VARIANT;
  using Out = VARIANT;
  static Stored Take(const In& v) { return qm::Variant(v); }
  // VariantCopy clears its destination first, so Clear must have initialised it; otherwise
  // leftover bytes in the caller's VARIANT would be freed as if owned.
  static HRESULT Give(const Stored& s, Out* out) { return VariantCopy(out, &s); }
  static void Clear(Out* out) { VariantInit(out); }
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
};

template <class Interface, class Traits>
class Array final : public platform::Object<Interface> {
 public:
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
