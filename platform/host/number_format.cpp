#include "host/number_format.h"

#include <new>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/number_text.h"
#include "com/object.h"
#include "qmbase/create_instance.h"
#include "win/locale_profile.h"

namespace {

// Lists the accepted types one by one. VT_BOOL, VT_DATE, VT_BSTR and by-reference values fall to
// the default, although the system conversion could turn some of them into text.
bool IsNumeric(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
      return true;
    default:
      return false;
  }
}

class NumberFormat final : public platform::Object<INumberFormat> {
 public:
  HRESULT ValueToString(VARIANT value, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    if (!IsNumeric(value.vt)) return E_FAIL;
    VARIANT converted;
    VariantInit(&converted);
    // The source is passed by address but the result goes to a separate VARIANT, so the caller's
    // value is not altered.
    const HRESULT hr = VariantChangeTypeEx(&converted, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    *text = converted.bstrVal;  // handed over to the caller
    return S_OK;
  }

  HRESULT StringToValue(BSTR text, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    return platform::Guard([&]() -> HRESULT {
      platform::ParsedNumber parsed;
      const char16_t separator = platform::UserLocale().decimal_separator;
      if (platform::ParseNumberText(BstrView(text), separator, true, &parsed) != platform::NumberParse::kOk)
        return E_FAIL;
      value->vt = VT_R8;
      switch (parsed.kind) {
        case platform::ParsedNumber::Kind::kSigned:
          value->dblVal = static_cast<double>(parsed.signed_value);
          break;
        case platform::ParsedNumber::Kind::kUnsigned:
          value->dblVal = static_cast<double>(parsed.unsigned_value);
          break;
        case platform::ParsedNumber::Kind::kReal:
          value->dblVal = parsed.real_value;
          break;
      }
      return S_OK;
    });
  }
};

HRESULT CreateNumberFormat(REFIID iid, void** ppv) { return platform::CreateObject<NumberFormat>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_NumberFormat, CreateNumberFormat);
}  // namespace
