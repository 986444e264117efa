// The texts of a list of dimension values, dates for a time variable: the value lists of
// NetCDFUtil show them to users.
#pragma once

#include "com/types.h"
#include "host/arrays.h"
#include "nimbara/interfaces.h"

namespace vexo {

class NetCDFUtil;

/// One text per value of `values` in a new string array (`*texts`, IStringArray, owned by the
/// caller): a date text for the values of a time variable, else the number or text of the
/// value. E_FAIL for a null ws or list, E_POINTER for a null out.
HRESULT FormatTimeValues(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR variable, IVariantArray* values,
                         IUnknown** texts);

}  // namespace vexo
