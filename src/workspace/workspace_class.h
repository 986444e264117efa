// The class the class table's first row creates.
#pragma once

#include "workspace/netcdf_workspace.h"

namespace vexo {
using WorkspaceClass = NetCDFWorkspace;
}  // namespace vexo
