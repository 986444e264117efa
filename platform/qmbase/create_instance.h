// QmCreateInstance and the class registry behind it: first the host classes that the
// platform provides, then in-process servers named under HKCR\CLSID\{...}\InprocServer32,
// loaded once with the dynamic loader and asked through their DllGetClassObject.
#pragma once

#include "com/unknown.h"

namespace qm {
using HostClassFactory = HRESULT (*)(REFIID iid, void** ppv);

NIMBARA_PLATFORM_API HRESULT QmCreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void** ppv);

template <class T>
HRESULT QmCreateInstance(REFCLSID clsid, T** out) {
  return QmCreateInstance(clsid, CLSCTX_ALL, iid_of<T>(), reinterpret_cast<void**>(out));
}

/// Makes a host class creatable by its CLSID (called by the platform's own classes).
NIMBARA_PLATFORM_API bool RegisterHostClass(REFCLSID clsid, HostClassFactory factory);

/// Tests: creation of `clsid` fails with `hr` (until cleared).
NIMBARA_PLATFORM_API void InjectCreateFailure(REFCLSID clsid, HRESULT hr);
/// Tests: creation of `clsid` for the interface `iid` fails with E_NOINTERFACE.
NIMBARA_PLATFORM_API void InjectQueryFailure(REFCLSID clsid, REFIID iid);
NIMBARA_PLATFORM_API void ClearInjectedFailures();
/// How many creations of `clsid` were asked for since the process started (tests).
NIMBARA_PLATFORM_API long CreationCount(REFCLSID clsid);
}  // namespace qm

using qm::QmCreateInstance;
