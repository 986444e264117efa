/*
 * Append takes over each string it is given, and Next hands out copies that the caller frees. Both
 * work on one list and position, which ClearStrings empties and rewinds.
 */
#include "server/enumerators.h"

namespace vexo {

HRESULT EnumBSTR::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IEnumBSTR::iid) return Hand(static_cast<IEnumBSTR*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT EnumBSTR::Next(BSTR* item) {
  if (item == nullptr) return E_POINTER;
  *item = nullptr;
  if (position_ >= strings_.Count()) return S_FALSE;
  BSTR source = strings_[position_];
  *item = SysAllocStringLen(source, SysStringLen(source));
  if (*item == nullptr && source != nullptr) return E_OUTOFMEMORY;
  // Moves on only after the copy succeeded, so after E_OUTOFMEMORY the next call tries the same
  // string again.
  ++position_;
  return S_OK;
}

bool EnumBSTR::Append(BSTR text) {
  if (!strings_.Add(text)) {
    SysFreeString(text);
    return false;
  }
  return true;
}

void EnumBSTR::ClearStrings() {
  for (int32_t i = 0; i < strings_.Count(); ++i) SysFreeString(strings_[i]);
  strings_.RemoveAll();
  position_ = 0;
}

}  // namespace vexo
