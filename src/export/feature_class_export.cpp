/*
 * Writes a feature class into a new netCDF file: dimensions with their coordinate variables first,
 * then the geometry coordinates, then one data variable per requested field. ExportFeatureClass
 * checks its arguments and lets WriteExportFile create, lock and close the file around
 * WriteFeatures. Each dimension field's values are collected into a set that gives the dimension
 * its length and is handed on to the geometry and grid steps. Entry i of dim_fields, sets and
 * dimensions belongs to the same field, so the three must keep one order.
 */
#include "export/feature_class_export.h"

#include <netcdf.h>

#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "crs/cf_writers.h"
#include "export/export_file.h"
#include "export/geometry_coordinates.h"
#include "export/record_dimensions.h"
#include "export/value_grids.h"
#include "host/arrays.h"
#include "host/features.h"
#include "host/raster_dataset.h"
#include "qmbase/vexo_services.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {

namespace {

constexpr char16_t kRecordDimension[] = u"RecordID";
// Day numbers are days since 1899-12-30 whatever units the caller gave.
constexpr char16_t kDayUnits[] = u"days since 1899-12-30";
// A name's position here is its slot in axis_field_index: 0 for x, 1 for y, 2 for lon, 3 for lat.
constexpr char16_t kAxisNames[4][4] = {u"x", u"y", u"lon", u"lat"};

// The field's netCDF type (0 for none, also without ITable) and its units, a date's fixed.
struct FieldOut {
  LONG type_id = 0;
  std::u16string units;
};
FieldOut FieldOf(ITable* table, std::u16string_view field, IStringArray* units, LONG index) {
  FieldOut out;
  LONG date = 0;
  if (table != nullptr) (void)FieldTypeToNcType(table, qm::BString(field).get(), &out.type_id, &date);
  out.units = date != 0 ? std::u16string(kDayUnits) : StringElement(units, index);
  return out;
}

// The steps after the file exists; the file is closed by the caller whatever this answers.
HRESULT WriteFeatures(NetCDFWorkspace& workspace, netCDF::NcFile& file, IFeatureClass* features,
                      IStringArray* var_fields, IStringArray* var_units, IStringArray* coord_names,
                      IStringArray* coord_units, IStringArray* dim_fields, IStringArray* dim_units) {
  const ComPtr<ITable> table = QueryAs<ITable>(features);  // the reads of the values go through it
  LONGLONG feature_count = 0;
  if (FAILED(features->FeatureCount(nullptr, &feature_count))) return E_FAIL;
  // Tested before any dimension is defined: 2147483647 features pass, one more is logged and
  // refused with a code of its own.
  if (feature_count < 0 || feature_count > std::numeric_limits<int32_t>::max()) {
    VEXOConversionLog::LogCountConversionError(feature_count);
    return kRecordCountOutOfRange;
  }

  const LONG variable_count = StringCount(var_fields);
  qm::BString oid_name;
  (void)features->get_OIDFieldName(oid_name.put());
  bool defaulted = false;
  if (StringCount(dim_fields) == 0) {
    // The caller's arrays keep these entries, as a table export's do.
    (void)dim_fields->Add(oid_name.get());
    (void)dim_units->Add(qm::BString(u"").get());
    defaulted = true;
  }
  const LONG dimension_count = StringCount(dim_fields);
  // Also true when the caller names the object id field as the only dimension. In that case
  // defaulted stays false, so the ids are collected and written as a coordinate variable, which
  // the defaulted case leaves out.
  const bool record_number_layout =
      dimension_count == 1 && qm::EqualsNoCase(StringElement(dim_fields, 0), oid_name.view());

  const ComPtr<IGeoDataset> geo = QueryAs<IGeoDataset>(features);
  if (!geo) return E_FAIL;
  ComPtr<ISpatialReference> reference;
  (void)geo->get_SpatialReference(reference.put());
  const std::u16string x_name = StringElement(coord_names, 0);
  const std::u16string y_name = StringElement(coord_names, 1);

  std::vector<ValueSet> sets(static_cast<size_t>(dimension_count));
  std::vector<netCDF::NcDim> dimensions;
  AxisFieldIndex axis_field_index{-1, -1, -1, -1};
  for (LONG i = 0; i < dimension_count; ++i) {
    const std::u16string field = StringElement(dim_fields, i);
    const std::u16string name = qm::EqualsNoCase(field, oid_name.view()) ? std::u16string(kRecordDimension) : field;
    for (int32_t a = 0; a < 4; ++a) {
      if (!qm::EqualsNoCase(name, kAxisNames[a])) continue;
      // The first field of a name keeps the slot. Dimension fields time, lon, lat give the slots
      // -1, -1, 1, 2, where -1 means that no dimension field has that name.
      if (axis_field_index[static_cast<size_t>(a)] < 0) axis_field_index[static_cast<size_t>(a)] = i;
      break;
    }
    ValueSet& set = sets[static_cast<size_t>(i)];
    if (defaulted) {
      (void)CollectObjectIds(features, set);  // nothing reads this set in the record-number layout
      // The length is the feature count and not the size of the set, so the ignored result of the
      // collection cannot change it.
      dimensions.push_back(file.addDim(qm::Utf16ToUtf8(name), static_cast<size_t>(feature_count)));
      continue;
    }
    const FieldOut out = FieldOf(table.get(), field, dim_units, i);
    // The values become a numeric coordinate variable, so text fields and fields without a netCDF
    // type end the export here. Without ITable the type is 0 and the same test applies.
    if (out.type_id == 0 || out.type_id == NC_CHAR || out.type_id == NC_STRING) return E_FAIL;
    if (FAILED(CollectFieldValues(features, field, set))) return E_FAIL;
    dimensions.push_back(file.addDim(qm::Utf16ToUtf8(name), set.Size()));
    // The variable carries the name of its dimension, which is how netCDF marks a coordinate
    // variable.
    const netCDF::NcVar coordinate = file.addVar(qm::Utf16ToUtf8(name), netCDF::NcType(out.type_id), dimensions.back());
    WriteMissingValue(workspace, coordinate, out.type_id);
    (void)WriteCoordinateAttributes(workspace, file, coordinate, name, out.units, u"", u"", reference.get(),
                                    kDimensionCoordinate);
    if (FAILED(WriteOrderedValues(set, coordinate, out.type_id))) return E_FAIL;
  }

  // Needs the axis slots, sets and dimensions of all dimension fields, so it cannot move into the
  // loop above.
  if (FAILED(WriteGeometryCoordinates(workspace, features, coord_names, coord_units, dim_fields, file,
                                      axis_field_index, sets, dimensions, record_number_layout)))
    return E_FAIL;

  std::vector<qm::Variant> grid;
  for (LONG j = 0; j < variable_count; ++j) {
    const std::u16string field = StringElement(var_fields, j);
    const std::string name = qm::Utf16ToUtf8(field);
    const FieldOut out = FieldOf(table.get(), field, var_units, j);
    int32_t text_width = 0;
    // Runs before the variable is defined because a text variable needs text_width as the length
    // of its extra dimension.
    if (FAILED(UpdateVariableValues(workspace, features, dim_fields, field, out.type_id, sets, grid,
                                    record_number_layout, &text_width)))
      return E_FAIL;
    // Text lies over every record dimension and its length dimension, slot k holding cell k.
    std::vector<netCDF::NcDim> over = dimensions;
    // The length dimension goes onto a copy, so it does not carry over to the next field. A text
    // field NAME of width 12 over a dimension of 50 adds NAME_len = 12 and gets the shape 50 x 12.
    if (out.type_id == NC_CHAR) over.push_back(file.addDim(name + "_len", static_cast<size_t>(text_width)));
    const netCDF::NcVar variable = file.addVar(name, netCDF::NcType(out.type_id), over);
    WriteMissingValue(workspace, variable, out.type_id);
    (void)WriteCoordinateAttributes(workspace, file, variable, field, out.units, x_name, y_name, reference.get(),
                                    kDataVariable);
    if (FAILED(WriteFieldValues(workspace, variable, grid))) return E_FAIL;
    // The grid is shared by all fields, so it is emptied before the next one fills it.
    grid.clear();
  }
  return S_OK;
}

}  // namespace

HRESULT ExportFeatureClass(NetCDFWorkspace& workspace, IUnknown* feature_class, IStringArray* var_fields,
                           IStringArray* var_units, IStringArray* coord_names, IStringArray* coord_units,
                           IStringArray* dim_fields, IStringArray* dim_units) {
  // Checked before WriteExportFile, because creating the file replaces whatever is at the path.
  if (feature_class == nullptr || var_fields == nullptr || var_units == nullptr || coord_names == nullptr ||
      coord_units == nullptr || dim_fields == nullptr || dim_units == nullptr)
    return E_FAIL;
  const ComPtr<IFeatureClass> features = QueryAs<IFeatureClass>(feature_class);
  if (!features) return E_FAIL;
  return WriteExportFile(workspace, [&](netCDF::NcFile& file) {
    return WriteFeatures(workspace, file, features.get(), var_fields, var_units, coord_names, coord_units, dim_fields,
                         dim_units);
  });
}

}  // namespace vexo
