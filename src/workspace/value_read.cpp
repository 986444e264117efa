#include "values/element_variant.h"
#include "workspace/value_read.h"

#include <limits>

#include <netcdf.h>

#include <type_traits>

#include "server/boundary.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/typed_read.h"
#include "workspace/display_text.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

// A stored value unpacked into the effective element type E. In the stored type this is the
// shared unpack rule itself; into a wider type the same rule is computed on the stored number,
// so that a packed short with a float scale gives 12.5, not 12.
template <class S, class E>
E UnpackInto(S stored, const UnpackParameters& p) {
  if constexpr (std::is_same_v<S, E>) {
    return Unpack<S>(stored, p);
  } else {
    const double d = ToDouble(stored);
    if (d != d) return NarrowTo<E>(p.first_nodata);
    if (p.apply && d != p.second_nodata && d != p.first_nodata) return NarrowTo<E>(d * p.scale + p.offset);
    return NarrowTo<E>(d);
  }
}

// Reads the stored value (text characters as signed bytes) and hands it on as its element type.
template <class F>
bool ReadStored(const netCDF::NcVar& variable, LONG stored_type, const std::vector<size_t>& index, F&& use) {
  if (stored_type == NC_CHAR) {
    use(static_cast<int8_t>(ReadElement<char>(variable, index)));
    return true;
  }
  return DispatchOnType(stored_type, [&]<class S>() { use(ReadElement<S>(variable, index)); });
}

}  // namespace

LONG EffectiveTypeId(LONG stored_type, const VARIANT& scale, bool has_scale_offset) {
  return has_scale_offset ? ScaledTypeId(stored_type, scale.vt) : stored_type;
}

UnpackParameters UnpackParametersOf(const VARIANT& missing_value, const VARIANT& fill_value, const VARIANT& scale,
                                    const VARIANT& offset, VARIANT_BOOL has_scale_offset) {
  UnpackParameters p;
  // A no-data value the variable does not have (its pair is not available for 64-bit types)
  // must match no stored value: NaN equals nothing, where 0.0 would keep stored zeros unscaled.
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  p.first_nodata = NumericValue(missing_value).value_or(kNone);
  p.second_nodata = NumericValue(fill_value).value_or(kNone);
  p.scale = VariantToDoubleOrZero(scale);
  p.offset = VariantToDoubleOrZero(offset);
  p.apply = has_scale_offset == VARIANT_TRUE;
  return p;
}

HRESULT ReadValueAsVariant(const netCDF::NcVar& variable, const std::vector<size_t>& index,
                           const UnpackParameters& unpack, LONG effective_type, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantClear(value);
  return Boundary([&]() -> HRESULT {
    const LONG stored_type = variable.getType().getId();
    if (MemberOfTypeId(stored_type) == 0) return S_OK;  // NC_STRING and user-defined types
    const LONG target = MemberOfTypeId(effective_type) != 0 ? effective_type : stored_type;
    ReadStored(variable, stored_type, index, [&]<class S>(S stored) {
      DispatchOnType(target, [&]<class E>() { ElementVariant(UnpackInto<S, E>(stored, unpack)).DetachTo(value); });
    });
    return S_OK;
  });
}

}  // namespace vexo
