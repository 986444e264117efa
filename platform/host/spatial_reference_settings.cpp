/*
 * Gives the settings calls a reference recorded, found by a runtime cast; null or another type
 * yields none.
 */
#include "host/spatial_reference_settings.h"

#include "host/coordinate_system_objects.h"

namespace platform {

std::vector<std::string> RecordedSettings(ISpatialReference* reference) {
  auto* recorder = dynamic_cast<crs::ReferenceRecord*>(reference);
  return recorder ? recorder->Calls() : std::vector<std::string>{};
}

}  // namespace platform
