/*
 * Turns a value just read from a time coordinate into its date in place, and passes failed reads
 * and other variables' values through unchanged.
 */
#include "workspace/time_value.h"

#include "com/com_ptr.h"
#include "host/property_set.h"
#include "qmbase/string.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

HRESULT TimeValueAsDate(NetCDFWorkspace& workspace, BSTR variable, HRESULT read, VARIANT* value) {
  if (FAILED(read)) return read;
  ComPtr<IPropertySet> time_description;
  if (workspace.GetTimeProperties(variable, time_description.put()) != S_OK || !time_description) return read;
  ComPtr<INetCDFUtilImpl> util;
  const HRESULT created = CreateNetCDFUtil(util);
  if (FAILED(created)) return created;
  qm::Variant stored;
  // A bitwise move: `stored` now frees any string, so `value` must be reset before ValueToDate
  // writes to it, or both would own that string.
  static_cast<VARIANT&>(stored) = *value;  // takes over what the read handed out
  VariantInit(value);
  return util->ValueToDate(time_description.get(), stored, value);
}

}  // namespace vexo
