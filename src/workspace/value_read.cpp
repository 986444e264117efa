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
      DispatchOnType(target, [&]<class E>() {
        // One value by the one unpacking rule; a stored NaN is handed out as it is.
        ElementVariant(Unpacker<S, E>(unpack, NanRule::kKeep)(stored)).DetachTo(value);
      });
    });
    return S_OK;
  });
}

}  // namespace vexo
