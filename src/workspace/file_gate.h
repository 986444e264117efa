// What the module lets netCDF-C open: the one read-only open of the workspace, the file probe
// and the metadata extractor.
//
// A local path is opened only when it names a regular file (symbolic links followed): netCDF-C
// opens whatever it is given, and a FIFO blocks its open for ever while the opener holds
// NetCDFAccessLock. A classic, 64-bit offset or CDF5 header must pass the module's header check
// first, since netCDF-C crashes on some damaged ones. netCDF-4 (HDF5) files are handed to
// netCDF-C unchecked. An http or https address is opened under the module's HTTP timeouts.
#pragma once

#include <memory>
#include <netcdf>
#include <string>

namespace vexo {

enum class LocalFileCheck {
  kOpenable,        ///< a regular file whose header, if classic-family, is sound
  kNotRegularFile,  ///< missing, or a directory, FIFO, device or socket
  kUnreadable,      ///< a regular file that cannot be opened for reading
  kDamagedHeader,   ///< a classic-family header that fails the header check
};

/// Checks a local path (UTF-8) before netCDF-C may open it. Never blocks on a FIFO or a
/// device: they are refused from their status, and the file is opened without blocking and
/// checked again from its descriptor. Reads only header bytes.
[[nodiscard]] LocalFileCheck CheckLocalFile(const std::string& native_path);

/// Opens a local path or an http/https address (UTF-8) read-only with netCDF-C++4, under
/// NetCDFAccessLock. A local path that CheckLocalFile refuses throws HResultError(E_FAIL),
/// what each opener answers for a file that is no netCDF file; library exceptions pass through.
std::unique_ptr<netCDF::NcFile> OpenForReading(const std::string& native_path);

}  // namespace vexo
