// The module's exported entry points.
#pragma once

#include "com/guid.h"

// C linkage keeps the exported name unmangled for lookup by name, and default visibility exports
// it even where the build hides symbols.
#define NIMBARA_EXPORT extern "C" __attribute__((visibility("default")))

NIMBARA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv);
NIMBARA_EXPORT HRESULT DllCanUnloadNow();
NIMBARA_EXPORT HRESULT DllRegisterServer();
NIMBARA_EXPORT HRESULT DllUnregisterServer();
NIMBARA_EXPORT HRESULT vexoDllRegisterServer();
NIMBARA_EXPORT HRESULT vexoDllUnregisterServer();
