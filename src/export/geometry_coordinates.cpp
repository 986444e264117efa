/*
 * Turns the points of a feature class into double coordinate variables of a netCDF group.
 * WriteGeometryCoordinates reads the spatial reference, the shape flags and the feature count,
 * then either hands two axis sets to WriteCoordinateVariable and returns, or fills one buffer per
 * coordinate from a single feature search. On the second path CellOf turns a feature's dimension
 * values into a buffer position through their ranks in the value sets. The buffered variables are
 * added to the file only after the search has ended, so an early return during it leaves none
 * behind.
 */
#include "export/geometry_coordinates.h"

#include <netcdf.h>

#include <limits>
#include <netcdf>
#include <new>
#include <optional>
#include <string>

#include "crs/cf_writers.h"
#include "tables/step_progress.h"
#include "export/value_grids.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "host/features.h"
#include "host/raster_dataset.h"
#include "qmbase/string.h"
#include "qmbase/vexo_services.h"
#include "values/memory_budget.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

namespace {

constexpr char16_t kWritingGeometry[] = u"Writing X/Y/Z/M values...";
// Feature counts and cell products share this limit, so narrowing the feature count to int32_t for
// the progress range loses nothing.
constexpr uint64_t kMaxCells = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
// The order is the one of names, units, written, buffers and coordinates in
// WriteGeometryCoordinates: 0 to 3 are x, y, z and m. Changing one of them alone would put the
// wrong attributes on a variable.
constexpr int32_t kKinds[] = {kXCoordinate, kYCoordinate, kZCoordinate, kMCoordinate};

// Only kGeographic is tested for later: a projected system and a missing or unrecognised one lead
// to the same layout choice.
enum class Reference { kNeither, kGeographic, kProjected };

Reference Classify(ISpatialReference* reference) {
  if (QueryAs<IGeographicCoordinateSystem>(reference)) return Reference::kGeographic;
  if (QueryAs<IProjectedCoordinateSystem>(reference)) return Reference::kProjected;
  return Reference::kNeither;
}

// The feature count without a filter; kRecordCountOutOfRange (logged) beyond 2^31 - 1.
HRESULT CountFeatures(IFeatureClass* features, LONGLONG* count) {
  if (HRESULT hr = features->FeatureCount(nullptr, count); FAILED(hr)) return hr;
  if (*count < 0 || static_cast<uint64_t>(*count) > kMaxCells) {
    VEXOConversionLog::LogCountConversionError(*count);
    return kRecordCountOutOfRange;
  }
  return S_OK;
}

// The shape field's Z and M flags; nothing when the class has no such field.
struct ShapeFlags {
  bool z = false;
  bool m = false;
};
// An empty result means the shape field could not be reached, which ends the export of the
// geometry. A field without a readable geometry definition still answers, with both flags false,
// so x and y are written alone.
std::optional<ShapeFlags> ShapeFlagsOf(IFeatureClass* features) {
  qm::BString shape_name;
  ComPtr<IFields> fields;
  LONG index = -1;
  ComPtr<IField> field;
  if (FAILED(features->get_ShapeFieldName(shape_name.put())) || FAILED(features->get_Fields(fields.put())) ||
      !fields || FAILED(fields->FindField(shape_name.get(), &index)) || index < 0 ||
      FAILED(fields->get_Field(index, field.put())) || !field)
    return std::nullopt;
  ShapeFlags flags;
  ComPtr<IGeometryDef> definition;
  if (SUCCEEDED(field->get_GeometryDef(definition.put())) && definition) {
    VARIANT_BOOL flag = VARIANT_FALSE;
    flags.z = SUCCEEDED(definition->get_HasZ(&flag)) && flag == VARIANT_TRUE;
    flag = VARIANT_FALSE;
    flags.m = SUCCEEDED(definition->get_HasM(&flag)) && flag == VARIANT_TRUE;
  }
  return flags;
}

// The product of the dimensions' sizes, saturated at the 64-bit signed range (so the log shows
// the product wherever it has one).
uint64_t CellCount(const std::vector<netCDF::NcDim>& dimensions) {
  // Both tests below are needed: the builtin catches products past 64 bits, the comparison those
  // between 2^63 and 2^64. Without dimensions the product is 1, the single cell of a scalar
  // variable.
  constexpr uint64_t kSaturated = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t cells = 1;
  for (const netCDF::NcDim& dim : dimensions) {
    if (__builtin_mul_overflow(cells, static_cast<uint64_t>(dim.getSize()), &cells) || cells > kSaturated)
      return kSaturated;
  }
  return cells;
}

// The cell of `feature`: the ranks of its dimension values, row-major, the last fastest.
std::optional<uint64_t> CellOf(IFeature* feature, const std::vector<LONG>& field_index,
                               const std::vector<ValueSet>& sets) {
  // Each round multiplies by the current set's size before adding the rank. With sets of 3 and 4
  // values and ranks 2 and 1 the position goes 0 * 3 + 2 = 2, then 2 * 4 + 1 = 9 of 12 cells.
  uint64_t position = 0;
  qm::Variant value;
  for (size_t j = 0; j < field_index.size(); ++j) {
    // Without this a failed read would leave the previous field's value in place and the feature
    // would land in a wrong cell.
    value.Clear();
    (void)feature->get_Value(field_index[j], &value);  // a failed read leaves the value empty
    const std::optional<double> number = RecordNumber(value);
    const std::optional<size_t> rank = number ? sets[j].Rank(*number) : std::nullopt;
    if (!rank) return std::nullopt;
    position = position * sets[j].Size() + *rank;
  }
  return position;
}

}  // namespace

