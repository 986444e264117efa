/*
 * Exports a mosaic dataset as one netCDF data variable, with a grid plane for each band and each
 * combination of dimension values. ExportMosaicDataset settles the no-data value, creates the
 * file, collects the dimension values from the catalog, defines the variables and their storage,
 * and then passes each catalog item to WriteItem, which copies the pixels block by block into the
 * item's slice. Grid holds the mosaic's placement and Target what the item writes share; both must
 * be complete before the first item. The definitions and each block write are made under
 * NetCDFAccessLock.
 */
#include "export/mosaic_export.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/cf_writers.h"
#include "export/catalog_export.h"
#include "export/catalog_parts.h"
#include "export/export_file.h"
#include "export/raster_export.h"
#include "export/raster_export_parts.h"
#include "gridkit/raster_functions.h"
#include "gridkit/raster_interfaces.h"
#include "host/coordinate_systems.h"
#include "host/geometry.h"
#include "host/memory_catalog.h"
#include "host/memory_mosaic.h"
#include "host/property_set.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "host/spatial_reference_comparison.h"
#include "host/statistics.h"
#include "host/transformation_query.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/write_pixel_buffer.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

constexpr double kReplacement = -9999.0;
// The tile size bounds the memory FillTiles needs: at most 1024 * 256 = 262,144 values, or
// 2,097,152 bytes for doubles, however large the grid is.
constexpr LONG kTileColumns = 1024;
constexpr LONG kTileRows = 256;

/// The export pixel type of a no-data VARTYPE; -1 for one of no pixel type.
LONG ExportPixelType(VARTYPE vt) {
  // A row that matches the VARTYPE but whose netCDF type has no pixel type is passed over, and the
  // search goes on to later rows.
  for (const VariantTypeRow& row : kVariantTypeTable) {
    LONG pixel_type = -1;
    if (row.vartype == vt && NcTypeToPixelType(row.type_id, &pixel_type)) return pixel_type;
  }
  return -1;
}

/// The raster dataset of a catalog row; null for a row without one.
ComPtr<IRasterDataset> ItemDataset(IRow* row) {
  ComPtr<IRasterDataset> dataset;
  const auto item = QueryAs<IRasterCatalogItem>(row);
  if (item) (void)item->get_RasterDataset(dataset.put());
  return dataset;
}

/// Whether an item's band 0 range holds the replacement value as its pixels would store it.
bool RangeHoldsReplacement(IRasterDataset* dataset, double replacement) {
  // Each failure on the way, missing statistics included, answers false, so such an item does not
  // keep ChooseExportNoData from taking the replacement.
  ComPtr<IUnknown> raster;
  if (FAILED(dataset->CreateDefaultRaster(raster.put())) || !raster) return false;
  const auto bands = raster.As<IRasterBandCollection>();
  ComPtr<IRasterBand> band0;
  if (!bands || FAILED(bands->Item(0, band0.put())) || !band0) return false;
  ComPtr<IUnknown> statistics;
  if (FAILED(band0->get_Statistics(statistics.put())) || !statistics) return false;
  const auto figures = statistics.As<IRasterStatistics>();
  double minimum = 0.0, maximum = 0.0;
  if (!figures || FAILED(figures->get_Minimum(&minimum)) || FAILED(figures->get_Maximum(&maximum))) return false;
  return minimum <= replacement && replacement <= maximum;  // NaN holds nothing
}

