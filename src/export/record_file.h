// The output file of the record exports: a new netCDF-4 file in replace mode at the
// workspace's path, with the two global attributes. The output is a local file only; a
// connected workspace is disconnected first, so the library never replaces a file this
// workspace holds open.
#pragma once

#include <memory>
#include <netcdf>

#include "com/unknown.h"

namespace vexo {

class NetCDFWorkspace;

/// The new file in `file`. E_FAIL, nothing created, for an empty path, an http or https
/// address, or a file the library cannot create (a directory, a missing folder, no write access).
[[nodiscard]] HRESULT CreateRecordExportFile(NetCDFWorkspace& workspace, std::unique_ptr<netCDF::NcFile>& file);

}  // namespace vexo
