// The mosaic dataset export: every item of a mosaic's catalog placed by its extent into the
// mosaic's grid, in the slice of its own field values, of one data variable over (dimension
// fields..., band, y, x) whose type, missing_value and _FillValue follow the chosen no-data
// value; and the three pieces it needs: the no-data choice, the prefill and the spatial-
// reference test.
#pragma once

#include <netcdf>
#include <vector>

#include "com/unknown.h"
#include "host/arrays.h"
#include "host/spatial_reference.h"
#include "host/table.h"
#include "host/workspace.h"

namespace vexo {

class NetCDFWorkspace;

/// Writes the mosaic `dataset` into a new file at the workspace's path (the arguments as for
/// ExportRasterCatalog). S_OK when the items were written, also after a cancel (the items
/// written so far). E_FAIL, no file, for a null argument, a dataset without its mosaic view or
/// raster information, or a cell size that is not positive and finite; ChooseExportNoData's
/// failure, no file; E_FAIL with the file as far as written for a no-data value of no pixel
/// type, a band dimension without a name, an item that cannot be read or whose extent cannot be
/// brought into the mosaic's spatial reference, and any library error; E_OUTOFMEMORY.
[[nodiscard]] HRESULT ExportMosaicDataset(NetCDFWorkspace& workspace, IDataset* dataset, IStringArray* variable_info,
                                          IStringArray* dimension_names, IStringArray* dimension_fields,
                                          IStringArray* dimension_units);

/// The no-data value of the export: the mosaic's own (its raster information's, else its
/// mosaic raster's; an array's element 0), replaced by -9999 in the mosaic's pixel type (the
/// unsigned types by the bit pattern: 55537, 4294957297) unless some item's band 0 range holds
/// that value as stored; 8-bit and other pixel types keep their own. E_FAIL for a null argument or a dataset
/// without its mosaic view or raster information; the catalog search's failure.
[[nodiscard]] HRESULT ChooseExportNoData(IDataset* dataset, ITable* catalog, VARIANT& no_data);

/// Writes `no_data` (read as the element type of `pixel_type`) over the y-x plane of every band
/// at index 0 of every leading dimension, in tiles of at most 1024 x 256. Its band entry of
/// `count` becomes 1, y and x the last tile's size. Nothing for a pixel type outside 0 to 10.
/// The caller holds NetCDFAccessLock; the library's errors reach it.
HRESULT FillVariableWithNoData(const netCDF::NcVar& data, int pixel_type, const VARIANT& no_data,
                               bool has_band_dimension, std::vector<size_t>& count);

/// Whether two spatial references are the same: both unknown (null or the unknown system);
/// for two known ones the first host test that applies: b's projected comparison when a is
/// projected, a's comparison (option 0), else a's general equality (IClone), which a
/// reference without it fails.
[[nodiscard]] bool SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b);

}  // namespace vexo
