// The scan of a band's slice for its statistics and unique values: the view's variable at the
// band's index of the band dimension and at the selected index of every other dimension, over
// all columns and rows, read in tiles of 1024 columns by 256 rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "host/statistics.h"
#include "host/unique_values.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "values/unpack.h"

namespace vexo {

class NetCDFWorkspace;

/// A new host object of class `clsid` as its interface T; throws the creation's failure code
/// (E_FAIL when it gives no object).
template <class T>
ComPtr<T> NewHostObject(REFCLSID clsid) {
  ComPtr<T> object;
  ThrowIfFailed(qm::QmCreateInstance(clsid, object.put()));
  if (!object) ThrowHr(E_FAIL);
  return object;
}

/// What a band takes from its dataset's full name (a raster dataset name).
struct BandView {
  std::u16string variable;  // the variable's name (the first token of the view's variable text)
  std::u16string x_name;
  std::u16string y_name;
  std::u16string band_dimension;  // empty when the view has no band dimension
  std::vector<std::u16string> selection_names;
  std::vector<LONG> selection_indices;  // same order as the names
};

/// Reads the view of a raster dataset name through its IMDRasterDatasetView (variable, x, y and
/// band dimension) and IMDDatasetView (selection names and indices). E_FAIL for a null name or
/// one that answers neither interface or none of their reads.
[[nodiscard]] HRESULT ReadBandView(IUnknown* name, BandView& view);

/// Tile size of the scan: at most this many values are in memory at a time.
inline constexpr LONG kTileColumns = 1024;
inline constexpr LONG kTileRows = 256;

/// Where a band's slice lies in its variable and how its values unpack.
struct BandScanPlan {
  std::u16string variable;
  std::vector<size_t> start;  // one entry per dimension of the variable
  std::vector<size_t> count;
  size_t x_position = 0;
  size_t y_position = 0;
  LONG columns = 0;
  LONG rows = 0;
  LONG band_index = 0;
  LONG band_count = 1;       // the size of the band dimension, 1 without one
  LONG stored_type = 0;      // the variable's netCDF type id
  LONG effective_type = 0;   // the type of the unpacked values
  UnpackParameters unpack;   // no-data pair (missing_value, _FillValue), scale, offset

  /// Unique values are kept unless the values are floating point.
  bool KeepsUniqueValues() const;
};

/// Finds the slice of band `band_index` of `view` (the lookups, start and count, the effective
/// type and the no-data values); reads nothing of the values. Takes NetCDFAccessLock and
/// connects the workspace when it is not connected. E_FAIL for an unknown variable and when the
/// x, y or band dimension is not among the variable's dimensions; E_OUTOFMEMORY when one tile's
/// buffers do not fit the memory budget; a failed connect's code.
[[nodiscard]] HRESULT PrepareBandScan(NetCDFWorkspace& workspace, const BandView& view, LONG band_index,
                                      BandScanPlan& plan);

/// The objects a scan fills: a statistics accumulator, and unique values unless the values are
/// floating point.
struct BandScanResult {
  ComPtr<IStatisticsAccumulator> accumulator;
  ComPtr<IUniqueValues> unique_values;
};

/// Scans the slice of `plan` tile by tile: every value that is neither NaN nor a no-data value
/// is unpacked and fed to the accumulator (as a double) and to the unique values (as a 32-bit
/// integer: 64-bit values by their low 32 bits). Each tile connects and looks the variable up
/// under its own NetCDFAccessLock; a tile that cannot be read contributes nothing. Progress goes
/// to the workspace's progress tracker ("Processing..." or "Processing (i of n)..." for band
/// i of n; the position after each tile is the row below it); a cancel stops the scan with the
/// values seen so far. S_OK, also after a cancel; the creation code of a host object that
/// cannot be made (`result` then stays empty).
[[nodiscard]] HRESULT RunBandScan(NetCDFWorkspace& workspace, const BandScanPlan& plan, BandScanResult& result);

}  // namespace vexo