// Writes the no-data value over the grid, band by band, with the leading dimensions held at index
// 0. Positions are counted from the end of the dimension list (band, row, column last), so the
// number of field dimensions in front does not matter. The entries of `count` for those are used
// as the caller set them; the last ones are overwritten and keep the shape of the last tile.
template <class T>
void FillTiles(const netCDF::NcVar& data, const VARIANT& no_data, bool has_band_dimension, std::vector<size_t>& count) {
  const int d = data.getDimCount();
  if (d < 2) return;
  std::vector<size_t> start(static_cast<size_t>(d), 0);
  const auto size_of = [&](int i) -> LONG {
    const netCDF::NcDim dim = data.getDim(i);
    return dim.isNull() ? 0 : static_cast<LONG>(dim.getSize());
  };
  const LONG columns = size_of(d - 1), rows = size_of(d - 2);
  LONG bands = 1;
  if (has_band_dimension && d >= 3) {
    bands = size_of(d - 3);
    // One band is written at a time, so the tile buffer needs to hold only a single plane.
    count[static_cast<size_t>(d - 3)] = 1;
  }
  T value{};
  std::memcpy(&value, &no_data.bVal, sizeof value);  // the value's own bytes, as the pixel type reads them
  // Sized for the largest tile. Tiles at the right and bottom edges are smaller and read only its
  // front, which works because all its values are equal: 2500 columns are written as 1024, 1024
  // and 452.
  const std::vector<T> tile(
      static_cast<size_t>(std::min(columns, kTileColumns)) * static_cast<size_t>(std::min(rows, kTileRows)), value);
  for (LONG row = 0; row < rows; row += kTileRows) {
    for (LONG column = 0; column < columns; column += kTileColumns) {
      const LONG tile_columns = std::min(kTileColumns, columns - column);
      const LONG tile_rows = std::min(kTileRows, rows - row);
      start[static_cast<size_t>(d - 1)] = static_cast<size_t>(column);
      start[static_cast<size_t>(d - 2)] = static_cast<size_t>(row);
      count[static_cast<size_t>(d - 1)] = static_cast<size_t>(tile_columns);
      count[static_cast<size_t>(d - 2)] = static_cast<size_t>(tile_rows);
      for (LONG b = 0; b < bands; ++b) {
        if (has_band_dimension && d >= 3) start[static_cast<size_t>(d - 3)] = static_cast<size_t>(b);
        data.putVar(start, count, tile.data());
      }
    }
  }
}

/// The mosaic's grid, read from its raster information.
struct Grid {
  LONG columns = 0, rows = 0, bands = 0;
  double cell_width = 0.0, cell_height = 0.0, xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
  ComPtr<IEnvelope> extent;
  // May stay null, as ReadGrid does not examine that answer; IsUnknownReference then counts it as
  // unknown.
  ComPtr<ISpatialReference> reference;
};

// The cell size, grid size, extent and band count are all required; only the spatial reference may
// be missing. WriteItem divides by the cell sizes, so a zero, negative, infinite or NaN one must
// not get past this function.
HRESULT ReadGrid(IRasterInfo* info, Grid& grid) {
  ComPtr<IPnt> cell, size;
  ComPtr<IEnvelope>& extent = grid.extent;
  double columns = 0.0, rows = 0.0;
  if (FAILED(info->get_CellSize(cell.put())) || !cell ||
      FAILED(cell->QueryCoords(&grid.cell_width, &grid.cell_height)) || FAILED(info->get_Size(size.put())) || !size ||
      FAILED(size->QueryCoords(&columns, &rows)) || FAILED(info->get_Extent(extent.put())) || !extent ||
      FAILED(extent->QueryCoords(&grid.xmin, &grid.ymin, &grid.xmax, &grid.ymax)) ||
      FAILED(info->get_BandCount(&grid.bands)))
    return E_FAIL;
  (void)info->get_SpatialReference(grid.reference.put());
  // The size arrives as a pair of doubles in a point object; the casts drop any fraction.
  grid.columns = static_cast<LONG>(columns);
  grid.rows = static_cast<LONG>(rows);
  // A cell size of no positive finite number places nothing.
  if (!(std::isfinite(grid.cell_width) && grid.cell_width > 0.0 && std::isfinite(grid.cell_height) &&
        grid.cell_height > 0.0))
    return E_FAIL;
  return S_OK;
}

/// What every item write needs.
struct Target {
  netCDF::NcVar data;
  int type_id = 0;
  qm::Variant no_data;
  bool has_band_dimension = false;
  LONG block_width = 0, block_height = 0;
  // Borrowed, like mosaic_props: both refer to objects held by locals of ExportMosaicDataset,
  // which live until the item loop is over. mosaic_props may be null, and WriteItem then skips the
  // update of the mosaic raster.
  const Grid* grid = nullptr;
  IRasterProps* mosaic_props = nullptr;
  // Derived from the VARTYPE of no_data, not from the items; the export ends with E_FAIL when no
  // pixel type is found for it.
  LONG export_pixel_type = -1;
};

// A null reference counts as unknown, so callers need no separate null test.
bool IsUnknownReference(ISpatialReference* reference) {
  return reference == nullptr || QueryAs<IUnknownCoordinateSystem>(reference);
}

