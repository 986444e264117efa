/*
 * Reads no-data values out of VARIANTs and applies them to pixels in two opposite directions. The
 * block form of Mask reads pixels and clears mask bytes, while the buffer form reads mask bytes
 * and overwrites pixels; in both, a mask byte of 0 means no data. CompareNoData and the block form
 * share NumbersOf, which accepts numeric VARIANTs without conversion; the buffer form goes through
 * GetSafeArrayElement and VariantChangeType and so accepts more types. No state is kept between
 * calls. InitializeSpatialDomain stands apart and only passes an extent's corners to a spatial
 * reference.
 */
#include "gridkit/raster_functions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "com/safearray.h"
#include "qmbase/string.h"

namespace gridkit {
namespace {

bool IsEmptyValue(const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_NULL; }

// By-reference values, strings, dates and booleans count as no number here, since nothing is
// converted.
std::optional<double> NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1:
      return v.cVal;
    case VT_UI1:
      return v.bVal;
    case VT_I2:
      return v.iVal;
    case VT_UI2:
      return v.uiVal;
    case VT_I4:
      return v.lVal;
    case VT_INT:
      return v.intVal;
    case VT_UI4:
      return v.ulVal;
    case VT_UINT:
      return v.uintVal;
    case VT_I8:
      return static_cast<double>(v.llVal);
    case VT_UI8:
      return static_cast<double>(v.ullVal);
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    default:
      return std::nullopt;
  }
}

// The numbers of a no-data value: none for an empty one, one for a number, one per element of
// an array of VARIANTs; nothing at all for anything else.
std::optional<std::vector<double>> NumbersOf(const VARIANT& v) {
  // An empty vector means "no no-data value", while nullopt means "unreadable"; callers answer the
  // two differently, so they must stay distinct.
  std::vector<double> numbers;
  if (IsEmptyValue(v)) return numbers;
  // Only arrays of VARIANT pass. An array typed VT_ARRAY | VT_R8 falls through to NumberOf, which
  // refuses it.
  if (v.vt == (VT_ARRAY | VT_VARIANT)) {
    const SAFEARRAY* array = v.parray;
    if (array == nullptr || array->cDims != 1 || array->pvData == nullptr) return std::nullopt;
    const auto* items = static_cast<const VARIANT*>(array->pvData);
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
      const std::optional<double> number = NumberOf(items[i]);
      // Position in the array is the plane number, so one unreadable or empty element rejects the
      // whole array; skipping it would shift the later values onto the wrong planes.
      if (!number) return std::nullopt;
      numbers.push_back(*number);
    }
    return numbers;
  }
  const std::optional<double> number = NumberOf(v);
  if (!number) return std::nullopt;
  numbers.push_back(*number);
  return numbers;
}

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// `value` as a pixel of type P when P holds it exactly.
template <class P>
std::optional<P> PixelOf(double value) {
  // Floating pixels must survive the round trip through P: -9999 is held exactly by a float, but
  // the double 0.1 is not and gives nullopt. The range test comes first because converting a
  // finite double beyond float's range is undefined; infinities pass it and convert as they are.
  if constexpr (std::is_floating_point_v<P>) {
    if (std::isnan(value)) return static_cast<P>(value);
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<P>::max()) && !std::isinf(value))
      return std::nullopt;
    const P pixel = static_cast<P>(value);
    if (static_cast<double>(pixel) != value) return std::nullopt;
    return pixel;
  } else {
    // The range test is written as a negated "inside" so that NaN, for which both comparisons are
    // false, is refused as well. For uint8_t, 255 passes, while -9999, 256 and 12.5 give nullopt.
    if (!(value >= static_cast<double>(std::numeric_limits<P>::min()) &&
          value <= static_cast<double>(std::numeric_limits<P>::max())) ||
        std::trunc(value) != value)
      return std::nullopt;
    return static_cast<P>(value);
  }
}

// Only ever writes 0 into the mask, so cells already flagged by the block stay flagged. The count
// covers the matching cells, including those whose flag was 0 before.
template <class P>
LONG MaskPlane(const SAFEARRAY* pixels, SAFEARRAY* mask, double value) {
  const std::optional<P> wanted = PixelOf<P>(value);
  if (!wanted) return 0;
  const size_t cells = static_cast<size_t>(pixels->rgsabound[0].cElements) * pixels->rgsabound[1].cElements;
  const auto* data = static_cast<const P*>(pixels->pvData);
  auto* flags = static_cast<uint8_t*>(mask->pvData);
  LONG marked = 0;
  for (size_t i = 0; i < cells; ++i) {
    // NaN does not equal itself, so a NaN no-data value has to be matched with isnan.
    const bool equal = std::is_floating_point_v<P> && std::isnan(static_cast<double>(*wanted))
                           ? std::isnan(static_cast<double>(data[i]))
                           : data[i] == *wanted;
    if (equal) {
      flags[i] = 0;
      ++marked;
    }
  }
  return marked;
}

