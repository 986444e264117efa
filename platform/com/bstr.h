// BSTR: a length-prefixed, NUL-terminated UTF-16 buffer.
#pragma once

#include <string>
#include <string_view>

#include "com/types.h"

NIMBARA_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
NIMBARA_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
NIMBARA_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
NIMBARA_PLATFORM_API INT SysReAllocString(BSTR* target, const OLECHAR* text);
NIMBARA_PLATFORM_API void SysFreeString(BSTR text);
NIMBARA_PLATFORM_API UINT SysStringLen(BSTR text);
NIMBARA_PLATFORM_API UINT SysStringByteLen(BSTR text);

/// Length of a NUL-terminated UTF-16 text (wcslen for OLECHAR).
NIMBARA_PLATFORM_API size_t OleStrLen(const OLECHAR* text);

/// The BSTR as a view; a null BSTR is the empty text.
inline std::u16string_view BstrView(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}
inline BSTR SysAllocString(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
