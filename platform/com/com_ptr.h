// ComPtr<T>: the one owner of a counted interface reference.
#pragma once

#include <utility>

#include "com/unknown.h"

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  /// Takes a new reference to `p`.
  explicit ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    if (this != &other) {
      T* old = p_;
      p_ = other.p_;
      if (p_) p_->AddRef();
      if (old) old->Release();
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
    if (T* old = std::exchange(p_, nullptr)) old->Release();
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
    if (p_) p_->AddRef();
    return S_OK;
  }

  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (out == nullptr) return E_POINTER;
    out->reset();
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(iid_of<U>(), out->put_void());
  }
  template <class U>
  ComPtr<U> As() const noexcept {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(iid_of<U>(), out.put_void());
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
  if (from) from->QueryInterface(iid_of<U>(), out.put_void());
  return out;
}
