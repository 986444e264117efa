#include "raster/pixel_block_read.h"

#include <ncDim.h>
#include <ncGroup.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "gridkit/raster_interfaces.h"
#include "host/pixel_block.h"
#include "server/boundary.h"
#include "values/chunk_cache.h"
#include "values/element_types.h"
#include "values/element_variant.h"
#include "values/memory_budget.h"
#include "values/narrowing.h"
#include "values/stored_read.h"
#include "values/typed_read.h"
#include "workspace/display_text.h"
#include "workspace/type_maps.h"
#include "workspace/view_texts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

// A value narrowed into the VARTYPE of a pixel type by the narrowing table; VT_NULL for a
// VARTYPE no pixel type has. A VARTYPE that is no number counts as DBL_MAX.
qm::Variant NarrowedToVartype(const VARIANT& value, VARTYPE target) {
  const double x = VariantToDoubleOrMax(&value);
  switch (target) {
    case VT_UI1:
      return ElementVariant(NarrowTo<uint8_t>(x));
    case VT_I1:
      return ElementVariant(NarrowTo<int8_t>(x));
    case VT_UI2:
      return ElementVariant(NarrowTo<uint16_t>(x));
    case VT_I2:
      return ElementVariant(NarrowTo<int16_t>(x));
    case VT_UI4:
      return ElementVariant(NarrowTo<uint32_t>(x));
    case VT_I4:
      return ElementVariant(NarrowTo<int32_t>(x));
    case VT_R4:
      return ElementVariant(NarrowTo<float>(x));
    case VT_R8:
      return ElementVariant(x);
    default:
      return qm::Variant::Null();
  }
}

// The module's type change in place; a value it cannot change keeps its type. A value of the
// target type is left as it is (the change would copy it).
void ChangeType(qm::Variant& value, VARTYPE target) {
  if (value.vt == target) return;
  qm::Variant changed(value);
  if (SUCCEEDED(VariantToDisplayText(&changed, &changed, target))) value = std::move(changed);
}

// The rows of one band of a slice read: as many rows of `columns` stored values as fill about
// 2 MiB (a processor cache holds them between the read and the copy), at least 1 and at most
// 256.
size_t SliceBandRows(const netCDF::NcVar& variable, int stored_type, int32_t columns) {
  constexpr size_t kBandBytes = size_t{2} << 20, kMostRows = 256;
  size_t element_size = 0;
  if (nc_inq_type(variable.getParentGroup().getId(), stored_type, nullptr, &element_size) != NC_NOERR ||
      element_size == 0)
    element_size = 8;
  const size_t row_bytes = std::max<size_t>(static_cast<size_t>(std::max(columns, 1)) * element_size, 1);
  return std::clamp<size_t>(kBandBytes / row_bytes, 1, kMostRows);
}

// Rows of the raster's whole width, read for a tile of a variable stored without chunks and
// kept by the dataset: the next tiles of those rows are served from them, where the file would
// be read one short row piece per tile row. The rows of one band of rows are kept, one set per
// plane; only for tiles of at least 64 x 64 cells (a single small read reads its own cells), at
// most 64 MiB and eight sets of rows per dataset.
constexpr size_t kKeptRowsBytes = size_t{64} << 20;
constexpr size_t kKeptRowSets = 8;
constexpr int64_t kKeptRowsLeastCells = 64 * 64;

