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

inline ComPtr<IStringArray> NewNameList() { return NewHostArray<IStringArray>(CLSID_StringArray); }
inline ComPtr<ILongArray> NewLongArray() { return NewHostArray<ILongArray>(CLSID_LongArray); }
inline ComPtr<IVariantArray> NewVariantArray() { return NewHostArray<IVariantArray>(CLSID_VariantArray); }

/// Appends a copy of `name`; throws E_OUTOFMEMORY when it cannot be copied, a failed Add's code.
inline void AddName(IStringArray* list, std::u16string_view name) {
  qm::BString item(name);
  if (item.get() == nullptr) ThrowHr(static_cast<HRESULT>(0x8007000E));
  ThrowIfFailed(list->Add(item.get()));
}

/// The names of a list in its order; none for a null list or one that cannot be counted (an
/// element that cannot be read is left out).
inline std::vector<std::u16string> NameListElements(IStringArray* list) {
  std::vector<std::u16string> names;
  LONG count = 0;
  if (list == nullptr || FAILED(list->get_Count(&count))) return names;
  for (LONG i = 0; i < count; ++i) {
    qm::BString item;
    if (SUCCEEDED(list->get_Element(i, item.put()))) names.emplace_back(item.view());
  }
  return names;
}

/// True when `names` holds `name` without regard to case.
inline bool ContainsNoCase(const std::vector<std::u16string>& names, std::u16string_view name) {
  for (const std::u16string& text : names)
    if (qm::EqualsNoCase(text, name)) return true;
  return false;
}

/// Hands `object` out through `out` as a new reference queried for I (the query's answer).
template <class I, class T>
HRESULT HandOutAs(const ComPtr<T>& object, I** out) {
  return object->QueryInterface(I::iid, reinterpret_cast<void**>(out));
}

}  // namespace vexo
