// The class the class table's first row creates.
#pragma once

#include "nimbara/clsids.h"
#include "server/placeholder.h"

namespace vexo {
inline constexpr PlaceholderInfo kWorkspacePlaceholderInfo{
    u"NetCDFWorkspace", &CLSID_NetCDFWorkspace, u"\"vexoDataSourcesNetCDF.NetCDFWorkspace\"", u"\"netcdf.hlp\""};
using WorkspaceClass = Placeholder<kWorkspacePlaceholderInfo>;
}  // namespace vexo
