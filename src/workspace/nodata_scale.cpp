// How a variable's stored values are to be read: its pixel type, its no-data pair
// (missing_value, _FillValue) and its scale/offset triple (scale_factor, add_offset).
#include <ncVarAtt.h>
#include <netcdf.h>

#include <string>
#include <type_traits>
#include <vector>

#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/element_types.h"
#include "values/element_variant.h"
#include "workspace/display_text.h"
#include "workspace/nc_text.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"
#include "workspace/value_read.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

bool HoldsValue(const VARIANT& v) { return v.vt != VT_EMPTY && v.vt != VT_NULL; }

// Element 0 of a numeric attribute with the VARTYPE of its type; nothing (VT_EMPTY) for an
// empty attribute or a type without a value VARTYPE.
qm::Variant ReadFirstElement(const netCDF::NcVarAtt& att) {
  qm::Variant value;
  const size_t length = att.getAttLength();
  if (length == 0) return value;
  WithAttributeNumbers(att, [&](const auto& values) { ElementVariant(values[0]).DetachTo(&value); });
  return value;
}

// One of scale_factor and add_offset: whether it counts as present, and its value (VT_R4
// `fallback` when it is absent or cannot be read). A text attribute counts only when it holds
// one decimal number, which is read as VT_R8.
struct PackingAttribute {
  bool present = false;
  qm::Variant value;
};

PackingAttribute ReadPackingAttribute(const netCDF::NcVar& variable, const char* name, float fallback) {
  PackingAttribute result;
  const auto atts = variable.getAtts();
  const auto found = atts.find(name);  // the exact name, as the library keys it
  if (found != atts.end()) {
    const netCDF::NcVarAtt& att = found->second;
    const int type = att.getType().getId();
    if (type == NC_CHAR || type == NC_STRING) {
      if (const auto number = TextAttributeNumber(std::string_view(AttributeText(att)))) {
        result.present = true;
        result.value = qm::Variant::R8(*number);
      }
    } else {
      result.present = true;
      try {
        result.value = ReadFirstElement(att);
      } catch (const netCDF::exceptions::NcException&) {
        result.value.Clear();  // present but unreadable: the default below stands in
      }
    }
  }
  if (!HoldsValue(result.value)) result.value = qm::Variant::R4(fallback);
  return result;
}

// The module's type change in place; its answer is not needed where the pair is completed.
void ChangeTypeInPlace(VARIANT* value, VARTYPE target) { VariantToDisplayText(value, value, target); }

qm::BString AttributeNameBstr(const NetCDFWorkspace& workspace, AttributeName name) {
  return qm::BString(qm::Utf8ToUtf16(workspace.AttributeNameText(name)));
}

}  // namespace

HRESULT NetCDFWorkspace::GetPixelType(BSTR variable, LONG* pixel_type, LONG* type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(pixel_type);
    CheckOut(type);
    return WithConnectedVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      const LONG id = var.getType().getId();
      LONG pixel = 0;
      if (id == 0 || !NcTypeToPixelType(id, &pixel)) return E_FAIL;
      *pixel_type = pixel;
      *type = id;
      return S_OK;
    });
  });
}

HRESULT NetCDFWorkspace::GetMissingValues(BSTR variable, VARIANT* missing_value, VARIANT* fill_value,
                                          VARIANT_BOOL* missing_valid, VARIANT_BOOL* fill_valid) {
  return Boundary([&]() -> HRESULT {
    CheckOut(missing_value);
    CheckOut(fill_value);
    CheckOut(missing_valid);
    CheckOut(fill_valid);
    LONG pixel = 0, type = 0;
    if (FAILED(GetPixelType(variable, &pixel, &type))) return E_FAIL;

    // The pair is built here and handed out whole; the caller's VARIANTs are empty and are
    // overwritten, not cleared.
    qm::Variant values[2];
    bool from_text[2] = {false, false};
    const AttributeName names[2] = {kMissingValue, kFillValue};
    for (int i = 0; i < 2; ++i) {
      qm::BString name = AttributeNameBstr(*this, names[i]);
      if (FAILED(GetAttributeValue(variable, name.get(), 0, &values[i]))) values[i].Clear();
      if (values[i].vt == VT_BSTR) {
        // Decided before the pair fills in: a text that is no number is no value at all.
        const auto number = TextAttributeNumber(BstrView(values[i].bstrVal));
        values[i] = number ? qm::Variant::R8(*number) : qm::Variant::Null();
        from_text[i] = number.has_value();
      }
    }
    const bool has[2] = {HoldsValue(values[0]), HoldsValue(values[1])};
    if (has[0] != has[1]) {
      const int from = has[0] ? 0 : 1;
      values[1 - from] = values[from];
      from_text[1 - from] = from_text[from];
    }
    bool valid[2] = {true, true};
    for (int i = 0; i < 2; ++i) {
      if (!HoldsValue(values[i])) {
        values[i].Clear();
        DefaultNoDataForPixelType(pixel, &values[i]);
        valid[i] = HoldsValue(values[i]);
      }
    }
    // A no-data value written as text is a number of the variable's own type (kept as a double
    // when that type cannot hold it); numeric attributes keep their own VARTYPE.
    const VARTYPE vartype = NcTypeToVariantType(type);
    for (const int i : {1, 0}) {
      if (from_text[i]) {
        qm::Variant changed(values[i]);
        if (SUCCEEDED(VariantToDisplayText(&changed, &changed, vartype))) values[i] = std::move(changed);
      }
      ConvertStringVariant(values[i], vartype, &values[i]);
    }

    values[0].DetachTo(missing_value);
    values[1].DetachTo(fill_value);
    *missing_valid = valid[0] ? VARIANT_TRUE : VARIANT_FALSE;
    *fill_valid = valid[1] ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::GetScaleOffset(BSTR variable, VARIANT* scale, VARIANT* offset,
                                        VARIANT_BOOL* has_scale_offset) {
  return Boundary([&]() -> HRESULT {
    CheckOut(scale);
    CheckOut(offset);
    CheckOut(has_scale_offset);
    *has_scale_offset = VARIANT_FALSE;
    return WithConnectedVariable(
        *this, BstrView(variable),
        [&](const netCDF::NcVar& var) -> HRESULT {
          const std::optional<VARTYPE> default_type = ScaleOffsetVariantType(var.getType().getId());

          PackingAttribute factor = ReadPackingAttribute(var, AttributeNameText(kScaleFactor), 1.0f);
          PackingAttribute addend = ReadPackingAttribute(var, AttributeNameText(kAddOffset), 0.0f);
          if (!factor.present && !addend.present) {
            if (default_type) {
              ChangeTypeInPlace(&addend.value, *default_type);
              ChangeTypeInPlace(&factor.value, *default_type);
            }
          } else if (!addend.present) {
            ChangeTypeInPlace(&addend.value, factor.value.vt);
          } else if (!factor.present) {
            ChangeTypeInPlace(&factor.value, addend.value.vt);
          }

          const bool same_type = factor.value.vt == addend.value.vt;
          factor.value.DetachTo(scale);
          addend.value.DetachTo(offset);
          *has_scale_offset = (factor.present || addend.present) ? VARIANT_TRUE : VARIANT_FALSE;
          return same_type ? S_OK : S_FALSE;
        },
        S_FALSE);
  });
}

}  // namespace vexo
