#include "raster/band_statistics.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "host/md_views.h"
#include "host/progress.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "values/chunk_cache.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/stored_read.h"
#include "win/format.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"
#include "workspace/view_texts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

std::vector<LONG> LongListElements(ILongArray* list) {
  std::vector<LONG> items;
  LONG n = 0;
  if (list == nullptr || FAILED(list->get_Count(&n))) return items;
  for (LONG i = 0; i < n; ++i) {
    LONG item = 0;
    if (FAILED(list->get_Element(i, &item))) ThrowHr(E_FAIL);  // names and indices must stay paired
    items.push_back(item);
  }
  return items;
}

// The position and size of a dimension of the variable (GetDimensionIndex); nothing when the
// dimension is not one of the variable's own.
struct DimensionPlace {
  LONG position = -1;
  LONG size = 0;
};
DimensionPlace FindDimension(INetCDFUtilImpl* util, INetCDFWorkspace* ws, BSTR variable, std::u16string_view name,
                             VARIANT_BOOL use_coordinates) {
  DimensionPlace place;
  qm::BString text(name);
  (void)util->GetDimensionIndex(ws, variable, text.get(), use_coordinates, &place.position, &place.size);
  return place;
}

// The positions of x, y and the band dimension must be dimensions of the variable: a position
// from the "coordinates" attribute counts the attribute's names, not the variable's dimensions.
bool IsDimensionPosition(const DimensionPlace& place, size_t dimensions) {
  return place.position >= 0 && static_cast<size_t>(place.position) < dimensions;
}

// ---- one tile ----

// Reads one tile in the stored type S and feeds every value that the unpacking rule does not
// count as NaN or no-data, unpacked into the effective type E. The buffer is kept from tile to
// tile.
template <class S, class E>
class TileScan {
 public:
  TileScan(const UnpackParameters& unpack, IStatisticsAccumulator* accumulator, IUniqueValues* unique_values)
      : unpacker_(unpack, NanRule::kFirstNoData), accumulator_(accumulator), unique_values_(unique_values) {}

  void Accumulate(NetCDFWorkspace& workspace, const BandScanPlan& plan, const std::vector<size_t>& start,
                  const std::vector<size_t>& count) {
    // The variable handle lives only inside this lock; another name's open may disconnect the
    // workspace between two tiles.
    const HRESULT read = Boundary([&]() -> HRESULT {
      return WithConnectedVariable(workspace, plan.variable, [&](const netCDF::NcVar& variable) -> HRESULT {
        if (variable.getType().getId() != plan.stored_type) return E_FAIL;  // the file changed under the scan
        return TryReadStoredHyperslab(variable, start, count, stored_) ? S_OK : E_FAIL;
      });
    });
    if (FAILED(read)) return;  // an unreadable tile contributes nothing
    Feed(stored_.data(), stored_.size());
  }

 private:
  // One pass over the stored values: the cells Unpacker::Apply would mark are skipped, the
  // others unpacked one by one. The local copies let the loop keep the unpacking values and
  // both objects in registers around the calls.
  void Feed(const S* stored, size_t n) const {
    const Unpacker<S, E> unpacker = unpacker_;
    IStatisticsAccumulator* const accumulator = accumulator_;
    IUniqueValues* const unique_values = unique_values_;
    for (size_t i = 0; i < n; ++i) {
      const S v = stored[i];
      if (unpacker.IsNoData(v)) continue;
      const E e = unpacker(v);
      if constexpr (std::is_integral_v<E>) {
        // Wider values keep their low 32 bits, unsigned 32-bit ones their bits.
        if (unique_values) (void)unique_values->AddValue(static_cast<int32_t>(e), 1);
      }
      (void)accumulator->AddValue(ToDouble(e));
    }
  }

  Unpacker<S, E> unpacker_;
  IStatisticsAccumulator* accumulator_;
  IUniqueValues* unique_values_;
  std::vector<S> stored_;
};

using TileAccumulator = std::function<void(const std::vector<size_t>& start, const std::vector<size_t>& count)>;

