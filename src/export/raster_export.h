// The raster export: every band of a host raster into one data variable over (band, y, x) or
// (y, x) of a new CF netCDF-4 file, with cell-centre x and y, an optional band coordinate, CF
// georeferencing, chunks that follow the raster's blocks, optional deflate and a missing_value
// typed like the data; the pixels are streamed block by block through a raster cursor.
#pragma once

#include "com/variant.h"
#include "host/forward.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

/// Writes `raster` (IGeoDataset, IRasterBandCollection, IRasterDataset2, IDataset) into a new
/// file at the workspace's path. `variable_info`: element 0 the data variable's name, 1 its
/// units; `dimension_names`: elements 0 to 2 the x, y and band names (an element the array
/// lacks is empty). S_OK when every block was written. E_FAIL, no file, for a null argument
/// or a raster without IGeoDataset or IRasterBandCollection, and for an output that is no
/// local file; E_FAIL with the file as far as written for every later failure, a cancel and
/// any library error; E_OUTOFMEMORY when the coordinate arrays cannot be had.
[[nodiscard]] HRESULT ExportRaster(NetCDFWorkspace& workspace, IUnknown* raster, IStringArray* variable_info,
                                   IStringArray* dimension_names);

/// values[0..n-1] from `origin` by steps of `step`: ascending from origin, or (descending != 0)
/// from origin + (n - 1) * step down, each value the previous one plus or minus the step.
/// Nothing for n <= 0.
void FillCoordinates(double origin, int n, double step, double* values, int descending);

/// The data variable's netCDF type and missing_value of a raster's no-data value: an array
/// stands for its element 0; a VARTYPE of the missing_value table gives its type and the value
/// as missing_value; any other (VT_EMPTY, VT_NULL, text, ...) gives NC_UINT, NC_FLOAT or
/// NC_DOUBLE for the pixel types 7, 9 and 10, NC_INT for the others, and no missing_value.
struct ExportNoData {
  qm::Variant value;           // the no-data value the pixels are masked and written with
  int type_id = 0;             // the data variable's netCDF type
  bool has_missing_value = false;
};
[[nodiscard]] ExportNoData ChooseRasterNoData(const VARIANT& no_data, LONG pixel_type);

}  // namespace vexo