/// Brings an item's extent (its own copy) from the item's system into the mosaic's, unless the
/// mosaic's system says no transformation is needed there. An extent without a system of its
/// own is taken to be in the item's.
HRESULT BringIntoMosaic(const Grid& grid, IEnvelope* extent, ISpatialReference* reference) {
  LONG kind = kTransformationKindProject;
  const auto query = QueryAs<ITransformationQuery>(grid.reference.get());
  // Only a successful answer of "none" skips the projection. Without the query interface, or when
  // the query fails, the extent is projected.
  if (query && SUCCEEDED(query->QueryTransformationKind(grid.extent.get(), reference, &kind)) &&
      kind == kTransformationKindNone)
    return S_OK;
  ComPtr<ISpatialReference> carried;
  (void)extent->get_SpatialReference(carried.put());
  // Projecting needs a source system, so the item's own is attached first, but only when it is a
  // known one; a system the extent already carries is left in place.
  if (!carried && !IsUnknownReference(reference)) (void)extent->putref_SpatialReference(reference);
  return extent->Project(grid.reference.get());
}

/// One item, placed by its own extent (brought into the mosaic's reference) rounded to the
/// nearest cell, block by block, each block clipped to the grid.
HRESULT WriteItem(const Target& target, IRasterDataset* dataset, const std::vector<size_t>& slice) {
  const Grid& grid = *target.grid;
  ComPtr<IUnknown> raster;
  if (FAILED(dataset->CreateDefaultRaster(raster.put())) || !raster) return E_FAIL;
  const auto props = raster.As<IRasterProps>();
  const auto bands = raster.As<IRasterBandCollection>();
  ComPtr<IEnvelope> own_extent, extent;
  LONG band_count = 0;
  if (!props || !bands || FAILED(props->get_Extent(own_extent.put())) || !own_extent ||
      FAILED(own_extent->get_Envelope(extent.put())) || !extent || FAILED(bands->get_Count(&band_count)))
    return E_FAIL;
  ComPtr<ISpatialReference> reference;
  (void)props->get_SpatialReference(reference.put());
  // Only the extent moves into the mosaic's reference; the pixels are copied as they are.
  if (!SpatialReferencesEqual(grid.reference.get(), reference.get()) &&
      FAILED(BringIntoMosaic(grid, extent.get(), reference.get())))
    return E_FAIL;
  double ixmin = 0.0, iymin = 0.0, ixmax = 0.0, iymax = 0.0;
  if (FAILED(extent->QueryCoords(&ixmin, &iymin, &ixmax, &iymax))) return E_FAIL;
  // The part of the mosaic the item covers; an item that misses the mosaic places nothing.
  ComPtr<IEnvelope> window;
  VARIANT_BOOL outside = VARIANT_TRUE;
  if (FAILED(extent->get_Envelope(window.put())) || !window || FAILED(window->Intersect(grid.extent.get())) ||
      FAILED(window->get_IsEmpty(&outside)))
    return E_FAIL;
  if (outside != VARIANT_FALSE) return S_OK;
  // Columns count from the left edge and rows from the top edge, so only the item's upper left
  // corner decides its place. With xmin 0, a cell width of 30 and ixmin 105 the quotient is 3.5,
  // which rounds to column 4. The result is negative for an item that begins left of or above the
  // grid.
  const double first_column = std::round((ixmin - grid.xmin) / grid.cell_width);
  const double first_row = std::round((grid.ymax - iymax) / grid.cell_height);
  // The limit also keeps the casts to long long and the sums with block positions below well
  // inside the integer range; NaN and infinity must be gone before the casts.
  if (!std::isfinite(first_column) || !std::isfinite(first_row) || std::fabs(first_column) > 1e9 ||
      std::fabs(first_row) > 1e9)
    return S_OK;  // nowhere near the grid
  const auto c0 = static_cast<long long>(first_column);
  const auto r0 = static_cast<long long>(first_row);
  // This arises when the mosaic has a single band and no band name was given. The failure ends the
  // whole export, not just this item.
  if (!target.has_band_dimension && band_count > 1) return E_FAIL;  // no band dimension to hold them

  if (target.mosaic_props != nullptr) {
    // The mosaic raster is told the item's window on the grid.
    (void)target.mosaic_props->put_Extent(window.get());
    LONG item_columns = 0, item_rows = 0;
    (void)props->get_Width(&item_columns);
    (void)props->get_Height(&item_rows);
    // The number of cells of the span [from, from + n) that lie inside [0, limit), never below 0.
    // From -10 with n 100 and limit 1000 it gives 90 - 0 = 90; from 950 it gives 1000 - 950 = 50.
    const auto clip = [](long long from, long long n, LONG limit) {
      return static_cast<LONG>(std::max(0LL, std::min<long long>(limit, from + n) - std::max(0LL, from)));
    };
    (void)target.mosaic_props->put_Height(clip(r0, item_rows, grid.rows));
    (void)target.mosaic_props->put_Width(clip(c0, item_columns, grid.columns));
    (void)target.mosaic_props->put_PixelType(target.export_pixel_type);
  }

  ComPtr<IPixelBlockCursor> cursor;
  if (FAILED(OpenPixelBlockCursor(raster.get(), target.block_width, target.block_height, cursor))) return E_FAIL;
  const size_t n = slice.size();
  // The slice's indices come first, then the band if there is one, then row and column. With two
  // field dimensions and a band, d is 5: band at 2, row at 3, column at 4. This must match the
  // order in which ExportMosaicDataset fills `dims`.
  const size_t d = n + (target.has_band_dimension ? 3 : 2);
  // The counts for the field and band dimensions stay 1 throughout, so each write touches one band
  // of one slice.
  std::vector<size_t> start(d, 0), count(d, 1);
  std::copy(slice.begin(), slice.end(), start.begin());
  // Declared outside the loop so that their storage is reused from block to block.
  std::vector<unsigned char> pixel_buffer, mask_buffer;
  VARIANT_BOOL more = VARIANT_TRUE;
  do {
    CursorBlock block;
    if (FAILED(CurrentBlock(cursor.get(), block))) return E_FAIL;
    // Block positions are relative to the item; adding the item's origin gives grid positions,
    // which may be negative. That is why they are signed and wide.
    const long long column = c0 + block.column, row = r0 + block.row;
    // Clips the block to the grid. A block 256 wide at column -100 gives column_from 0 and
    // column_to 156, hence w 156 and skip_columns 100.
    const long long column_from = std::max(0LL, column),
                    column_to = std::min<long long>(grid.columns, column + block.width);
    const long long row_from = std::max(0LL, row), row_to = std::min<long long>(grid.rows, row + block.height);
    // A block wholly off the grid is passed over here, and the cursor still moves on below.
    if (column_from < column_to && row_from < row_to) {
      const auto w = static_cast<size_t>(column_to - column_from), h = static_cast<size_t>(row_to - row_from);
      const auto skip_columns = static_cast<size_t>(column_from - column);
      const auto skip_rows = static_cast<size_t>(row_from - row);
      // A block that lies fully on the grid is written straight from its own arrays; only a
      // clipped one needs the copy, because the write expects w * h values packed without gaps.
      const bool whole = w == static_cast<size_t>(block.width) && h == static_cast<size_t>(block.height);
      for (LONG b = 0; b < band_count; ++b) {
        LONG pixel_type = -1;
        // The type is asked for each band of each block, and the pixel size, the arrays and the
        // conversion on writing all follow it. It may differ from the export pixel type.
        if (FAILED(block.planes->get_PixelType(b, &pixel_type))) return E_FAIL;
        const size_t bytes = BlockPixelBytes(pixel_type);
        if (bytes == 0) return E_FAIL;
        BandArrays arrays;
        if (FAILED(arrays.Open(block.planes.get(), b, block.width * block.height, pixel_type))) return E_FAIL;
        const void* pixels = arrays.pixels();
        const uint8_t* mask = arrays.mask();
        if (!whole) {
          // The part of the block on the grid, row by row.
          pixel_buffer.resize(w * h * bytes);
          mask_buffer.resize(w * h);
          const auto* source = static_cast<const unsigned char*>(arrays.pixels());
          for (size_t r = 0; r < h; ++r) {
            // The offset in the source is in pixels. With a block width of 256, skip_rows 0 and
            // skip_columns 100, row 1 starts at 256 + 100 = 356.
            const size_t from = (skip_rows + r) * static_cast<size_t>(block.width) + skip_columns;
            // Pixel offsets are scaled by the pixel size, while the mask has one byte for each
            // pixel and is not scaled.
            std::memcpy(&pixel_buffer[r * w * bytes], source + from * bytes, w * bytes);
            std::memcpy(&mask_buffer[r * w], arrays.mask() + from, w);
          }
          pixels = pixel_buffer.data();
          mask = mask_buffer.data();
        }
        if (target.has_band_dimension) start[n] = static_cast<size_t>(b);
        start[d - 2] = static_cast<size_t>(row_from);
        start[d - 1] = static_cast<size_t>(column_from);
        count[d - 2] = h;
        count[d - 1] = w;
        bool written = false;
        {
          // Held for the library call alone. Reading and clipping the pixels happen outside it, so
          // other users of the library can get in between blocks.
          CriticalSectionLock lock(NetCDFAccessLock);
          written = WriteMaskedPixelBufferOfPixelType(pixel_type, pixels, mask, static_cast<int32_t>(w * h),
                                                      target.no_data, target.data, target.type_id, start, count);
        }
        if (!written) return E_FAIL;
      }
    }
    if (FAILED(cursor->Next(&more))) return E_FAIL;
  } while (more == VARIANT_TRUE);
  return S_OK;
}

}  // namespace

