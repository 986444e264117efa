// Stored time values to dates and back by a variable's time description.
#pragma once

#include <optional>
#include <string>

#include "com/variant.h"
#include "host/forward.h"

namespace vexo {

/// A numeric VARIANT as a double, as VariantToDouble reads it: VT_I1 ... VT_UI8, VT_INT,
/// VT_UINT, VT_R4, VT_R8 and VT_DATE (VT_UI8 as unsigned). Nothing for any other VARTYPE.
[[nodiscard]] std::optional<double> VariantNumber(const VARIANT& value);

/// The "units" and "calendar" texts of a time description; a key that is absent or holds no
/// text gives an empty text.
struct TimeDescriptionTexts {
  std::u16string units;
  std::u16string calendar;
};
[[nodiscard]] TimeDescriptionTexts ReadTimeDescription(IPropertySet* time_description);

}  // namespace vexo
