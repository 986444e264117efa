/*
 * Turns GUIDs into braced upper-case text and back, with a narrow form on both routes: the wide
 * text is widened from the snprintf result, and parsing narrows first so it can share
 * guid_detail::Parse with the compile-time make_guid. The COM entry points wrap these two routes.
 */
#include "com/guid.h"

#include <cstdio>

std::string GuidToNarrowText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::u16string GuidToText(const GUID& g) {
  std::string narrow = GuidToNarrowText(g);
  return std::u16string(narrow.begin(), narrow.end());
}

bool GuidFromText(std::u16string_view text, GUID& out) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    // Without this test the narrowing cast could turn U+0130 into '0' (0x30) and accept it as a
    // digit.
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  // Parse fills its target field by field, so a local keeps `out` unchanged when the text is bad.
  GUID g{};
  if (!guid_detail::Parse(narrow, g)) return false;
  out = g;
  return true;
}

int StringFromGUID2(const GUID& g, LPOLESTR buffer, int cch) {
  std::u16string text = GuidToText(g);
  if (buffer == nullptr || cch < static_cast<int>(text.size()) + 1) return 0;
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = u'\0';
  return static_cast<int>(text.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (text == nullptr) {
    *out = GUID_NULL;
    return S_OK;
  }
  std::u16string_view view(text);
  if (!GuidFromText(view, *out)) return static_cast<HRESULT>(0x800401F3);  // CO_E_CLASSSTRING
  return S_OK;
}
