// VARIANT values as text and as numbers: the module's one type change (date-aware text in
// the user's locale), the VARIANT-to-double helpers, a text no-data value given the variable's
// type, and the number rule for CF attributes that files and servers carry as text.
#pragma once

#include <optional>
#include <string_view>

#include "com/variant.h"

namespace vexo {

/// The module's VARIANT type change under the user's default locale. To VT_BSTR, a VT_DATE
/// becomes the profile's short date, and " " and the time unless it is midnight; "<?>" for a
/// date outside the years 100-9999; a date before 1601 goes through VariantChangeTypeEx.
/// Everything else is VariantChangeTypeEx(destination, source, LOCALE_USER_DEFAULT, 0, target).
/// Source and destination may be the same VARIANT. E_INVALIDARG for a null pointer, E_FAIL when
/// a date cannot be formatted, otherwise VariantChangeTypeEx's answer. `unused` is not read.
HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, LCID unused, VARTYPE target);
inline HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, VARTYPE target) {
  return VariantToDisplayText(destination, source, 0, target);
}

/// A numeric VARIANT as a double: VT_I1, VT_I2, VT_UI1, VT_UI2, VT_I4, VT_INT, VT_UI4, VT_UINT,
/// VT_R4, VT_R8, and VT_I8 / VT_UI8 rounded to the nearest double. Nothing for any other
/// VARTYPE (VT_DATE, VT_BOOL, VT_BSTR ...).
std::optional<double> NumericValue(const VARIANT& value);
/// NumericValue, or DBL_MAX for a non-numeric value (or a null pointer). The value is only read.
double VariantToDoubleOrMax(const VARIANT* value);
/// NumericValue, or 0.0 for a non-numeric value. The caller's VARIANT is only read.
double VariantToDoubleOrZero(const VARIANT& value);

/// Gives a text value the variable's type: a VT_BSTR source with a target other than VT_BSTR
/// is read as a number by the host's number-format object and changed to `target`
/// (VariantToDisplayText); when that fails the text is kept. Any other source is copied as it
/// is (a number keeps its own VARTYPE). The destination is cleared and receives a deep copy or
/// the converted value; source and destination may be the same VARIANT.
void ConvertStringVariant(const VARIANT& source, VARTYPE target, VARIANT* destination);

/// The number in the text of a scale_factor, add_offset, missing_value or _FillValue attribute:
/// the text cut at its first NUL must be, apart from blanks around it, one decimal number with
/// '.' as its point (an optional sign, an optional exponent; no type suffix, no NaN, no
/// infinity, inside the double range). Nothing otherwise: the attribute then counts as absent.
std::optional<double> TextAttributeNumber(std::u16string_view text);
std::optional<double> TextAttributeNumber(std::string_view utf8);

}  // namespace vexo
