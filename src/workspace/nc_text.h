// Text values of netCDF attributes: NC_CHAR cut at its first NUL, NC_STRING's first string.
#pragma once

#include <string>

#include <ncAtt.h>

namespace vexo {
/// UTF-8 text of a text attribute; empty for other types. Library exceptions pass through.
std::string AttributeText(const netCDF::NcAtt& att);
}  // namespace vexo
