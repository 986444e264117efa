// How the coordinate-system readers read CF attributes: one element through the workspace's
// GetAttributeValue, and the two ways they turn a value into a number.
#pragma once

#include <optional>
#include <string_view>

#include "com/variant.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

/// One attribute element as GetAttributeValue answered it.
struct AttributeRead {
  HRESULT hr = static_cast<HRESULT>(0x80004005);
  qm::Variant value;

  bool Succeeded() const { return SUCCEEDED(hr); }
  /// Read, and neither empty nor null.
  bool Present() const { return Succeeded() && value.vt != VT_EMPTY && value.vt != VT_NULL; }
  /// The text of a text value; nothing for any other value.
  std::optional<std::u16string_view> Text() const {
    if (!Succeeded() || value.vt != VT_BSTR) return std::nullopt;
    return BstrView(value.bstrVal);
  }
};

/// Element `index` of an attribute of a variable. An empty variable name names no variable
/// here (the workspace would read the file's global attributes): the read fails with VT_NULL.
AttributeRead ReadAttribute(NetCDFWorkspace& workspace, std::u16string_view variable, std::u16string_view attribute,
                            LONG index = 0);

/// The value converted to a double as the user's default locale converts it; nothing when it
/// does not convert.
std::optional<double> UserLocaleNumber(const VARIANT& value);

/// The number of a projection parameter or meters_per_unit: any numeric VARTYPE (64-bit
/// integers included), or a text that is one decimal number; nothing for any other value.
std::optional<double> ParameterNumber(const VARIANT& value);

}  // namespace vexo
