/*
 * Copies a host raster into a new netCDF file, band by band and block by block. ExportRaster
 * settles the names, extent, cell size and no-data value first, because the no-data value decides
 * the type of the data variable. It then defines the dimensions, variables, chunks and attributes
 * under one hold of NetCDFAccessLock, and finally walks a raster cursor, taking the lock again for
 * each write. The no-data choice made at the start is carried through to missing_value, masking
 * and the pixel writer, so these agree. The helpers outside the unnamed namespaces serve the
 * catalog export too.
 */
#include "export/raster_export.h"

#include <netcdf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <netcdf>
#include <string>
#include <vector>

#include "com/visit_number.h"
#include "crs/cf_writers.h"
#include "export/catalog_parts.h"
#include "export/export_file.h"
#include "export/raster_export_parts.h"
#include "export/record_dimensions.h"
#include "gridkit/raster_band_interfaces.h"
#include "gridkit/raster_functions.h"
#include "gridkit/raster_interfaces.h"
#include "host/arrays.h"
#include "host/names.h"
#include "host/persist.h"
#include "host/pixel_block.h"
#include "host/raster_cursor.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "qmbase/utf.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "server/unknown.h"
#include "values/write_pixel_buffer.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

// Class ids that IsMaskedSource looks for. A match makes BandNoData compute the value even if the
// band has one, and makes ExportRaster mask each block before writing it.
constexpr CLSID kMaskedFactories[] = {
    make_guid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"),
    make_guid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"),
};

}  // namespace

/// Element `index` of a host string array as UTF-8; empty when the array does not hold it.
std::string ElementOf(IStringArray* array, LONG index) { return qm::Utf16ToUtf8(StringElement(array, index)); }

/// Whether the raster's workspace factory is one of those whose rasters are masked. A missing
/// link of the name chain means a source that is not masked.
bool IsMaskedSource(IUnknown* raster) {
  // The class id is reached link by link: dataset, full name, dataset name, workspace name,
  // factory. Both the HRESULT and the pointer are tested at each link, so a call that succeeds
  // without giving an object also ends in false.
  const auto dataset = QueryAs<IDataset>(raster);
  ComPtr<IName> full_name;
  if (!dataset || FAILED(dataset->get_FullName(full_name.put())) || !full_name) return false;
  const auto dataset_name = full_name.As<IDatasetName>();
  ComPtr<IWorkspaceName> workspace_name;
  if (!dataset_name || FAILED(dataset_name->get_WorkspaceName(workspace_name.put())) || !workspace_name) return false;
  ComPtr<IWorkspaceFactory> factory;
  if (FAILED(workspace_name->get_WorkspaceFactory(factory.put())) || !factory) return false;
  CLSID clsid{};
  bool known = false;
  // IPersist is asked first; IClassID is the fallback when the factory lacks IPersist or its
  // GetClassID fails.
  if (const auto persist = factory.As<IPersist>()) known = SUCCEEDED(persist->GetClassID(&clsid));
  if (!known) {
    if (const auto identity = factory.As<IClassID>()) known = SUCCEEDED(identity->get_CLSID(&clsid));
  }
  if (!known) return false;
  // A CLSID is 16 bytes without padding, so comparing the raw bytes is an exact test of equality.
  return std::any_of(std::begin(kMaskedFactories), std::end(kMaskedFactories),
                     [&](const CLSID& masked) { return std::memcmp(&masked, &clsid, sizeof clsid) == 0; });
}

namespace {

/// The no-data value of band 0: its own, computed instead when it has none or the source is
/// masked (kept as read when the band cannot compute one).
qm::Variant BandNoData(IRasterBand* band, IRasterProps* props, bool masked) {
  // The result of the read is ignored: if a failure leaves the value empty, the test below sends
  // it on to be computed.
  qm::Variant value;
  (void)props->get_NoDataValue(&value);
  // An array value is neither VT_EMPTY nor VT_NULL, so for an unmasked source it passes through
  // here and ChooseRasterNoData takes its element 0.
  if (value.vt == VT_EMPTY || value.vt == VT_NULL || masked) {
    if (const auto impl = QueryAs<IRasterBandImpl>(band)) (void)impl->ComputeNoDataValue(&value);
  }
  return value;
}

}  // namespace

// Returns a pointer into `v` itself, without conversion, so it is valid only while the VARIANT
// lives unchanged. The width follows the VARTYPE: VT_I2 gives the 2 bytes of iVal, VT_R8 the 8
// bytes of dblVal.
const void* NoDataBytes(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return &v.cVal;
    case VT_UI1: return &v.bVal;
    case VT_I2: return &v.iVal;
    case VT_UI2: return &v.uiVal;
    case VT_I4: return &v.lVal;
    case VT_INT: return &v.intVal;
    case VT_UI4: return &v.ulVal;
    case VT_UINT: return &v.uintVal;
    case VT_I8: return &v.llVal;
    case VT_UI8: return &v.ullVal;
    case VT_R4: return &v.fltVal;
    case VT_R8: return &v.dblVal;
    default: return nullptr;
  }
}

