// The coordinate system of a variable, from its grid mapping and its x and y coordinates.
#pragma once

#include "com/types.h"
#include "host/coordinate_systems.h"

namespace vexo {

class NetCDFWorkspace;

/// The workspace's GetSpatialReference, read through GetAttributeValue (which takes
/// NetCDFAccessLock for each read). E_POINTER for a null out; the unknown system's creation
/// failure; otherwise S_OK and a system the caller owns (the unknown one when nothing better
/// can be made).
HRESULT ReadSpatialReference(NetCDFWorkspace& workspace, BSTR variable, BSTR x_name, BSTR y_name,
                             ISpatialReference** reference);

}  // namespace vexo