// The mask must have one-byte elements because MaskPlane writes it as uint8_t, using a cell count
// taken from the pixel array; equal bounds keep those writes inside the mask.
bool SameShape(const SAFEARRAY* a, const SAFEARRAY* b) {
  return a != nullptr && b != nullptr && a->cDims == 2 && b->cDims == 2 && a->pvData != nullptr &&
         b->pvData != nullptr && a->rgsabound[0].cElements == b->rgsabound[0].cElements &&
         a->rgsabound[1].cElements == b->rgsabound[1].cElements && b->cbElements == 1;
}

}  // namespace

int CompareNoData(const VARIANT& a, const VARIANT& b) {
  const std::optional<std::vector<double>> x = NumbersOf(a);
  const std::optional<std::vector<double>> y = NumbersOf(b);
  // An unreadable value differs from everything, even from an identical one. A one-element array
  // holding 5 and the plain number 5 compare as the same.
  if (!x || !y || x->size() != y->size()) return 1;
  for (size_t i = 0; i < x->size(); ++i) {
    if (!SameNumber((*x)[i], (*y)[i])) return 1;
  }
  return 0;
}

LONG Mask(const VARIANT& no_data, IPixelBlock3* block) {
  if (block == nullptr) return -1;
  const std::optional<std::vector<double>> values = NumbersOf(no_data);
  if (!values) return -1;
  if (values->empty()) return 0;
  LONG planes = 0;
  if (FAILED(block->get_Planes(&planes))) return -1;
  LONG marked = 0;
  for (LONG p = 0; p < planes; ++p) {
    // A single value serves every plane, but a longer list is matched by position: with the values
    // 0 and 255 and three planes, plane 2 is left unmarked.
    if (values->size() > 1 && static_cast<size_t>(p) >= values->size()) continue;  // no value for the plane
    const double value = (*values)[values->size() == 1 ? 0 : static_cast<size_t>(p)];
    VARIANT pixels, mask;  // the block's own arrays: not cleared here
    // Every plane is checked just before it is marked, so when a later plane answers -1 the marks
    // made on earlier planes remain.
    if (FAILED(block->get_PixelData(p, &pixels)) || FAILED(block->get_NoDataMask(p, &mask)) ||
        (pixels.vt & VT_ARRAY) == 0 || (mask.vt & VT_ARRAY) == 0 || !SameShape(pixels.parray, mask.parray))
      return -1;
    LONG plane_marked = 0;
    switch (pixels.vt & VT_TYPEMASK) {
      case VT_UI1:
        plane_marked = MaskPlane<uint8_t>(pixels.parray, mask.parray, value);
        break;
      case VT_I1:
        plane_marked = MaskPlane<int8_t>(pixels.parray, mask.parray, value);
        break;
      case VT_UI2:
        plane_marked = MaskPlane<uint16_t>(pixels.parray, mask.parray, value);
        break;
      case VT_I2:
        plane_marked = MaskPlane<int16_t>(pixels.parray, mask.parray, value);
        break;
      case VT_UI4:
        plane_marked = MaskPlane<uint32_t>(pixels.parray, mask.parray, value);
        break;
      case VT_I4:
        plane_marked = MaskPlane<int32_t>(pixels.parray, mask.parray, value);
        break;
      case VT_R4:
        plane_marked = MaskPlane<float>(pixels.parray, mask.parray, value);
        break;
      case VT_R8:
        plane_marked = MaskPlane<double>(pixels.parray, mask.parray, value);
        break;
      default:
        return -1;
    }
    marked += plane_marked;
  }
  return marked;
}

namespace {
// The value arrives already converted to T, so the caller settles range and rounding before the
// first pixel is written.
template <class T>
LONG ReplaceMasked(const BYTE* mask, T* pixels, T value, LONG n) {
  LONG replaced = 0;
  for (LONG i = 0; i < n; ++i) {
    if (mask[i] != 0) continue;
    pixels[i] = value;
    ++replaced;
  }
  return replaced;
}

template <class T>
LONG ReplaceMaskedInteger(const BYTE* mask, void* pixels, double value, LONG n) {
  // Two's complement reduction of the truncated value, as every integer no-data is written.
  constexpr double kLimit = 9223372036854775808.0;
  const double whole = std::trunc(value);
  // The lower bound is included and the upper one is not, because -2^63 fits int64_t and 2^63 does
  // not. Casting a double outside that range would be undefined.
  if (!(whole >= -kLimit && whole < kLimit)) return -1;
  const auto bits = static_cast<uint64_t>(static_cast<int64_t>(whole));
  // Narrowing keeps the low bits: -9999.7 truncates to -9999, which becomes 241 in an 8-bit
  // unsigned pixel (10240 - 9999) and stays -9999 in a signed 16-bit one.
  return ReplaceMasked(mask, static_cast<T*>(pixels), static_cast<T>(bits), n);
}
}  // namespace

