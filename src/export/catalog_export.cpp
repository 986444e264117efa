/*
 * Writes the rasters of a catalog into one netCDF variable, each at the slice its row's field
 * values select. ExportRasterCatalog creates the file, has the rows sorted and their distinct
 * values collected, then walks the rows. ReadItem gathers a row's raster, grid and no-data value;
 * DefineFile turns the first such item into dimensions, variables and attributes, kept in a
 * Layout; WriteItem copies the blocks of that item and of the later ones. The value lists must
 * exist before DefineFile runs, and the Layout before WriteItem. Both functions take
 * NetCDFAccessLock around their library calls, while pixels are read from the host outside it.
 */
#include "export/catalog_export.h"

#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <netcdf>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "crs/cf_writers.h"
#include "export/catalog_parts.h"
#include "export/dimension_values.h"
#include "export/export_file.h"
#include "export/mosaic_export.h"
#include "export/raster_export.h"
#include "export/raster_export_parts.h"
#include "gridkit/raster_band_interfaces.h"
#include "gridkit/raster_interfaces.h"
#include "host/memory_catalog.h"
#include "host/pixel_block.h"
#include "host/raster_cursor.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "host/table_sort.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/write_pixel_buffer.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

/// What the export reads of one catalog item.
struct Item {
  ComPtr<IUnknown> raster;  // the full raster the cursor runs over
  LONG bands = 0, columns = 0, rows = 0;
  double xmin = 0.0, ymin = 0.0, cell_width = 0.0, cell_height = 0.0;
  LONG block_width = 0, block_height = 0;
  qm::Variant no_data;
  LONG pixel_type = -1;
  bool has_pixel_type = false;  // band 0 told its pixel type
};

// Band 0 stands for the whole item: its size, extent, pixel type and no-data value are the ones
// taken. On E_FAIL the item may be partly filled.
HRESULT ReadItem(IRasterDataset* dataset, Item& item) {
  const auto bands = QueryAs<IRasterBandCollection>(dataset);
  const auto dataset2 = QueryAs<IRasterDataset2>(dataset);
  if (!bands || !dataset2) return E_FAIL;
  if (FAILED(dataset2->CreateFullRaster(item.raster.put())) || !item.raster) return E_FAIL;
  if (FAILED(bands->get_Count(&item.bands))) return E_FAIL;
  ComPtr<IRasterBand> band0;
  if (FAILED(bands->Item(0, band0.put())) || !band0) return E_FAIL;
  const auto props = band0.As<IRasterProps>();
  if (!props) return E_FAIL;
  ComPtr<IEnvelope> extent;
  double xmax = 0.0, ymax = 0.0;
  if (FAILED(props->get_Width(&item.columns)) || FAILED(props->get_Height(&item.rows)) ||
      FAILED(props->get_Extent(extent.put())) || !extent ||
      FAILED(extent->QueryCoords(&item.xmin, &item.ymin, &xmax, &ymax)))
    return E_FAIL;
  // A missing pixel type is noted, not refused: DefineFile needs it from the first item, while
  // WriteItem asks each block for the type of its bands.
  item.has_pixel_type = SUCCEEDED(props->get_PixelType(&item.pixel_type));
  (void)props->get_NoDataValue(&item.no_data);
  // A band with IRasterBandImpl supplies a computed no-data value in place of the property's. The
  // variant is cleared first because an out parameter is overwritten, which would leak a value
  // that owns memory.
  if (const auto impl = band0.As<IRasterBandImpl>()) {
    item.no_data.Clear();
    (void)impl->ComputeNoDataValue(&item.no_data);
  }
  const auto raw_blocks = item.raster.As<IRawBlocks>();
  ComPtr<IRasterInfo> info;
  if (!raw_blocks || FAILED(raw_blocks->get_RasterInfo(info.put())) || !info) return E_FAIL;
  ComPtr<IPnt> cell;
  if (FAILED(info->get_CellSize(cell.put())) || !cell || FAILED(cell->QueryCoords(&item.cell_width, &item.cell_height)))
    return E_FAIL;
  StorageBlockSize(info.get(), item.block_width, item.block_height);
  return S_OK;
}

/// The file's layout, made with the first item.
struct Layout {
  netCDF::NcVar data;
  ExportNoData no_data;
  bool has_band_dimension = false;
  LONG bands = 0;
  LONG block_width = 0, block_height = 0;
};

struct Names {
  std::string variable, units, x, y, band;
};

