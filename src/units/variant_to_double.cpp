#include "com/bstr.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "units/value_to_date.h"
#include "workspace/display_text.h"

namespace vexo {

std::optional<double> VariantNumber(const VARIANT& value) {
  if (value.vt == VT_DATE) return value.date;
  return NumericValue(value);
}

/// A numeric VARIANT (VT_DATE included) as a double: S_OK. S_FALSE and 0.0 for any other
/// VARTYPE (texts and VT_BOOL included). E_POINTER for a null pointer. The value is only read.
HRESULT NetCDFUtil::VariantToDouble(VARIANT* value, double* result) {
  return Boundary([&]() -> HRESULT {
    CheckOut(result);
    *result = 0.0;
    CheckOut(value);
    const std::optional<double> number = VariantNumber(*value);
    if (!number) return S_FALSE;
    *result = *number;
    return S_OK;
  });
}

}  // namespace vexo
