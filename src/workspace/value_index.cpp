#include "workspace/value_index.h"

#include <optional>
#include <vector>

#include "host/property_set.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "values/search_coordinate_value.h"
#include "values/typed_read.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"

namespace vexo {

int32_t SearchValueIndex(NetCDFWorkspace& workspace, BSTR name, const netCDF::NcVar& variable, const VARIANT& value) {
  ComPtr<INetCDFUtilImpl> util;
  ThrowIfFailed(CreateNetCDFUtil(util));
  qm::Variant units;
  qm::BString units_name(qm::String::FromUtf8(workspace.AttributeNameText(kUnits)).view());
  const bool is_time = SUCCEEDED(workspace.GetAttributeValue(name, units_name.get(), 0, &units)) &&
                       units.vt == VT_BSTR && util->IsTimeUnits(units.bstrVal) == S_OK;

  // A failed read of the no-data pair or of scale and offset leaves them empty: the search then
  // compares the stored values as they are.
  qm::Variant missing, fill, scale, offset;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale_offset = VARIANT_FALSE;
  (void)workspace.GetMissingValues(name, &missing, &fill, &missing_valid, &fill_valid);
  (void)workspace.GetScaleOffset(name, &scale, &offset, &has_scale_offset);
  ComPtr<IPropertySet> description;
  if (is_time) (void)workspace.GetTimeProperties(name, description.put());  // a null one converts nothing

  const std::vector<size_t> count = VariableShape(variable);
  const std::optional<uint64_t> n = CheckedProduct(count);
  if (!n || *n == 0) return -1;
  const std::vector<size_t> start(count.size(), 0);
  const int stored_type = variable.getType().getId();
  qm::Variant target(value);
  return SearchCoordinateValueByType(stored_type, EffectiveTypeId(stored_type, scale, has_scale_offset == VARIANT_TRUE),
                                     variable, start, count,
                                     UnpackParametersOf(missing, fill, scale, offset, has_scale_offset), target,
                                     description.get(), is_time);
}

void NarrowToAddressRange(NetCDFWorkspace& workspace, BSTR name, int32_t& first, int32_t& last) {
  ComPtr<INetCDFUtilImpl> util;
  if (FAILED(CreateNetCDFUtil(util))) return;
  LONG from = first, to = last;
  // Without a range on this variable (the answer is a failure) the values stay whole.
  if (util->ParseIndexRange(static_cast<INetCDFWorkspace*>(&workspace), name, &from, &to) != S_OK) return;
  first = from;
  last = to;
}

}  // namespace vexo
