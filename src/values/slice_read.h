// The typed half of a pixel-block read: ReadSliceUnpacked reads one plane's slice of a variable
// in its stored type with one library read and sets up its unpacking into the effective type;
// CopySliceToBlock writes the slice into the plane of a pixel block row by row: each row is
// unpacked by the one unpacking rule (which notes the cells that hold no data), then put in the
// block's order (flipped and transposed as the view asks) with the noted cells replaced by the
// block's no-data value and every value converted to the block's pixel type. Unpacking a row
// just before it is copied keeps the slice to one pass over memory after the read. One member
// per effective element type; the caller holds NetCDFAccessLock for the read.
#pragma once

#include <ncVar.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "com/safearray.h"
#include "qmbase/string.h"
#include "values/element_types.h"
#include "values/unpack.h"

namespace vexo {

/// One plane of a pixel-block read: the hyperslab of the variable and how its values are
/// unpacked and written.
struct SliceReadInfo {
  std::vector<size_t> start;  // one entry per dimension of the variable
  std::vector<size_t> count;
  int32_t dimension_count = 0;
  LONG effective_type = 0;    // the netCDF type of the values after scale and offset
  qm::Variant block_no_data;  // written in place of the cells that hold no data
  qm::Variant scale;
  qm::Variant offset;
  qm::Variant first_no_data;   // missing_value, or _FillValue in its place
  qm::Variant second_no_data;  // _FillValue, or missing_value in its place
  bool apply = false;          // scale and offset apply
};

/// Full-width rows of one plane of a variable in its stored type, kept from a tile read so that
/// the next tiles of those rows are served without reading the file again.
struct KeptRows {
  uint64_t files_serial = 0;  // the workspace's files the rows were read from
  std::u16string variable;
  int stored_type = 0;
  std::vector<size_t> start;  // the hyperslab read: stored y first, all columns of the raster
  std::vector<size_t> count;
  size_t row_length = 0;  // values per row
  std::vector<unsigned char> bytes;
};

/// The buffers of the slice reads of one pixel-block read, kept from plane to plane (and by
/// the dataset from read to read) so that a plane costs no allocation: the slice in its stored
/// type, how its rows unpack, and one row of each step.
class SliceBuffers {
 public:
  template <class T>
  std::vector<T>& Of() {
    return std::get<std::vector<T>>(buffers_);
  }

  /// Where Slice::copy_rows writes: `rows` rows of `columns` values, row r of the block `stride`
  /// values after row r - 1, from slice row r or (with `flip`) rows - 1 - r; the rows of a
  /// transposed slice (stored x first) are gathered into `gathered` first, several at a time.
  struct RowTarget {
    void* out = nullptr;
    uint8_t* mask = nullptr;  // null: no mask is written
    size_t stride = 0;
    size_t columns = 0;
    size_t rows = 0;
    bool flip = false;
    bool transposed = false;
    const void* block_no_data = nullptr;  // one value of the effective type
    void* gathered = nullptr;             // room for 16 rows in the stored type
  };

  /// The slice last read: its values in the stored type and how a row of them unpacks.
  struct Slice {
    const void* stored = nullptr;
    size_t element_size = 0;
    size_t values = 0;
    /// Unpacks `n` stored values into `out` (of the effective type) and flags the cells that
    /// hold no data.
    void (*unpack_row)(const void* stored, size_t n, void* out, uint8_t* flags, const UnpackParameters& p) = nullptr;
    /// Gathers `n` stored values `stride` apart from `first` into `out` (a row of a slice
    /// stored x first).
    void (*gather_row)(const void* stored, size_t n, size_t stride, size_t first, void* out) = nullptr;
    UnpackParameters parameters;
    int effective_member = 0;  // the member (element type) the rows unpack into
    /// Writes the rows into a plane of the effective type, each in one pass that unpacks,
    /// replaces the cells that hold no data and writes the mask (the steps above in one);
    /// null where a read takes the steps one by one.
    void (*copy_rows)(const Slice& slice, const RowTarget& target) = nullptr;
  };
  Slice slice;

  /// One row: the gathered stored values and the unpacked values (as bytes), and the flags.
  std::vector<unsigned char> gathered;
  std::vector<unsigned char> unpacked;
  std::vector<uint8_t> row_flags;

  /// The rows the last tile reads kept, newest last.
  std::vector<KeptRows> kept_rows;

