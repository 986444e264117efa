// Helpers the spatial-reference stand-in's files share.
#include "host/coordinate_system_objects.h"

#include <set>

namespace platform::crs {

bool AreValidParameters(const std::vector<ParameterData>& parameters) {
  if (parameters.size() > static_cast<size_t>(kProjectionParameterSlots)) return false;
  std::set<std::u16string_view> names;
  for (const ParameterData& p : parameters) {
    if (p.name.empty() || !IsValidName(p.name) || !std::isfinite(p.value)) return false;
    if (!names.insert(p.name).second) return false;
  }
  return true;
}

}  // namespace platform::crs
