// The test interface of the CF writers.
#ifdef NIMBARA_TEST_API

#include "crs/cf_writers.h"
#include "nimbara/testing.h"
#include "workspace/netcdf_workspace.h"

namespace vexo::testing {

// Gives the value as a double, before WriteMissingValue narrows it; a test that compares it with a
// stored missing_value must narrow it to the variable's type first.
double ExportNoDataValue(IUnknown* workspace) { return WorkspaceOrThrow(workspace).ExportNoDataValue(); }

HRESULT WriteCoordinateAttributes(IUnknown* workspace, const netCDF::NcGroup& group, const netCDF::NcVar& variable,
                                  std::u16string_view name, std::u16string_view units, std::u16string_view x_name,
                                  std::u16string_view y_name, ISpatialReference* reference, int32_t kind) {
  // The workspace is resolved as an argument, so if that throws, no attribute has been written.
  return vexo::WriteCoordinateAttributes(WorkspaceOrThrow(workspace), group, variable, name, units, x_name, y_name,
                                         reference, kind);
}

HRESULT WriteRasterCoordinateAttributes(IUnknown* workspace, const netCDF::NcGroup& group, const netCDF::NcVar& data,
                                        const netCDF::NcVar& x, const netCDF::NcVar& y, IGeoDataset* source,
                                        int32_t* georeferenced, ISpatialReference** reference) {
  // The out pointers pass through unchecked, which lets a test see E_POINTER for a null one.
  return vexo::WriteRasterCoordinateAttributes(WorkspaceOrThrow(workspace), group, data, x, y, source, georeferenced,
                                               reference);
}

void WriteGridMappingParameters(const netCDF::NcVar& mapping, std::u16string_view grid_mapping_name,
                                std::u16string_view projection_name, IProjectedCoordinateSystem* projected) {
  // The vexo:: prefix matters: this wrapper has the same name and parameters, and unqualified
  // lookup would find it first.
  vexo::WriteGridMappingParameters(mapping, grid_mapping_name, projection_name, projected);
}

void WriteMissingValue(IUnknown* workspace, const netCDF::NcVar& variable, int32_t type_id) {
  // Nothing is returned, so a skipped type shows only as a missing attribute.
  vexo::WriteMissingValue(WorkspaceOrThrow(workspace), variable, type_id);
}

void GetCoordinateUnitName(ISpatialReference* reference, qm::BString& unit_name) {
  // Passed by reference, so a test can preset the text and see whether it was left alone.
  vexo::GetCoordinateUnitName(reference, unit_name);
}

}  // namespace vexo::testing
#endif  // NIMBARA_TEST_API
