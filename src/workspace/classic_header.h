// The module's own check of a classic, 64-bit offset or CDF5 header, run before netCDF-C
// reads one. netCDF-C trusts the counts, lengths and type codes of these headers: a damaged
// rank, name length or type code crashes it inside its open. The check walks the header as
// the published format lays it out, with bounded reads of the header bytes only, and refuses
// whatever the format does not allow or the library cannot hold.
#pragma once

namespace vexo {

enum class HeaderVerdict {
  kNotClassic,  ///< no classic-family magic (netCDF-4/HDF5, or not netCDF at all): not checked
  kSound,       ///< a classic-family header that passes every check
  kDamaged,     ///< a classic-family header that breaks the format or the library's limits
};

/// Checks the header of the file open on `fd` (a regular file; read from offset 0 with
/// pread, so the descriptor's offset is left alone). Checked: the magic and version, the
/// record count, the dimension, attribute and variable lists (tags, counts against the bytes
/// left in the file), every name (1 to NC_MAX_NAME bytes, within the file), type codes 1-6
/// (1-11 for CDF5), ranks (at most NC_MAX_VAR_DIMS, within the file), dimension ids, value
/// sizes of attributes, and the sizes and begin offsets of variables without overflow of the
/// file's 64-bit offsets; the data of every fixed variable, and every record but a partly
/// written last one (unless the record count is the streaming count), within the file's size.
/// A read error counts as damage.
[[nodiscard]] HeaderVerdict CheckClassicHeader(int fd);

}  // namespace vexo
