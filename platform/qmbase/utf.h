// UTF-8 <-> UTF-16. Invalid UTF-8 bytes and unpaired surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "com/types.h"

namespace qm {
NIMBARA_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view utf8);
NIMBARA_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view utf16);
/// Number of UTF-16 units that Utf8ToUtf16 gives, measured without converting.
NIMBARA_PLATFORM_API size_t Utf16LengthOfUtf8(std::string_view utf8);
}  // namespace qm
