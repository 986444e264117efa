// The test interface's wrappers over the units subsystem (nimbara/testing.h).
#include "nimbara/testing.h"

#ifdef NIMBARA_TEST_API
#include "units/time_units.h"

namespace vexo::testing {
bool ParseTimeUnits(int32_t flags, std::string_view units, TimeUnitCode* code, CalendarDate* reference) {
  return vexo::ParseTimeUnits(flags, units, code, reference);
}
}  // namespace vexo::testing
#endif
