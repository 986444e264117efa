// PutFieldValues: one field's values (VARIANTs) converted into a numeric variable's own
// element type and written with one library call, to the whole variable or to the hyperslab
// from the origin. One member per element type from unsigned 16-bit up.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <vector>

#include "qmbase/string.h"

namespace vexo {

/// The element of one VARIANT: VT_EMPTY, VT_NULL and every VARTYPE not named here give `fill`;
/// VT_I1, VT_I2, VT_I4, VT_INT and VT_I8 are signed, VT_UI1, VT_UI2, VT_UI4, VT_UINT and VT_UI8
/// unsigned integers, taken to T in two's complement (low bits) or, for a floating T, rounded
/// once; VT_R4, VT_R8 and VT_DATE (its day count) go through NarrowTo.
template <class T>
T FieldElement(const VARIANT& value, T fill);

/// Appends the element of every value to `buffer` and writes it: with an empty `count` as the
/// whole variable, else over a start of zeros and `count`. S_OK after the write. E_FAIL,
/// nothing converted or written, for a null variable, a variable that does not store T, a
/// count not of one entry per dimension, and a number of values other than the product of
/// count (or, for an empty count, than the variable's size). Library exceptions and
/// std::bad_alloc pass to the caller.
/// T: uint16_t, int32_t, uint32_t, int64_t, uint64_t, float or double.
template <class T>
[[nodiscard]] HRESULT PutFieldValues(const std::vector<qm::Variant>& values, std::vector<T>& buffer,
                                     const netCDF::NcVar& variable, const std::vector<size_t>& count, T fill);

#define NIMBARA_PUT_FIELD_VALUES_EXTERN(T)                                                                         \
  extern template T FieldElement<T>(const VARIANT&, T);                                                          \
  extern template HRESULT PutFieldValues<T>(const std::vector<qm::Variant>&, std::vector<T>&, const netCDF::NcVar&, \
                                            const std::vector<size_t>&, T);
NIMBARA_PUT_FIELD_VALUES_EXTERN(uint16_t)
NIMBARA_PUT_FIELD_VALUES_EXTERN(int32_t)
NIMBARA_PUT_FIELD_VALUES_EXTERN(uint32_t)
NIMBARA_PUT_FIELD_VALUES_EXTERN(int64_t)
NIMBARA_PUT_FIELD_VALUES_EXTERN(uint64_t)
NIMBARA_PUT_FIELD_VALUES_EXTERN(float)
NIMBARA_PUT_FIELD_VALUES_EXTERN(double)
#undef NIMBARA_PUT_FIELD_VALUES_EXTERN

}  // namespace vexo