// The tile reader of the plan's stored and effective types; empty for types that hold no
// numbers (NC_STRING, user-defined types): their tiles contribute nothing.
TileAccumulator MakeTileAccumulator(NetCDFWorkspace& workspace, const BandScanPlan& plan,
                                    IStatisticsAccumulator* accumulator, IUniqueValues* unique_values) {
  TileAccumulator accumulate;
  (void)DispatchOnType(plan.effective_type, [&]<class E>() {
    (void)DispatchOnType(plan.stored_type, [&]<class S>() {
      auto scan = std::make_shared<TileScan<S, E>>(plan.unpack, accumulator, unique_values);
      accumulate = [scan, &workspace, &plan](const std::vector<size_t>& start, const std::vector<size_t>& count) {
        scan->Accumulate(workspace, plan, start, count);
      };
    });
  });
  return accumulate;
}

// Bytes one tile needs per value: the stored value (the values are unpacked one at a time).
size_t TileBytesPerValue(LONG stored_type) {
  size_t bytes = 0;
  (void)DispatchOnType(stored_type, [&]<class S>() { bytes = sizeof(S); });
  return bytes;
}

// Grows the chunk cache to hold every chunk that one row band of the scan touches across the
// width, so that each chunk is inflated once however many tiles share it; where a band's
// chunks are more than the cache may take, to the chunks of one tile (tiles side by side then
// share the chunks wider than a tile). The worst band counts: a band can straddle two rows of
// chunks.
void FitChunkCacheToScan(NetCDFWorkspace& workspace, const BandScanPlan& plan) {
  (void)Boundary([&]() -> HRESULT {
    return WithConnectedVariable(workspace, plan.variable, [&](const netCDF::NcVar& variable) -> HRESULT {
      // The most chunks any request of `width` columns from the scan's column steps touches.
      auto worst = [&](int64_t width, int64_t column_step) {
        std::vector<size_t> start = plan.start, count = plan.count;
        ChunksTouched most;
        for (int64_t r = 0; r < plan.rows; r += kTileRows) {
          start[plan.y_position] = static_cast<size_t>(r);
          count[plan.y_position] = static_cast<size_t>(std::min<int64_t>(kTileRows, plan.rows - r));
          for (int64_t c = 0; c < plan.columns; c += column_step) {
            start[plan.x_position] = static_cast<size_t>(c);
            count[plan.x_position] = static_cast<size_t>(std::min<int64_t>(width, plan.columns - c));
            const std::optional<ChunksTouched> touched = ChunksOfHyperslab(variable, start, count);
            if (!touched) return std::optional<ChunksTouched>();  // not chunked, or nothing to read
            if (touched->bytes > most.bytes) most = *touched;
          }
        }
        return std::optional<ChunksTouched>(most);
      };
      const std::optional<ChunksTouched> band = worst(plan.columns, std::max<int64_t>(plan.columns, 1));
      if (!band || GrowChunkCache(variable, *band)) return S_OK;
      if (const std::optional<ChunksTouched> tile = worst(kTileColumns, kTileColumns))
        (void)GrowChunkCache(variable, *tile);  // a cache it cannot grow only costs time
      return S_OK;
    });
  });
}

// ---- progress ----

class ScanProgress {
 public:
  explicit ScanProgress(NetCDFWorkspace& workspace) {
    ComPtr<IUnknown> kept;
    if (FAILED(workspace.get_ProgressTracker(kept.put())) || !kept) return;
    tracker_ = QueryAs<ITrackCancel>(kept.get());
    if (tracker_) progressor_ = QueryAs<IStepProgressor>(kept.get());
  }

  void Start(const BandScanPlan& plan) {
    if (!progressor_) return;
    std::array<char16_t, 1025> text{};
    if (plan.band_count > 1)
      wsprintfW(text.data(), u"Processing (%d of %d)...", static_cast<int>(plan.band_index + 1),
                static_cast<int>(plan.band_count));
    else
      wsprintfW(text.data(), u"Processing...");
    (void)progressor_->Hide();  // the progressor's answers are not examined
    Message(text.data());
    (void)progressor_->put_StepValue(1);
    (void)progressor_->put_MinRange(0);
    (void)progressor_->put_MaxRange(plan.rows - 1);
    (void)progressor_->Show();
  }

