/*
 * Describes netCDF variables in CF terms from a spatial reference. The two coordinate writers ask
 * the reference for its projected or geographic interface, put identity, units and coordinates on
 * the variables, and for a projected system with a matching grid mapping add a separate variable
 * that carries the projection parameters. The private helpers that read names over COM answer a
 * failure with empty text or nothing, so a name that cannot be read does not fail the export.
 * Missing values and unit names are handled by two smaller functions that stand apart from that
 * path.
 */
#include "crs/cf_writers.h"

#include <optional>
#include <string>

#include "crs/grid_mapping_table.h"
#include "host/raster_catalog.h"
#include "qmbase/create_instance.h"
#include "values/element_types.h"
#include "values/narrowing.h"
#include "values/typed_write.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

constexpr std::u16string_view kPolarStereographic = u"polar_stereographic";
constexpr std::u16string_view kSouthPole = u"Stereographic_South_Pole";
constexpr std::u16string_view kScaleFactorAttribute = u"scale_factor_at_projection_origin";
constexpr std::u16string_view kFirstParallelParameter = u"Standard_Parallel_1";
constexpr std::u16string_view kSecondParallelParameter = u"Standard_Parallel_2";
// Narrow text, unlike the constants above, because it goes straight to putAtt as an attribute
// name; the UTF-16 ones are compared with names.
constexpr char kLatitudeOfProjectionOrigin[] = "latitude_of_projection_origin";

/// Puts one attribute after another on a variable, named from the workspace's table.
class AttributeWriter {
 public:
  AttributeWriter(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable)
      : workspace_(workspace), variable_(variable) {}
  // Converts to UTF-8 on the way out; the overload below takes text that is UTF-8 already, such as
  // a name from NcVar::getName().
  void Text(AttributeName name, std::u16string_view value) const {
    variable_.putAtt(workspace_.AttributeNameText(name), qm::Utf16ToUtf8(value));
  }
  void Text(AttributeName name, const std::string& utf8) const {
    variable_.putAtt(workspace_.AttributeNameText(name), utf8);
  }

 private:
  // Both members are references, so a writer must not outlive its workspace or variable. The
  // locals and the one temporary built below keep to that.
  const NetCDFWorkspace& workspace_;
  const netCDF::NcVar& variable_;
};

/// The projection text of a system; nothing when it does not export one.
std::optional<std::u16string> ProjectionText(ISpatialReference* reference) {
  // Only a missing interface or a failing export gives nothing. The text is not tested for
  // emptiness, so a caller that gets a value writes it as it is.
  const auto exporter = QueryAs<IProjectionTextExport>(reference);
  if (!exporter) return std::nullopt;
  qm::BString text;
  LONG length = 0;
  if (FAILED(exporter->ExportToText(text.put(), &length))) return std::nullopt;
  return std::u16string(text.view());
}

// A failed call and a success that returns no projection are treated alike: the name is empty, and
// the callers go on to the grid-mapping lookup with it.
std::u16string ProjectionName(IProjectedCoordinateSystem* projected) {
  ComPtr<IProjection> projection;
  qm::BString name;
  if (FAILED(projected->get_Projection(projection.put())) || !projection || FAILED(projection->get_Name(name.put())))
    return {};
  return std::u16string(name.view());
}

// An empty result makes the raster writer leave units off both axes.
std::u16string LinearUnitName(IProjectedCoordinateSystem* projected) {
  ComPtr<ILinearUnit> unit;
  qm::BString name;
  if (FAILED(projected->get_LinearUnit(unit.put())) || !unit || FAILED(unit->get_Name(name.put()))) return {};
  return std::u16string(name.view());
}

// Serves GetCoordinateUnitName only; the attribute writers use fixed degree texts for geographic
// axes.
std::u16string AngularUnitName(IGeographicCoordinateSystem* geographic) {
  ComPtr<IAngularUnit> unit;
  qm::BString name;
  if (FAILED(geographic->get_AngularUnit(unit.put())) || !unit || FAILED(unit->get_Name(name.put()))) return {};
  return std::u16string(name.view());
}

/// The grid-mapping variable: NC_INT over the unlimited dimension of its name, without values.
netCDF::NcVar AddGridMappingVariable(const netCDF::NcGroup& group, const std::string& name) {
  // The dimension and the variable share one name. netCDF throws when a group already has a
  // dimension of that name, so callers must make sure it is new in the group.
  const netCDF::NcDim dimension = group.addDim(name);
  return group.addVar(name, netCDF::ncInt, dimension);
}

