/*
 * Allocates, measures and frees BSTRs, whose pointer addresses the characters while the malloc
 * block begins four bytes earlier with the byte length. Allocate builds that layout for every
 * creating function, and BlockOf steps back to the prefix for reading or freeing. A pointer that
 * did not come from here must not reach those functions.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Layout: 4-byte byte length, the characters, a 2-byte terminator.
BSTR Allocate(UINT byte_length) {
  if (byte_length > std::numeric_limits<UINT>::max() - 8) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + byte_length + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  uint32_t prefix = byte_length;
  std::memcpy(block, &prefix, sizeof prefix);
  char* data = block + sizeof(uint32_t);
  std::memset(data + byte_length, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(data);
}
char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - sizeof(uint32_t); }
}  // namespace

size_t OleStrLen(const OLECHAR* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(OleStrLen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Checked before the multiplication, which would wrap in 32 bits: 2147483648 characters would
  // come out as 0 bytes.
  if (length > (std::numeric_limits<UINT>::max() - 8) / sizeof(OLECHAR)) return nullptr;
  BSTR out = Allocate(length * static_cast<UINT>(sizeof(OLECHAR)));
  if (out == nullptr) return nullptr;
  // A null text is allowed and gives a zeroed buffer of the requested length for the caller to
  // fill.
  if (text != nullptr)
    std::memcpy(out, text, length * sizeof(OLECHAR));
  else
    std::memset(out, 0, length * sizeof(OLECHAR));
  return out;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  BSTR out = Allocate(length);
  if (out == nullptr) return nullptr;
  if (bytes != nullptr) std::memcpy(out, bytes, length);
  reinterpret_cast<char*>(out)[length] = '\0';
  return out;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (target == nullptr) return FALSE;
  // Copy before freeing, since text may point into the old string, and a failed allocation leaves
  // the target untouched.
  BSTR fresh = SysAllocString(text);
  if (fresh == nullptr && text != nullptr) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t prefix;
  std::memcpy(&prefix, BlockOf(text), sizeof prefix);
  return prefix;
}

// Rounds down for odd byte lengths: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / static_cast<UINT>(sizeof(OLECHAR)); }
