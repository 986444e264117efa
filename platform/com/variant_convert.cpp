#include "com/variant.h"

// Placeholder until the conversion table lands: same-type copies only.
HRESULT VariantChangeTypeEx(VARIANT* destination, const VARIANT* source, LCID, WORD, VARTYPE target) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if (source->vt != target) return DISP_E_TYPEMISMATCH;
  if (destination == source) return S_OK;
  return VariantCopy(destination, source);
}
