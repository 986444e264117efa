/*
 * Counts an object's references, ends its life on the last Release and keeps the module's object
 * count in step with construction and destruction. Queries for ISupportErrorInfo and IClassID get
 * a freshly allocated tear-off that holds its own reference on the object, so the object outlives
 * it. Release and TryAddRef meet on count_ through interlocked operations, without a lock.
 */
#include "server/unknown.h"

#include <cassert>
#include <new>

#include "com/bstr.h"
#include "com/progid.h"
#include "win/interlocked.h"

namespace vexo {

Unknown::Unknown(IUnknown* outer) : controlling_(outer ? outer : NonDelegatingUnknown()) {
  InterlockedIncrement(&ModuleObjectCount);
}

Unknown::~Unknown() { InterlockedDecrement(&ModuleObjectCount); }

ULONG Unknown::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }

ULONG Unknown::Release() {
  LONG n = InterlockedDecrement(&count_);
  assert(n >= 0 && "Release without a matching AddRef");
  if (n == 0) {
    // AddRef/Release pairs inside the destructor never bring the count to zero a second time.
    InterlockedExchange(&count_, static_cast<LONG>(kDestroyingRefCount));
    FinalRelease();
    delete this;
  }
  // The result comes from the local n, because the object no longer exists after the delete.
  return static_cast<ULONG>(n);
}

LONG Unknown::RefCount() const noexcept { return InterlockedRead(&count_); }

bool Unknown::TryAddRef() noexcept {
  LONG seen = InterlockedRead(&count_);
  while (seen > 0 && static_cast<ULONG>(seen) < kDestroyingRefCount) {
    // With a count of 2, the swap writes 3 if it is still 2; otherwise it writes nothing and the
    // loop tests the value it found.
    const LONG before = InterlockedCompareExchange(&count_, seen + 1, seen);
    if (before == seen) return true;
    seen = before;
  }
  return false;
}

HRESULT Unknown::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = GUID_NULL;
  return S_OK;
}

HRESULT Unknown::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (iid == IUnknown::iid) {
    *ppv = NonDelegatingUnknown();
    // Adds to the object's own count, not the outer's, because the pointer handed out is the
    // non-delegating one.
    AddRef();
    return S_OK;
  }
  if (iid == ISupportErrorInfo::iid) {
    if (GetErrorSource() == nullptr) return E_NOINTERFACE;
    // The tear-off starts with a count of 1, which becomes the caller's reference, so no AddRef
    // follows.
    auto* tear_off = new (std::nothrow) ErrorInfoImpl(this);
    if (tear_off == nullptr) return E_OUTOFMEMORY;
    *ppv = static_cast<ISupportErrorInfo*>(tear_off);
    return S_OK;
  }
  if (iid == IClassID::iid) {
    auto* tear_off = new (std::nothrow) ClassIDImpl(this);
    if (tear_off == nullptr) return E_OUTOFMEMORY;
    *ppv = static_cast<IClassID*>(tear_off);
    return S_OK;
  }
  return E_NOINTERFACE;
}

// ---- tear-offs ----------------------------------------------------------------------------

HRESULT ClassIDImpl::get_ProgID(BSTR* progid) {
  if (progid == nullptr) return E_POINTER;
  *progid = nullptr;
  CLSID clsid = GUID_NULL;
  if (FAILED(get_CLSID(&clsid))) return E_FAIL;
  LPOLESTR text = nullptr;
  HRESULT hr = ProgIDFromCLSID(clsid, &text);
  if (FAILED(hr)) return hr;
  *progid = SysAllocString(text);
  CoTaskMemFree(text);
  return *progid ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vexo
