// WritePixelBuffer: one block of host pixels converted into a variable's own element type
// and written into its hyperslab with one library call. One member per source element, and
// the exports' dispatcher on the host pixel type of the block.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <vector>

#include "qmbase/string.h"

namespace vexo {

/// Converts the n pixels to the element type of `type_id` and writes them over start and
/// count: integers to integers by the source's signedness and the target's low bits, integers
/// to floating values rounded once, floating values to integers by NarrowTo (truncation, no
/// clamping), double to float to nearest. True after the write. False, nothing written, for a
/// type id without a numeric element (NC_CHAR, NC_STRING, a user type), a variable that is
/// null or stores another type, n < 0, start or count not of one entry per dimension, a count
/// whose product is not n, a buffer beyond the memory budget, and any failure of the write.
/// `no_data` is the caller's own copy; it changes nothing and is cleared on every path.
/// S: uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t, float or double.
template <class S>
[[nodiscard]] bool WritePixelBuffer(const S* pixels, int32_t n, qm::Variant no_data, const netCDF::NcVar& variable,
                                    int32_t type_id, const std::vector<size_t>& start,
                                    const std::vector<size_t>& count);

/// The member of a host pixel type: 0-3 unsigned 8-bit, 4 signed 8-bit, 5 unsigned 16-bit, 6
/// signed 16-bit, 7 unsigned 32-bit, 8 signed 32-bit, 9 float, 10 double; `pixels` holds n of
/// them. False, nothing written, for any other pixel type.
[[nodiscard]] bool WritePixelBufferOfPixelType(int32_t pixel_type, const void* pixels, int32_t n, qm::Variant no_data,
                                               const netCDF::NcVar& variable, int32_t type_id,
                                               const std::vector<size_t>& start, const std::vector<size_t>& count);

#define NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(S)                                                               \
  extern template bool WritePixelBuffer<S>(const S*, int32_t, qm::Variant, const netCDF::NcVar&, int32_t, \
                                           const std::vector<size_t>&, const std::vector<size_t>&);
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(uint8_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(int8_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(int16_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(uint16_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(int32_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(uint32_t)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(float)
NIMBARA_WRITE_PIXEL_BUFFER_EXTERN(double)
#undef NIMBARA_WRITE_PIXEL_BUFFER_EXTERN

}  // namespace vexo