// The kept rows of the request's rows across the whole width: those kept already, or read now
// and kept; null where they would pass the limits or the budget, or cannot be read (the
// request is then read as it stands and answers for itself).
const KeptRows* KeptRowsFor(NetCDFWorkspace& workspace, const netCDF::NcVar& var, const RasterReadPlan& plan,
                            const std::vector<size_t>& start, const std::vector<size_t>& count, SliceBuffers& buffers) {
  const auto x = static_cast<size_t>(plan.x_position);
  std::vector<size_t> wide_start = start, wide_count = count;
  wide_start[x] = plan.x_window.first;
  wide_count[x] = plan.x_window.count;
  std::vector<KeptRows>& kept = buffers.kept_rows;
  const uint64_t serial = workspace.FilesSerial();
  // Rows of files since closed are stale.
  std::erase_if(kept, [serial](const KeptRows& rows) { return rows.files_serial != serial; });
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->variable != plan.variable || it->stored_type != plan.stored_type || it->start != wide_start ||
        it->count != wide_count)
      continue;
    std::rotate(it, it + 1, kept.end());  // the newest last
    return &kept.back();
  }
  const std::optional<uint64_t> values = CheckedProduct(wide_count);
  size_t element_size = 0;
  if (!values || !DispatchOnType(plan.stored_type, [&]<class S>() { element_size = sizeof(S); })) return nullptr;
  const uint64_t bytes = *values * element_size;
  if (bytes > kKeptRowsBytes || !FitsMemoryBudget(bytes, 1)) return nullptr;
  // The rows of another band of rows go (a pass of tiles has moved on), and the oldest go to
  // keep to the limits; the room of one that goes takes the new rows.
  const auto y = static_cast<size_t>(plan.y_position);
  std::vector<unsigned char> room;
  uint64_t held = bytes;
  for (const KeptRows& k : kept) held += k.bytes.size();
  for (size_t i = 0; i < kept.size();) {
    const bool other_rows = kept[i].start[y] != wide_start[y] || kept[i].count[y] != wide_count[y];
    if (!other_rows && kept.size() < kKeptRowSets && held <= kKeptRowsBytes) {
      ++i;
      continue;
    }
    held -= kept[i].bytes.size();
    if (kept[i].bytes.capacity() > room.capacity()) room = std::move(kept[i].bytes);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
  }
  KeptRows rows;
  rows.files_serial = serial;
  rows.variable = plan.variable;
  rows.stored_type = plan.stored_type;
  rows.start = wide_start;
  rows.count = wide_count;
  rows.row_length = plan.x_window.count;
  rows.bytes = std::move(room);
  const HRESULT read = Boundary([&]() -> HRESULT {
    (void)DispatchOnType(plan.stored_type, [&]<class S>() {
      std::vector<S>& stored = buffers.Of<S>();  // the slice buffer, refilled by the tile after this
      ReadStoredHyperslab(var, wide_start, wide_count, stored);
      rows.bytes.resize(stored.size() * sizeof(S));
      std::memcpy(rows.bytes.data(), stored.data(), rows.bytes.size());
    });
    return rows.bytes.size() == bytes ? S_OK : E_FAIL;
  });
  if (FAILED(read)) return nullptr;
  kept.push_back(std::move(rows));
  return &kept.back();
}

// Marks no data in the cells of a mask outside the rectangle of `rows` rows from `first_row`
// and `columns` columns from `first_column`: the cells the read did not reach.
void ClearMaskOutside(SAFEARRAY* mask, int64_t first_row, int64_t rows, int64_t first_column, int64_t columns) {
  if (mask == nullptr || mask->cDims != 2 || mask->pvData == nullptr || mask->cbElements != 1) return;
  const int64_t width = mask->rgsabound[0].cElements, height = mask->rgsabound[1].cElements;
  const size_t left = static_cast<size_t>(std::clamp<int64_t>(first_column, 0, width));
  const size_t right = static_cast<size_t>(std::clamp<int64_t>(first_column + columns, 0, width));
  auto* cells = static_cast<uint8_t*>(mask->pvData);
  for (int64_t r = 0; r < height; ++r) {
    uint8_t* row = cells + r * width;
    if (r < first_row || r >= first_row + rows) {
      std::memset(row, 0, static_cast<size_t>(width));
      continue;
    }
    std::memset(row, 0, left);
    std::memset(row + right, 0, static_cast<size_t>(width) - right);
  }
}

// No data anywhere in a plane's mask.
void ClearWholeMask(SAFEARRAY* mask) { ClearMaskOutside(mask, 0, 0, 0, 0); }

struct PlaneArrays {
  SAFEARRAY* pixels = nullptr;
  SAFEARRAY* mask = nullptr;
};

// The block's own arrays of a plane (not copies: nothing is cleared here).
PlaneArrays ArraysOf(IPixelBlock3* block, LONG plane) {
  PlaneArrays arrays;
  VARIANT pixels, mask;
  if (SUCCEEDED(block->get_PixelData(plane, &pixels)) && (pixels.vt & VT_ARRAY) != 0) arrays.pixels = pixels.parray;
  if (SUCCEEDED(block->get_NoDataMask(plane, &mask)) && (mask.vt & VT_ARRAY) != 0) arrays.mask = mask.parray;
  return arrays;
}

// Column or row `x` truncated toward zero, held to the 32-bit range.
int64_t Truncated(double x) {
  constexpr double kLimit = 4.0e9;
  return static_cast<int64_t>(std::trunc(std::clamp(x, -kLimit, kLimit)));
}