HRESULT DefineFile(NetCDFWorkspace& workspace, netCDF::NcFile& file, ITable* table, IGeoDataset* geo,
                   const Names& names, const DimensionFields& fields, const DimensionValueLists& lists,
                   const Item& first, Layout& layout) {
  layout.no_data = ChooseRasterNoData(first.no_data, first.pixel_type);
  // A band name asks for the dimension even with one band; several bands need it even without a
  // name, and it is then called Band. With neither, WriteItem refuses an item of more than one
  // band.
  layout.has_band_dimension = !names.band.empty() || first.bands > 1;
  layout.bands = first.bands;
  const std::string band_name = names.band.empty() ? std::string("Band") : names.band;
  layout.block_width = first.block_width;
  layout.block_height = first.block_height;

  // Coordinates are cell centres, half a cell in from the corner: xmin 100 with cells 10 wide
  // starts at 105.
  const double x0 = first.xmin + first.cell_width / 2.0;
  const double y0 = first.ymin + first.cell_height / 2.0;
  // Raster rows run from the top down, so y has to start at its largest value. With ymin 0, 3 rows
  // and height 10, y0 is 5 and the last centre 25; the difference of 20 gives 1. A single row has
  // difference 0 and also gives 1.
  const int descending = ((y0 + (first.rows - 1) * first.cell_height) - y0) >= 0.0 ? 1 : 0;
  std::vector<double> x_values(static_cast<size_t>(std::max<LONG>(first.columns, 0)));
  std::vector<double> y_values(static_cast<size_t>(std::max<LONG>(first.rows, 0)));
  FillCoordinates(x0, first.columns, first.cell_width, x_values.data(), 0);
  FillCoordinates(y0, first.rows, first.cell_height, y_values.data(), descending);

  // The field types, read from the table before the library is entered.
  std::vector<FieldDimension> field_dimensions;
  if (FAILED(ReadFieldDimensions(table, fields, field_dimensions))) return E_FAIL;

  CriticalSectionLock lock(NetCDFAccessLock);
  std::vector<netCDF::NcDim> dims;
  netCDF::NcVar band_var;
  if (layout.has_band_dimension) {
    const netCDF::NcDim band_dim = file.addDim(band_name, static_cast<size_t>(first.bands));
    band_var = file.addVar(band_name, netCDF::ncInt, band_dim);
    std::vector<int32_t> numbers(static_cast<size_t>(first.bands));
    FillIndexSequence(first.bands, numbers.data());
    if (!numbers.empty()) band_var.putVar(numbers.data());
  }
  const netCDF::NcDim x_dim = file.addDim(names.x, static_cast<size_t>(first.columns));
  const netCDF::NcVar x_var = file.addVar(names.x, netCDF::ncDouble, x_dim);
  const netCDF::NcDim y_dim = file.addDim(names.y, static_cast<size_t>(first.rows));
  const netCDF::NcVar y_var = file.addVar(names.y, netCDF::ncDouble, y_dim);
  if (!x_values.empty()) x_var.putVar(x_values.data());
  if (!y_values.empty()) y_var.putVar(y_values.data());
  std::vector<netCDF::NcVar> coordinate_vars;
  // Without given fields there is a dimension but no coordinate variable. A null NcVar takes its
  // place, so that index i means the same field in coordinate_vars, field_dimensions and lists.
  for (size_t i = 0; i < field_dimensions.size(); ++i) {
    const netCDF::NcDim dim = file.addDim(field_dimensions[i].name, lists.Count(i));
    dims.push_back(dim);
    coordinate_vars.push_back(
        fields.given ? file.addVar(field_dimensions[i].name, netCDF::NcType(field_dimensions[i].type_id), dim)
                     : netCDF::NcVar());
  }
  // This order fixes the index layout WriteItem relies on: fields, then band, y and x, with x
  // varying fastest.
  if (layout.has_band_dimension) dims.push_back(band_var.getDim(0));
  dims.push_back(y_dim);
  dims.push_back(x_dim);
  layout.data = file.addVar(names.variable, netCDF::NcType(layout.no_data.type_id), dims);
  if (layout.data.isNull()) return E_FAIL;
  // Slices and areas that no item covers read as missing, not as the library's default fill.
  if (layout.no_data.has_missing_value) layout.data.setFill(true, NoDataBytes(layout.no_data.value));

  // A chunk covers one index in each field and band dimension and one block in y and x, cut to the
  // raster because netCDF refuses a chunk longer than a fixed dimension. Blocks 1024 wide and 256
  // high over 800 columns and 600 rows give chunks of 256 by 800.
  std::vector<size_t> chunks(dims.size(), 1);
  chunks[dims.size() - 2] = static_cast<size_t>(std::min(first.rows, layout.block_height));
  chunks[dims.size() - 1] = static_cast<size_t>(std::min(first.columns, layout.block_width));
  ApplyChunkingAndCompression(layout.data, chunks, ExportDeflateLevel(workspace));

  // Stays 0 unless the call below reports a projected or geographic reference. That call's result
  // is not checked, so reference may still be null when PutDataUnits gets it.
  int32_t georeferenced = 0;
  ComPtr<ISpatialReference> reference;
  (void)WriteRasterCoordinateAttributes(workspace, file, layout.data, x_var, y_var, geo, &georeferenced,
                                        reference.put());
  PutDataUnits(workspace, layout.data, names.units, reference.get());
  if (layout.has_band_dimension) PutNameAttributes(workspace, band_var, band_name, std::string());
  if (georeferenced == 0) {
    PutUnreferencedAxisAttributes(workspace, x_var, names.x, y_var, names.y, layout.data, names.variable);
  }
  for (size_t i = 0; i < coordinate_vars.size(); ++i) {
    if (coordinate_vars[i].isNull()) continue;
    PutNameAttributes(workspace, coordinate_vars[i], field_dimensions[i].field, field_dimensions[i].units);
  }
  // A coordinate variable left unwritten would show the fill as the field's values.
  for (size_t i = 0; i < coordinate_vars.size(); ++i) {
    if (coordinate_vars[i].isNull()) continue;
    if (FAILED(WriteVariantValues(lists.Values(i), coordinate_vars[i], workspace.ExportNoDataValue()))) return E_FAIL;
  }
  if (layout.no_data.has_missing_value) PutMissingValue(workspace, layout.data, layout.no_data);
  return S_OK;
}

