/*
 * Holds a GUID with a number and lets the GUID be set as text or directly, and read back as text.
 */
#include "host/uid.h"

#include "com/bstr.h"
#include "com/object.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {
class UID final : public platform::Object<IUID, IUIDSetup> {
 public:
  HRESULT get_Value(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // The variant is reset without freeing what it held, so the caller must pass one that owns
    // nothing; it stays VT_EMPTY if the allocation fails.
    VariantInit(value);
    BSTR text = SysAllocString(std::u16string_view(GuidToText(value_)));
    if (text == nullptr) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
  }
  HRESULT put_Value(VARIANT value) override {
    if (value.vt != VT_BSTR) return E_INVALIDARG;
    // Parsing into a local keeps a half-read GUID out of value_; the subtype stays as it was
    // either way.
    GUID parsed{};
    if (!GuidFromText(BstrView(value.bstrVal), parsed)) return E_INVALIDARG;
    value_ = parsed;
    return S_OK;
  }
  HRESULT get_SubType(LONG* subtype) override { return platform::GiveValue(subtype_, subtype); }
  HRESULT put_SubType(LONG subtype) override {
    subtype_ = subtype;
    return S_OK;
  }

  HRESULT SetGuid(const GUID* value, LONG subtype) override {
    if (value == nullptr) return E_POINTER;
    value_ = *value;
    subtype_ = subtype;
    return S_OK;
  }

 private:
  GUID value_{};
  LONG subtype_ = 0;
};

HRESULT CreateUID(REFIID iid, void** ppv) { return platform::CreateObject<UID>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_UID, CreateUID);
}  // namespace
