/*
 * Reads one attribute element into a variant, and turns variants into doubles either through the
 * locale-aware text conversion or through a direct numeric read that falls back to parsing text.
 */
#include "crs/attribute_reads.h"

#include "workspace/display_text.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

AttributeRead ReadAttribute(NetCDFWorkspace& workspace, std::u16string_view variable, std::u16string_view attribute,
                            LONG index) {
  AttributeRead read;
  read.value = qm::Variant::Null();
  if (variable.empty()) return read;
  qm::BString variable_text(variable), attribute_text(attribute);
  // The VT_NULL set above stands only for the unread case; the workspace gets a cleared variant to
  // fill.
  read.value.Clear();
  read.hr = workspace.GetAttributeValue(variable_text.get(), attribute_text.get(), index, &read.value);
  return read;
}

std::optional<double> UserLocaleNumber(const VARIANT& value) {
  qm::Variant source(value), number;
  if (FAILED(VariantToDisplayText(&number, &source, VT_R8)) || number.vt != VT_R8) return std::nullopt;
  return number.dblVal;
}

std::optional<double> ParameterNumber(const VARIANT& value) {
  if (const std::optional<double> number = NumericValue(value)) return number;
  if (value.vt == VT_BSTR) return TextAttributeNumber(BstrView(value.bstrVal));
  return std::nullopt;
}

}  // namespace vexo
