// The chunk cache of a compressed variable, grown to what a read pattern shares between its
// requests: netCDF-C's default cache is smaller than one large chunk, and a chunk that does not
// fit it is read and inflated again by every request that touches it.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vexo {

/// The chunks of a chunked variable that the hyperslab (start, count) touches, and their bytes.
struct ChunksTouched {
  uint64_t chunks = 0;
  uint64_t bytes = 0;
};

/// The chunks the hyperslab touches; nothing for a variable that is not chunked, an empty
/// hyperslab or a product beyond 64 bits. The caller holds NetCDFAccessLock.
std::optional<ChunksTouched> ChunksOfHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                               const std::vector<size_t>& count);

/// The chunk length of dimension `dimension` of a chunked variable; 0 for a variable that is not
/// chunked or a dimension it does not have. The caller holds NetCDFAccessLock.
size_t ChunkLength(const netCDF::NcVar& variable, size_t dimension);

/// Grows the variable's chunk cache to hold `need` (and an eighth more) when the cache it has is
/// smaller and the bytes fit both the cache limit (256 MiB) and the memory budget; any failure leaves the cache
/// as it was (no read depends on it). True when the cache then holds `need`. The caller holds
/// NetCDFAccessLock.
bool GrowChunkCache(const netCDF::NcVar& variable, const ChunksTouched& need);

/// GrowChunkCache to every chunk of the hyperslab: reads of the next plane or the next tile
/// then find the chunks a request shares with them.
void FitChunkCache(const netCDF::NcVar& variable, const std::vector<size_t>& start, const std::vector<size_t>& count);

}  // namespace vexo