/// grid_mapping_name and the parameters on a new grid-mapping variable.
void DescribeGridMapping(const NetCDFWorkspace& workspace, const netCDF::NcVar& mapping,
                         const qm::String& grid_mapping_name, std::u16string_view projection_name,
                         IProjectedCoordinateSystem* projected) {
  // Callers pass the text that also named the variable, so the variable's name and its
  // grid_mapping_name attribute agree.
  AttributeWriter(workspace, mapping).Text(kGridMappingName, grid_mapping_name.view());
  WriteGridMappingParameters(mapping, grid_mapping_name.view(), projection_name, projected);
}

/// The spatial reference of a catalog's raster field, through its geometry definition; nothing
/// when the path reaches no definition.
std::optional<ComPtr<ISpatialReference>> RasterFieldReference(IGeoDataset* source, IRasterCatalog* catalog) {
  LONG index = -1;
  const auto table = QueryAs<ITable>(source);
  ComPtr<IFields> fields;
  ComPtr<IField> field;
  ComPtr<IGeometryDef> definition;
  // The order of the tests matters: each call goes through a pointer or index that the one before
  // it filled, and the first failure stops the chain.
  if (FAILED(catalog->get_RasterFieldIndex(&index)) || !table || FAILED(table->get_Fields(fields.put())) || !fields ||
      FAILED(fields->get_Field(index, field.put())) || !field || FAILED(field->get_GeometryDef(definition.put())) ||
      !definition)
    return std::nullopt;
  // A definition that succeeds with a null reference still returns a value. The caller then
  // replaces its unknown system with null, whereas nullopt makes it keep the unknown system.
  ComPtr<ISpatialReference> reference;
  if (FAILED(definition->get_SpatialReference(reference.put()))) return std::nullopt;
  return reference;
}

}  // namespace

HRESULT WriteCoordinateAttributes(const NetCDFWorkspace& workspace, const netCDF::NcGroup& group,
                                  const netCDF::NcVar& variable, std::u16string_view name, std::u16string_view units,
                                  std::u16string_view x_name, std::u16string_view y_name, ISpatialReference* reference,
                                  int32_t kind) {
  // Checked before the first putAtt, so E_FAIL means the variable is untouched.
  if (group.isNull() || variable.isNull() || reference == nullptr) return E_FAIL;
  const auto projected = QueryAs<IProjectedCoordinateSystem>(reference);
  const auto geographic = QueryAs<IGeographicCoordinateSystem>(reference);
  const std::optional<std::u16string> text = ProjectionText(reference);
  std::u16string coordinates;
  if (kind == kDataVariable) coordinates.append(x_name).append(u" ").append(y_name);
  const AttributeWriter put(workspace, variable);
  auto identity = [&](std::u16string_view long_name, std::u16string_view standard_name) {
    put.Text(kLongName, long_name);
    put.Text(kStandardName, standard_name);
  };
  // A one-character unit ("m", "K") is a unit like any other.
  auto given_units = [&] {
    if (!units.empty()) put.Text(kUnits, units);
  };

  // Projected is tested first, so a reference that answers to both interfaces is written as
  // projected.
  if (projected) {
    qm::String grid_mapping_name;
    int32_t found = 0;
    const std::u16string projection_name = ProjectionName(projected.get());
    ProjectionToGridMapping(projected.get(), projection_name, grid_mapping_name, found);
    if (kind == kXCoordinate) {
      identity(u"x coordinate of projection", u"projection_x_coordinate");
    } else if (kind == kYCoordinate) {
      identity(u"y coordinate of projection", u"projection_y_coordinate");
    } else {
      identity(name, name);
      if (kind == kDataVariable) put.Text(kCoordinates, coordinates);
    }
    // Units of projected axes come from the caller here; WriteRasterCoordinateAttributes takes
    // them from the system's linear unit instead.
    given_units();
    if (kind == kDataVariable && text) put.Text(kProjectionString, *text);
    // Without a match the variable keeps its identity, units and projection text, and no mapping
    // variable is created.
    if (found == 0) return S_OK;
    // Every kind gets this attribute, axes included, while the raster writer puts it on the data
    // variable alone.
    put.Text(kGridMapping, grid_mapping_name.view());
    const std::string mapping_name = grid_mapping_name.ToUtf8();
    // Current limits the search to this group, so a mapping in a parent group does not count. When
    // x, y and data are written in turn under one system, each gets grid_mapping, but only the
    // first call creates and fills the variable.
    if (!group.getVar(mapping_name, netCDF::NcGroup::Current).isNull()) return S_OK;  // one per group
    const netCDF::NcVar mapping = AddGridMappingVariable(group, mapping_name);
    if (!mapping.isNull()) DescribeGridMapping(workspace, mapping, grid_mapping_name, projection_name, projected.get());
    return S_OK;
  }
  if (geographic) {
    if (kind == kXCoordinate) {
      identity(u"longitude coordinate", u"longitude");
      // The given units are ignored on geographic axes. This spelling and degrees_north below are
      // among those ClassifyCoordinateVariables accepts, so the written axes can be recognised as
      // geographic again.
      put.Text(kUnits, u"degrees_east");
    } else if (kind == kYCoordinate) {
      identity(u"latitude coordinate", u"latitude");
      put.Text(kUnits, u"degrees_north");
    } else {
      identity(name, name);
      if (kind == kDataVariable) put.Text(kCoordinates, coordinates);
      given_units();
    }
    if (kind == kDataVariable && text) put.Text(kProjectionString, *text);
    return S_OK;
  }
  identity(name, name);
  put.Text(kCoordinates, coordinates);
  given_units();
  return S_OK;
}

