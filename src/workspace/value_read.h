// One stored value as a VARIANT, and the effective type of a variable's values: the stored
// type, or for a packed variable the type that its scale_factor's VARTYPE stands for.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "com/variant.h"
#include "values/unpack.h"

namespace vexo {

/// The effective type id: `stored_type`, or, when scale and offset apply, the netCDF type of
/// the VARTYPE of `scale` (VT_R4 gives NC_FLOAT, VT_I2 NC_SHORT ...; a VARTYPE that stands for
/// no type keeps the stored type). GetEffectiveType, ReadValueAsVariant's callers and
/// GetVariableValues all choose their element type with this.
LONG EffectiveTypeId(LONG stored_type, const VARIANT& scale, bool has_scale_offset);

/// The unpack parameters from the VARIANTs of GetMissingValues and GetScaleOffset, each
/// value as VariantToDoubleOrZero gives it (0.0 for a non-numeric one); apply is
/// `has_scale_offset == VARIANT_TRUE`.
UnpackParameters UnpackParametersOf(const VARIANT& missing_value, const VARIANT& fill_value,
                                    const VARIANT& scale, const VARIANT& offset,
                                    VARIANT_BOOL has_scale_offset);

/// Reads one value of `variable` (`index`: one entry per dimension, empty for a scalar) into
/// `value`, which is cleared first. The value is unpacked by the unpack rule and handed out in
/// `effective_type` (EffectiveTypeId): its VARTYPE is that type's (NC_BYTE and NC_CHAR VT_I1,
/// NC_UBYTE VT_UI1 ... NC_DOUBLE VT_R8). The stored value is read in its stored type and
/// unpacked by the one unpacking rule (Unpacker): with `unpack.apply`, value * scale + offset
/// in double; a value equal to either no-data value (compared in the stored type) keeps its
/// stored number; a stored NaN stays NaN; each narrowed to the effective type (an integer type
/// truncates). NC_CHAR is read as text characters, NC_BYTE as signed bytes. An effective type
/// without values reads as stored.
/// S_OK, with `value` VT_EMPTY, for NC_STRING and types without a value VARTYPE; E_POINTER for
/// a null `value`; E_FAIL when the index does not fit the variable or the library throws.
/// The caller holds NetCDFAccessLock.
HRESULT ReadValueAsVariant(const netCDF::NcVar& variable, const std::vector<size_t>& index,
                           const UnpackParameters& unpack, LONG effective_type, VARIANT* value);

}  // namespace vexo
