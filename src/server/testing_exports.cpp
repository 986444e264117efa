// The test interface's wrappers over the server's internal functions (nimbara/testing.h).
#include "nimbara/testing.h"

#ifdef NIMBARA_TEST_API
#include "server/registration.h"

namespace vexo::testing {
int GuidToString(const GUID& guid, char16_t* buffer) { return vexo::GuidToString(guid, buffer); }
bool MapVersionedRegistryPath(const char16_t* path, char16_t* buffer, DWORD size) {
  return vexo::MapVersionedRegistryPath(path, buffer, size);
}
}  // namespace vexo::testing
#endif
