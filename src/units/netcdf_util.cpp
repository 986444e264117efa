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
HRESULT NetCDFUtil::GetDimensionValueText(INetCDFWorkspace*, BSTR, BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::FormatNumberedList(LONG, LONG, BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::MatchFieldNames(IStringArray*, IStringArray*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ParseValue(INetCDFWorkspace*, BSTR, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::DimensionsDiffer(INetCDFWorkspace*, BSTR, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::FindVariable(INetCDFWorkspace*, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::FindFieldIndex(BSTR, IStringArray*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetObjectName(IUnknown*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetOwnerName(IUnknown*, IUnknown**) { return E_NOTIMPL; }
HRESULT NetCDFUtil::FlatToIndices(LONG, LONG, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::FlatToDimIndex(LONG, LONG, LONG, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::IndicesToFlat(LONG, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ListIndexTuples(LONG, LONG*, LONG*, ILongArray**) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetDefaultNoData(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::CheckCoordinateVariables(INetCDFWorkspace*, BSTR, BSTR, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::SplitFlatIndex(LONG, LONG, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::IsAxisIncreasing(INetCDFWorkspace*, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetValueList(INetCDFWorkspace*, BSTR, IVariantArray**, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetNamedValueList(INetCDFWorkspace*, BSTR, IVariantArray**, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFUtil::AdvanceIndexVector(LONG, LONG*, VARIANT_BOOL*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::GetValueBounds(INetCDFWorkspace*, BSTR, double*, double*) { return E_NOTIMPL; }
HRESULT NetCDFUtil::ParseIndexRange(INetCDFWorkspace*, BSTR, LONG*, LONG*) { return E_NOTIMPL; }

}  // namespace vexo
