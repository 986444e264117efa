// nchost describe: the coordinate system of a variable.
#pragma once

#include "com/variant.h"

struct INetCDFWorkspace;

/// Prints the kind and projection text of the coordinate system of a variable that has a
/// grid_mapping attribute or lies on longitude and latitude, with its last two dimensions as
/// x and y. Prints nothing for other variables.
void DescribeCoordinateSystem(INetCDFWorkspace* workspace, BSTR variable);