// Works in two stages: first the mosaic's own no-data value, from the raster information or else
// from the mosaic raster, then -9999 in the mosaic's pixel type if no item's band 0 range holds
// it. The own value therefore stays when -9999 may be data, when the pixel type is not 5 to 10, or
// when the search gives no cursor. If the search fails, its code is returned with the own value
// already placed in `no_data`.
HRESULT ChooseExportNoData(IDataset* dataset, ITable* catalog, VARIANT& no_data) {
  if (dataset == nullptr || catalog == nullptr) return E_FAIL;
  const auto mosaic = QueryAs<IMosaicDataset2>(dataset);
  const auto raw_blocks = QueryAs<IRawBlocks>(dataset);
  ComPtr<IRasterInfo> info;
  if (!QueryAs<IMosaicDataset>(dataset) || !mosaic || !raw_blocks || FAILED(raw_blocks->get_RasterInfo(info.put())) ||
      !info)
    return E_FAIL;
  LONG pixel_type = -1;
  (void)info->get_PixelType(&pixel_type);
  qm::Variant own;
  (void)info->get_NoData(&own);
  if (own.vt == VT_EMPTY || own.vt == VT_NULL) {
    ComPtr<IUnknown> raster;
    if (SUCCEEDED(mosaic->get_MosaicRaster(raster.put())) && raster) {
      if (const auto props = raster.As<IRasterProps>()) {
        own.Clear();
        (void)props->get_NoDataValue(&own);
      }
    }
  }
  // Releases what the caller's VARIANT held, so it must come in initialized. The null checks above
  // return before this point and leave it untouched.
  VariantClear(&no_data);
  // An array is reduced to its element 0, since the exported variable carries a single no-data
  // value.
  if ((own.vt & VT_ARRAY) != 0) {
    (void)gridkit::GetSafeArrayElement(own, 0, &no_data);
  } else {
    (void)VariantCopy(&no_data, &own);
  }
  // Unsigned pixels store -9999 as its bit pattern.
  const double stored = pixel_type == 5 ? 55537.0 : pixel_type == 7 ? 4294957297.0 : kReplacement;
  ComPtr<ICursor> rows;
  const HRESULT hr = catalog->SearchRows(nullptr, VARIANT_TRUE, rows.put());
  if (FAILED(hr)) return hr;
  if (!rows) return S_OK;
  for (;;) {
    ComPtr<IRow> row;
    if (rows->NextRow(row.put()) != S_OK || !row) break;
    const auto item = ItemDataset(row.get());
    if (item && RangeHoldsReplacement(item.get(), stored)) return S_OK;  // -9999 may be a real value
  }
  qm::Variant replacement;
  // The VARTYPE matters as much as the number, because ExportMosaicDataset derives the variable's
  // netCDF type from it: I2 for pixel type 6 leads to 16-bit signed output.
  switch (pixel_type) {
    case 6:
      replacement = qm::Variant::I2(-9999);
      break;
    case 5:
      // The 16-bit pattern of -9999 read as unsigned: 65536 - 9999 = 55537.
      replacement = qm::Variant::UI2(55537);
      break;
    case 8:
      replacement = qm::Variant::I4(-9999);
      break;
    case 7:
      // The same pattern in 32 bits: 4294967296 - 9999 = 4294957297.
      replacement = qm::Variant::UI4(4294957297u);
      break;
    case 9:
      replacement = qm::Variant::R4(-9999.0f);
      break;
    case 10:
      replacement = qm::Variant::R8(-9999.0);
      break;
    default:
      return S_OK;
  }
  VariantClear(&no_data);
  replacement.DetachTo(&no_data);
  return S_OK;
}

