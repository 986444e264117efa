#include "units/netcdf_util.h"

#include "qmbase/create_instance.h"

namespace vexo {

HRESULT NetCDFUtil::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == INetCDFUtilImpl::iid) return Hand(static_cast<INetCDFUtilImpl*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT CreateNetCDFUtil(ComPtr<INetCDFUtilImpl>& out) {
  return qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, out.put_void());
}

// Operations whose subsystems are not built yet.
HRESULT NetCDFUtil::ValueToDateUdunits(VARIANT, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::DateToValueUdunits(BSTR, BSTR, double*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ScanUnits(BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::VariantToDouble(VARIANT*, double*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::CanonicalUnits(INetCDFWorkspace*, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ValuesToDates(INetCDFWorkspace*, BSTR, BSTR, VARIANT_BOOL, BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ValueToDate(IPropertySet*, VARIANT, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::DateToValue(IPropertySet*, BSTR, double*) { return E_NOTIMPL; }

}  // namespace vexo
