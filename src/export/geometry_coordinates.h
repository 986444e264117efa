// The point geometry of a feature class export: the x, y and, where the shape field has them,
// z and m coordinates as NC_DOUBLE variables with CF attributes. Dimension fields named x and
// y under a geographic system, or lon and lat under any other, make the axis-dimension layout:
// x and y over those dimensions, holding their distinct values. Where the other pair completes
// the names the file holds no geometry. Otherwise the cell layout: each variable over all
// record dimensions, one value per cell from the point that falls into it.
#pragma once

#include <ncDim.h>
#include <ncGroup.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "com/unknown.h"
#include "export/record_dimensions.h"
#include "host/forward.h"

struct ISpatialReference;

namespace vexo {

class NetCDFWorkspace;

/// Positions among the dimension fields of those named x, y, lon and lat (without regard to
/// case), -1 for each one that is absent.
using AxisFieldIndex = std::array<int32_t, 4>;

/// Adds the NC_DOUBLE variable `name` over dimensions[index] with missing_value, the CF
/// attributes of `kind` under `reference` (their answer not examined), and the values of
/// sets[index] ascending. S_OK; E_FAIL for an index outside both vectors, a null group or
/// variable, or what the library refuses (the variable's attributes before it stay).
[[nodiscard]] HRESULT WriteCoordinateVariable(NetCDFWorkspace& workspace, const netCDF::NcGroup& file,
                                              const std::vector<netCDF::NcDim>& dimensions,
                                              const std::vector<ValueSet>& sets, ISpatialReference* reference,
                                              int32_t kind, std::u16string_view name, std::u16string_view units,
                                              int32_t index);

/// Writes the geometry of `feature_class` (an IFeatureClass answering IGeoDataset) in the
/// layout its dimension fields and spatial reference call for; `coord_names` and
/// `coord_units` give the x, y, z and m variables' names and units (elements 0 to 3). In the
/// record-number layout feature k of one search goes to record k, while records remain; in the
/// cell layout every feature is read, its cell given by the ranks of its dimension values in
/// `sets` (a null, NaN or unknown value, or a missing point shape, leaves it out), and a later
/// point of the same cell replaces the earlier one. Cells no point reaches hold the export
/// no-data value. Each buffer covers exactly its variable's cells.
/// S_OK (also when a search gives no cursor: nothing written); E_FAIL for null arrays, a source
/// without IFeatureClass or IGeoDataset, a missing shape field, cells beyond the memory budget
/// or what the library refuses; kRecordCountOutOfRange (logged) for a feature count or a
/// product of dimension sizes beyond 2^31 - 1, before anything is allocated; the failing code
/// of the count or the search; E_ABORT on a cancel, no geometry variable written.
[[nodiscard]] HRESULT WriteGeometryCoordinates(NetCDFWorkspace& workspace, IUnknown* feature_class,
                                               IStringArray* coord_names, IStringArray* coord_units,
                                               IStringArray* dim_fields, const netCDF::NcGroup& file,
                                               const AxisFieldIndex& axis_field_index,
                                               const std::vector<ValueSet>& sets,
                                               const std::vector<netCDF::NcDim>& dimensions,
                                               bool record_number_layout);

}  // namespace vexo
