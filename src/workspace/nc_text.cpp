/*
 * Reads a netCDF attribute as a C++ string, with one branch for each of the two text types and an
 * empty result otherwise.
 */
#include "workspace/nc_text.h"

#include <netcdf.h>

#include <ncType.h>

#include <vector>

namespace vexo {

std::string AttributeText(const netCDF::NcAtt& att) {
  const int type = att.getType().getId();
  const size_t length = att.getAttLength();
  if (type == NC_CHAR) {
    std::string text(length, '\0');
    if (length > 0) att.getValues(text.data());
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
  }
  if (type == NC_STRING) {
    if (length == 0) return {};
    std::vector<char*> strings(length, nullptr);
    att.getValues(strings.data());
    std::string first = strings[0] ? strings[0] : "";
    // The library allocated these strings, so they are freed here, after the first has been
    // copied.
    nc_free_string(length, strings.data());
    return first;
  }
  return {};
}

}  // namespace vexo