HRESULT WriteRasterCoordinateAttributes(const NetCDFWorkspace& workspace, const netCDF::NcGroup& group,
                                        const netCDF::NcVar& data, const netCDF::NcVar& x, const netCDF::NcVar& y,
                                        IGeoDataset* source, int32_t* georeferenced, ISpatialReference** reference) {
  // The outs are checked and reset before all else, so a later failure code leaves them at 0 and
  // null.
  if (georeferenced == nullptr || reference == nullptr) return E_POINTER;
  *georeferenced = 0;
  *reference = nullptr;
  if (group.isNull() || data.isNull() || x.isNull() || y.isNull() || source == nullptr) return E_FAIL;
  // Owns the system until Detach hands that ownership to the caller, who must release it. If
  // netCDF throws midway, this pointer releases it and the caller's stays null.
  ComPtr<ISpatialReference> working;
  // Created even when the source's own system will replace it, so a creation failure returns
  // before any attribute is written.
  const HRESULT created = qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, working.put());
  if (FAILED(created)) return created;
  if (!working) return E_OUTOFMEMORY;
  if (const auto catalog = QueryAs<IRasterCatalog>(source)) {
    // A catalog whose path reaches no definition keeps the unknown system; its dataset-level
    // reference is not tried.
    if (auto field_reference = RasterFieldReference(source, catalog.get())) working = std::move(*field_reference);
  } else {
    ComPtr<ISpatialReference> own;
    // Success with a null pointer also replaces the unknown system, so `working` may be null from
    // here on.
    if (SUCCEEDED(source->get_SpatialReference(own.put()))) working = std::move(own);
  }

  const std::string x_name = x.getName();
  const std::string y_name = y.getName();
  const AttributeWriter on_x(workspace, x), on_y(workspace, y), on_data(workspace, data);
  const auto projected = QueryAs<IProjectedCoordinateSystem>(working.get());
  const auto geographic = QueryAs<IGeographicCoordinateSystem>(working.get());
  // Without a usable system the axes get only their own names as long_name, the data variable gets
  // nothing, and the call still succeeds.
  if (!projected && !geographic) {
    on_x.Text(kLongName, x_name);
    on_y.Text(kLongName, y_name);
    *reference = working.Detach();
    return S_OK;
  }
  *georeferenced = 1;
  const std::optional<std::u16string> text = ProjectionText(working.get());
  const std::string coordinates = x_name + " " + y_name;
  auto on_data_variable = [&] {
    if (text) on_data.Text(kProjectionString, *text);
    on_data.Text(kCoordinates, coordinates);
  };
  if (projected) {
    qm::String grid_mapping_name;
    int32_t found = 0;
    const std::u16string projection_name = ProjectionName(projected.get());
    ProjectionToGridMapping(projected.get(), projection_name, grid_mapping_name, found);
    const std::u16string unit_name = LinearUnitName(projected.get());
    on_x.Text(kLongName, u"x coordinate of projection");
    on_y.Text(kLongName, u"y coordinate of projection");
    on_x.Text(kStandardName, u"projection_x_coordinate");
    on_y.Text(kStandardName, u"projection_y_coordinate");
    if (!unit_name.empty()) {
      on_x.Text(kUnits, unit_name);
      on_y.Text(kUnits, unit_name);
    }
    on_data_variable();
    if (found != 0) {
      on_data.Text(kGridMapping, grid_mapping_name.view());
      // A raster export writes one data variable: the name is new in its file.
      const netCDF::NcVar mapping = AddGridMappingVariable(group, grid_mapping_name.ToUtf8());
      if (!mapping.isNull())
        DescribeGridMapping(workspace, mapping, grid_mapping_name, projection_name, projected.get());
    }
  } else {
    on_x.Text(kLongName, u"longitude coordinate");
    on_x.Text(kStandardName, u"longitude");
    on_x.Text(kUnits, u"degrees_east");
    on_y.Text(kLongName, u"latitude coordinate");
    on_y.Text(kStandardName, u"latitude");
    on_y.Text(kUnits, u"degrees_north");
    on_data_variable();
  }
  *reference = working.Detach();
  return S_OK;
}

