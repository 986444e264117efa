// GUIDs with the Windows layout, compared bytewise, and their registry text form.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "com/types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

inline constexpr GUID GUID_NULL{};

namespace guid_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false on bad text.
constexpr bool Parse(std::string_view s, GUID& g) {
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  auto hex = [&](size_t pos, int digits, uint64_t& out) {
    out = 0;
    for (int i = 0; i < digits; ++i) {
      int d = HexDigit(s[pos + static_cast<size_t>(i)]);
      if (d < 0) return false;
      out = out * 16 + static_cast<uint64_t>(d);
    }
    return true;
  };
  uint64_t v = 0;
  if (!hex(0, 8, v)) return false;
  g.Data1 = static_cast<uint32_t>(v);
  if (!hex(9, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!hex(14, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  const size_t pos4[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!hex(pos4[i], 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}
}  // namespace guid_detail

/// A GUID from its text at compile time; a malformed text does not compile.
consteval GUID make_guid(std::string_view text) {
  GUID g{};
  if (!guid_detail::Parse(text, g)) throw "malformed GUID text";
  return g;
}

/// Every interface carries its IID as `static constexpr IID iid`.
template <class T>
constexpr const IID& iid_of() {
  return T::iid;
}

NIMBARA_PLATFORM_API std::u16string GuidToText(const GUID& g);  // "{XXXXXXXX-...}", upper case
NIMBARA_PLATFORM_API std::string GuidToNarrowText(const GUID& g);
NIMBARA_PLATFORM_API bool GuidFromText(std::u16string_view text, GUID& out);

/// COM's StringFromGUID2: writes the braced text and returns its length with the
/// terminator (39), or 0 when the buffer is too small.
NIMBARA_PLATFORM_API int StringFromGUID2(const GUID& g, LPOLESTR buffer, int cch);
NIMBARA_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);

struct GuidHash {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};
