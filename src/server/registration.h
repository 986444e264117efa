// Self-registration helpers; the entry points are vexoDllRegisterServer and
// vexoDllUnregisterServer.
#pragma once

#include "com/guid.h"
#include "win/registry.h"

namespace vexo {
/// The braced upper-case class id text; the number of characters written (0: failure).
int GuidToString(const GUID& guid, char16_t* buffer);
/// Removes the class key tree and both ProgID trees of a class; true when nothing is left.
bool UnregisterClassKeys(const char16_t* text, const CLSID& clsid);
/// Deletes a key with all its subkeys.
bool DeleteRegistryTree(HKEY parent, const char16_t* path);
LONG CreateRegistryKey(HKEY parent, const char16_t* path, HKEY* out);
LONG OpenRegistryKey(HKEY parent, const char16_t* path, HKEY* out);
/// Redirects paths under SOFTWARE\VEXO to the current side-by-side installation; true when
/// the path was redirected into the buffer. On false the caller uses the original path.
bool MapVersionedRegistryPath(const char16_t* path, char16_t* buffer, DWORD size);
HRESULT RegisterImplementedCategory(const CLSID& clsid, const CATID& catid);
HRESULT UnregisterImplementedCategory(const CLSID& clsid, const CATID& catid);
}  // namespace vexo
