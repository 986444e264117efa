// GetValue's last step: the value read from a time coordinate handed out as its date.
#pragma once

#include "com/variant.h"

namespace vexo {
class NetCDFWorkspace;

/// When `variable` is a time coordinate of the workspace (GetTimeProperties answers S_OK),
/// replaces the value read for it (`read` being the read's answer) by ValueToDate of a new
/// NetCDFUtil and answers with that; otherwise answers `read` with `value` as it is. A failed
/// read is answered as it is. The caller holds NetCDFAccessLock.
HRESULT TimeValueAsDate(NetCDFWorkspace& workspace, BSTR variable, HRESULT read, VARIANT* value);
}  // namespace vexo
