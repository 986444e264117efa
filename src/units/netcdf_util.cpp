/*
 * Hands out the utility's interface on a query and creates the object by class id.
 */
#include "units/netcdf_util.h"

#include "qmbase/create_instance.h"

namespace vexo {

HRESULT NetCDFUtil::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == INetCDFUtilImpl::iid) return Hand(static_cast<INetCDFUtilImpl*>(this), ppv);
  // Any other interface id, IUnknown included, is left to the base class.
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT CreateNetCDFUtil(ComPtr<INetCDFUtilImpl>& out) {
  return qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, out.put_void());
}

// Operations whose subsystems are not built yet.

}  // namespace vexo