/// missing_value as one value of the data variable's type, from the no-data VARIANT's bytes.
void PutMissingValue(const NetCDFWorkspace& workspace, const netCDF::NcVar& data, const ExportNoData& no_data) {
  // The library reads one element of type_id straight from these bytes, so type_id must have been
  // derived from this same value, as ChooseRasterNoData does when it sets has_missing_value.
  // Without bytes no attribute is written.
  const void* bytes = NoDataBytes(no_data.value);
  if (bytes == nullptr) return;
  data.putAtt(workspace.AttributeNameText(kMissingValue), netCDF::NcType(no_data.type_id), 1, bytes);
}

// Origin 0.5, n 3 and step 1 give 0.5, 1.5, 2.5 ascending and 2.5, 1.5, 0.5 descending. `origin`
// is the lowest value in both cases when the step is positive.
void FillCoordinates(double origin, int n, double step, double* values, int descending) {
  if (n <= 0 || values == nullptr) return;
  if (descending == 0) {
    double value = origin;
    for (int i = 0; i < n; ++i) {
      values[i] = value;
      value += step;
    }
    return;
  }
  double value = origin;
  // Climbs to the top value by repeated addition, not by one multiplication, so the rounding is
  // that of the ascending run.
  for (int i = 1; i < n; ++i) value += step;
  for (int i = 0; i < n; ++i) {
    values[i] = value;
    value -= step;
  }
}

// The type follows the no-data value before the pixel type: a VT_R8 value makes a double variable
// even for a raster of integers. The pixel type decides only when the value is not a number.
ExportNoData ChooseRasterNoData(const VARIANT& no_data, LONG pixel_type) {
  ExportNoData chosen;
  // VT_ARRAY is a flag combined with the element's type, hence the bit test instead of a
  // comparison.
  if ((no_data.vt & VT_ARRAY) != 0) {
    (void)gridkit::GetSafeArrayElement(no_data, 0, &chosen.value);
  } else {
    chosen.value = qm::Variant(no_data);
  }
  if (IsNumberVartype(chosen.value.vt)) {
    chosen.type_id = static_cast<int>(VariantTypeToNcType(chosen.value));
    chosen.has_missing_value = true;
    return chosen;
  }
  // No value of a netCDF type: the pixels keep their own range, without a missing_value.
  chosen.type_id = pixel_type == 7 ? NC_UINT : pixel_type == 9 ? NC_FLOAT : pixel_type == 10 ? NC_DOUBLE : NC_INT;
  return chosen;
}