HRESULT WriteCoordinateVariable(NetCDFWorkspace& workspace, const netCDF::NcGroup& file,
                                const std::vector<netCDF::NcDim>& dimensions, const std::vector<ValueSet>& sets,
                                ISpatialReference* reference, int32_t kind, std::u16string_view name,
                                std::u16string_view units, int32_t index) {
  if (file.isNull() || index < 0 || static_cast<size_t>(index) >= dimensions.size() ||
      static_cast<size_t>(index) >= sets.size())
    return E_FAIL;
  // The netCDF C++ library reports refusals by throwing; here they become result codes, as the
  // COM-style callers expect.
  try {
    const std::vector<double>& values = sets[static_cast<size_t>(index)].Values();
    const netCDF::NcVar variable =
        file.addVar(qm::Utf16ToUtf8(name), netCDF::ncDouble, dimensions[static_cast<size_t>(index)]);
    if (variable.isNull()) return E_FAIL;
    WriteMissingValue(workspace, variable, NC_DOUBLE);
    (void)WriteCoordinateAttributes(workspace, file, variable, name, units, u"", u"", reference, kind);
    // The dimension's size is its set's size; an unlimited one of size 0 takes no write.
    if (!values.empty()) variable.putVar(values.data());
    return S_OK;
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
}

HRESULT WriteGeometryCoordinates(NetCDFWorkspace& workspace, IUnknown* feature_class, IStringArray* coord_names,
                                 IStringArray* coord_units, IStringArray* dim_fields, const netCDF::NcGroup& file,
                                 const AxisFieldIndex& axis_field_index, const std::vector<ValueSet>& sets,
                                 const std::vector<netCDF::NcDim>& dimensions, bool record_number_layout) {
  const ComPtr<IFeatureClass> features = QueryAs<IFeatureClass>(feature_class);
  if (coord_names == nullptr || coord_units == nullptr || !features) return E_FAIL;
  const ComPtr<IGeoDataset> geo = features.As<IGeoDataset>();
  if (!geo) return E_FAIL;
  ComPtr<ISpatialReference> reference;
  (void)geo->get_SpatialReference(reference.put());  // none: neither geographic nor projected
  const Reference system = Classify(reference.get());
  LONG dimension_count = 0;
  // A null array or a failed count is taken as no dimension fields; `over` is then empty and
  // CellCount gives 1.
  if (dim_fields == nullptr || FAILED(dim_fields->get_Count(&dimension_count)) || dimension_count < 0)
    dimension_count = 0;

  const std::optional<ShapeFlags> flags = ShapeFlagsOf(features.get());
  if (!flags) return E_FAIL;
  LONGLONG feature_count = 0;
  if (HRESULT hr = CountFeatures(features.get(), &feature_count); FAILED(hr)) return hr;

  std::u16string names[4];
  std::u16string units[4];
  for (LONG k = 0; k < 4; ++k) {
    names[k] = StringElement(coord_names, k);
    units[k] = StringElement(coord_units, k);
  }
  // x and y are written in the cell layout whatever their names, z and m only with both a name and
  // the shape flag. The memory budget, the buffers and the output loop all follow this array, so
  // they stay in step.
  const bool written[4] = {true, true, !names[2].empty() && flags->z, !names[3].empty() && flags->m};

  // The axis-dimension layouts: x and y over the dimensions of the pair, nothing where the
  // pair does not suit the system.
  const auto axis_pair = [&](int32_t x_index, int32_t y_index, bool suits) -> HRESULT {
    if (!suits) return S_OK;
    if (FAILED(WriteCoordinateVariable(workspace, file, dimensions, sets, reference.get(), kXCoordinate, names[0],
                                       units[0], x_index)) ||
        FAILED(WriteCoordinateVariable(workspace, file, dimensions, sets, reference.get(), kYCoordinate, names[1],
                                       units[1], y_index)))
      return E_FAIL;
    return S_OK;
  };
  // The x and y pair is tested first and so wins when all four names are present. Both branches
  // return whether or not the pair suits the system, so a complete pair never reaches the cell
  // layout.
  if (axis_field_index[0] >= 0 && axis_field_index[1] >= 0)
    return axis_pair(axis_field_index[0], axis_field_index[1], system == Reference::kGeographic);
  if (axis_field_index[2] >= 0 && axis_field_index[3] >= 0)
    return axis_pair(axis_field_index[2], axis_field_index[3], system != Reference::kGeographic);

  // The cell layout.
  if (HRESULT hr = CountFeatures(features.get(), &feature_count); FAILED(hr)) return hr;
  // The first test keeps the iterator range below inside `dimensions`. The sets are needed only by
  // CellOf, so the record-number layout may come with fewer of them.
  if (static_cast<size_t>(dimension_count) > dimensions.size() ||
      (!record_number_layout && static_cast<size_t>(dimension_count) > sets.size()))
    return E_FAIL;
  const std::vector<netCDF::NcDim> over(dimensions.begin(), dimensions.begin() + dimension_count);
  // Each buffer covers its variable's own cells, whatever the count taken now says.
  const uint64_t cells = CellCount(over);
  if (cells > kMaxCells) {
    VEXOConversionLog::LogCountConversionError(static_cast<long long>(cells));
    return kRecordCountOutOfRange;
  }
  std::vector<LONG> field_index;
  // Resolved once before the search, so CellOf does not look up names for each feature. The start
  // value -1 keeps a failed lookup from pointing at column 0.
  if (!record_number_layout) {
    field_index.assign(static_cast<size_t>(dimension_count), -1);
    for (LONG j = 0; j < dimension_count; ++j)
      (void)features->FindField(qm::BString(StringElement(dim_fields, j)).get(), &field_index[static_cast<size_t>(j)]);
  }
  // The budget is checked for all buffers together before the first is allocated: 1,000,000 cells
  // with x, y and z take 24 bytes a cell, 24,000,000 bytes.
  int used = 0;
  for (bool w : written) used += w ? 1 : 0;
  if (!FitsMemoryBudget(cells, sizeof(double) * static_cast<uint64_t>(used))) return E_FAIL;
  std::vector<double> buffers[4];
  for (int k = 0; k < 4; ++k)
    if (written[k]) buffers[k].assign(static_cast<size_t>(cells), workspace.ExportNoDataValue());

  ComPtr<IFeatureCursor> cursor;
  if (HRESULT hr = features->Search(nullptr, VARIANT_FALSE, cursor.put()); FAILED(hr)) return hr;
  if (!cursor) return S_OK;

  StepProgress progress(&workspace);
  progress.Start(kWritingGeometry, static_cast<int32_t>(feature_count));
  int32_t taken = 0;
  for (;;) {
    // The record-number layout stops once its records are used up; the cell layout reads on,
    // as a later point replaces the one before it in its cell.
    if (record_number_layout && static_cast<uint64_t>(taken) >= cells) break;
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK || !feature) break;
    if (!progress.Continue(taken)) return E_ABORT;
    // Counted before the point test, so a feature without a point still uses up its record. If the
    // second of three features has none, the others go to records 0 and 2 and record 1 keeps the
    // no-data value.
    const uint64_t record = static_cast<uint64_t>(taken++);
    ComPtr<IGeometry> shape;
    (void)feature->get_Shape(shape.put());
    const ComPtr<IPoint> point = shape.As<IPoint>();
    if (!point) continue;  // no point: its record keeps the no-data value
    double coordinates[4] = {0, 0, 0, 0};
    (void)point->QueryCoords(&coordinates[0], &coordinates[1]);
    (void)point->get_Z(&coordinates[2]);
    (void)point->get_M(&coordinates[3]);
    const std::optional<uint64_t> position =
        record_number_layout ? std::optional<uint64_t>(record) : CellOf(feature.get(), field_index, sets);
    // CellOf multiplies the sets' sizes while the buffers follow the dimensions' sizes; the bound
    // keeps a disagreement between the two from writing past a buffer.
    if (!position || *position >= cells) continue;
    for (int k = 0; k < 4; ++k)
      if (written[k]) buffers[k][static_cast<size_t>(*position)] = coordinates[k];
  }

  try {
    // A failure part way leaves the variables already added in the file, in the order x, y, z, m.
    for (int k = 0; k < 4; ++k) {
      if (!written[k]) continue;
      const netCDF::NcVar variable = file.addVar(qm::Utf16ToUtf8(names[k]), netCDF::ncDouble, over);
      if (variable.isNull()) return E_FAIL;
      WriteMissingValue(workspace, variable, NC_DOUBLE);
      (void)WriteCoordinateAttributes(workspace, file, variable, names[k], units[k], u"", u"", reference.get(),
                                      kKinds[k]);
      // With a dimension of size 0 the variable is defined with its attributes but there is
      // nothing to write.
      if (cells != 0) variable.putVar(buffers[k].data());
    }
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace vexo
