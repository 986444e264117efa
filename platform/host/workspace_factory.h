// The netCDF workspace factory's process-wide record of live workspaces (for tests; the
// factory itself is created by CLSID_NetCDFWorkspaceFactory, declared in workspace.h).
#pragma once

#include <cstddef>

#include "com/types.h"

namespace platform {
/// How many workspaces the factories hand out again for their "DATABASE" text.
NIMBARA_PLATFORM_API size_t LiveWorkspaceCount();
}  // namespace platform
