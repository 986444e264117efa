/*
 * Sizes a chunked variable's cache from a planned read: the hyperslab is turned into a number of
 * touched chunks and their full bytes, and the cache is then raised to that need. FitChunkCache
 * chains these two steps, while ChunkLength answers a separate query about one dimension. Nothing
 * is kept here between calls; the cache setting itself lives in the netCDF library.
 */
#include "values/chunk_cache.h"

#include <ncGroup.h>
#include <ncType.h>
#include <netcdf.h>

#include <algorithm>

#include "values/memory_budget.h"

namespace vexo {
namespace {

// The largest chunk cache a read sets for one variable: a request whose chunks need more
// reads them through the cache the file has.
constexpr uint64_t kChunkCacheLimit = uint64_t{256} << 20;

}  // namespace

std::optional<ChunksTouched> ChunksOfHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                               const std::vector<size_t>& count) {
  const int ncid = variable.getParentGroup().getId();
  const int varid = variable.getId();
  const size_t rank = count.size();
  if (rank == 0 || start.size() != rank) return std::nullopt;
  int storage = 0;
  std::vector<size_t> chunks(rank, 0);
  int dimensions = 0;
  // The rank must match before the chunk query below, which writes one length per dimension of the
  // variable into a vector sized by count.
  if (nc_inq_varndims(ncid, varid, &dimensions) != NC_NOERR || static_cast<size_t>(dimensions) != rank)
    return std::nullopt;
  if (nc_inq_var_chunking(ncid, varid, &storage, chunks.data()) != NC_NOERR || storage != NC_CHUNKED)
    return std::nullopt;
  size_t element_size = 0;
  if (nc_inq_type(ncid, variable.getType().getId(), nullptr, &element_size) != NC_NOERR || element_size == 0)
    return std::nullopt;
  uint64_t touched = 1, chunk_bytes = element_size;
  for (size_t i = 0; i < rank; ++i) {
    // A zero count must stop here: with start 0, start + count - 1 would wrap around to the
    // largest size_t.
    if (chunks[i] == 0 || count[i] == 0) return std::nullopt;
    // Chunks count whole, by the index of the first and last one reached: start 90 and count 20
    // with chunk length 100 give 90 / 100 = 0 and 109 / 100 = 1, so two chunks.
    const uint64_t first = start[i] / chunks[i], last = (start[i] + count[i] - 1) / chunks[i];
    if (__builtin_mul_overflow(touched, last - first + 1, &touched) ||
        __builtin_mul_overflow(chunk_bytes, uint64_t{chunks[i]}, &chunk_bytes))
      return std::nullopt;
  }
  uint64_t needed = 0;
  if (__builtin_mul_overflow(touched, chunk_bytes, &needed)) return std::nullopt;
  return ChunksTouched{touched, needed};
}

size_t ChunkLength(const netCDF::NcVar& variable, size_t dimension) {
  const int ncid = variable.getParentGroup().getId();
  const int varid = variable.getId();
  int rank = 0, storage = 0;
  if (nc_inq_varndims(ncid, varid, &rank) != NC_NOERR || dimension >= static_cast<size_t>(rank)) return 0;
  std::vector<size_t> chunks(static_cast<size_t>(rank), 0);
  if (nc_inq_var_chunking(ncid, varid, &storage, chunks.data()) != NC_NOERR || storage != NC_CHUNKED) return 0;
  return chunks[dimension];
}

bool GrowChunkCache(const netCDF::NcVar& variable, const ChunksTouched& need) {
  const int ncid = variable.getParentGroup().getId();
  const int varid = variable.getId();
  size_t size = 0, slots = 0;
  float preemption = 0.0f;
  if (nc_get_var_chunk_cache(ncid, varid, &size, &slots, &preemption) != NC_NOERR) return false;
  // A cache filled to the byte evicts a chunk before a pass over all of them comes back to it:
  // an eighth more.
  const uint64_t wanted = need.bytes + need.bytes / 8;
  if (wanted <= size) return true;
  if (wanted > kChunkCacheLimit || !FitsMemoryBudget(wanted, 1)) return false;
  // The slot count never drops below the present one; 100 chunks ask for at least 201. The
  // preemption read above is passed back unchanged.
  const size_t wanted_slots = std::max<size_t>(slots, static_cast<size_t>(need.chunks) * 2 + 1);
  return nc_set_var_chunk_cache(ncid, varid, static_cast<size_t>(wanted), wanted_slots, preemption) == NC_NOERR;
}

void FitChunkCache(const netCDF::NcVar& variable, const std::vector<size_t>& start, const std::vector<size_t>& count) {
  if (const std::optional<ChunksTouched> need = ChunksOfHyperslab(variable, start, count))
    (void)GrowChunkCache(variable, *need);  // a cache it cannot grow only costs time
}

}  // namespace vexo
