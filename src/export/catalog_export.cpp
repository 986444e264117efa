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
#include "export/dimension_values.h"
#include "export/export_file.h"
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
#include "qmbase/utf.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/write_pixel_buffer.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

constexpr LONG kDefaultBlockWidth = 1024;
constexpr LONG kDefaultBlockHeight = 256;

struct FileCloser {
  std::unique_ptr<netCDF::NcFile>& file;
  ~FileCloser() {
    CriticalSectionLock lock(NetCDFAccessLock);
    file.reset();
  }
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::u16string> Texts(IStringArray* array) {
  LONG count = 0;
  (void)array->get_Count(&count);
  std::vector<std::u16string> texts;
  for (LONG i = 0; i < count; ++i) {
    qm::BString text;
    (void)array->get_Element(i, text.put());
    texts.emplace_back(text.get() ? BstrView(text.get()) : std::u16string_view());
  }
  return texts;
}

/// What the export reads of one catalog item.
struct Item {
  ComPtr<IUnknown> raster;  // the full raster the cursor runs over
  LONG bands = 0, columns = 0, rows = 0;
  double xmin = 0.0, ymin = 0.0, cell_width = 0.0, cell_height = 0.0;
  LONG block_width = 0, block_height = 0;
  qm::Variant no_data;
};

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
  (void)props->get_NoDataValue(&item.no_data);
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
  (void)info->get_BlockWidth(&item.block_width);
  (void)info->get_BlockHeight(&item.block_height);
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
                   const Names& names, const std::vector<std::u16string>& fields,
                   const std::vector<std::u16string>& units, const std::u16string& oid_field, bool fields_given,
                   const DimensionValueLists& lists, const Item& first, LONG first_pixel_type, Layout& layout) {
  layout.no_data = ChooseRasterNoData(first.no_data, first_pixel_type);
  layout.has_band_dimension = !names.band.empty() || first.bands > 1;
  layout.bands = first.bands;
  const std::string band_name = names.band.empty() ? std::string("Band") : names.band;
  layout.block_width = first.block_width > 0 && first.block_height > 0 ? first.block_width : kDefaultBlockWidth;
  layout.block_height = first.block_width > 0 && first.block_height > 0 ? first.block_height : kDefaultBlockHeight;

  const double x0 = first.xmin + first.cell_width / 2.0;
  const double y0 = first.ymin + first.cell_height / 2.0;
  const int descending = ((y0 + (first.rows - 1) * first.cell_height) - y0) >= 0.0 ? 1 : 0;
  std::vector<double> x_values(static_cast<size_t>(std::max<LONG>(first.columns, 0)));
  std::vector<double> y_values(static_cast<size_t>(std::max<LONG>(first.rows, 0)));
  FillCoordinates(x0, first.columns, first.cell_width, x_values.data(), 0);
  FillCoordinates(y0, first.rows, first.cell_height, y_values.data(), descending);

  // The field types, read from the table before the library is entered.
  struct FieldDimension {
    std::string name, field, units;
    LONG type_id = 0;
  };
  std::vector<FieldDimension> field_dimensions;
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDimension fd;
    fd.field = qm::Utf16ToUtf8(fields[i]);
    fd.name = qm::EqualsNoCase(fields[i], oid_field) ? std::string("RecordID") : fd.field;
    fd.units = i < units.size() ? qm::Utf16ToUtf8(units[i]) : std::string();
    if (fields_given) {
      LONG date_flag = 0;
      if (FAILED(FieldTypeToNcType(table, qm::BString(fields[i]).get(), &fd.type_id, &date_flag)) || fd.type_id == 0)
        return E_FAIL;
      if (date_flag != 0) fd.units = "days since 1899-12-30";
      if (fd.type_id == NC_CHAR) fd.type_id = NC_STRING;  // one text per entry
    }
    field_dimensions.push_back(std::move(fd));
  }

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
  for (size_t i = 0; i < field_dimensions.size(); ++i) {
    const netCDF::NcDim dim = file.addDim(field_dimensions[i].name, lists.Count(i));
    dims.push_back(dim);
    coordinate_vars.push_back(fields_given ? file.addVar(field_dimensions[i].name,
                                                         netCDF::NcType(field_dimensions[i].type_id), dim)
                                           : netCDF::NcVar());
  }
  if (layout.has_band_dimension) dims.push_back(band_var.getDim(0));
  dims.push_back(y_dim);
  dims.push_back(x_dim);
  layout.data = file.addVar(names.variable, netCDF::NcType(layout.no_data.type_id), dims);
  if (layout.data.isNull()) return E_FAIL;
  // Slices and areas that no item covers read as missing, not as the library's default fill.
  if (layout.no_data.has_missing_value) layout.data.setFill(true, NoDataBytes(layout.no_data.value));

  std::vector<size_t> chunks(dims.size(), 1);
  chunks[dims.size() - 2] = static_cast<size_t>(std::min(first.rows, layout.block_height));
  chunks[dims.size() - 1] = static_cast<size_t>(std::min(first.columns, layout.block_width));
  ApplyChunkingAndCompression(layout.data, chunks, ExportDeflateLevel(workspace));

  int32_t georeferenced = 0;
  ComPtr<ISpatialReference> reference;
  (void)WriteRasterCoordinateAttributes(workspace, file, layout.data, x_var, y_var, geo, &georeferenced,
                                        reference.put());
  std::string data_units = names.units;
  if (data_units.empty()) {
    qm::BString unit_name;
    GetCoordinateUnitName(reference.get(), unit_name);
    if (unit_name.get() != nullptr) data_units = qm::Utf16ToUtf8(BstrView(unit_name.get()));
  }
  const std::string long_name = workspace.AttributeNameText(kLongName);
  const std::string standard_name = workspace.AttributeNameText(kStandardName);
  const std::string units_name = workspace.AttributeNameText(kUnits);
  if (!data_units.empty()) layout.data.putAtt(units_name, data_units);
  if (layout.has_band_dimension) {
    band_var.putAtt(long_name, band_name);
    band_var.putAtt(standard_name, band_name);
  }
  if (georeferenced == 0) {
    std::string x_units, y_units;
    AxisUnitsForNames(names.x, names.y, x_units, y_units);
    x_var.putAtt(long_name, names.x);
    x_var.putAtt(standard_name, names.x);
    if (!x_units.empty()) x_var.putAtt(units_name, x_units);
    y_var.putAtt(long_name, names.y);
    y_var.putAtt(standard_name, names.y);
    if (!y_units.empty()) y_var.putAtt(units_name, y_units);
    layout.data.putAtt(long_name, names.variable);
    layout.data.putAtt(standard_name, names.variable);
  }
  for (size_t i = 0; i < coordinate_vars.size(); ++i) {
    if (coordinate_vars[i].isNull()) continue;
    coordinate_vars[i].putAtt(long_name, field_dimensions[i].field);
    coordinate_vars[i].putAtt(standard_name, field_dimensions[i].field);
    if (!field_dimensions[i].units.empty()) coordinate_vars[i].putAtt(units_name, field_dimensions[i].units);
  }
  for (size_t i = 0; i < coordinate_vars.size(); ++i) {
    if (coordinate_vars[i].isNull()) continue;
    (void)WriteVariantValues(lists.Values(i), coordinate_vars[i], workspace.ExportNoDataValue());
  }
  if (layout.no_data.has_missing_value) PutMissingValue(workspace, layout.data, layout.no_data);
  return S_OK;
}

