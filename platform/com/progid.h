// ProgIDs from the registry, and the task allocator.
#pragma once

#include "com/guid.h"

NIMBARA_PLATFORM_API void* CoTaskMemAlloc(size_t bytes);
NIMBARA_PLATFORM_API void CoTaskMemFree(void* block);
/// The "ProgID" of HKCR\CLSID\{clsid}; REGDB_E_CLASSNOTREG when there is none.
/// The caller frees the text with CoTaskMemFree.
NIMBARA_PLATFORM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);