 private:
  std::tuple<std::vector<int8_t>, std::vector<uint8_t>, std::vector<int16_t>, std::vector<uint16_t>,
             std::vector<int32_t>, std::vector<uint32_t>, std::vector<int64_t>, std::vector<uint64_t>,
             std::vector<float>, std::vector<double>>
      buffers_;
};

/// The member of effective element type E: reads the hyperslab (start, count) of `variable`,
/// whose stored netCDF type is `stored_type`, in the stored type with one library read, and
/// sets up the unpacking of its values into E by the one unpacking rule: a value equal to
/// either no-data value of the record, compared in the stored type, or a NaN holds no data;
/// with the apply flag every other value becomes stored x scale + offset in double, narrowed to
/// E. `n` is the product of the counts.
/// S_OK; E_OUTOFMEMORY when the buffer would exceed the memory budget or cannot be allocated;
/// E_FAIL when the read fails, n disagrees with the counts, a no-data value of the record is
/// not numeric, or no member serves the stored type. The block is not touched here.
template <class E>
HRESULT ReadSliceUnpacked(const netCDF::NcVar& variable, int stored_type, const std::vector<size_t>& start,
                          const std::vector<size_t>& count, int32_t n, SliceBuffers& buffers,
                          const SliceReadInfo& record);

/// Where CopySliceToBlock writes: the plane's pixels and mask (each a two-dimensional
/// SAFEARRAY, width by height, x fastest) and the first column and row of the rectangle that
/// receives the slice.
struct BlockPlane {
  SAFEARRAY* pixels = nullptr;
  SAFEARRAY* mask = nullptr;  // null: no mask is written
  int32_t first_column = 0;
  int32_t first_row = 0;
};

/// The member of element type E: writes the slice last read (ReadSliceUnpacked of the same E)
/// into the plane in the block type (a netCDF type id: 1 and 7 as 8-bit, 3 and 8 as 16-bit,
/// 4 and 9 as 32-bit, 10 and 11 as 64-bit, 5 float, 6 double). `sizes` are the extents of the
/// slice's two dimensions in the variable's order; `x_position` and `y_position` (0 or 1) say
/// which of them is x and which y, so that x first transposes the slice. Block row r holds
/// slice row r, or with `flip` slice row (rows - 1 - r); cells that hold no data receive the
/// record's block no-data value and a mask of 0, the others their unpacked value and a mask of
/// 1. Integers keep their low bits or are extended by their own signedness; floating values go
/// to integers by the narrowing table; a double becomes a float by rounding.
/// S_OK; E_FAIL, writing nothing, for a position outside 0-1 or two equal positions, a block
/// type that no element stands for (0 included), a non-numeric block no-data value, a slice
/// that does not hold the sizes' values, or a plane whose arrays are not two-dimensional,
/// whose element size is not the block type's or that cannot hold the rectangle.
template <class E>
HRESULT CopySliceToBlock(const BlockPlane& plane, SliceBuffers& buffers, LONG block_type,
                         const std::array<int32_t, 2>& sizes, const SliceReadInfo& record, int32_t x_position,
                         int32_t y_position, bool flip);

/// ReadSliceUnpacked whose values come from `columns` values of each kept row from
/// `first_column` on, instead of from the file: the slice of those rows and columns. S_OK;
/// E_OUTOFMEMORY as ReadSliceUnpacked; E_FAIL for columns outside the rows, a no-data value
/// that is not numeric, or no member of the stored type.
HRESULT SliceFromKeptRowsByType(const KeptRows& rows, size_t first_column, size_t columns, SliceBuffers& buffers,
                                const SliceReadInfo& record);

/// The dispatchers: the members of the record's effective type (ids 1 and 2 member 1, ids 3 to
/// 11 by the element table); E_FAIL for any other id.
HRESULT ReadSliceUnpackedByType(const netCDF::NcVar& variable, int stored_type, const std::vector<size_t>& start,
                                const std::vector<size_t>& count, int32_t n, SliceBuffers& buffers,
                                const SliceReadInfo& record);
HRESULT CopySliceToBlockByType(const BlockPlane& plane, SliceBuffers& buffers, LONG block_type,
                               const std::array<int32_t, 2>& sizes, const SliceReadInfo& record, int32_t x_position,
                               int32_t y_position, bool flip);

}  // namespace vexo
