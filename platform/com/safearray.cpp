/*
 * Implements safe arrays of one or two dimensions, each a header block and a separate data block.
 * ElementSize, ClearElement and CopyElement hold what depends on the element type, and the public
 * calls build on them so that an array owns its elements: strings are duplicated, interfaces
 * referenced and VARIANTs copied on the way in and out. Locate turns a caller's indices into a
 * position in the data. SafeArrayAccessData raises a lock count that makes SafeArrayDestroy refuse
 * until SafeArrayUnaccessData has lowered it again.
 */
#include "com/safearray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/bstr.h"
#include "com/scalar_bytes.h"

namespace {
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return ScalarVartypeBytes(vt);
  }
}

// Checks no bounds: the index has to come from Locate or from a loop below ElementCount.
void* ElementAt(SAFEARRAY* a, size_t index) { return static_cast<char*>(a->pvData) + index * a->cbElements; }

// Number of elements over every dimension (the product was checked to fit 32 bits at creation).
size_t ElementCount(const SAFEARRAY* a) {
  size_t n = 1;
  for (USHORT d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
  return n;
}

// A new array with the given bounds, its elements zeroed.
SAFEARRAY* CreateArray(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  // A size of 0 marks a type that arrays do not hold. Null is the answer here and when memory runs
  // out, so callers cannot tell the two apart.
  if (size == 0 || dims < 1 || dims > 2 || bounds == nullptr) return nullptr;
  // Two 32-bit counts multiplied always fit 64 bits, so the product cannot wrap before it is
  // checked: 65536 by 65536 gives 2^32 and is refused.
  uint64_t count = 1;
  for (UINT d = 0; d < dims; ++d) count *= bounds[d].cElements;
  if (count > UINT32_MAX) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (a == nullptr) return nullptr;
  a->cDims = static_cast<USHORT>(dims);
  a->cbElements = size;
  a->vt = vt;
  for (UINT d = 0; d < dims; ++d) a->rgsabound[d] = bounds[d];
  // An array without elements keeps a null pvData, which std::free accepts later.
  if (count > 0) {
    // Zeroed elements are null strings, null interfaces and VT_EMPTY variants, so ClearElement can
    // run on a slot that was never filled. SafeArrayPutElement and the failure path of
    // SafeArrayCopy depend on that.
    a->pvData = std::calloc(static_cast<size_t>(count), size);
    if (a->pvData == nullptr) {
      std::free(a);
      return nullptr;
    }
  }
  return a;
}

// Strings and interfaces are reset to null after they are freed or released, so clearing a slot
// twice does no harm. Plain scalars own nothing and are left as they are.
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
        // Copies by stored length, so characters after an embedded null survive. A null string
        // stays null rather than becoming an empty one.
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
      // VariantCopy clears its target first, so the raw storage must be made a valid empty VARIANT
      // beforehand.
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

// The element's position in the data, the first dimension varying fastest.
HRESULT Locate(SAFEARRAY* a, LONG* indices, size_t& position) {
  if (a == nullptr || indices == nullptr) return E_INVALIDARG;
  position = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < a->cDims; ++d) {
    // Widened to 64 bits because the difference of two LONGs can exceed 32.
    const int64_t rel = static_cast<int64_t>(indices[d]) - a->rgsabound[d].lLbound;
    if (rel < 0 || rel >= static_cast<int64_t>(a->rgsabound[d].cElements)) return DISP_E_BADINDEX;
    // With 3 elements from 1 and 4 elements from 0, the indices {2, 3} are 1 and 3 steps in,
    // giving 1 + 3 * 3 = 10.
    position += static_cast<size_t>(rel) * stride;
    stride *= a->rgsabound[d].cElements;
  }
  return S_OK;
}
}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) { return CreateArray(vt, dims, bounds); }

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  const SAFEARRAYBOUND bound{count, lower_bound};
  return CreateArray(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (a == nullptr) return S_OK;
  // Tested before anything is freed, so a refused array stays whole.
  if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const size_t count = ElementCount(a);
  // The elements go first, since finding and clearing them needs both the data and the header.
  for (size_t i = 0; i < count; ++i) ClearElement(a->vt, ElementAt(a, i));
  std::free(a->pvData);
  std::free(a);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (source == nullptr) return S_OK;
  SAFEARRAY* copy = CreateArray(source->vt, source->cDims, source->rgsabound);
  if (copy == nullptr) return E_OUTOFMEMORY;
  const size_t count = ElementCount(source);
  for (size_t i = 0; i < count; ++i) {
    HRESULT hr = CopyElement(source->vt, ElementAt(source, i), ElementAt(copy, i), source->cbElements);
    if (FAILED(hr)) {
      // Elements not reached yet are still zero and the copy has no locks of its own, so
      // destroying it half filled works.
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
  // Dimensions count from 1 here, while rgsabound counts from 0.
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  *out = a->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* out) {
  if (a == nullptr || out == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  // 3 elements from 1 give an upper bound of 3; an empty dimension from 0 gives -1, one below its
  // lower bound.
  const SAFEARRAYBOUND& bound = a->rgsabound[dim - 1];
  *out = static_cast<LONG>(static_cast<int64_t>(bound.lLbound) + bound.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* out) {
  if (a == nullptr || out == nullptr) return E_INVALIDARG;
  *out = a->vt;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (a == nullptr || data == nullptr) return E_INVALIDARG;
  // Each successful call needs its own SafeArrayUnaccessData, or the array can no longer be
  // destroyed.
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
  if (a == nullptr) return E_INVALIDARG;
  // Refuses an unmatched call, which would otherwise take the count below zero.
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* out) {
  size_t position = 0;
  HRESULT hr = Locate(a, indices, position);
  if (FAILED(hr)) return hr;
  if (out == nullptr) return E_INVALIDARG;
  // The caller owns what it receives and has to free the string, release the interface or clear
  // the VARIANT. Whatever *out held before is overwritten without being freed.
  return CopyElement(a->vt, ElementAt(a, position), out, a->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  size_t position = 0;
  HRESULT hr = Locate(a, indices, position);
  if (FAILED(hr)) return hr;
  void* slot = ElementAt(a, position);
  // BSTR and interface elements are passed by value, not by address.
  const void* source = value;
  BSTR bstr_value = nullptr;
  IUnknown* unk_value = nullptr;
  // The value is itself the pointer to store, so its address is taken to give CopyElement the
  // slot-like source it reads. Null is therefore a valid string or interface, but not a valid
  // address for other types.
  if (a->vt == VT_BSTR) {
    bstr_value = static_cast<BSTR>(value);
    source = &bstr_value;
  } else if (a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
    unk_value = static_cast<IUnknown*>(value);
    source = &unk_value;
  } else if (value == nullptr) {
    return E_INVALIDARG;
  }
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  // Copying before clearing leaves the slot unchanged on failure, and lets an element be put back
  // into its own slot.
  hr = CopyElement(a->vt, source, fresh, a->cbElements);
  if (FAILED(hr)) return hr;
  ClearElement(a->vt, slot);
  // Moves ownership from the buffer to the slot, which is why the buffer is not cleared
  // afterwards.
  std::memcpy(slot, fresh, a->cbElements);
  return S_OK;
}