/// Every block of the item's raster into its slice.
HRESULT WriteItem(const Layout& layout, const Item& item, const std::vector<size_t>& slice) {
  if (!layout.has_band_dimension && item.bands > 1) return E_FAIL;  // no band dimension to hold them
  ComPtr<IPixelBlockCursor> cursor;
  // Reads by the layout's block size, not the item's own, so that later items are also written
  // along the file's chunks.
  if (FAILED(OpenPixelBlockCursor(item.raster.get(), layout.block_width, layout.block_height, cursor))) return E_FAIL;

  const size_t n = slice.size();
  // Two fields and a band dimension give n = 2 and d = 5: start holds field 0, field 1, band, row,
  // column. Counts stay 1 except in the last two places, so one write touches one slice and one
  // band.
  const size_t d = n + (layout.has_band_dimension ? 3 : 2);
  std::vector<size_t> start(d, 0), count(d, 1);
  std::copy(slice.begin(), slice.end(), start.begin());
  // The cursor already stands on its first block when opened, so the loop reads before it moves.
  VARIANT_BOOL more = VARIANT_TRUE;
  do {
    CursorBlock block;
    if (FAILED(CurrentBlock(cursor.get(), block))) return E_FAIL;
    const LONG w = block.width, h = block.height;
    for (LONG b = 0; b < item.bands; ++b) {
      LONG pixel_type = -1;
      if (FAILED(block.planes->get_PixelType(b, &pixel_type))) return E_FAIL;
      // Lives for one band, so its destructor ends the access to the block's arrays before the
      // next band and before the cursor moves, also on a failed return.
      BandArrays arrays;
      if (FAILED(arrays.Open(block.planes.get(), b, w * h, pixel_type))) return E_FAIL;
      if (layout.has_band_dimension) start[n] = static_cast<size_t>(b);
      // Row and column count from the item's own top-left corner. An item with fewer cells or
      // bands than the first leaves the remainder of its slice unwritten.
      start[d - 2] = static_cast<size_t>(block.row);
      start[d - 1] = static_cast<size_t>(block.column);
      count[d - 2] = static_cast<size_t>(h);
      count[d - 1] = static_cast<size_t>(w);
      // Cells the mask marks become missing_value in the variable's type, whatever the item's
      // own no-data value or pixel type.
      const uint8_t* cell_mask = layout.no_data.has_missing_value ? arrays.mask() : nullptr;
      bool written = false;
      {
        CriticalSectionLock lock(NetCDFAccessLock);
        written = WriteMaskedPixelBufferOfPixelType(pixel_type, arrays.pixels(), cell_mask, w * h, layout.no_data.value,
                                                    layout.data, layout.no_data.type_id, start, count);
      }
      if (!written) return E_FAIL;
    }
    if (FAILED(cursor->Next(&more))) return E_FAIL;
  } while (more == VARIANT_TRUE);
  return S_OK;
}

}  // namespace