/// Every block of the item's raster into its slice.
HRESULT WriteItem(const Layout& layout, const Item& item, const std::vector<size_t>& slice) {
  if (!layout.has_band_dimension && item.bands > 1) return E_FAIL;  // no band dimension to hold them
  ComPtr<IRasterCursorInit> init;
  if (FAILED(qm::QmCreateInstance(CLSID_RasterCursor, init.put())) || !init) return E_FAIL;
  ComPtr<IPnt> block_size;
  if (FAILED(qm::QmCreateInstance(CLSID_Pnt, block_size.put())) || !block_size) return E_FAIL;
  (void)block_size->SetCoords(layout.block_width, layout.block_height);
  if (FAILED(init->InitByRaster(item.raster.get(), block_size.get()))) return E_FAIL;
  const auto cursor = init.As<IRasterCursor>();
  if (!cursor) return E_FAIL;

  const size_t n = slice.size();
  const size_t d = n + (layout.has_band_dimension ? 3 : 2);
  std::vector<size_t> start(d, 0), count(d, 1);
  std::copy(slice.begin(), slice.end(), start.begin());
  VARIANT_BOOL more = VARIANT_TRUE;
  do {
    ComPtr<IPnt> top_left;
    ComPtr<IPixelBlock> block;
    if (FAILED(cursor->get_TopLeft(top_left.put())) || !top_left || FAILED(cursor->get_PixelBlock(block.put())) ||
        !block)
      return E_FAIL;
    double column = 0.0, row = 0.0;
    if (FAILED(top_left->QueryCoords(&column, &row))) return E_FAIL;
    LONG w = 0, h = 0;
    if (FAILED(block->get_Width(&w)) || FAILED(block->get_Height(&h))) return E_FAIL;
    const auto planes = block.As<IPixelBlock3>();
    if (!planes) return E_FAIL;
    for (LONG b = 0; b < item.bands; ++b) {
      LONG pixel_type = -1;
      if (FAILED(planes->get_PixelType(b, &pixel_type))) return E_FAIL;
      BandArrays arrays;
      if (FAILED(arrays.Open(planes.get(), b))) return E_FAIL;
      if (layout.has_band_dimension) start[n] = static_cast<size_t>(b);
      start[d - 2] = static_cast<size_t>(static_cast<LONG>(row));
      start[d - 1] = static_cast<size_t>(static_cast<LONG>(column));
      count[d - 2] = static_cast<size_t>(h);
      count[d - 1] = static_cast<size_t>(w);
      // Cells the mask marks become missing_value in the variable's type, whatever the item's
      // own no-data value or pixel type.
      const uint8_t* cell_mask = layout.no_data.has_missing_value ? arrays.mask() : nullptr;
      bool written = false;
      {
        CriticalSectionLock lock(NetCDFAccessLock);
        written = WriteMaskedPixelBufferOfPixelType(pixel_type, arrays.pixels(), cell_mask, w * h,
                                                    layout.no_data.value, layout.data, layout.no_data.type_id, start,
                                                    count);
      }
      if (!written) return E_FAIL;
    }
    if (FAILED(cursor->Next(&more))) return E_FAIL;
  } while (more == VARIANT_TRUE);
  return S_OK;
}

}  // namespace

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
  FileCloser closer{file};
  return Boundary([&]() -> HRESULT {
    if (dataset == nullptr || variable_info == nullptr || dimension_names == nullptr) return E_FAIL;
    LONG type = 0;
    if (SUCCEEDED(dataset->get_Type(&type)) && type == platform::kDatasetTypeMosaicDataset) return E_NOTIMPL;
    if (dimension_fields == nullptr || dimension_units == nullptr) return E_FAIL;
    const auto geo = QueryAs<IGeoDataset>(dataset);
    const auto catalog = QueryAs<IRasterCatalog>(dataset);
    const auto table = QueryAs<ITable>(dataset);
    if (!catalog || !table) return E_FAIL;

    if (FAILED(CreateExportFile(workspace, file)) || !file) return E_FAIL;

    qm::BString oid_name;
    if (FAILED(table->get_OIDFieldName(oid_name.put())) || oid_name.get() == nullptr) return E_FAIL;
    const std::u16string oid_field(BstrView(oid_name.get()));
    std::vector<std::u16string> fields = Texts(dimension_fields);
    const bool fields_given = !fields.empty();
    if (!fields_given) {
      // The caller's arrays keep the appended object-id field, as the host expects.
      (void)dimension_fields->Add(oid_name.get());
      (void)dimension_units->Add(qm::BString(u"").get());
      fields.push_back(oid_field);
    }
    const std::vector<std::u16string> units = Texts(dimension_units);
    const Names names{ElementOf(variable_info, 0), ElementOf(variable_info, 1), ElementOf(dimension_names, 0),
                      ElementOf(dimension_names, 1), ElementOf(dimension_names, 2)};

    ComPtr<ITableSort> sort;
    if (FAILED(qm::QmCreateInstance(CLSID_TableSort, sort.put())) || !sort) return E_FAIL;
    std::u16string joined;
    for (size_t i = 0; i < fields.size(); ++i) joined += (i == 0 ? u"" : u", ") + fields[i];
    if (FAILED(sort->put_Fields(qm::BString(joined).get())) || FAILED(sort->putref_Table(table.get())) ||
        FAILED(sort->Sort(nullptr)))
      return E_FAIL;
    ComPtr<ICursor> collect_rows;
    if (FAILED(sort->get_Rows(collect_rows.put())) || !collect_rows) return E_FAIL;
    DimensionValueLists lists;
    if (FAILED(lists.Collect(collect_rows.get(), fields, workspace.ExportNoDataValue()))) return E_FAIL;
    ComPtr<ICursor> items;
    if (FAILED(sort->get_Rows(items.put())) || !items) return E_FAIL;

    ExportProgress progress(workspace);
    progress.Begin(u"Exporting rasters from raster catalog...", static_cast<long long>(lists.RowCount()));
    Layout layout;
    bool defined = false;
    for (;;) {
      ComPtr<IRow> row;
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
      if (!defined) {
        LONG pixel_type = -1;
        {
          const auto bands = QueryAs<IRasterBandCollection>(raster_dataset.get());
          ComPtr<IRasterBand> band0;
          if (FAILED(bands->Item(0, band0.put())) || !band0) return E_FAIL;
          const auto props = band0.As<IRasterProps>();
          if (!props || FAILED(props->get_PixelType(&pixel_type))) return E_FAIL;
        }
        if (FAILED(DefineFile(workspace, *file, table.get(), geo.get(), names, fields, units, oid_field, fields_given,
                              lists, item, pixel_type, layout)))
          return E_FAIL;
        defined = true;
      }
      if (FAILED(WriteItem(layout, item, *slice))) return E_FAIL;
    }
  });
}

}  // namespace vexo
