// Values of netCDF attributes: texts (NC_CHAR cut at its first NUL, NC_STRING's first string)
// and numbers.
#pragma once

#include <string>
#include <vector>

#include <ncAtt.h>

#include "values/element_types.h"
#include "values/typed_read.h"

namespace vexo {
/// UTF-8 text of a text attribute; empty for other types. Library exceptions pass through.
std::string AttributeText(const netCDF::NcAtt& att);

/// Calls f(values) with all values of a numeric attribute, in the element type of its netCDF
/// type and read through that type's library overload; false, calling nothing, for text and
/// user-defined types. Library exceptions pass through.
template <class F>
bool WithAttributeNumbers(const netCDF::NcAtt& att, F&& f) {
  const int type = att.getType().getId();
  if (type == NC_CHAR) return false;
  return DispatchOnType(type, [&]<class T>() {
    std::vector<T> values(att.getAttLength());
    if (!values.empty()) att.getValues(LibraryPointer(values.data()));
    f(values);
  });
}
}  // namespace vexo
