// The host's string, long and variant arrays as the module's classes make and read them: each
// made by class id, a failed creation thrown with its code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "server/boundary.h"

namespace vexo {

/// A new host array of class `clsid` as its interface I; throws the creation's failure code.
template <class I>
ComPtr<I> NewHostArray(REFCLSID clsid) {
  ComPtr<I> array;
  ThrowIfFailed(qm::QmCreateInstance(clsid, array.put()));
  if (!array) ThrowHr(E_FAIL);
  return array;
}

inline ComPtr<IStringArray> NewStringArray() { return NewHostArray<IStringArray>(CLSID_StringArray); }
inline ComPtr<ILongArray> NewLongArray() { return NewHostArray<ILongArray>(CLSID_LongArray); }
inline ComPtr<IVariantArray> NewVariantArray() { return NewHostArray<IVariantArray>(CLSID_VariantArray); }

/// Appends a copy of `text`; throws a failed Add's code.
inline void AddText(IStringArray* list, std::u16string_view text) {
  qm::BString item(text);
  ThrowIfFailed(list->Add(item.get()));
}

/// The texts of a list in its order; nothing for a null list (an element that cannot be read
/// is left out).
inline std::vector<std::u16string> TextsOf(IStringArray* list) {
  std::vector<std::u16string> texts;
  LONG count = 0;
  if (list == nullptr || FAILED(list->get_Count(&count))) return texts;
  for (LONG i = 0; i < count; ++i) {
    qm::BString item;
    if (SUCCEEDED(list->get_Element(i, item.put()))) texts.emplace_back(item.view());
  }
  return texts;
}

/// True when `texts` holds `name` without regard to case.
inline bool HoldsNoCase(const std::vector<std::u16string>& texts, std::u16string_view name) {
  for (const std::u16string& text : texts)
    if (qm::EqualsNoCase(text, name)) return true;
  return false;
}

/// Hands `object` out through `out` as a new reference queried for I (the query's answer).
template <class I, class T>
HRESULT HandOutAs(const ComPtr<T>& object, I** out) {
  return object->QueryInterface(I::iid, reinterpret_cast<void**>(out));
}

}  // namespace vexo