LONG Mask(const BYTE* mask, void* pixels, LONG pixel_type, const VARIANT& no_data, LONG n) {
  if (mask == nullptr || pixels == nullptr || n < 0) return -1;
  qm::Variant number;
  const VARIANT* source = &no_data;
  if ((no_data.vt & VT_ARRAY) != 0) {
    // Only element 0 is used, so one call fills the buffer with one value; further elements of the
    // array are ignored.
    if (FAILED(GetSafeArrayElement(no_data, 0, &number))) return -1;
    source = &number;
  }
  qm::Variant as_double;
  // Empty values are refused before the conversion because VariantChangeType turns VT_EMPTY into
  // 0, which would then be written as if it were a no-data value.
  if (source->vt == VT_EMPTY || source->vt == VT_NULL ||
      FAILED(VariantChangeType(&as_double, source, 0, VT_R8)))
    return -1;
  const double value = as_double.dblVal;
  if (!std::isfinite(value) && pixel_type != 9 && pixel_type != 10) return -1;
  switch (pixel_type) {
    case 0:
    case 1:
    case 2:
    case 3:
      return ReplaceMaskedInteger<uint8_t>(mask, pixels, value, n);
    case 4:
      return ReplaceMaskedInteger<int8_t>(mask, pixels, value, n);
    case 5:
      return ReplaceMaskedInteger<uint16_t>(mask, pixels, value, n);
    case 6:
      return ReplaceMaskedInteger<int16_t>(mask, pixels, value, n);
    case 7:
      return ReplaceMaskedInteger<uint32_t>(mask, pixels, value, n);
    case 8:
      return ReplaceMaskedInteger<int32_t>(mask, pixels, value, n);
    case 9:
      // A finite value beyond float's range has no float pixel to become.
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return -1;
      return ReplaceMasked(mask, static_cast<float*>(pixels), static_cast<float>(value), n);
    case 10:
      return ReplaceMasked(mask, static_cast<double*>(pixels), value, n);
    default:
      return -1;
  }
}

HRESULT GetSafeArrayElement(const VARIANT& array, LONG index, VARIANT* element) {
  if (element == nullptr) return E_POINTER;
  // Overwrites the output without releasing what it held, so the caller must pass a VARIANT that
  // owns nothing. After this point a refused argument leaves it VT_EMPTY.
  VariantInit(element);
  if ((array.vt & VT_ARRAY) == 0) return E_INVALIDARG;
  // A by-reference array holds a pointer to the SAFEARRAY pointer, hence the extra step of
  // indirection.
  SAFEARRAY* sa = (array.vt & VT_BYREF) != 0 ? (array.byref ? *static_cast<SAFEARRAY**>(array.byref) : nullptr)
                                              : array.parray;
  if (sa == nullptr || SafeArrayGetDim(sa) != 1) return E_INVALIDARG;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(sa, 1, &lower)) || FAILED(SafeArrayGetUBound(sa, 1, &upper))) return E_INVALIDARG;
  // With bounds 1 to 3, indexes 0 to 2 are valid and read positions 1 to 3. An empty array has its
  // upper bound one below the lower, so even index 0 is refused.
  if (index < 0 || index > upper - lower) return E_INVALIDARG;
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(sa, &vt))) return E_INVALIDARG;
  LONG at = lower + index;
  if (vt == VT_VARIANT) return SafeArrayGetElement(sa, &at, element);
  // The listed types all have their value in the VARIANT's shared union, which the raw copy below
  // relies on. Others, such as VT_DECIMAL, which is laid out differently, are refused.
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL: case VT_DATE: case VT_BSTR:
      break;
    default:
      return E_INVALIDARG;
  }
  VARIANT made;
  VariantInit(&made);
  // All union members start at the same address, so &made.bVal serves for an element of any listed
  // width. A BSTR is copied by SafeArrayGetElement, and the caller then owns the copy.
  const HRESULT hr = SafeArrayGetElement(sa, &at, &made.bVal);
  if (FAILED(hr)) return hr;
  // The type is set only once the copy has succeeded, so a failure never hands out a typed VARIANT
  // without a value.
  made.vt = vt;
  *element = made;
  return S_OK;
}

HRESULT InitializeSpatialDomain(ISpatialReference* reference, IEnvelope* extent) {
  if (reference == nullptr || extent == nullptr) return S_OK;
  VARIANT_BOOL empty = VARIANT_TRUE;
  if (FAILED(extent->get_IsEmpty(&empty)) || empty == VARIANT_TRUE) return S_OK;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  // An extent whose corners cannot be read is treated like an empty one: the reference is left
  // alone and the answer is S_OK.
  if (FAILED(extent->QueryCoords(&xmin, &ymin, &xmax, &ymax))) return S_OK;
  // The argument order changes here: QueryCoords gives both minimums and then both maximums, while
  // SetDomain takes the x pair and then the y pair. Corners (0, 10) and (100, 50) are passed as 0,
  // 100, 10, 50.
  return reference->SetDomain(xmin, xmax, ymin, ymax);
}

}  // namespace gridkit
