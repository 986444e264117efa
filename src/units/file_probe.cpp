// The file probe of NetCDFUtil: is a path something a workspace can connect to?
#include "qmbase/file_system.h"
#include "server/boundary.h"
#include "server/c_locale_scope.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "workspace/file_gate.h"
#include "workspace/workspace_support.h"

namespace vexo {

HRESULT NetCDFUtil::IsNetCDFFile(BSTR path, VARIANT_BOOL* is_netcdf) {
  return Boundary([&]() -> HRESULT {
    CheckOut(is_netcdf);
    *is_netcdf = VARIANT_FALSE;
    if (qm::FileSystemPath::IsDirectory(BstrView(path))) return S_OK;
    if (IsHttpAddress(BstrView(path))) {
      *is_netcdf = VARIANT_TRUE;  // an address is tried by the connect itself
      return S_OK;
    }
    std::string native;
    if (!qm::ToNativePath(BstrView(path), native)) return E_FAIL;
    CriticalSectionLock lock(NetCDFAccessLock);
    CLocaleScope numbers_in_c;
    try {
      // Anything but a regular file, and a damaged classic-family header, fail as a file
      // that does not open.
      const auto file = OpenForReading(native);
      if (!file->isNull()) *is_netcdf = VARIANT_TRUE;
    } catch (...) {
      return E_FAIL;
    }
    return S_OK;
  });
}

}  // namespace vexo
