// The pixel-block read: a block of a raster view filled from the view's variable, one plane
// per band, unpacked, flipped north-up, no-data substituted, in the block's pixel type.
// ReadPixelBlock (an operation of the workspace) clips the block to the raster and reads each
// plane; what it needs of the view (names, types, no-data values, the positions and sizes of
// the view's dimensions) is worked out once per view by BuildReadPlan and kept by the dataset,
// so that a plane costs one library read and one pass over its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/md_views.h"
#include "qmbase/string.h"
#include "raster/raster_band.h"
#include "raster/raster_dataset.h"
#include "values/slice_read.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

/// A view's answers for its pixel-block reads.
struct RasterReadPlan {
  std::u16string variable;
  std::u16string x_dimension;  // the dimension names of x and y among the variable's
  std::u16string y_dimension;
  int stored_type = 0;
  /// The slice record every plane starts from: start and count of the selections (the x, y
  /// and band dimensions whole), the effective type, scale, offset and the no-data pair (as
  /// VT_R8 where they change to it) and the block no-data value (the first no-data value, in
  /// the scale's type when scale applies).
  SliceReadInfo record;
  qm::Variant first_no_data;  // the first no-data value as the variable gives it
  int x_position = -1;        // positions among the variable's dimensions
  int y_position = -1;
  bool has_band_dimension = false;
  int band_position = -1;  // -1: the variable lacks the band dimension
  size_t band_size = 0;
  bool flip = false;    // the y coordinates increase: the top row is the last y index
  AxisWindow x_window;  // the part of each dimension the raster shows
  AxisWindow y_window;
  /// Each dimension's chunk length (ChunkLength; all 0 for a variable stored without chunks),
  /// asked once per view: the reads size their bands and the chunk cache by it.
  std::vector<size_t> chunk_lengths;
};

/// The per-view work of SetupBlockIndices and ReadBandSlice: variable, x and y dimension names
/// (coordinate variables listed in a "coordinates" attribute mapped to their dimensions), the
/// stored and effective types, the unpack values, the slice of the selections, the band
/// dimension's position and size, the flip and the windows (`windows` null: whole dimensions).
/// Runs under NetCDFAccessLock through the connected-variable preamble. S_OK; E_FAIL for a null
/// view, an unknown variable, failing selections, a variable without the x or the y dimension
/// or an effective type outside 1-11; a failed connect's code.
HRESULT BuildReadPlan(NetCDFWorkspace& workspace, IMDRasterDatasetView* view, const NetCDFRasterDataset* windows,
                      RasterReadPlan& plan);

/// The workspace's ReadPixelBlock: through the interface the band index array holds one entry
/// per plane of the block.
HRESULT ReadPixelBlock(NetCDFWorkspace& workspace, INetCDFRasterDataset* dataset, LONG* band_indices, IPnt* top_left,
                       IPixelBlock* block);
/// ReadPixelBlock with the length of the band index array: a plane without an entry reads the
/// band of its own index.
HRESULT ReadPixelBlock(NetCDFWorkspace& workspace, INetCDFRasterDataset* dataset, const LONG* band_indices,
                       size_t band_index_count, IPnt* top_left, IPixelBlock* block);

/// A plane's record from the plan: true when it is ready, false when `band` addresses no band
/// of the band dimension (the variable lacks that dimension, or `band` is not below its size).
[[nodiscard]] bool SetupBlockIndices(const RasterReadPlan& plan, LONG band, SliceReadInfo& record);

/// Reads the rectangle (first row, first column, rows, columns) of the raster from the
/// plane's record and writes it into `plane` (its first column and row say where): one library
/// read under NetCDFAccessLock through the connected-variable preamble, then the copy. A
/// failed connect's code; E_FAIL for an unknown variable; otherwise the answer of
/// ReadSliceUnpacked or of CopySliceToBlock.
HRESULT ReadBandSlice(NetCDFWorkspace& workspace, const RasterReadPlan& plan, SliceReadInfo& record, LONG block_type,
                      int32_t first_row, int32_t first_column, int32_t rows, int32_t columns, const BlockPlane& plane,
                      SliceBuffers& buffers);

}  // namespace vexo
