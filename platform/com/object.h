// The platform's own small COM object base, for the host classes of the stand-in
// (the module has its own framework base).
#pragma once

#include <atomic>
#include <tuple>
#include <new>
#include <type_traits>

#include "com/com_ptr.h"
#include "com/destroying_count.h"

namespace platform {

template <class... Interfaces>
class Object : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0);
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (iid == IUnknown::iid) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((iid == iid_of<Interfaces>() && !*ppv ? (void)(*ppv = static_cast<Interfaces*>(this)) : (void)0), ...);
      if (*ppv == nullptr) *ppv = QueryOther(iid);
    }
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    ULONG n = --count_;
    if (n == 0) {
      count_ = kDestroyingRefCount;  // a stray AddRef/Release pair in a destructor must not delete twice
      delete this;
    }
    return n;
  }

 protected:
  Object() = default;
  virtual ~Object() = default;
  /// Further IIDs an object answers (a base interface of one of its interfaces, say).
  virtual void* QueryOther(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> count_{1};
};

/// new T(args...) and a query for `iid`; the new object's first reference is dropped.
template <class T, class... Args>
HRESULT CreateObject(REFIID iid, void** ppv, Args&&... args) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, ppv);
  object->Release();
  return hr;
}

/// new T(args...) held by a ComPtr of one of its interfaces.
template <class I, class T, class... Args>
ComPtr<I> MakeObject(Args&&... args) {
  ComPtr<I> out;
  CreateObject<T>(iid_of<I>(), out.put_void(), std::forward<Args>(args)...);
  return out;
}

}  // namespace platform
