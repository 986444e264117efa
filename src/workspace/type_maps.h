// The one table of type codes: netCDF type ids, the host raster library's pixel types,
// VARTYPEs and the host's field types, with the default no-data value of every pixel type and
// the default VARTYPE of scale and offset. Every map of the module reads these rows.
// Plain functions: no state, no lock, nothing of the workspace.
#pragma once

#include <netcdf.h>

#include <cfloat>
#include <optional>

#include "com/variant.h"

struct IClass;

namespace vexo {

/// One netCDF type id and what it stands for in the other code families.
struct NcTypeRow {
  LONG type_id;
  std::optional<LONG> pixel_type;            // none for the 64-bit integers and text
  VARTYPE vartype;                           // VARTYPE of a value (VT_NULL: none)
  LONG field_type;                           // host field type of a column of this type
  std::optional<VARTYPE> scale_offset_type;  // default VARTYPE of scale and offset
};

inline constexpr NcTypeRow kNcTypeTable[] = {
    {NC_BYTE, 4, VT_I1, 0, VT_I1},
    {NC_CHAR, 4, VT_I1, 4, VT_BSTR},
    {NC_SHORT, 6, VT_I2, 0, VT_I2},
    {NC_INT, 8, VT_I4, 1, VT_I4},
    {NC_FLOAT, 9, VT_R4, 2, VT_R4},
    {NC_DOUBLE, 10, VT_R8, 3, VT_R8},
    {NC_UBYTE, 3, VT_UI1, 0, VT_UI1},
    {NC_USHORT, 5, VT_UI2, 1, VT_UI2},
    {NC_UINT, 7, VT_UI4, 1, VT_UI4},
    {NC_INT64, std::nullopt, VT_I8, 13, VT_I8},
    {NC_UINT64, std::nullopt, VT_UI8, 13, VT_UI8},
    {NC_STRING, std::nullopt, VT_NULL, 4, std::nullopt},
};
/// What every other type id maps to.
inline constexpr NcTypeRow kUnknownNcType = {0, std::nullopt, VT_NULL, -1, std::nullopt};

/// One pixel type: its netCDF type, VARTYPE and default no-data value.
struct PixelTypeRow {
  LONG pixel_type;
  LONG type_id;
  VARTYPE vartype;
  double no_data;  // held exactly by `vartype`
};

inline constexpr PixelTypeRow kPixelTypeTable[] = {
    {0, NC_UBYTE, VT_UI1, 255.0},     {1, NC_UBYTE, VT_UI1, 255.0},
    {2, NC_UBYTE, VT_UI1, 255.0},     {3, NC_UBYTE, VT_UI1, 255.0},
    {4, NC_BYTE, VT_I1, 127.0},       {5, NC_USHORT, VT_UI2, 65535.0},
    {6, NC_SHORT, VT_I2, 32767.0},    {7, NC_UINT, VT_UI4, 4294967295.0},
    {8, NC_INT, VT_I4, 2147483647.0}, {9, NC_FLOAT, VT_R4, -static_cast<double>(FLT_MAX)},
    {10, NC_DOUBLE, VT_R8, -DBL_MAX},
};

/// The netCDF type of a value's VARTYPE. `scaled` marks the rows through which the VARTYPE of
/// a scale_factor chooses the type of unpacked values (VT_INT and VT_UINT are not among them).
struct VariantTypeRow {
  VARTYPE vartype;
  LONG type_id;
  bool scaled;
};

inline constexpr VariantTypeRow kVariantTypeTable[] = {
    {VT_I1, NC_BYTE, true},  {VT_UI1, NC_UBYTE, true},  {VT_I2, NC_SHORT, true}, {VT_UI2, NC_USHORT, true},
    {VT_I4, NC_INT, true},   {VT_INT, NC_INT, false},   {VT_UI4, NC_UINT, true}, {VT_UINT, NC_UINT, false},
    {VT_I8, NC_INT64, true}, {VT_UI8, NC_UINT64, true}, {VT_R4, NC_FLOAT, true}, {VT_R8, NC_DOUBLE, true},
};

/// A host field type of a column, as the exports write it.
struct FieldTypeRow {
  LONG field_type;
  LONG type_id;
  bool is_date;
};

inline constexpr FieldTypeRow kFieldTypeTable[] = {
    {0, NC_SHORT, false},  {1, NC_INT, false},   {6, NC_INT, false},  {2, NC_FLOAT, false},
    {3, NC_DOUBLE, false}, {5, NC_DOUBLE, true}, {4, NC_CHAR, false},
};

/// The row of a netCDF type id (kUnknownNcType for ids outside 1-12).
const NcTypeRow& NcTypeRowOf(LONG type_id);

/// True and the pixel type for type ids 1-9; false, with *pixel_type untouched, otherwise.
bool NcTypeToPixelType(LONG type_id, LONG* pixel_type);
/// The netCDF type of a pixel type; 0 outside 0-10.
LONG PixelTypeToNcType(LONG pixel_type);
/// The VARTYPE of a pixel type; VT_NULL outside 0-10.
VARTYPE PixelTypeToVariantType(LONG pixel_type);
/// The VARTYPE of a value of a netCDF type; VT_NULL for NC_STRING and unknown ids.
VARTYPE NcTypeToVariantType(LONG type_id);
/// The host field type of a column of a netCDF type (-1 for none).
LONG NcTypeToFieldType(LONG type_id);
/// The default VARTYPE of scale and offset of a variable of a netCDF type; none for NC_STRING
/// and unknown ids.
std::optional<VARTYPE> ScaleOffsetVariantType(LONG type_id);

/// Writes the default no-data value of a pixel type into `value` without clearing what it
/// held; S_OK, also for a pixel type outside 0-10, for which nothing is written.
HRESULT DefaultNoDataForPixelType(LONG pixel_type, VARIANT* value);

/// The netCDF type for a value of this VARTYPE; NC_INT for every VARTYPE without a row
/// (VT_BSTR, VT_DATE, VT_BOOL, VT_EMPTY ...). The caller's VARIANT is only read.
LONG VariantTypeToNcType(const VARIANT& value);

/// The netCDF type that a scale_factor of VARTYPE `scale_type` gives unpacked values; the
/// default type for a VARTYPE that chooses none.
LONG ScaledTypeId(LONG default_type, VARTYPE scale_type);

/// The netCDF type id and date flag of the column `field_name` of a host table or feature
/// class. Both outs are 0 first. E_POINTER for a null out; E_FAIL for a null owner or a name the
/// owner's field search does not find; S_OK otherwise, with type id 0 when the owner has no
/// field collection or the field's type has no netCDF type.
HRESULT FieldTypeToNcType(IClass* owner, BSTR field_name, LONG* type_id, LONG* date_flag);

}  // namespace vexo
