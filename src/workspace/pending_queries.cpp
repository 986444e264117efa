// INetCDFWorkspace operations, attribute values, hyperslabs and time descriptions
// (being built).
#include "workspace/netcdf_workspace.h"

namespace vexo {

HRESULT NetCDFWorkspace::GetVariableNames(IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetDimensionNames(IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetAttributeNames(BSTR, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetSize(BSTR, ULONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariableDimensions(BSTR, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariablesOfDimension(BSTR, IStringArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetValueByIndex(BSTR, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetIndexByValue(BSTR, VARIANT, LONG*) { return E_NOTIMPL; }
// Callers take this failure as an absent attribute. GetMissingValues clears both slots, copies
// neither to the other, and asks for the pixel type's default for each. GetFieldType accepts S_OK
// alone, so it skips the time units test and falls through to the effective type.
HRESULT NetCDFWorkspace::GetAttributeValue(BSTR, BSTR, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetVariableValues(BSTR, IVariantArray**) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetFieldType(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetValue(LONG, BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetValueIndex(BSTR, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetAttributeCount(BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetAttributeType(BSTR, BSTR, LONG*) { return E_NOTIMPL; }
HRESULT NetCDFWorkspace::GetAttributeValues(BSTR, BSTR, IVariantArray**) { return E_NOTIMPL; }
// No array is created and the pointer is not set, so a caller that releases it must have started
// it at null.
HRESULT NetCDFWorkspace::ReadHyperslab(BSTR, LONG*, LONG*, IVariantArray**) { return E_NOTIMPL; }
// GetFieldType does not need this call: it reports 5 from the units text through IsTimeUnits.
HRESULT NetCDFWorkspace::GetTimeProperties(BSTR, IPropertySet**) { return E_NOTIMPL; }

}  // namespace vexo
