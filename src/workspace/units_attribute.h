// The name of the units attribute in a workspace, for the operations outside the workspace that
// read a variable's units through its interface.
#pragma once

#include "nimbara/interfaces.h"
#include "qmbase/string.h"

namespace vexo {

/// The workspace's name of the units attribute; "units" for a workspace of another module.
qm::BString UnitsAttributeName(INetCDFWorkspace* workspace);

}  // namespace vexo
