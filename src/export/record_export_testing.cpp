// The test interface of the record writers.
#ifdef NIMBARA_TEST_API

#include "export/record_dimensions.h"
#include "export/value_grids.h"
#include "host/arrays.h"
#include "nimbara/testing.h"
#include "workspace/netcdf_workspace.h"

namespace vexo::testing {

// An empty `field` selects the object-id path. The values are copied out whatever the result, so a
// test also sees what a failed collection had gathered.
HRESULT CollectRecordValues(IUnknown* source, std::u16string_view field, std::vector<double>& values) {
  ValueSet set;
  const HRESULT hr = field.empty() ? CollectObjectIds(source, set) : CollectFieldValues(source, field, set);
  values = set.Values();
  return hr;
}

// Builds the sets the table export would otherwise pass in. With null `dim_fields`, or a failed
// count, `sets` stays empty and the called function decides the answer.
HRESULT UpdateVariableValues(IUnknown* workspace, IUnknown* source, IStringArray* dim_fields,
                             std::u16string_view field, int32_t type_id, bool record_number_layout,
                             std::vector<qm::Variant>& grid, int32_t* text_width) {
  std::vector<ValueSet> sets;
  LONG count = 0;
  if (dim_fields != nullptr && SUCCEEDED(dim_fields->get_Count(&count))) {
    // Every element appends a set, even when its name or values cannot be read, so sets[i] stays
    // matched to dimension field i, as the stride and rank lookups need.
    for (LONG i = 0; i < count; ++i) {
      qm::BString name;
      (void)dim_fields->get_Element(i, name.put());
      (void)CollectFieldValues(source, name.view(), sets.emplace_back());
    }
  }
  return vexo::UpdateVariableValues(WorkspaceOrThrow(workspace), source, dim_fields, field, type_id, sets, grid,
                                    record_number_layout, text_width);
}

HRESULT WriteFieldValues(IUnknown* workspace, const netCDF::NcVar& variable, std::vector<qm::Variant>& grid) {
  return vexo::WriteFieldValues(WorkspaceOrThrow(workspace), variable, grid);
}

}  // namespace vexo::testing
#endif  // NIMBARA_TEST_API
