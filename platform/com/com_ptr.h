// ComPtr<T>: the one owner of a counted interface reference.
#pragma once

#include <utility>

#include "com/unknown.h"

namespace com_detail {
// Objects with several interfaces (the module's classes) are counted through their own
// non-delegating IUnknown; everything else through the interface itself.
template <class T>
ULONG AddRef(T* p) {
  if constexpr (requires { p->NonDelegatingUnknown(); })
    return p->NonDelegatingUnknown()->AddRef();
  else
    return p->AddRef();
}
template <class T>
ULONG Release(T* p) {
  if constexpr (requires { p->NonDelegatingUnknown(); })
    return p->NonDelegatingUnknown()->Release();
  else
    return p->Release();
}
template <class T>
HRESULT Query(T* p, REFIID iid, void** ppv) {
  if constexpr (requires { p->NonDelegatingUnknown(); })
    return p->NonDelegatingUnknown()->QueryInterface(iid, ppv);
  else
    return p->QueryInterface(iid, ppv);
}
}  // namespace com_detail

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  /// Takes a new reference to `p`.
  explicit ComPtr(T* p) noexcept : p_(p) {
    if (p_) com_detail::AddRef(p_);
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    if (this != &other) {
      T* old = p_;
      p_ = other.p_;
      if (p_) com_detail::AddRef(p_);
      if (old) com_detail::Release(old);
    }
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  /// Adopts a reference the caller already owns.
  static ComPtr Attach(T* p) noexcept {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* Detach() noexcept { return std::exchange(p_, nullptr); }

  void reset() noexcept {
    if (T* old = std::exchange(p_, nullptr)) com_detail::Release(old);
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  /// Releases what is held and hands out the slot for an out parameter.
  T** put() noexcept {
    reset();
    return &p_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  /// Copies into a caller's out pointer with a new reference.
  HRESULT CopyTo(T** out) const noexcept {
    if (out == nullptr) return E_POINTER;
    *out = p_;
    if (p_) com_detail::AddRef(p_);
    return S_OK;
  }

  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (out == nullptr) return E_POINTER;
    out->reset();
    if (p_ == nullptr) return E_POINTER;
    return com_detail::Query(p_, iid_of<U>(), out->put_void());
  }
  template <class U>
  ComPtr<U> As() const noexcept {
    ComPtr<U> out;
    if (p_) com_detail::Query(p_, iid_of<U>(), out.put_void());
    return out;
  }

  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

/// Queries `from` for U; a null result when it is null or lacks U.
template <class U, class T>
ComPtr<U> QueryAs(T* from) noexcept {
  ComPtr<U> out;
  if (from) com_detail::Query(from, iid_of<U>(), out.put_void());
  return out;
}
