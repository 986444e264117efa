/*
 * Translates type codes by linear search of the constexpr tables in the header. Lookups that start
 * from a netCDF id share NcTypeRowOf, which falls back to a sentinel row, so its callers read a
 * column without a null test. Lookups that start from a pixel type share PixelRowOf, which gives
 * null, so each caller picks its own fallback. FieldTypeToNcType alone calls into host objects, to
 * find a column's field type before it searches its table.
 */
#include "workspace/type_maps.h"

#include "com/com_ptr.h"
#include "host/fields.h"

namespace vexo {
namespace {

const PixelTypeRow* PixelRowOf(LONG pixel_type) {
  for (const PixelTypeRow& row : kPixelTypeTable) {
    if (row.pixel_type == pixel_type) return &row;
  }
  return nullptr;
}

}  // namespace

const NcTypeRow& NcTypeRowOf(LONG type_id) {
  for (const NcTypeRow& row : kNcTypeTable) {
    if (row.type_id == type_id) return row;
  }
  return kUnknownNcType;
}

// The way back can differ: NC_CHAR gives pixel type 4, and PixelTypeToNcType(4) gives NC_BYTE. A
// null `pixel_type` is accepted when just the answer matters.
bool NcTypeToPixelType(LONG type_id, LONG* pixel_type) {
  const NcTypeRow& row = NcTypeRowOf(type_id);
  if (!row.pixel_type) return false;
  if (pixel_type) *pixel_type = *row.pixel_type;
  return true;
}

LONG PixelTypeToNcType(LONG pixel_type) {
  const PixelTypeRow* row = PixelRowOf(pixel_type);
  return row ? row->type_id : 0;
}

VARTYPE PixelTypeToVariantType(LONG pixel_type) {
  const PixelTypeRow* row = PixelRowOf(pixel_type);
  return row ? row->vartype : static_cast<VARTYPE>(VT_NULL);
}

VARTYPE NcTypeToVariantType(LONG type_id) { return NcTypeRowOf(type_id).vartype; }

LONG NcTypeToFieldType(LONG type_id) { return NcTypeRowOf(type_id).field_type; }

std::optional<VARTYPE> ScaleOffsetVariantType(LONG type_id) { return NcTypeRowOf(type_id).scale_offset_type; }

HRESULT DefaultNoDataForPixelType(LONG pixel_type, VARIANT* value) {
  const PixelTypeRow* row = PixelRowOf(pixel_type);
  if (row == nullptr || value == nullptr) return S_OK;
  // The tag must name the union member written below: pixel type 5 sets VT_UI2, and 65535.0 goes
  // to uiVal as 65535.
  value->vt = row->vartype;
  switch (row->vartype) {
    case VT_UI1:
      value->bVal = static_cast<BYTE>(row->no_data);
      break;
    case VT_I1:
      value->cVal = static_cast<CHAR>(row->no_data);
      break;
    case VT_UI2:
      value->uiVal = static_cast<USHORT>(row->no_data);
      break;
    case VT_I2:
      value->iVal = static_cast<SHORT>(row->no_data);
      break;
    case VT_UI4:
      value->ulVal = static_cast<ULONG>(row->no_data);
      break;
    case VT_I4:
      value->lVal = static_cast<LONG>(row->no_data);
      break;
    case VT_R4:
      value->fltVal = static_cast<float>(row->no_data);
      break;
    // VT_R8, pixel type 10, is the one VARTYPE of kPixelTypeTable left for this branch.
    default:
      value->dblVal = row->no_data;
      break;
  }
  return S_OK;
}

LONG VariantTypeToNcType(const VARIANT& value) {
  for (const VariantTypeRow& row : kVariantTypeTable) {
    if (row.vartype == value.vt) return row.type_id;
  }
  return NC_INT;
}

LONG ScaledTypeId(LONG default_type, VARTYPE scale_type) {
  for (const VariantTypeRow& row : kVariantTypeTable) {
    // Without the `scaled` test a VT_INT scale would turn an NC_SHORT default into NC_INT; with it
    // the default stays.
    if (row.scaled && row.vartype == scale_type) return row.type_id;
  }
  return default_type;
}

HRESULT FieldTypeToNcType(IClass* owner, BSTR field_name, LONG* type_id, LONG* date_flag) {
  if (type_id == nullptr || date_flag == nullptr) return E_POINTER;
  *type_id = 0;
  *date_flag = 0;
  if (owner == nullptr) return E_FAIL;
  LONG index = -1;
  owner->FindField(field_name, &index);  // its answer is the index; the HRESULT says no more
  if (index < 0) return E_FAIL;
  ComPtr<IFields> fields;
  // From here on the column exists, so a failing read is S_OK with type id 0. Callers must test
  // the id as well as the HRESULT.
  if (FAILED(owner->get_Fields(fields.put())) || !fields) return S_OK;
  ComPtr<IField> field;
  if (FAILED(fields->get_Field(index, field.put())) || !field) return S_OK;
  LONG field_type = -1;
  if (FAILED(field->get_Type(&field_type))) return S_OK;
  for (const FieldTypeRow& row : kFieldTypeTable) {
    if (row.field_type == field_type) {
      *type_id = row.type_id;
      *date_flag = row.is_date ? 1 : 0;
      break;
    }
  }
  return S_OK;
}

}  // namespace vexo