// FillTiles copies the raw bytes of the VARIANT's value, so `pixel_type` has to agree with the
// VARTYPE of `no_data`; ExportMosaicDataset ensures this by deriving it with ExportPixelType.
// Types 0 to 3 share the one-byte fill. A type outside 0 to 10 writes nothing and still returns
// S_OK.
HRESULT FillVariableWithNoData(const netCDF::NcVar& data, int pixel_type, const VARIANT& no_data,
                               bool has_band_dimension, std::vector<size_t>& count) {
  switch (pixel_type) {
    case 0:
    case 1:
    case 2:
    case 3:
      FillTiles<uint8_t>(data, no_data, has_band_dimension, count);
      break;
    case 4:
      FillTiles<int8_t>(data, no_data, has_band_dimension, count);
      break;
    case 5:
      FillTiles<uint16_t>(data, no_data, has_band_dimension, count);
      break;
    case 6:
      FillTiles<int16_t>(data, no_data, has_band_dimension, count);
      break;
    case 7:
      FillTiles<uint32_t>(data, no_data, has_band_dimension, count);
      break;
    case 8:
      FillTiles<int32_t>(data, no_data, has_band_dimension, count);
      break;
    case 9:
      FillTiles<float>(data, no_data, has_band_dimension, count);
      break;
    case 10:
      FillTiles<double>(data, no_data, has_band_dimension, count);
      break;
    default:
      break;
  }
  return S_OK;
}

