/*
 * Looks up a class's ProgID in the registry and hands it out as a terminated copy from the task
 * allocator, which is a thin layer over malloc and free.
 */
#include "com/progid.h"

#include <cstdlib>
#include <cstring>

#include "win/registry.h"

// malloc(0) may return null, which callers would take for lack of memory.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (progid == nullptr) return E_INVALIDARG;
  *progid = nullptr;
  std::u16string text;
  if (!platform::ReadRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidToText(clsid) + u"\\ProgID", u"",
                                  text) ||
      text.empty())
    return REGDB_E_CLASSNOTREG;
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  *progid = out;
  return S_OK;
}
