// Simple answers handed to a caller's out values inside a Boundary body: a null out throws
// E_POINTER (through InitOut and CheckOut), a text that cannot be allocated answers
// E_OUTOFMEMORY.
#pragma once

#include <string_view>

#include "com/bstr.h"
#include "server/boundary.h"

namespace vexo {

inline HRESULT GiveText(std::u16string_view text, BSTR* out) {
  InitOut(out);
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

inline HRESULT GiveBool(bool value, VARIANT_BOOL* out) {
  CheckOut(out);
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace vexo