// One recognised name settles both axes: x "Lon" with y "row" gives degrees_east and
// degrees_north. Names are compared whole, so "lon_1" does not match.
void AxisUnitsForNames(const std::string& x_name, const std::string& y_name, std::string& x_units,
                       std::string& y_units) {
  const std::string x = Lower(x_name), y = Lower(y_name);
  const bool longitude = x == "lon" || x == "long" || x == "longitude";
  const bool latitude = y == "lat" || y == "latitude";
  x_units = longitude || latitude ? "degrees_east" : "meter";
  y_units = longitude || latitude ? "degrees_north" : "meter";
}

void FillIndexSequence(int n, int32_t* values) {
  for (int i = 0; i < n; ++i) values[i] = i + 1;
}

HRESULT ExportRasterCatalog(NetCDFWorkspace& workspace, IDataset* dataset, IStringArray* variable_info,
                            IStringArray* dimension_names, IStringArray* dimension_fields,
                            IStringArray* dimension_units) {
  std::unique_ptr<netCDF::NcFile> file;
  // Declared after file and outside the lambda: it is destroyed first and closes the file under
  // the lock once Boundary has returned, whichever way the export ended.
  ExportFileCloser closer{file};
  return Boundary([&]() -> HRESULT {
    if (dataset == nullptr || variable_info == nullptr || dimension_names == nullptr) return E_FAIL;
    LONG type = 0;
    // Tested before the field and unit arrays, so a mosaic dataset is passed on even when those
    // are null, and before a file is created here.
    if (SUCCEEDED(dataset->get_Type(&type)) && type == platform::kDatasetTypeMosaicDataset)
      return ExportMosaicDataset(workspace, dataset, variable_info, dimension_names, dimension_fields, dimension_units);
    if (dimension_fields == nullptr || dimension_units == nullptr) return E_FAIL;
    const auto geo = QueryAs<IGeoDataset>(dataset);
    const auto catalog = QueryAs<IRasterCatalog>(dataset);
    const auto table = QueryAs<ITable>(dataset);
    if (!catalog || !table) return E_FAIL;

    if (FAILED(CreateExportFile(workspace, file)) || !file) return E_FAIL;

    DimensionFields fields;
    if (FAILED(ReadDimensionFields(table.get(), dimension_fields, dimension_units, fields))) return E_FAIL;
    const Names names{ElementOf(variable_info, 0), ElementOf(variable_info, 1), ElementOf(dimension_names, 0),
                      ElementOf(dimension_names, 1), ElementOf(dimension_names, 2)};

    ComPtr<ICursor> items;
    // Has to precede DefineFile, which takes its dimension lengths from the lists, and the loop,
    // which looks up slices in them.
    if (FAILED(SortAndCollect(workspace, table.get(), fields, items))) return E_FAIL;
    const DimensionValueLists& lists = *workspace.DimensionValues();

    ExportProgress progress(workspace);
    progress.Begin(u"Exporting rasters from raster catalog...", static_cast<long long>(lists.RowCount()));
    Layout layout;
    bool defined = false;
    for (;;) {
      ComPtr<IRow> row;
      // Ends the export; a catalog without rows leaves here before DefineFile has run.
      if (items->NextRow(row.put()) != S_OK || !row) return S_OK;
      if (!progress.Continue()) return E_FAIL;
      progress.Step();
      int64_t oid = 0;
      if (FAILED(RowObjectId(row.get(), &oid))) continue;
      const std::vector<size_t>* slice = lists.SliceOf(oid);
      if (slice == nullptr) continue;  // a row the lists could not take has no slice
      const auto catalog_item = row.As<IRasterCatalogItem>();
      ComPtr<IRasterDataset> raster_dataset;
      if (!catalog_item || FAILED(catalog_item->get_RasterDataset(raster_dataset.put())) || !raster_dataset)
        return E_FAIL;
      Item item;
      if (FAILED(ReadItem(raster_dataset.get(), item))) return E_FAIL;
      // The first row with a slice sets the grid, type and chunks; rows skipped above do not
      // count. Its pixel type is required because ChooseRasterNoData is given it to settle the
      // variable's type.
      if (!defined) {
        if (!item.has_pixel_type ||
            FAILED(DefineFile(workspace, *file, table.get(), geo.get(), names, fields, lists, item, layout)))
          return E_FAIL;
        defined = true;
      }
      if (FAILED(WriteItem(layout, item, *slice))) return E_FAIL;
    }
  });
}

}  // namespace vexo
