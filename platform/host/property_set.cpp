/*
 * Keeps named VARIANT values in a vector in insertion order and serves them singly, as parallel
 * arrays, as stream content and as copies. SetProperty and SetProperties both end in Set, which
 * copies the value and either replaces the entry of that name or appends one; GetProperty and
 * GetProperties look names up through Find. Save and Load share one layout and must change
 * together. The object has no lock, so calls on one set must not overlap when one of them changes
 * it.
 */
#include "host/property_set.h"

#include <cstring>
#include <vector>

#include "com/bstr.h"
#include "com/object.h"
#include "com/safearray.h"
#include "com/scalar_bytes.h"
#include "host/persist.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"

namespace {

// Save writes this first and Load accepts no other number, so a change of layout needs a new one.
constexpr int16_t kPropertySetContentVersion = 1;

// The bytes a scalar VARTYPE keeps in a stream (its low bytes, little-endian); -1 for a type
// a stream cannot keep. VT_BSTR is a string record of its own.
int ScalarBytes(VARTYPE vt) {
  // These two types carry no value, so 0 bytes is a valid answer for them. They are tested first
  // because a 0 from ScalarVartypeBytes means a type that cannot be kept.
  if (vt == VT_EMPTY || vt == VT_NULL) return 0;
  const ULONG bytes = ScalarVartypeBytes(vt);
  return bytes == 0 ? -1 : static_cast<int>(bytes);
}

class PropertySet final
    : public platform::Object<IPropertySet, IClone, IPropertySetInfo, platform::PersistStreamOf<CLSID_PropertySet>> {
 public:
  // IPersistStream: an int16 content version, an int32 count, then per property its name
  // (string record), its int16 VARTYPE and its value (the scalar's bytes or a string record).
  /// DISP_E_BADVARTYPE, writing nothing, when a value is neither a scalar nor a text.
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    // The types are checked in a pass of their own because bytes already written could not be
    // taken back. It also ensures that the cast of ScalarBytes to ULONG below does not meet -1.
    for (const Entry& e : entries_)
      if (e.value.vt != VT_BSTR && ScalarBytes(e.value.vt) < 0) return DISP_E_BADVARTYPE;
    HRESULT hr = qm::QmStreamWrite(stream, kPropertySetContentVersion);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int32_t>(entries_.size()));
    for (const Entry& e : entries_) {
      if (SUCCEEDED(hr)) hr = qm::QmStreamWriteString(stream, e.name);
      if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int16_t>(e.value.vt));
      if (FAILED(hr)) return hr;
      if (e.value.vt == VT_BSTR) {
        hr = qm::QmStreamWriteString(stream, BstrView(e.value.bstrVal));
      } else {
        // The scalar members of a VARIANT share one address, so copying the 8 bytes at llVal picks
        // up whichever is in use. Its low bytes come first: a VT_I4 of 5 is written as 05 00 00
        // 00.
        uint8_t bytes[8];
        std::memcpy(bytes, &e.value.llVal, sizeof(bytes));
        hr = qm::QmStreamWriteBytes(stream, bytes, static_cast<ULONG>(ScalarBytes(e.value.vt)));
      }
    }
    return hr;
  }
  /// Replaces the properties only when the whole content reads; E_FAIL for another content
  /// version, a count beyond the bytes left or a type a stream cannot keep.
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    int16_t version = 0;
    int32_t count = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version != kPropertySetContentVersion) return E_FAIL;
    if (FAILED(hr = qm::QmStreamRead(stream, &count))) return hr;
    // Of these 6 bytes, 2 are the int16 type, which leaves 4 for the record of an empty name. A
    // VT_EMPTY value adds none. A count of 1000 thus needs at least 6000 bytes.
    constexpr uint64_t kLeastEntryBytes = 6;  // an empty name and a type
    if (!qm::QmStreamMayHold(stream, count, kLeastEntryBytes)) return E_FAIL;
    // Entries collect in a local list and replace entries_ after the last one has been read, so
    // content that breaks off leaves the set as it was.
    std::vector<Entry> entries;
    for (int32_t i = 0; i < count; ++i) {
      Entry e;
      int16_t vt = 0;
      if (FAILED(hr = qm::QmStreamReadString(stream, e.name))) return hr;
      if (FAILED(hr = qm::QmStreamRead(stream, &vt))) return hr;
      const VARTYPE type = static_cast<VARTYPE>(vt);
      if (type == VT_BSTR) {
        std::u16string text;
        if (FAILED(hr = qm::QmStreamReadString(stream, text))) return hr;
        e.value = qm::Variant::Text(text);
      } else {
        const int size = ScalarBytes(type);
        if (size < 0) return E_FAIL;
        // The buffer starts zeroed and is copied whole into llVal, so a value shorter than 8 bytes
        // gets zero upper bytes. SameValue compares all 8.
        uint8_t bytes[8] = {};
        if (FAILED(hr = qm::QmStreamReadBytes(stream, bytes, static_cast<ULONG>(size)))) return hr;
        VariantClear(&e.value);
        e.value.vt = type;
        std::memcpy(&e.value.llVal, bytes, sizeof(bytes));
      }
      entries.push_back(std::move(e));
    }
    entries_ = std::move(entries);
    return S_OK;
  }

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
  }

  // The out value is initialized, not cleared: whatever it held before is not freed. An unknown
  // name gives E_FAIL and VT_EMPTY; a known one gives a copy that the caller must clear.
  HRESULT GetProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    const Entry* e = Find(BstrView(name));
    if (!e) return E_FAIL;
    return VariantCopy(value, &e->value);
  }

  // Values come back in the order of the names asked for. An unknown name does not fail the call
  // as in GetProperty, but leaves VT_EMPTY at its position, so the positions still match.
  HRESULT GetProperties(VARIANT names, VARIANT* values) override {
    if (!values) return E_POINTER;
    VariantInit(values);
    std::vector<std::u16string> wanted;
    if (names.vt == VT_BSTR) {
      wanted.emplace_back(BstrView(names.bstrVal));
    } else if (names.vt == (VT_ARRAY | VT_VARIANT) && names.parray) {
      // The starting bounds describe an empty array, so the loop does not run if the bounds cannot
      // be read. The names may start at any index while the result starts at 0: names at 5 to 7
      // are answered at 0 to 2.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(names.parray, 1, &lo);
      SafeArrayGetUBound(names.parray, 1, &hi);
      for (LONG i = lo; i <= hi; ++i) {
        qm::Variant item;
        SafeArrayGetElement(names.parray, &i, &item);
        if (item.vt != VT_BSTR) return E_INVALIDARG;
        wanted.emplace_back(BstrView(item.bstrVal));
      }
    } else {
      return E_INVALIDARG;
    }
    SAFEARRAY* out = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(wanted.size()));
    if (!out) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(wanted.size()); ++i) {
      const Entry* e = Find(wanted[static_cast<size_t>(i)]);
      qm::Variant v;
      if (e) VariantCopy(&v, &e->value);
      // SafeArrayPutElement stores a copy, so v remains the owner of its own value.
      SafeArrayPutElement(out, &i, &v);
    }
    values->vt = VT_ARRAY | VT_VARIANT;
    values->parray = out;
    return S_OK;
  }

  // The two arrays run in parallel: index i in both belongs to the same property. Both are copies,
  // which the caller must clear.
  HRESULT GetAllProperties(VARIANT* names, VARIANT* values) override {
    if (!names || !values) return E_POINTER;
    VariantInit(names);
    VariantInit(values);
    const auto n = static_cast<ULONG>(entries_.size());
    SAFEARRAY* name_array = SafeArrayCreateVector(VT_VARIANT, 0, n);
    SAFEARRAY* value_array = SafeArrayCreateVector(VT_VARIANT, 0, n);
    // If just one array could be made, it has to be destroyed here, since no out value refers to
    // it yet.
    if (!name_array || !value_array) {
      SafeArrayDestroy(name_array);
      SafeArrayDestroy(value_array);
      return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
      const Entry& e = entries_[static_cast<size_t>(i)];
      qm::Variant name = qm::Variant::Text(e.name);
      SafeArrayPutElement(name_array, &i, &name);
      SafeArrayPutElement(value_array, &i, const_cast<VARIANT*>(static_cast<const VARIANT*>(&e.value)));
    }
    names->vt = VT_ARRAY | VT_VARIANT;
    names->parray = name_array;
    values->vt = VT_ARRAY | VT_VARIANT;
    values->parray = value_array;
    return S_OK;
  }

  HRESULT SetProperty(BSTR name, VARIANT value) override { return Set(BstrView(name), value); }

  HRESULT SetProperties(VARIANT names, VARIANT values) override {
    // With a single text as the name, values is stored as one value, even when it is itself an
    // array. The pairing by position below applies only when names is an array.
    if (names.vt == VT_BSTR) return Set(BstrView(names.bstrVal), values);
    if (names.vt != (VT_ARRAY | VT_VARIANT) || values.vt != (VT_ARRAY | VT_VARIANT) || !names.parray ||
        !values.parray)
      return E_INVALIDARG;
    LONG lo = 0, hi = -1, vlo = 0, vhi = -1;
    SafeArrayGetLBound(names.parray, 1, &lo);
    SafeArrayGetUBound(names.parray, 1, &hi);
    SafeArrayGetLBound(values.parray, 1, &vlo);
    SafeArrayGetUBound(values.parray, 1, &vhi);
    // Differences are compared so that the arrays may start at different indexes. Names at 0 to 2
    // and values at 1 to 3 both give 2, and name i then pairs with value 1 + i.
    if (hi - lo != vhi - vlo) return E_INVALIDARG;
    for (LONG i = lo; i <= hi; ++i) {
      qm::Variant name, value;
      LONG j = vlo + (i - lo);
      SafeArrayGetElement(names.parray, &i, &name);
      SafeArrayGetElement(values.parray, &j, &value);
      if (name.vt != VT_BSTR) return E_INVALIDARG;
      // Properties are set one by one, so those before a failing pair keep their new values.
      HRESULT hr = Set(BstrView(name.bstrVal), value);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Sets are equal when they have the same number of properties and each one here has an equal
  // value there; the order does not matter. A null other is simply unequal, not an error.
  HRESULT IsEqual(IPropertySet* other, VARIANT_BOOL* equal) override {
    if (!equal) return E_POINTER;
    *equal = VARIANT_FALSE;
    if (!other) return S_OK;
    LONG count = 0;
    other->get_Count(&count);
    if (count != static_cast<LONG>(entries_.size())) return S_OK;
    for (const Entry& e : entries_) {
      qm::Variant theirs;
      qm::BString name(e.name);
      // The other set is asked through its interface, as it may be of another class. A name it
      // lacks ends the comparison with VARIANT_FALSE and S_OK.
      if (FAILED(other->GetProperty(name.get(), &theirs))) return S_OK;
      if (!SameValue(e.value, theirs)) return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT RemoveProperty(BSTR name) override {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (qm::EqualsNoCase(it->name, BstrView(name))) {
        // Erasing invalidates the iterator, so the method returns at once. Later properties move
        // up and keep their order.
        entries_.erase(it);
        return S_OK;
      }
    }
    return E_FAIL;
  }

  // The copy gets its own list of entries, so setting or removing properties on one does not
  // change the list of the other.
  HRESULT Clone(IClone** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    auto* twin = new (std::nothrow) PropertySet;
    if (!twin) return E_OUTOFMEMORY;
    twin->entries_ = entries_;
    *copy = static_cast<IClone*>(twin);
    return S_OK;
  }

  // These hold the interface's first eight positions so that GetConnectionInfo stays at operation
  // 9; none may be removed or reordered.
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT GetConnectionInfo(IUnknown** info, VARIANT_BOOL* secured) override {
    if (!info || !secured) return E_POINTER;
    *info = nullptr;
    *secured = VARIANT_FALSE;
    ComPtr<IClone> copy;
    HRESULT hr = Clone(copy.put());
    if (FAILED(hr)) return hr;
    // QueryInterface takes the reference the caller receives, while copy releases its own on
    // return.
    return copy->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(info));
  }

 private:
  // The name keeps the case in which it was first set, because Set replaces only the value of an
  // existing entry.
  struct Entry {
    std::u16string name;
    qm::Variant value;
  };

  // The returned pointer points into entries_ and holds only until the set is next changed. Null
  // means no such name.
  const Entry* Find(std::u16string_view name) const {
    for (const Entry& e : entries_)
      if (qm::EqualsNoCase(e.name, name)) return &e;
    return nullptr;
  }

  HRESULT Set(std::u16string_view name, const VARIANT& value) {
    // The value is copied before anything is touched, so a failed copy leaves the set as it was.
    // Setting "Server" and then "SERVER" keeps one entry, named "Server", with the second value.
    qm::Variant copy;
    HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) return hr;
    for (Entry& e : entries_) {
      if (qm::EqualsNoCase(e.name, name)) {
        e.value = std::move(copy);
        return S_OK;
      }
    }
    entries_.push_back({std::u16string(name), std::move(copy)});
    return S_OK;
  }

  static bool SameValue(const VARIANT& a, const VARIANT& b) {
    // Types are not converted: a VT_I2 of 5 and a VT_I4 of 5 are different values.
    if (a.vt != b.vt) return false;
    if (a.vt == VT_BSTR) return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    // Nothing was stored for these types, so the bytes in the union mean nothing and must not be
    // compared.
    if (a.vt == VT_EMPTY || a.vt == VT_NULL) return true;
    return a.llVal == b.llVal;
  }

  void* QueryOther(REFIID iid) override { return this->PersistOf(iid); }

  std::vector<Entry> entries_;
};

HRESULT CreatePropertySet(REFIID iid, void** ppv) { return platform::CreateObject<PropertySet>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_PropertySet, CreatePropertySet);
}  // namespace
