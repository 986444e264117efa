// INetCDFWorkspaceImpl operations, type maps, no-data pairs and scale/offset (being built).
#include "workspace/netcdf_workspace.h"

namespace vexo {

// Nothing is written through the pointer, so the caller's VARIANT keeps what it held. E_NOTIMPL is
// a failure code: FAILED() is true for it, and the caller must test that before reading any
// output.
HRESULT NetCDFWorkspace::GetFileHandle(VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetCoordinateVariables(BSTR, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::CreateField(BSTR, IField**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetDimensionLengths(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariableType(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetPixelType(BSTR, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::IsDimensionName(BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetSliceStartCount(IStringArray*, ILongArray*, BSTR, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetScaleOffset(BSTR, VARIANT*, VARIANT*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetCharLength(BSTR, LONG*) { return E_NOTIMPL; }
// GetFieldType ignores this result and goes on with its own locals: its type stays 0,
// NcTypeToFieldType(0) decides the field type, and the call still returns S_OK.
HRESULT NetCDFWorkspace::GetEffectiveType(BSTR, LONG*, VARIANT*, VARIANT*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetMissingValues(BSTR, VARIANT*, VARIANT*, VARIANT_BOOL*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetXYDimensionNames(BSTR, BSTR, BSTR*, BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariablesOnCoordinates(IStringArray*, BSTR, IStringArray**) { return E_NOTIMPL; }
// No reference is taken on the argument, so the caller's reference count is unchanged.
HRESULT NetCDFWorkspace::putref_ProgressTracker(IUnknown*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::get_ProgressTracker(IUnknown**) { return E_NOTIMPL; }
// aux_object_ is left as it is, so the object GetValueIndex passes to AddMessage does not change
// here.
HRESULT NetCDFWorkspace::putref_AuxObject(IUnknown*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::get_AuxObject(IUnknown**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::IsVariableAbsent(BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariableSize(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::HasUrlConstraint(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::get_ViewName(BSTR*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::put_CompressionLevel(LONG) { return E_NOTIMPL; }
// GetVariableNames tests valid_ directly, so its E_FAIL does not depend on this answer.
HRESULT NetCDFWorkspace::get_IsValid(VARIANT_BOOL*) { return E_NOTIMPL; }

}  // namespace vexo
