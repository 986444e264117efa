// The CF georeferencing the exports write: the identity and coordinate attributes of
// coordinate and data variables, the grid-mapping variable with its parameters, missing_value
// in a variable's own type, and the unit name of a coordinate system. Attribute names come from
// the workspace's table. Library errors are not caught here: they reach the export as the
// library's exceptions, with the attributes before them written. No lock is taken.
#pragma once

#include <ncGroup.h>
#include <ncVar.h>

#include <cstdint>
#include <string_view>

#include "host/coordinate_systems.h"
#include "host/raster_dataset.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

/// Variable kinds of the writers.
enum CoordinateKind : int32_t {
  kXCoordinate = 1,
  kYCoordinate = 2,
  kZCoordinate = 3,
  kMCoordinate = 4,
  kDimensionCoordinate = 5,
  kDataVariable = 6,
};

/// The attributes of one variable of `kind` under `reference`: long_name, standard_name,
/// units (the given text when not empty; degrees for geographic x and y), coordinates ("x y"
/// on a data variable; empty on every other kind under a system neither projected nor
/// geographic), vexo_pe_string on a projected or geographic data variable, and for a projected
/// system with a CF grid mapping grid_mapping, and the grid-mapping variable once per group.
/// E_FAIL, nothing written, for a null group, variable or reference; S_OK otherwise.
[[nodiscard]] HRESULT WriteCoordinateAttributes(const NetCDFWorkspace& workspace, const netCDF::NcGroup& group,
                                                const netCDF::NcVar& variable, std::u16string_view name,
                                                std::u16string_view units, std::u16string_view x_name,
                                                std::u16string_view y_name, ISpatialReference* reference,
                                                int32_t kind);

/// The x, y and data variables of a raster export from the spatial reference of `source` (a
/// raster catalog's: that of its raster field's geometry definition). `georeferenced` becomes
/// 1 for a projected or geographic system, else 0; `reference` gets the system used (the
/// unknown system when none was found; null when the source reported none). E_POINTER for a
/// null out; E_FAIL, nothing written, for a null group, variable or source; the creation
/// failure of the unknown system; S_OK otherwise.
[[nodiscard]] HRESULT WriteRasterCoordinateAttributes(const NetCDFWorkspace& workspace, const netCDF::NcGroup& group,
                                                      const netCDF::NcVar& data, const netCDF::NcVar& x,
                                                      const netCDF::NcVar& y, IGeoDataset* source,
                                                      int32_t* georeferenced, ISpatialReference** reference);

/// The CF attributes of the grid-mapping row of the two names on `mapping`, from the
/// parameters of `projected` (doubles; one or two standard parallels in one attribute; the
/// pole's latitude of origin for a polar stereographic mapping without a scale factor).
/// Nothing for a null variable or system, or a row that cannot be had.
void WriteGridMappingParameters(const netCDF::NcVar& mapping, std::u16string_view grid_mapping_name,
                                std::u16string_view projection_name, IProjectedCoordinateSystem* projected);

/// missing_value = the workspace's export no-data value narrowed to the numeric type
/// `type_id`, as one value of that type. Nothing for a null variable, NC_CHAR, NC_STRING or
/// any other type.
void WriteMissingValue(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable, int32_t type_id);

/// The name of the linear unit of a projected system, else of the angular unit of a geographic
/// one, else empty, into `unit_name`; left as it was for a null or unknown system.
void GetCoordinateUnitName(ISpatialReference* reference, qm::BString& unit_name);

}  // namespace vexo
