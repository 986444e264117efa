// The coordinate branches of two workspace queries: the index of a value in a variable, and
// the index range an address puts on a variable's values.
#pragma once

#include <ncVar.h>

#include <cstdint>

#include "com/variant.h"

namespace vexo {

class NetCDFWorkspace;

/// GetValueIndex of a variable: the index of `value` (a copy is searched; the caller's VARIANT
/// is not changed) among the variable's values, unpacked by its no-data pair and scale/offset,
/// and for time units compared as dates. -1 when nothing is found, the variable has no values
/// or its type no member. The caller holds NetCDFAccessLock; `variable` is the lookup of `name`.
int32_t SearchValueIndex(NetCDFWorkspace& workspace, BSTR name, const netCDF::NcVar& variable, const VARIANT& value);

/// GetVariableValues' range: narrows first..last to the index range that the workspace's http
/// or https address puts on the variable, when it puts one (NetCDFUtil's ParseIndexRange).
void NarrowToAddressRange(NetCDFWorkspace& workspace, BSTR name, int32_t& first, int32_t& last);

}  // namespace vexo
