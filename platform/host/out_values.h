// How the stand-in's host objects hand values to a caller's out pointers.
#pragma once

#include <string_view>

#include "com/bstr.h"
#include "com/com_ptr.h"

namespace platform {
/// Writes `value` to the caller's out; E_POINTER for a null out.
template <class T>
HRESULT GiveValue(T value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

/// A new BSTR copy of `text` for the caller; E_POINTER, E_OUTOFMEMORY.
inline HRESULT GiveText(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

/// A counted copy of a kept interface (null when none is kept) for the caller's out; E_POINTER
/// for a null out.
template <class I>
HRESULT GiveCopy(const ComPtr<I>& kept, I** out) {
  if (out == nullptr) return E_POINTER;
  return kept.CopyTo(out);
}

/// The number of `items` as a 32-bit count; E_POINTER for a null out.
template <class List>
HRESULT GiveCount(const List& items, LONG* out) {
  return GiveValue(static_cast<LONG>(items.size()), out);
}

/// Element `index` of `items` (0 outside them, with E_INVALIDARG); E_POINTER for a null out.
template <class List, class T>
HRESULT GiveElement(const List& items, LONG index, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = T{};
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return E_INVALIDARG;
  *out = static_cast<T>(items[static_cast<size_t>(index)]);
  return S_OK;
}

/// An operation nothing calls: a pointer out is cleared, E_NOTIMPL.
template <class T>
HRESULT NotImplemented(T** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}
}  // namespace platform
