// The test interface of the export frame.
#ifdef NIMBARA_TEST_API
#include <stdexcept>

#include "export/export_file.h"
#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"

namespace vexo::testing {

// Creates the export file for a test and closes it again, throwing for a foreign object. The lock
// is taken for the reset because destroying an NcFile calls into the netCDF library.
HRESULT CreateExportFile(IUnknown* workspace) {
  NetCDFWorkspace* ws = AsNetCDFWorkspace(workspace);
  if (ws == nullptr) throw std::invalid_argument("not a workspace of this module");
  std::unique_ptr<netCDF::NcFile> file;
  const HRESULT hr = vexo::CreateExportFile(*ws, file);
  CriticalSectionLock lock(NetCDFAccessLock);
  file.reset();
  return hr;
}

}  // namespace vexo::testing
#endif
