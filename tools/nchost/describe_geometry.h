// The raster geometry line of `nchost describe`.
#pragma once

#include "nimbara/interfaces.h"

/// For a variable whose last two dimensions both have coordinate variables, prints the raster
/// geometry of that x and y pair (columns, rows, cell size, the extent of the cell centres) or
/// why it has none.
void DescribeRasterGeometry(INetCDFWorkspace* workspace, INetCDFWorkspaceImpl* impl, BSTR variable);
