// Pieces the catalog, mosaic and raster exports share.
#pragma once

#include <memory>
#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "export/dimension_values.h"
#include "host/arrays.h"
#include "host/pixel_block.h"
#include "host/pixel_block_cursor.h"
#include "host/raster_cursor.h"
#include "host/raster_info.h"
#include "host/table.h"
#include "host/table_sort.h"

namespace vexo {

class NetCDFWorkspace;

/// Closes an export's file under NetCDFAccessLock on every exit.
struct ExportFileCloser {
  std::unique_ptr<netCDF::NcFile>& file;
  ~ExportFileCloser();
};

/// Every element of a host string array.
[[nodiscard]] std::vector<std::u16string> StringsOf(IStringArray* array);

/// The dimension fields of an export: the caller's, or the object-id field appended to both
/// arrays when they list none (`given` false then).
struct DimensionFields {
  ComPtr<IStringArray> array;  // the caller's dimension-field array, the object-id field appended
  std::vector<std::u16string> fields, units;
  std::u16string oid_field;
  bool given = false;
};
[[nodiscard]] HRESULT ReadDimensionFields(ITable* table, IStringArray* fields, IStringArray* units,
                                          DimensionFields& out);

/// The rows of `table` sorted on the fields, the workspace's value lists collected from them
/// (CollectDimensionValues), and a cursor over the sorted rows for the items. E_FAIL when the
/// sort, the collection or a cursor fails.
[[nodiscard]] HRESULT SortAndCollect(NetCDFWorkspace& workspace, ITable* table, const DimensionFields& fields,
                                     ComPtr<ICursor>& items);

/// One dimension of a field: its name ("RecordID" for the object-id field), the field, its
/// units ("days since 1899-12-30" for a date) and the coordinate variable's type (NC_STRING
/// for texts; 0 when the fields were not given).
struct FieldDimension {
  std::string name, field, units;
  int type_id = 0;
};
/// E_FAIL for a field whose type has no netCDF type (a field the table lacks among them).
[[nodiscard]] HRESULT ReadFieldDimensions(ITable* table, const DimensionFields& fields,
                                          std::vector<FieldDimension>& out);

/// long_name, standard_name and units (when not empty) of a coordinate variable.
void PutNameAttributes(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable, const std::string& name,
                       const std::string& units);

/// units of the data variable: `units` when given, else the name of the reference's coordinate
/// unit; none when both are empty. The caller holds NetCDFAccessLock.
void PutDataUnits(const NetCDFWorkspace& workspace, const netCDF::NcVar& data, const std::string& units,
                  ISpatialReference* reference);

/// The attributes of a file without a projected or geographic reference: x and y get their
/// names and AxisUnitsForNames' units, the data variable its name. The caller holds
/// NetCDFAccessLock.
void PutUnreferencedAxisAttributes(const NetCDFWorkspace& workspace, const netCDF::NcVar& x, const std::string& x_name,
                                   const netCDF::NcVar& y, const std::string& y_name, const netCDF::NcVar& data,
                                   const std::string& variable_name);

/// The block size of a raster's storage; none (either side below 1) becomes 1024 x 256.
void StorageBlockSize(IRasterInfo* info, LONG& width, LONG& height);

/// The block the cursor stands on: its top-left column and row in the raster, its size and
/// its planes. E_FAIL when the cursor gives none of them, or a block of more than 2^31-1 cells.
struct CursorBlock {
  LONG column = 0, row = 0, width = 0, height = 0;
  ComPtr<IPixelBlock3> planes;
};
[[nodiscard]] HRESULT CurrentBlock(IRasterCursor* cursor, CursorBlock& block);

/// A raster cursor over `raster` by blocks of that size, the first block read. E_FAIL when it
/// cannot be made or set up over the raster.
[[nodiscard]] HRESULT OpenRasterCursor(IUnknown* raster, LONG block_width, LONG block_height,
                                       ComPtr<IRasterCursor>& cursor);
/// A pixel-block cursor over `raster` by blocks of that size, the first block read. E_FAIL
/// when it cannot be made or set up over the raster.
[[nodiscard]] HRESULT OpenPixelBlockCursor(IUnknown* raster, LONG block_width, LONG block_height,
                                           ComPtr<IPixelBlockCursor>& cursor);

}  // namespace vexo
