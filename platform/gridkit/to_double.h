// Gridkit, the host's raster base library: its text-to-number function.
#pragma once

#include <string_view>

#include "com/types.h"

namespace gridkit {
/// The leading decimal number of a text as the C locale reads it ('.' as the point, an
/// optional sign and exponent, blanks before it skipped); 0.0 when the text starts with none.
NIMBARA_PLATFORM_API double ToDouble(std::u16string_view text);
}  // namespace gridkit