  /// After a tile: false when the user cancelled (the progressor is then cleared and hidden
  /// and the tracker closed), else the position becomes `position`.
  bool GoOn(LONG position) {
    if (!tracker_) return true;
    VARIANT_BOOL go_on = VARIANT_TRUE;
    if (SUCCEEDED(tracker_->Continue(&go_on)) && go_on == VARIANT_FALSE) {
      if (progressor_) {
        Message(u" ");
        (void)progressor_->Hide();
      }
      (void)tracker_->Close();
      return false;
    }
    if (progressor_) (void)progressor_->put_Position(position);
    return true;
  }

 private:
  void Message(std::u16string_view text) {
    qm::BString message(text);
    (void)progressor_->put_Message(message.get());
  }

  ComPtr<ITrackCancel> tracker_;
  ComPtr<IStepProgressor> progressor_;
};

}  // namespace

HRESULT ReadBandView(IUnknown* name, BandView& view) {
  return Boundary([&]() -> HRESULT {
    auto raster = QueryAs<IMDRasterDatasetView>(name);
    auto selections = QueryAs<IMDDatasetView>(name);
    if (!raster || !selections) return E_FAIL;
    BandView read;
    RasterViewFields fields;
    if (FAILED(ReadRasterView(raster.get(), fields))) return E_FAIL;
    read.variable = std::move(fields.variable);
    read.x_name = std::move(fields.x_name);
    read.y_name = std::move(fields.y_name);
    read.band_dimension = std::move(fields.band_dimension);
    ComPtr<IStringArray> names;
    ComPtr<ILongArray> indices;
    if (FAILED(selections->GetSelectedDimensionNames(names.put())) ||
        FAILED(selections->GetSelectedIndices(indices.put())))
      return E_FAIL;
    read.selection_names = NameListElements(names.get());
    read.selection_indices = LongListElements(indices.get());
    if (read.selection_names.size() != read.selection_indices.size()) return E_FAIL;
    view = std::move(read);
    return S_OK;
  });
}

bool BandScanPlan::KeepsUniqueValues() const { return effective_type != NC_FLOAT && effective_type != NC_DOUBLE; }

