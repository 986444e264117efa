/*
 * Implements one-dimensional arrays as a calloc'ed header plus a separate zeroed block of
 * elements, with the element type in the header deciding how each slot is sized, copied and
 * cleared. Strings, interfaces and variants are owned by the array: elements go in and come out
 * through CopyElement, and ClearElement gives them up. Access to the raw data raises a lock count
 * that SafeArrayDestroy respects, so each SafeArrayAccessData needs its SafeArrayUnaccessData
 * before the array can be destroyed.
 */
#include "com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "com/bstr.h"

namespace {
// Zero marks an unsupported type, which SafeArrayCreateVector refuses. A type added here that owns
// a resource also needs a case in ClearElement and CopyElement, whose defaults treat elements as
// plain bytes.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// `index` counts from zero; callers subtract the lower bound first.
void* ElementAt(SAFEARRAY* a, LONG index) {
  return static_cast<char*>(a->pvData) + static_cast<size_t>(index) * a->cbElements;
}

// Zeroed slots are valid input here: a null string or interface needs no release, and a zeroed
// VARIANT is VT_EMPTY.
void ClearElement(VARTYPE vt, void* element) {
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*static_cast<BSTR*>(element));
      *static_cast<BSTR*>(element) = nullptr;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (auto* unk = *static_cast<IUnknown**>(element)) unk->Release();
      *static_cast<IUnknown**>(element) = nullptr;
      break;
    case VT_VARIANT:
      VariantClear(static_cast<VARIANT*>(element));
      break;
    default:
      break;
  }
}

// Copies one element into uninitialised storage.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      if (src) {
        // Copying by stored length keeps embedded null characters.
        copy = SysAllocStringLen(src, SysStringLen(src));
        if (!copy) return E_OUTOFMEMORY;
      }
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* unk = *static_cast<IUnknown* const*>(from);
      if (unk) unk->AddRef();
      *static_cast<IUnknown**>(to) = unk;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy clears its destination first, so raw storage must become a valid empty VARIANT
      // before the call.
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

// With lower bound 1 and 3 elements, index 3 gives 2 and passes, while 0 gives -1 and 4 gives 3,
// both DISP_E_BADINDEX.
HRESULT CheckIndex(SAFEARRAY* a, LONG* indices) {
  if (a == nullptr || indices == nullptr) return E_INVALIDARG;
  const LONG rel = indices[0] - a->rgsabound[0].lLbound;
  if (rel < 0 || static_cast<ULONG>(rel) >= a->rgsabound[0].cElements) return DISP_E_BADINDEX;
  return S_OK;
}
}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || bounds == nullptr) return nullptr;  // one dimension is all the module uses
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  const ULONG size = ElementSize(vt);
  if (size == 0) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (a == nullptr) return nullptr;
  a->cDims = 1;
  a->cbElements = size;
  a->vt = vt;
  a->rgsabound[0].cElements = count;
  a->rgsabound[0].lLbound = lower_bound;
  if (count > 0) {
    // Zero filling lets an array be destroyed before all its slots are set. An empty array keeps a
    // null pvData.
    a->pvData = std::calloc(count, size);
    if (a->pvData == nullptr) {
      std::free(a);
      return nullptr;
    }
  }
  return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (a == nullptr) return S_OK;
  // A locked array is left whole, since someone may still hold the pointer from
  // SafeArrayAccessData.
  if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i)
    ClearElement(a->vt, ElementAt(a, static_cast<LONG>(i)));
  std::free(a->pvData);
  std::free(a);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (source == nullptr) return S_OK;
  SAFEARRAY* copy =
      SafeArrayCreateVector(source->vt, source->rgsabound[0].lLbound, source->rgsabound[0].cElements);
  if (copy == nullptr) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
    HRESULT hr = CopyElement(source->vt, ElementAt(source, static_cast<LONG>(i)),
                             ElementAt(copy, static_cast<LONG>(i)), source->cbElements);
    if (FAILED(hr)) {
      // Slots not yet reached are still zero, so destroying the partial copy releases just what
      // was copied.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* out) {
  if (a == nullptr || out == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *out = a->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty array gives one less
// than its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* out) {
  if (a == nullptr || out == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *out = a->rgsabound[0].lLbound + static_cast<LONG>(a->rgsabound[0].cElements) - 1;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* out) {
  if (a == nullptr || out == nullptr) return E_INVALIDARG;
  *out = a->vt;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (a == nullptr || data == nullptr) return E_INVALIDARG;
  // Counts nested accesses; destruction is refused until the count is back to zero.
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
  if (a == nullptr) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

// `out` is treated as uninitialised: its old content is overwritten without being released, and
// the caller owns the copy.
HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* out) {
  HRESULT hr = CheckIndex(a, indices);
  if (FAILED(hr)) return hr;
  if (out == nullptr) return E_INVALIDARG;
  return CopyElement(a->vt, ElementAt(a, indices[0] - a->rgsabound[0].lLbound), out, a->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  HRESULT hr = CheckIndex(a, indices);
  if (FAILED(hr)) return hr;
  void* slot = ElementAt(a, indices[0] - a->rgsabound[0].lLbound);
  // BSTR and interface elements are passed by value, not by address.
  const void* source = value;
  BSTR bstr_value = nullptr;
  IUnknown* unk_value = nullptr;
  // Wraps the passed pointer in a local so that CopyElement gets the address of an element, as it
  // expects. Null is a legal string or interface value, but other types need an address to read
  // from.
  if (a->vt == VT_BSTR) {
    bstr_value = static_cast<BSTR>(value);
    source = &bstr_value;
  } else if (a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
    unk_value = static_cast<IUnknown*>(value);
    source = &unk_value;
  } else if (value == nullptr) {
    return E_INVALIDARG;
  }
  // The copy is made before the old element is cleared, so a failed copy leaves the slot as it
  // was, and storing a slot's own value back does not read released data.
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  hr = CopyElement(a->vt, source, fresh, a->cbElements);
  if (FAILED(hr)) return hr;
  ClearElement(a->vt, slot);
  // Ownership moves with the bytes, so `fresh` must not be cleared afterwards.
  std::memcpy(slot, fresh, a->cbElements);
  return S_OK;
}