// Settles the unknown cases first, so the comparison interfaces are only asked about two known
// systems. WriteItem uses the answer to decide whether an item's extent must be projected.
bool SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b) {
  // Two unknown systems count as equal, so such an item is placed by its coordinates as they
  // stand; a known and an unknown one are different.
  if (IsUnknownReference(a)) return IsUnknownReference(b);
  if (IsUnknownReference(b)) return false;
  VARIANT_BOOL equal = VARIANT_FALSE;
  HRESULT hr = E_FAIL;
  // Here `b` is asked about `a`, and only when `a` is a projected system; other pairs go on to the
  // general comparison and, failing that interface, to comparison as clones.
  if (const auto projected = QueryAs<IProjectedComparison>(b); projected && QueryAs<IProjectedCoordinateSystem>(a)) {
    hr = projected->IsSameProjectedSystem(a, &equal);
  } else if (const auto comparison = QueryAs<ISpatialReferenceComparison>(a)) {
    hr = comparison->IsSameSystem(b, 0, &equal);
  } else {
    const auto clone = QueryAs<IClone>(a);
    const auto other = QueryAs<IClone>(b);
    if (clone && other) hr = clone->Equals(other.get(), &equal);
  }
  // A comparison that fails, or that no interface could make, counts as different.
  return SUCCEEDED(hr) && equal == VARIANT_TRUE;
}

