// The raster catalog export: every item of a host raster catalog into the slice of one data
// variable over (dimension fields..., band, y, x) that its own field values choose, with the
// fields' distinct values as coordinate variables, the first item's grid, CF georeferencing,
// chunks that follow the first item's blocks, optional deflate, and missing_value with a
// _FillValue of the same value.
#pragma once

#include <cstdint>

#include "com/unknown.h"
#include "host/arrays.h"
#include "host/workspace.h"

namespace vexo {

class NetCDFWorkspace;

/// Writes the catalog `dataset` (IRasterCatalog, ITable, IGeoDataset) into a new file at the
/// workspace's path. `variable_info`: the data variable's name and units; `dimension_names`:
/// the x, y and band names; `dimension_fields` and `dimension_units`: the catalog fields that
/// become dimensions and their units (none: the object-id field, appended to both arrays).
/// S_OK when every item was written (also for a catalog without items: the file then holds only
/// the global attributes). E_FAIL, no file, for a null argument or a dataset without the
/// catalog interface or table; a mosaic dataset (type 29) is exported by ExportMosaicDataset; E_FAIL with the file as
/// far as written for a cancel, an item without a raster, an item that does not fit the first item's grid and any
/// library error; E_OUTOFMEMORY.
[[nodiscard]] HRESULT ExportRasterCatalog(NetCDFWorkspace& workspace, IDataset* dataset, IStringArray* variable_info,
                                          IStringArray* dimension_names, IStringArray* dimension_fields,
                                          IStringArray* dimension_units);

/// The units of x and y when the spatial reference is neither projected nor geographic:
/// "degrees_east" and "degrees_north" when x is a longitude name (lon, long, longitude) or y
/// a latitude name (lat, latitude), without regard to case; "meter" for both otherwise.
void AxisUnitsForNames(const std::string& x_name, const std::string& y_name, std::string& x_units,
                       std::string& y_units);

/// values[0..n-1] = 1, 2, ..., n; nothing for n <= 0.
void FillIndexSequence(int n, int32_t* values);

}  // namespace vexo