// The values of the plan's record: the effective type, scale and offset, and the no-data
// pair, as the slice reads take them. E_FAIL for a type no element serves, or no no-data pair.
HRESULT PlanValues(NetCDFWorkspace& workspace, BSTR variable, RasterReadPlan& plan) {
  SliceReadInfo& record = plan.record;
  VARIANT_BOOL scaled = VARIANT_FALSE;
  (void)workspace.GetEffectiveType(variable, &record.effective_type, &record.scale, &record.offset,
                                   &scaled);  // an unknown variable cannot reach here
  record.apply = scaled == VARIANT_TRUE;
  if (MemberOfTypeId(record.effective_type) == 0 || record.effective_type == NC_STRING) return E_FAIL;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
  if (FAILED(workspace.GetMissingValues(variable, &record.first_no_data, &record.second_no_data, &missing_valid,
                                        &fill_valid)))
    return E_FAIL;
  plan.first_no_data = record.first_no_data;
  record.block_no_data = record.first_no_data;
  if (record.apply) ChangeType(record.block_no_data, record.scale.vt);
  // Scale, offset and the no-data pair as the slice reads take them, set as the plan is built.
  for (qm::Variant* value : {&record.scale, &record.offset, &record.first_no_data, &record.second_no_data})
    ChangeType(*value, VT_R8);
  return S_OK;
}

// The positions of x, y and the band dimension among the variable's dimensions (-1 where one
// is missing), one index of every other dimension in the record; the dimensions' lengths.
std::vector<size_t> PlanPositions(const std::vector<netCDF::NcDim>& dims, const std::u16string& band_dimension,
                                  RasterReadPlan& plan) {
  plan.has_band_dimension = !band_dimension.empty();
  std::vector<size_t> lengths(dims.size(), 0);
  for (size_t i = 0; i < dims.size(); ++i) {
    if (dims[i].isNull()) continue;  // a dimension the library gives no object for is passed over
    const std::u16string name = NetCDFWorkspace::Utf8ToString(dims[i].getName()).str();
    lengths[i] = dims[i].getSize();
    if (qm::EqualsNoCase(name, plan.y_dimension) && plan.y_position < 0) {
      plan.y_position = static_cast<int>(i);
    } else if (qm::EqualsNoCase(name, plan.x_dimension) && plan.x_position < 0) {
      plan.x_position = static_cast<int>(i);
    } else {
      plan.record.count[i] = 1;  // one index of every other dimension
    }
    if (plan.has_band_dimension && plan.band_position < 0 && qm::EqualsNoCase(name, band_dimension)) {
      plan.band_position = static_cast<int>(i);
      plan.band_size = lengths[i];
    }
  }
  return lengths;
}

// The part of each axis the raster shows (all of it without `windows`), held inside the
// dimension.
void HoldWindows(const NetCDFRasterDataset* windows, const std::vector<size_t>& lengths, RasterReadPlan& plan) {
  const size_t x_length = lengths[static_cast<size_t>(plan.x_position)];
  const size_t y_length = lengths[static_cast<size_t>(plan.y_position)];
  plan.x_window = windows ? windows->XWindow() : AxisWindow{0, x_length};
  plan.y_window = windows ? windows->YWindow() : AxisWindow{0, y_length};
  for (auto [window, length] : {std::pair{&plan.x_window, x_length}, std::pair{&plan.y_window, y_length}}) {
    window->first = std::min(window->first, length);
    window->count = std::min(window->count, length - window->first);
  }
}

}  // namespace

