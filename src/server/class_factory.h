// ClassFactory<T>: one per class-table row; creates T with or without an outer object.
#pragma once

#include <new>
#include <type_traits>

#include "com/unknown.h"
#include "server/module_state.h"
#include "win/interlocked.h"

namespace vexo {

class ClassFactoryBase : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid == IUnknown::iid || iid == IClassFactory::iid) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG Release() override {
    LONG n = InterlockedDecrement(&count_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&ModuleObjectCount);
    else
      InterlockedDecrement(&ModuleObjectCount);
    return S_OK;
  }

 protected:
  virtual ~ClassFactoryBase() = default;

 private:
  volatile LONG count_ = 1;  // the class-table row's reference
};

/// T is a framework class constructed as T(IUnknown* outer).
template <class T>
class ClassFactory final : public ClassFactoryBase {
  static_assert(!std::is_destructible_v<T>, "COM classes are destroyed only by their last Release");

 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr && !(iid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
    T* object = nullptr;
    try {
      object = new T(outer);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
    if (outer != nullptr) {
      *ppv = object->NonDelegatingUnknown();  // the outer holds the one reference
      return S_OK;
    }
    IUnknown* first = object->NonDelegatingUnknown();
    HRESULT hr = first->QueryInterface(iid, ppv);
    first->Release();  // on failure this destroys the object at once
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  }
};

}  // namespace vexo