void WriteGridMappingParameters(const netCDF::NcVar& mapping, std::u16string_view grid_mapping_name,
                                std::u16string_view projection_name, IProjectedCoordinateSystem* projected) {
  if (mapping.isNull() || projected == nullptr) return;
  // Both names are needed because one grid_mapping_name can cover several rows:
  // polar_stereographic has a north, a south and a scale-factor form.
  const std::optional<int> row = FindProjectionRow(grid_mapping_name, projection_name);
  if (!row) return;
  ParameterArray parameters;
  // A system that lists no parameters writes none; the pole's latitude still follows.
  (void)projected->GetParameters(parameters.get());
  auto value_of = [&](std::u16string_view parameter) -> std::optional<double> {
    // Stops at the first null slot, so parameters must be packed from the front. A slot whose name
    // cannot be read is skipped, but a matching name whose value cannot be read ends the search
    // with nothing.
    for (int slot = 0; slot < kProjectionParameterSlots && parameters[slot]; ++slot) {
      qm::BString name;
      if (FAILED(parameters[slot]->get_Name(name.put())) || !qm::EqualsNoCase(name.view(), parameter)) continue;
      double value = 0.0;
      if (FAILED(parameters[slot]->get_Value(&value))) return std::nullopt;
      return value;
    }
    return std::nullopt;
  };

  bool scale_factor_written = false;
  double parallels[2] = {0.0, 0.0};
  size_t parallel_count = 0;
  std::string parallel_attribute;
  for (const GridMappingParameter& triple : GridMappingParameters(*row)) {
    const std::u16string_view attribute = triple.cf_attribute;
    const std::u16string_view parameter = triple.projection_parameter;
    const std::optional<double> value = value_of(parameter);
    if (!value) continue;  // the default text is not written
    // Set only once a value was found, not merely because the row lists the attribute. If it stays
    // false for polar_stereographic, the end of the function writes a latitude of -90 for
    // Stereographic_South_Pole and 90 for any other projection name.
    if (qm::EqualsNoCase(attribute, kScaleFactorAttribute)) scale_factor_written = true;
    // Parallels are collected instead of written at once: they share one attribute, and a second
    // putAtt would replace the first value. The row must list the first parallel before the
    // second, since this branch sets the count back to 1. With 33 and 45 the count goes 1, then 2,
    // and {33, 45} is written.
    if (qm::EqualsNoCase(parameter, kFirstParallelParameter)) {
      parallels[0] = *value;
      parallel_attribute = qm::Utf16ToUtf8(attribute);
      parallel_count = 1;
    } else if (qm::EqualsNoCase(parameter, kSecondParallelParameter)) {
      parallels[1] = *value;
      parallel_attribute = qm::Utf16ToUtf8(attribute);
      parallel_count = 2;
    } else {
      mapping.putAtt(qm::Utf16ToUtf8(attribute), netCDF::ncDouble, *value);
    }
  }
  // The count is the attribute's length, so a projection with one parallel gets a single value and
  // no padding zero.
  if (parallel_count > 0) mapping.putAtt(parallel_attribute, netCDF::ncDouble, parallel_count, parallels);
  // The pole rows carry no scale factor: their latitude of origin is the pole itself.
  if (qm::EqualsNoCase(grid_mapping_name, kPolarStereographic) && !scale_factor_written)
    mapping.putAtt(kLatitudeOfProjectionOrigin, netCDF::ncDouble,
                   qm::EqualsNoCase(projection_name, kSouthPole) ? -90.0 : 90.0);
}

void WriteMissingValue(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable, int32_t type_id) {
  // NC_CHAR holds text, not a number of the variable's type.
  if (variable.isNull() || type_id == NC_CHAR) return;
  const char* name = workspace.AttributeNameText(kMissingValue);
  (void)DispatchOnType(type_id, [&]<class T>() {
    // The fill values the writers put narrow by the same table, so the two stay equal.
    const T value = NarrowTo<T>(workspace.ExportNoDataValue());
    // The pointer is read as one element of type_id, so T must have that type's layout; NC_SHORT,
    // for instance, needs a 16-bit T.
    variable.putAtt(name, netCDF::NcType(type_id), 1, ConstLibraryPointer(&value));
  });
}

void GetCoordinateUnitName(ISpatialReference* reference, qm::BString& unit_name) {
  if (reference == nullptr || QueryAs<IUnknownCoordinateSystem>(reference)) return;
  std::u16string name;
  if (const auto projected = QueryAs<IProjectedCoordinateSystem>(reference)) {
    name = LinearUnitName(projected.get());
  } else if (const auto geographic = QueryAs<IGeographicCoordinateSystem>(reference)) {
    name = AngularUnitName(geographic.get());
  }
  // Reached by any system that is not unknown, so a unit whose name cannot be read overwrites the
  // caller's text with an empty one.
  unit_name = qm::BString(name);
}

}  // namespace vexo