HRESULT BuildReadPlan(NetCDFWorkspace& workspace, IMDRasterDatasetView* view, const NetCDFRasterDataset* windows,
                      RasterReadPlan& plan) {
  return Boundary([&]() -> HRESULT {
    if (view == nullptr) return E_FAIL;
    RasterViewFields fields;
    ThrowIfFailed(ReadRasterView(view, fields));
    plan.variable = std::move(fields.variable);
    const std::u16string& x_name = fields.x_name;
    const std::u16string& y_name = fields.y_name;
    const std::u16string& band_dimension = fields.band_dimension;
    ComPtr<IStringArray> selection_names;
    ComPtr<ILongArray> selection_indices;
    if (const auto selections = QueryAs<IMDDatasetView>(view)) {
      ThrowIfFailed(selections->GetSelectedDimensionNames(selection_names.put()));
      ThrowIfFailed(selections->GetSelectedIndices(selection_indices.put()));
    }
    VARIANT_BOOL increasing = VARIANT_FALSE;
    if (const auto impl = QueryAs<IMDRasterDatasetViewImpl>(view)) (void)impl->get_ViewFlag(&increasing);
    plan.flip = increasing == VARIANT_TRUE;

    qm::BString variable(plan.variable);
    return WithConnectedVariable(workspace, plan.variable, [&](const netCDF::NcVar& var) -> HRESULT {
      // x and y as dimensions of the variable (coordinate variables listed in a "coordinates"
      // attribute give their last two dimensions).
      qm::BString x_dimension, y_dimension;
      ThrowIfFailed(workspace.GetXYDimensionNames(qm::BString(x_name).get(), qm::BString(y_name).get(),
                                                  x_dimension.put(), y_dimension.put()));
      plan.x_dimension = x_dimension.view();
      plan.y_dimension = y_dimension.view();
      plan.stored_type = var.getType().getId();

      SliceReadInfo& record = plan.record;
      if (FAILED(PlanValues(workspace, variable.get(), plan))) return E_FAIL;

      if (FAILED(workspace.GetSliceStartCount(selection_names.get(), selection_indices.get(), plan.variable,
                                              record.start, record.count)))
        return E_FAIL;
      record.dimension_count = static_cast<int32_t>(record.start.size());

      const std::vector<netCDF::NcDim> dims = var.getDims();
      if (dims.size() != record.start.size()) return E_FAIL;
      const std::vector<size_t> lengths = PlanPositions(dims, band_dimension, plan);
      if (plan.x_position < 0 || plan.y_position < 0) return E_FAIL;
      HoldWindows(windows, lengths, plan);
      plan.chunk_lengths.resize(dims.size());
      for (size_t i = 0; i < dims.size(); ++i) plan.chunk_lengths[i] = ChunkLength(var, i);
      return S_OK;
    });
  });
}

bool SetupBlockIndices(const RasterReadPlan& plan, LONG band, SliceReadInfo& record) {
  record = plan.record;
  if (!plan.has_band_dimension) return true;
  if (plan.band_position < 0 || band < 0 || static_cast<size_t>(band) >= plan.band_size) return false;
  record.start[static_cast<size_t>(plan.band_position)] = static_cast<size_t>(band);
  record.count[static_cast<size_t>(plan.band_position)] = 1;
  return true;
}