HRESULT ExportMosaicDataset(NetCDFWorkspace& workspace, IDataset* dataset, IStringArray* variable_info,
                            IStringArray* dimension_names, IStringArray* dimension_fields,
                            IStringArray* dimension_units) {
  // Declared before the closer and outside the lambda: the netCDF handles held by the lambda's
  // locals are gone before the closer is destroyed, and the pointer it refers to still exists at
  // that moment.
  std::unique_ptr<netCDF::NcFile> file;
  ExportFileCloser closer{file};
  return Boundary([&]() -> HRESULT {
    if (dataset == nullptr || variable_info == nullptr || dimension_names == nullptr || dimension_fields == nullptr ||
        dimension_units == nullptr)
      return E_FAIL;
    const auto geo = QueryAs<IGeoDataset>(dataset);
    const auto mosaic_view = QueryAs<IMosaicDataset>(dataset);
    const auto mosaic_view2 = QueryAs<IMosaicDataset2>(dataset);
    const auto raw_blocks = QueryAs<IRawBlocks>(dataset);
    if (!mosaic_view || !mosaic_view2 || !raw_blocks) return E_FAIL;
    ComPtr<IRasterInfo> info;
    if (FAILED(raw_blocks->get_RasterInfo(info.put())) || !info) return E_FAIL;
    Grid grid;
    if (FAILED(ReadGrid(info.get(), grid))) return E_FAIL;
    ComPtr<IUnknown> mosaic_raster;
    if (FAILED(mosaic_view2->get_MosaicRaster(mosaic_raster.put())) || !mosaic_raster) return E_FAIL;
    ComPtr<IUnknown> catalog;
    if (FAILED(mosaic_view->get_Catalog(catalog.put())) || !catalog) return E_FAIL;
    const auto table = catalog.As<ITable>();
    qm::Variant no_data;
    // Settled before the file is created, like the grid and catalog checks above, so a failure up
    // to here creates no file.
    if (const HRESULT chosen = ChooseExportNoData(dataset, table.get(), no_data); FAILED(chosen)) return chosen;

    if (FAILED(CreateExportFile(workspace, file)) || !file) return E_FAIL;

    DimensionFields fields;
    if (FAILED(ReadDimensionFields(table.get(), dimension_fields, dimension_units, fields))) return E_FAIL;
    const std::string variable_name = ElementOf(variable_info, 0), units_given = ElementOf(variable_info, 1);
    const std::string x_name = ElementOf(dimension_names, 0), y_name = ElementOf(dimension_names, 1);
    const std::string band_name = ElementOf(dimension_names, 2);
    // Either a given name or more than one band makes a band dimension, so a single-band mosaic
    // gets one of size 1 when it is named.
    const bool has_band_dimension = !band_name.empty() || grid.bands > 1;
    ComPtr<ICursor> items;
    // Must run before the value lists are taken from the workspace below. The cursor it yields is
    // the one the item loop walks.
    if (FAILED(SortAndCollect(workspace, table.get(), fields, items))) return E_FAIL;
    const DimensionValueLists& lists = *workspace.DimensionValues();
    std::vector<FieldDimension> field_dimensions;
    if (FAILED(ReadFieldDimensions(table.get(), fields, field_dimensions))) return E_FAIL;

    // The mosaic raster's blocks, which the chunks and the item cursors follow.
    LONG block_width = 0, block_height = 0;
    {
      const auto raster_blocks = mosaic_raster.As<IRawBlocks>();
      ComPtr<IRasterInfo> raster_info;
      if (!raster_blocks || FAILED(raster_blocks->get_RasterInfo(raster_info.put())) || !raster_info) return E_FAIL;
      StorageBlockSize(raster_info.get(), block_width, block_height);
    }

    // Coordinates are cell centres, half a cell in from the edge: with xmin 100 and a cell width
    // of 10 the first x is 105.
    const double x_origin = grid.xmin + 0.5 * grid.cell_width, y_origin = grid.ymin + 0.5 * grid.cell_height;
    // The lower bound of 0 keeps a negative count from turning into a huge unsigned size.
    std::vector<double> x_values(static_cast<size_t>(std::max<LONG>(grid.columns, 0)));
    std::vector<double> y_values(static_cast<size_t>(std::max<LONG>(grid.rows, 0)));
    FillCoordinates(x_origin, grid.columns, grid.cell_width, x_values.data(), 0);
    // As ReadGrid admits only positive cell heights, this is 1 for one row or more and 0 for none.
    // WriteItem counts rows down from ymax, so the y values have to run the same way.
    const int descending = ((y_origin + (grid.rows - 1) * grid.cell_height) - y_origin) >= 0.0 ? 1 : 0;
    FillCoordinates(y_origin, grid.rows, grid.cell_height, y_values.data(), descending);

    Target target;
    target.grid = &grid;
    target.has_band_dimension = has_band_dimension;
    target.block_width = block_width;
    target.block_height = block_height;
    target.mosaic_props = nullptr;
    const auto mosaic_props = mosaic_raster.As<IRasterProps>();
    target.mosaic_props = mosaic_props.get();
    {
      // Covers all definitions and the first fill, and is released at the end of this block,
      // before the item loop, where WriteItem takes the lock for each write.
      CriticalSectionLock lock(NetCDFAccessLock);
      const netCDF::NcDim x_dim = file->addDim(x_name, static_cast<size_t>(grid.columns));
      const netCDF::NcVar x_var = file->addVar(x_name, netCDF::ncDouble, x_dim);
      if (!x_values.empty()) x_var.putVar(x_values.data());
      const netCDF::NcDim y_dim = file->addDim(y_name, static_cast<size_t>(grid.rows));
      const netCDF::NcVar y_var = file->addVar(y_name, netCDF::ncDouble, y_dim);
      if (!y_values.empty()) y_var.putVar(y_values.data());
      netCDF::NcDim band_dim;
      if (has_band_dimension) {
        // The band name as given: an empty one is refused by the library.
        band_dim = file->addDim(band_name, static_cast<size_t>(grid.bands));
        const netCDF::NcVar band_var = file->addVar(band_name, netCDF::ncInt, band_dim);
        PutNameAttributes(workspace, band_var, band_name, std::string());
        std::vector<int32_t> numbers(static_cast<size_t>(std::max<LONG>(grid.bands, 0)));
        FillIndexSequence(grid.bands, numbers.data());
        if (!numbers.empty()) band_var.putVar(numbers.data());
      }
      // The order built here (field dimensions, band, y, x) is the one FillTiles and WriteItem
      // compute their indices from, so a change must be made in all three.
      std::vector<netCDF::NcDim> dims;
      for (size_t i = 0; i < field_dimensions.size(); ++i) {
        const FieldDimension& fd = field_dimensions[i];
        const netCDF::NcDim dim = file->addDim(fd.name, lists.Count(i));
        dims.push_back(dim);
        // Without given dimension fields the dimension is still made, but it gets no coordinate
        // variable.
        if (!fields.given) continue;
        const netCDF::NcVar coordinate = file->addVar(fd.name, netCDF::NcType(fd.type_id), dim);
        PutNameAttributes(workspace, coordinate, fd.name, fd.units);
        if (FAILED(WriteVariantValues(lists.Values(i), coordinate, workspace.ExportNoDataValue()))) return E_FAIL;
      }
      target.export_pixel_type = ExportPixelType(no_data.vt);
      if (target.export_pixel_type < 0) return E_FAIL;
      if (has_band_dimension) dims.push_back(band_dim);
      dims.push_back(y_dim);
      dims.push_back(x_dim);
      target.type_id = static_cast<int>(VariantTypeToNcType(no_data));
      target.no_data = no_data;
      target.data = file->addVar(variable_name, netCDF::NcType(target.type_id), dims);
      // Slices and areas that no item covers read as missing, not as the library's default fill.
      target.data.setFill(true, NoDataBytes(no_data));
      // Chunks are one index deep in the field and band dimensions and one raster block in size in
      // the last two. A block height of 128 gives 128 for 300 rows but 100 for 100 rows, since
      // netCDF refuses a chunk larger than a fixed dimension.
      std::vector<size_t> chunks(dims.size(), 1);
      chunks[dims.size() - 2] = static_cast<size_t>(std::min(grid.rows, block_height));
      chunks[dims.size() - 1] = static_cast<size_t>(std::min(grid.columns, block_width));
      // Like the fill value above, this has to come before the first data write to the variable,
      // which FillVariableWithNoData makes below; netCDF-4 does not let the storage layout change
      // after that.
      ApplyChunkingAndCompression(target.data, chunks, ExportDeflateLevel(workspace));

      int32_t georeferenced = 0;
      ComPtr<ISpatialReference> reference;
      (void)WriteRasterCoordinateAttributes(workspace, *file, target.data, x_var, y_var, geo.get(), &georeferenced,
                                            reference.put());
      PutDataUnits(workspace, target.data, units_given, reference.get());
      // A count of 0 means no georeferencing was written, so the axes and the data variable get
      // plain attributes instead.
      if (georeferenced == 0)
        PutUnreferencedAxisAttributes(workspace, x_var, x_name, y_var, y_name, target.data, variable_name);
      ExportNoData missing;
      missing.value = no_data;
      missing.type_id = target.type_id;
      PutMissingValue(workspace, target.data, missing);
      // All ones, so the explicit fill covers index 0 of each field dimension; the other slices
      // rely on the fill value set on the variable.
      std::vector<size_t> count(dims.size(), 1);
      (void)FillVariableWithNoData(target.data, static_cast<int>(target.export_pixel_type), no_data, has_band_dimension,
                                   count);
    }

    ExportProgress progress(workspace);
    progress.Begin(u"Exporting rasters from mosaic dataset...", static_cast<long long>(lists.RowCount()));
    for (;;) {
      ComPtr<IRow> row;
      if (items->NextRow(row.put()) != S_OK || !row) break;
      if (!progress.Continue()) break;  // the items written so far stay, and the export succeeds
      progress.Step();
      int64_t oid = 0;
      // Rows that cannot be identified or placed are skipped, whereas a failed item write ends the
      // export with E_FAIL.
      if (FAILED(RowObjectId(row.get(), &oid))) continue;
      const std::vector<size_t>* slice = lists.SliceOf(oid);
      const auto item = ItemDataset(row.get());
      if (slice == nullptr || !item) continue;  // a row without a slice or a raster places nothing
      if (FAILED(WriteItem(target, item.get(), *slice))) return E_FAIL;
    }
    return S_OK;
  });
}

}  // namespace vexo
