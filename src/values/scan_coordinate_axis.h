// ScanCoordinateAxis: the smallest and largest coordinate value of one raster axis and the step
// between neighbouring values, for an axis whose steps are even within one percent.
#pragma once

#include <ncVar.h>

#include "com/types.h"
#include "host/arrays.h"

namespace vexo {

class NetCDFWorkspace;

/// The answer of a scan: minimum and maximum (the centres of the outermost cells) and the
/// absolute step (0 for an axis of a single value, which has no step).
struct AxisScan {
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;
};

/// GetRasterGeometry's dispatcher: scans `variable`, found under `own_name`, with the member of
/// `effective_type` (NC_BYTE and NC_CHAR member 1, ids 3-11 by the element table). The values
/// are read in the stored type (NC_CHAR through the text read) and unpacked into the effective
/// type. One run is the values along `scan_dimension`
/// at the slice that the selections fix; when a dimension bears `other_name`, every row along it
/// (its selected one only, when selected) is a run, and the steps of all runs form one chain.
/// Each step must lie within one percent of the one before it, and be finite.
/// False, `*scan` untouched, when no member serves the type, the dimensions, slice, no-data
/// pair or scale/offset cannot be had, a read fails, the axis has no value, a value is a NaN
/// or equals a no-data value (compared as stored; of an integer type only when the variable
/// declares missing_value or _FillValue), or a step is uneven, NaN or infinite. Throws HResultError(E_OUTOFMEMORY) for a run beyond the memory
/// budget. The caller holds NetCDFAccessLock.
[[nodiscard]] bool ScanCoordinateAxisByType(int effective_type, NetCDFWorkspace& workspace,
                                            const netCDF::NcVar& variable, IStringArray* selection_names,
                                            ILongArray* selection_indices, BSTR own_name, BSTR other_name,
                                            BSTR scan_dimension, AxisScan* scan);

}  // namespace vexo