// Everything runs inside Boundary, which turns exceptions from the netCDF library or an allocation
// into an HRESULT. Failures before CreateExportFile leave no file; later ones leave what was
// written so far.
HRESULT ExportRaster(NetCDFWorkspace& workspace, IUnknown* raster, IStringArray* variable_info,
                     IStringArray* dimension_names) {
  std::unique_ptr<netCDF::NcFile> file;
  // Declared after `file`, which it refers to, and outside the lambda: it is destroyed first,
  // while `file` still exists, on every way out.
  ExportFileCloser closer{file};
  return Boundary([&]() -> HRESULT {
    // 1-4. Arguments and the source's extent and bands, before the file exists.
    if (raster == nullptr || variable_info == nullptr || dimension_names == nullptr) return E_FAIL;
    const auto geo = QueryAs<IGeoDataset>(raster);
    if (!geo) return E_FAIL;
    const std::string variable_name = ElementOf(variable_info, 0);
    const std::string units_given = ElementOf(variable_info, 1);
    const std::string x_name = ElementOf(dimension_names, 0);
    const std::string y_name = ElementOf(dimension_names, 1);
    std::string band_name = ElementOf(dimension_names, 2);
    ComPtr<IEnvelope> extent;
    if (FAILED(geo->get_Extent(extent.put())) || !extent) return E_FAIL;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    if (FAILED(extent->QueryCoords(&xmin, &ymin, &xmax, &ymax))) return E_FAIL;
    const auto bands = QueryAs<IRasterBandCollection>(raster);
    if (!bands) return E_FAIL;

    // 5. The file and its global attributes.
    HRESULT hr = CreateExportFile(workspace, file);
    if (FAILED(hr)) return E_FAIL;

    LONG band_count = 0;
    if (FAILED(bands->get_Count(&band_count))) return E_FAIL;
    // A given name makes the dimension even for a single band, and several bands force it even
    // without a name. One unnamed band gives (y, x); three unnamed bands give (Band, y, x).
    const bool has_band_dimension = !band_name.empty() || band_count > 1;
    if (has_band_dimension && band_name.empty()) band_name = "Band";

    // 7-11. The full raster, its cell size, band 0 and the no-data value.
    const auto raster_dataset = QueryAs<IRasterDataset2>(raster);
    ComPtr<IUnknown> full;
    if (!raster_dataset || FAILED(raster_dataset->CreateFullRaster(full.put())) || !full) return E_FAIL;
    const auto cell_size = full.As<IRasterCellSize>();
    if (!cell_size) return E_FAIL;
    const bool masked = IsMaskedSource(raster);
    double cell_width = 0.0, cell_height = 0.0;
    if (FAILED(cell_size->QueryCellSize(&cell_width, &cell_height))) return E_FAIL;
    // The extent's corner is the edge of a cell, while the coordinates are cell centres: xmin 100
    // with cells 10 wide starts at 105.
    const double x_origin = xmin + 0.5 * cell_width;
    const double y_origin = ymin + 0.5 * cell_height;
    ComPtr<IRasterBand> band0;
    if (FAILED(bands->Item(0, band0.put())) || !band0) return E_FAIL;
    const auto props = band0.As<IRasterProps>();
    if (!props) return E_FAIL;
    LONG columns = 0, rows = 0, pixel_type = 0;
    if (FAILED(props->get_Width(&columns)) || FAILED(props->get_Height(&rows)) ||
        FAILED(props->get_PixelType(&pixel_type)))
      return E_FAIL;
    // Row 0 of the raster is its top, so y has to run downwards to match the pixels. With ymin 0,
    // height 10 and 3 rows the origin is 5 and the span 20, which gives 25, 15, 5. A single row
    // has span 0 and counts as descending, with the same one value.
    const double y_span = (y_origin + (rows - 1) * cell_height) - y_origin;
    const int descending = y_span >= 0.0 ? 1 : 0;  // NaN counts as ascending
    const ExportNoData no_data = ChooseRasterNoData(BandNoData(band0.get(), props.get(), masked), pixel_type);

    // The block size of the raster's storage; none becomes 1024 x 256.
    const auto raw_blocks = full.As<IRawBlocks>();
    ComPtr<IRasterInfo> info;
    if (!raw_blocks || FAILED(raw_blocks->get_RasterInfo(info.put())) || !info) return E_FAIL;
    // One block size serves the chunks, the cursor and the progress count, so the blocks written
    // follow the chunks of the file. The progress count divides by both numbers, so neither may be
    // 0.
    LONG block_width = 0, block_height = 0;
    StorageBlockSize(info.get(), block_width, block_height);

    // The clamp keeps a negative size from becoming a huge unsigned one in the cast.
    std::vector<double> x_values(static_cast<size_t>(std::max<LONG>(columns, 0)));
    std::vector<double> y_values(static_cast<size_t>(std::max<LONG>(rows, 0)));
    FillCoordinates(x_origin, columns, cell_width, x_values.data(), 0);
    FillCoordinates(y_origin, rows, cell_height, y_values.data(), descending);

    // Lives outside the locked scope because the block loop below writes through it.
    netCDF::NcVar data;
    {
      // The netCDF library is not thread-safe, so all definitions, attributes and coordinates are
      // written under this lock. It is released before the cursor starts reading.
      CriticalSectionLock lock(NetCDFAccessLock);
      std::vector<netCDF::NcDim> dims;
      if (has_band_dimension) {
        const netCDF::NcDim band_dim = file->addDim(band_name, static_cast<size_t>(band_count));
        const netCDF::NcVar band_var = file->addVar(band_name, netCDF::ncInt, band_dim);
        band_var.putAtt(workspace.AttributeNameText(kLongName), band_name);
        std::vector<int> numbers(static_cast<size_t>(band_count));
        // The coordinate counts bands from 1, while the index along the dimension counts from 0:
        // band index 0 carries the number 1.
        for (LONG b = 0; b < band_count; ++b) numbers[static_cast<size_t>(b)] = static_cast<int>(b + 1);
        band_var.putVar(numbers.data());
        dims.push_back(band_dim);
      }
      const netCDF::NcDim x_dim = file->addDim(x_name, static_cast<size_t>(columns));
      const netCDF::NcVar x_var = file->addVar(x_name, netCDF::ncDouble, x_dim);
      const netCDF::NcDim y_dim = file->addDim(y_name, static_cast<size_t>(rows));
      const netCDF::NcVar y_var = file->addVar(y_name, netCDF::ncDouble, y_dim);
      if (x_var.isNull() || y_var.isNull()) return E_FAIL;
      // The order is band, y, x whatever the order of definition: the last dimension varies
      // fastest, and the writes below rely on x being last and y next to last.
      dims.push_back(y_dim);
      dims.push_back(x_dim);
      data = file->addVar(variable_name, netCDF::NcType(no_data.type_id), dims);
      if (data.isNull()) return E_FAIL;

      // 15. Chunks of the raster's blocks, clipped to the raster.
      std::vector<size_t> chunks(dims.size(), 1);
      // A chunk may not be larger than a fixed dimension: 100 rows with blocks of 256 give chunks
      // of 100. The band entry stays 1, so a chunk holds a single band. Chunking and compression
      // have to be set before any data is written.
      chunks[dims.size() - 2] = static_cast<size_t>(std::min(rows, block_height));
      chunks[dims.size() - 1] = static_cast<size_t>(std::min(columns, block_width));
      ApplyChunkingAndCompression(data, chunks, ExportDeflateLevel(workspace));

      // 16. Georeferencing and units.
      data.putAtt(workspace.AttributeNameText(kLongName), variable_name);
      int32_t georeferenced = 0;
      // Filled by the call below and needed by PutDataUnits, so the georeferencing comes before
      // the units. Its result is ignored: a raster that cannot be georeferenced is still exported.
      ComPtr<ISpatialReference> reference;
      (void)WriteRasterCoordinateAttributes(workspace, *file, data, x_var, y_var, geo.get(), &georeferenced,
                                            reference.put());
      PutDataUnits(workspace, data, units_given, reference.get());

      // 17-18. The coordinates and missing_value.
      if (!x_values.empty()) x_var.putVar(x_values.data());
      if (!y_values.empty()) y_var.putVar(y_values.data());
      if (no_data.has_missing_value) PutMissingValue(workspace, data, no_data);
    }

    // 19. The blocks, as the cursor hands them out.
    ComPtr<IRasterCursor> cursor;
    if (FAILED(OpenRasterCursor(full.get(), block_width, block_height, cursor))) return E_FAIL;

    ExportProgress progress(workspace);
    // An upper bound, computed in 64 bits so that the product does not overflow: 600 rows and 1024
    // columns in blocks of 256 by 1024 give 3 * 2 = 6 steps for 3 blocks.
    const long long steps = (static_cast<long long>(rows) / block_height + 1) *
                            (static_cast<long long>(columns) / block_width + 1);
    progress.Begin(u"Exporting from raster...", steps);
    const size_t d = has_band_dimension ? 3 : 2;
    // y and x are addressed from the end as d - 2 and d - 1, so the same code serves both ranks.
    // The band's count stays 1, as each write covers one band.
    std::vector<size_t> start(d, 0), count(d, 1);
    VARIANT_BOOL more = VARIANT_TRUE;
    // The opened cursor already stands on its first block, so the block is read before Next is
    // called.
    do {
      CursorBlock block;
      if (FAILED(CurrentBlock(cursor.get(), block))) return E_FAIL;
      const LONG n = block.width * block.height;
      // A cancel ends the export with E_FAIL, and the blocks already written stay in the file.
      if (!progress.Continue()) return E_FAIL;
      progress.Step();
      for (LONG b = 0; b < band_count; ++b) {
        // Opened anew for each band and released at the end of the pass, before the cursor moves
        // on. The pixel type is that of band 0 for every band.
        BandArrays arrays;
        if (FAILED(arrays.Open(block.planes.get(), b, n, pixel_type))) return E_FAIL;
        // Works on the block's own pixel array, so it has to come before the write.
        if (masked) (void)gridkit::Mask(arrays.mask(), arrays.pixels(), pixel_type, no_data.value, n);
        if (has_band_dimension) start[0] = static_cast<size_t>(b);
        start[d - 2] = static_cast<size_t>(block.row);
        start[d - 1] = static_cast<size_t>(block.column);
        count[d - 2] = static_cast<size_t>(block.height);
        count[d - 1] = static_cast<size_t>(block.width);
        // Held for one write only, so other users of the library can get in between bands and
        // while the cursor reads.
        CriticalSectionLock lock(NetCDFAccessLock);
        if (!WritePixelBufferOfPixelType(pixel_type, arrays.pixels(), n, no_data.value, data, no_data.type_id, start,
                                         count))
          return E_FAIL;
      }
      hr = cursor->Next(&more);
      if (FAILED(hr)) return E_FAIL;
    } while (more == VARIANT_TRUE);
    return S_OK;
  });
}

}  // namespace vexo