HRESULT ReadBandSlice(NetCDFWorkspace& workspace, const RasterReadPlan& plan, SliceReadInfo& record, LONG block_type,
                      int32_t first_row, int32_t first_column, int32_t rows, int32_t columns, const BlockPlane& plane,
                      SliceBuffers& buffers) {
  return WithConnectedVariable(workspace, plan.variable, [&](const netCDF::NcVar& var) -> HRESULT {
    if (static_cast<size_t>(var.getDimCount()) != record.start.size() || rows < 0 || columns < 0 || first_row < 0 ||
        first_column < 0)
      return E_FAIL;
    std::vector<size_t> start = record.start, count = record.count;
    const auto x = static_cast<size_t>(plan.x_position), y = static_cast<size_t>(plan.y_position);
    // The rows run from the top of the raster: with the flip the top row is the last y index
    // of the window, whatever the record's count of y (a selected y counts 1 there).
    start[y] = plan.flip ? plan.y_window.first + plan.y_window.count - static_cast<size_t>(first_row) -
                               static_cast<size_t>(rows)
                         : plan.y_window.first + static_cast<size_t>(first_row);
    count[y] = static_cast<size_t>(rows);
    start[x] = plan.x_window.first + static_cast<size_t>(first_column);
    count[x] = static_cast<size_t>(columns);
    const std::optional<uint64_t> n = CheckedProduct(count);
    if (!n || *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return E_FAIL;

    const int32_t x_axis = plan.x_position < plan.y_position ? 0 : 1;
    const int32_t y_axis = 1 - x_axis;
    std::array<int32_t, 2> sizes{};
    sizes[static_cast<size_t>(x_axis)] = columns;
    sizes[static_cast<size_t>(y_axis)] = rows;

    for (qm::Variant* value :
         {&record.block_no_data, &record.scale, &record.offset, &record.first_no_data, &record.second_no_data})
      ChangeType(*value, VT_R8);

    const size_t chunk_rows = plan.chunk_lengths[y];
    if (x_axis == 1 && chunk_rows == 0 && static_cast<size_t>(columns) < plan.x_window.count &&
        int64_t{rows} * columns >= kKeptRowsLeastCells) {
      if (const KeptRows* kept = KeptRowsFor(workspace, var, plan, start, count, buffers)) {
        const HRESULT read = SliceFromKeptRowsByType(*kept, start[x] - plan.x_window.first,
                                                     static_cast<size_t>(columns), buffers, record);
        if (FAILED(read)) return read;
        return CopySliceToBlockByType(plane, buffers, block_type, sizes, record, x_axis, y_axis, plan.flip);
      }
    }

    // The chunk cache holds the chunks of the rows read across the raster's whole width, so
    // that the next tiles of those rows find theirs: of every row of the request when a chunk
    // also holds the next plane (it is longer than 1 along another dimension), else of each
    // band as it comes (the bands do not share chunks). Where that is more than the cache may
    // take, it holds the request's own chunks.
    bool planes_share_chunks = false;
    for (size_t i = 0; i < start.size(); ++i)
      planes_share_chunks = planes_share_chunks || (i != x && i != y && plan.chunk_lengths[i] > 1);
    auto fit_rows = [&](const std::vector<size_t>& rows_start, const std::vector<size_t>& rows_count) {
      std::vector<size_t> wide_start = rows_start, wide_count = rows_count;
      wide_start[x] = plan.x_window.first;
      wide_count[x] = std::max<size_t>(plan.x_window.count, 1);
      const std::optional<ChunksTouched> wide = ChunksOfHyperslab(var, wide_start, wide_count);
      if (!wide || !GrowChunkCache(var, *wide)) FitChunkCache(var, rows_start, rows_count);
    };
    if (planes_share_chunks) fit_rows(start, count);
    // Stored y first, the slice is read in bands of rows into one reused buffer: a band stays in
    // the processor's caches from the read to the copy, and no buffer of the whole slice is
    // allocated and touched for each read. Stored x first, a band of rows would be read as
    // many short pieces, so that slice is read whole.
    const size_t band_rows = x_axis == 0 ? static_cast<size_t>(rows) : SliceBandRows(var, plan.stored_type, columns);
    const size_t first_y = start[y], total_rows = static_cast<size_t>(rows);
    for (size_t done = 0;;) {
      size_t end = done + band_rows;
      // A band of a chunked variable ends on a chunk boundary, so that no chunk is inflated
      // for two bands when the cache cannot hold them all.
      if (chunk_rows > 0) end = (first_y + end + chunk_rows - 1) / chunk_rows * chunk_rows - first_y;
      end = std::min(end, total_rows);
      const size_t height = end - done;
      start[y] = first_y + done;
      count[y] = height;
      if (!planes_share_chunks) fit_rows(start, count);
      const auto values = static_cast<int32_t>(CheckedProduct(count).value_or(0));  // within n, checked above
      const HRESULT read = ReadSliceUnpackedByType(var, plan.stored_type, start, count, values, buffers, record);
      if (FAILED(read)) return read;
      // Band rows from `done` on are block rows from there, or with the flip the rows that end
      // where the rows already written from the bottom begin.
      BlockPlane band = plane;
      band.first_row += static_cast<int32_t>(plan.flip ? total_rows - end : done);
      sizes[static_cast<size_t>(y_axis)] = static_cast<int32_t>(height);
      const HRESULT copied =
          CopySliceToBlockByType(band, buffers, block_type, sizes, record, x_axis, y_axis, plan.flip);
      if (FAILED(copied) || end == total_rows) return copied;
      done = end;
    }
  });
}

// ---- ReadPixelBlock ---------------------------------------------------------------------------

HRESULT ReadPixelBlock(NetCDFWorkspace& workspace, INetCDFRasterDataset* dataset, LONG* band_indices, IPnt* top_left,
                       IPixelBlock* block) {
  LONG planes = 0;
  if (block != nullptr && FAILED(block->get_Planes(&planes))) planes = 0;
  // Through the interface the array holds one entry per plane.
  return ReadPixelBlock(workspace, dataset, band_indices,
                        band_indices ? static_cast<size_t>(std::max<LONG>(planes, 0)) : 0, top_left, block);
}

namespace {

// The raster view the dataset shows, through its name; false when it shows none.
[[nodiscard]] bool FindRasterView(INetCDFRasterDataset* dataset, ComPtr<IName>& name,
                                  ComPtr<IMDRasterDatasetView>& view) {
  const auto dataset_impl = QueryAs<INetCDFRasterDatasetImpl>(dataset);
  if (!dataset_impl || FAILED(dataset_impl->GetDatasetName(name.put())) || !name) return false;
  view = name.As<IMDRasterDatasetView>();
  return static_cast<bool>(view);
}

// What the reads need of the view: the plan the dataset keeps for this workspace, else one
// built now (and kept by the dataset). S_OK with the plan; the build's code without one.
HRESULT PlanOf(NetCDFWorkspace& workspace, IName* name, IMDRasterDatasetView* view, NetCDFRasterDataset* own,
               std::shared_ptr<const RasterReadPlan>& plan) {
  const INetCDFWorkspace* reader = &workspace;  // plans are kept only by the dataset's own workspace
  plan = own ? own->ReadPlanFor(name, reader) : nullptr;
  if (plan) return S_OK;
  auto built = std::make_shared<RasterReadPlan>();
  const HRESULT planned = BuildReadPlan(workspace, view, own, *built);
  if (FAILED(planned)) return planned;
  plan = built;
  if (own) own->KeepReadPlan(name, reader, plan);
  return S_OK;
}

// The part of a block whose first cell is (x0, y0) that lies on the raster, and where it
// starts in the block.
struct BlockClip {
  int64_t first_column = 0, first_row = 0, columns = 0, rows = 0;
  int32_t column_offset = 0, row_offset = 0;
  bool clipped = false;  // some of the block lies off the raster
  bool outside = false;  // none of it lies on the raster
};

BlockClip ClipToRaster(int64_t x0, int64_t y0, LONG width, LONG height, const RasterReadPlan& plan) {
  BlockClip clip;
  clip.first_column = std::max<int64_t>(x0, 0);
  clip.first_row = std::max<int64_t>(y0, 0);
  clip.columns = width;
  clip.rows = height;
  if (x0 < 0) clip.columns += x0;
  if (y0 < 0) clip.rows += y0;
  const auto raster_columns = static_cast<int64_t>(plan.x_window.count);
  const auto raster_rows = static_cast<int64_t>(plan.y_window.count);
  if (clip.first_column + clip.columns > raster_columns) clip.columns = raster_columns - clip.first_column;
  if (clip.first_row + clip.rows > raster_rows) clip.rows = raster_rows - clip.first_row;
  clip.clipped = clip.columns != width || clip.rows != height;
  clip.outside = clip.columns <= 0 || clip.rows <= 0;
  clip.column_offset = static_cast<int32_t>(std::max<int64_t>(-x0, 0));
  clip.row_offset = static_cast<int32_t>(std::max<int64_t>(-y0, 0));
  return clip;
}

// Every band of the dataset takes the block's no-data value. A band that holds the value
// already is left alone: the same result, and a view of many bands is not walked through its
// interfaces on every read.
void GiveBandsNoData(INetCDFRasterDataset* dataset, NetCDFRasterDataset* own, const VARIANT& value) {
  if (own) {
    own->SetBandNoData(value);
    return;
  }
  std::vector<ComPtr<IRasterBand>> bands;
  if (const auto collection = QueryAs<IRasterBandCollection>(dataset)) {
    LONG count = 0;
    if (SUCCEEDED(collection->get_Count(&count))) {
      for (LONG i = 0; i < count; ++i) {
        ComPtr<IRasterBand> band;
        if (SUCCEEDED(collection->Item(i, band.put()))) bands.push_back(band);
      }
    }
  }
  for (const ComPtr<IRasterBand>& band : bands) {
    const auto props = band.As<IRasterProps>();
    if (!props) continue;
    qm::Variant held;
    if (SUCCEEDED(props->get_NoDataValue(&held)) && SameNoDataValue(held, value)) continue;
    (void)props->put_NoDataValue(value);  // a band that refuses the value keeps its own
  }
}

}  // namespace

HRESULT ReadPixelBlock(NetCDFWorkspace& workspace, INetCDFRasterDataset* dataset, const LONG* band_indices,
                       size_t band_index_count, IPnt* top_left, IPixelBlock* block) {
  return Boundary([&]() -> HRESULT {
    // Connected, and something to read into.
    const HRESULT connected = workspace.EnsureConnected();
    if (FAILED(connected)) return connected;
    if (dataset == nullptr || top_left == nullptr || block == nullptr) return E_FAIL;

    // The view, and what the reads need of it.
    ComPtr<IName> name;
    ComPtr<IMDRasterDatasetView> view;
    if (!FindRasterView(dataset, name, view)) return E_FAIL;
    NetCDFRasterDataset* own = AsNetCDFRasterDataset(dataset);
    std::shared_ptr<const RasterReadPlan> plan;
    const HRESULT planned = PlanOf(workspace, name.get(), view.get(), own, plan);

    // The first cell and the block.
    double x = 0.0, y = 0.0;
    if (FAILED(top_left->QueryCoords(&x, &y)) || !std::isfinite(x) || !std::isfinite(y)) return E_FAIL;
    const auto block3 = QueryAs<IPixelBlock3>(block);
    if (!block3) return E_FAIL;
    LONG plane_count = 0, width = 0, height = 0, pixel_type = 0;
    ThrowIfFailed(block->get_Planes(&plane_count));
    ThrowIfFailed(block->get_Width(&width));
    ThrowIfFailed(block->get_Height(&height));
    if (plane_count > 0) ThrowIfFailed(block->get_PixelType(0, &pixel_type));
    const LONG block_type = PixelTypeToNcType(pixel_type);
    if (FAILED(planned)) {
      // No plane can be read: none shows stale memory as data.
      for (LONG p = 0; p < plane_count; ++p) ClearWholeMask(ArraysOf(block3.get(), p).mask);
      return planned;
    }
    const BlockClip clip = ClipToRaster(Truncated(x), Truncated(y), width, height, *plan);

    // The no-data value in the block's type when the block's type is another than the
    // stored one and no scale changes the values' type.
    qm::Variant no_data = plan->first_no_data;
    qm::Variant block_no_data = plan->record.block_no_data;
    if (plan->stored_type != block_type && plan->stored_type == plan->record.effective_type) {
      no_data = NarrowedToVartype(no_data, PixelTypeToVariantType(pixel_type));
      block_no_data = no_data;
    }

    // Every plane; a failing plane does not keep the others from being read.
    HRESULT result = S_OK;
    // The buffers of the last read of the dataset, given back however this one ends.
    struct KeptBuffers {
      NetCDFRasterDataset* owner;
      std::unique_ptr<SliceBuffers> buffers;
      ~KeptBuffers() {
        if (owner) owner->ReturnSliceBuffers(std::move(buffers));
      }
    } kept{own, own ? own->TakeSliceBuffers() : std::make_unique<SliceBuffers>()};
    SliceBuffers& buffers = *kept.buffers;
    for (LONG p = 0; p < plane_count; ++p) {
      const PlaneArrays arrays = ArraysOf(block3.get(), p);
      if (clip.outside) {
        ClearWholeMask(arrays.mask);
        continue;
      }
      const size_t entry = static_cast<size_t>(p);
      const LONG band = entry < band_index_count && band_indices[entry] >= 0 ? band_indices[entry] : p;
      SliceReadInfo record;
      if (!SetupBlockIndices(*plan, band, record)) {
        ClearWholeMask(arrays.mask);  // a band that is not there: its values stay, none shows as data
        continue;
      }
      record.block_no_data = block_no_data;
      const BlockPlane target{arrays.pixels, arrays.mask, clip.column_offset, clip.row_offset};
      const HRESULT read = ReadBandSlice(workspace, *plan, record, block_type, static_cast<int32_t>(clip.first_row),
                                         static_cast<int32_t>(clip.first_column), static_cast<int32_t>(clip.rows),
                                         static_cast<int32_t>(clip.columns), target, buffers);
      if (FAILED(read)) {
        ClearWholeMask(arrays.mask);
        if (SUCCEEDED(result)) result = read;
        continue;
      }
      if (clip.clipped) ClearMaskOutside(arrays.mask, clip.row_offset, clip.rows, clip.column_offset, clip.columns);
    }

    // The block's no-data value, and every band's.
    ThrowIfFailed(block3->put_NoDataValue(no_data));
    if (no_data.vt != VT_EMPTY && no_data.vt != VT_NULL) {
      qm::Variant band_no_data(no_data);
      ChangeType(band_no_data, PixelTypeToVariantType(pixel_type));
      GiveBandsNoData(dataset, own, band_no_data);
    }
    return result;
  });
}

}  // namespace vexo