HRESULT PrepareBandScan(NetCDFWorkspace& workspace, const BandView& view, LONG band_index, BandScanPlan& plan) {
  return Boundary([&]() -> HRESULT {
    return WithConnectedVariable(workspace, view.variable, [&](const netCDF::NcVar& variable) -> HRESULT {
      ComPtr<INetCDFUtilImpl> util;
      ThrowIfFailed(CreateNetCDFUtil(util));
      auto* ws = static_cast<INetCDFWorkspace*>(&workspace);
      qm::BString variable_text(view.variable);

      BandScanPlan p;
      p.variable = view.variable;
      p.band_index = band_index;
      p.stored_type = variable.getType().getId();
      const size_t n = static_cast<size_t>(variable.getDimCount());
      p.start.assign(n, 0);
      p.count.assign(n, 1);

      // Auxiliary coordinates stand for the dimensions they lie on.
      qm::BString x(view.x_name), y(view.y_name);
      VARIANT_BOOL x_listed = VARIANT_FALSE, y_listed = VARIANT_FALSE;
      (void)util->IsListedCoordinate(ws, x.get(), &x_listed);
      (void)util->IsListedCoordinate(ws, y.get(), &y_listed);
      if (x_listed == VARIANT_TRUE || y_listed == VARIANT_TRUE) {
        qm::BString x_dimension, y_dimension;
        ThrowIfFailed(workspace.GetXYDimensionNames(x.get(), y.get(), x_dimension.put(), y_dimension.put()));
        x = std::move(x_dimension);
        y = std::move(y_dimension);
      }

      // Without a place for x, y or the band in start and count there is no slice to read.
      const DimensionPlace x_place = FindDimension(util.get(), ws, variable_text.get(), x.view(), VARIANT_TRUE);
      const DimensionPlace y_place = FindDimension(util.get(), ws, variable_text.get(), y.view(), VARIANT_TRUE);
      if (!IsDimensionPosition(x_place, n) || !IsDimensionPosition(y_place, n)) return E_FAIL;
      p.x_position = static_cast<size_t>(x_place.position);
      p.y_position = static_cast<size_t>(y_place.position);
      p.columns = x_place.size;
      p.rows = y_place.size;
      std::optional<LONG> band_position;
      if (!view.band_dimension.empty()) {
        const DimensionPlace band =
            FindDimension(util.get(), ws, variable_text.get(), view.band_dimension, VARIANT_TRUE);
        if (!IsDimensionPosition(band, n)) return E_FAIL;
        p.band_count = band.size;
        band_position = band.position;
        // A negative index matches no band: its tiles cannot be read.
        p.start[static_cast<size_t>(band.position)] = static_cast<size_t>(band_index);
        p.count[static_cast<size_t>(band.position)] = 1;
      }
      for (size_t i = 0; i < view.selection_names.size(); ++i) {
        const LONG index = std::max<LONG>(view.selection_indices[i], 0);
        const DimensionPlace place =
            FindDimension(util.get(), ws, variable_text.get(), view.selection_names[i], VARIANT_FALSE);
        if (!IsDimensionPosition(place, n) || index >= place.size) continue;  // changes nothing
        if (place.position == band_position) continue;  // each band is its own index, as the pixel read has it
        p.start[static_cast<size_t>(place.position)] = static_cast<size_t>(index);
        p.count[static_cast<size_t>(place.position)] = 1;
      }

      qm::Variant scale, offset, missing, fill;
      VARIANT_BOOL has_scale_offset = VARIANT_FALSE, missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
      (void)workspace.GetEffectiveType(variable_text.get(), &p.effective_type, &scale, &offset, &has_scale_offset);
      // 64-bit and text-string variables have no no-data pair: then no value is no-data.
      (void)workspace.GetMissingValues(variable_text.get(), &missing, &fill, &missing_valid, &fill_valid);
      p.unpack = UnpackParametersOf(missing, fill, scale, offset, has_scale_offset);

      const uint64_t tile_values = static_cast<uint64_t>(std::min(p.columns, kTileColumns)) *
                                   static_cast<uint64_t>(std::min(p.rows, kTileRows));
      CheckMemoryBudget(tile_values, TileBytesPerValue(p.stored_type), E_OUTOFMEMORY);
      plan = std::move(p);
      return S_OK;
    });
  });
}

HRESULT RunBandScan(NetCDFWorkspace& workspace, const BandScanPlan& plan, BandScanResult& result) {
  return Boundary([&]() -> HRESULT {
    BandScanResult made;
    if (plan.KeepsUniqueValues()) made.unique_values = NewHostObject<IUniqueValues>(CLSID_UniqueValues);
    made.accumulator = NewHostObject<IStatisticsAccumulator>(CLSID_StatisticsAccumulator);
    (void)made.accumulator->Initialize(-1);

    ScanProgress progress(workspace);
    progress.Start(plan);

    const TileAccumulator accumulate =
        MakeTileAccumulator(workspace, plan, made.accumulator.get(), made.unique_values.get());
    if (accumulate) FitChunkCacheToScan(workspace, plan);
    std::vector<size_t> start = plan.start, count = plan.count;
    // Row bands of 256 rows from the top, each read left to right in tiles of 1024 columns.
    for (int64_t r = 0; r < plan.rows; r += kTileRows) {
      const int64_t height = std::min<int64_t>(kTileRows, plan.rows - r);
      bool cancelled = false;
      for (int64_t c = 0; c < plan.columns && !cancelled; c += kTileColumns) {
        const int64_t width = std::min<int64_t>(kTileColumns, plan.columns - c);
        start[plan.x_position] = static_cast<size_t>(c);
        count[plan.x_position] = static_cast<size_t>(width);
        start[plan.y_position] = static_cast<size_t>(r);
        count[plan.y_position] = static_cast<size_t>(height);
        if (accumulate) accumulate(start, count);
        cancelled = !progress.GoOn(static_cast<LONG>(r + height));
      }
      if (cancelled) break;  // the values seen so far stay
    }
    result = std::move(made);
    return S_OK;
  });
}

}  // namespace vexo
