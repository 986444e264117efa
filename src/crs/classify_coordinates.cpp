// ClassifyCoordinateVariables: geographic when the x and y units are longitude and latitude
// spellings; projected when both carry the projection standard names and the grid-mapping
// variable names a row of the grid-mapping table; otherwise neither.
#include "crs/classify_coordinates.h"

#include <array>

#include "crs/attribute_reads.h"
#include "crs/grid_mapping_table.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

constexpr std::array<std::u16string_view, 6> kEastUnits = {u"degrees_east", u"degree_east", u"degree_E",
                                                           u"degrees_E",    u"degreeE",     u"degreesE"};
constexpr std::array<std::u16string_view, 6> kNorthUnits = {u"degrees_north", u"degree_north", u"degree_N",
                                                            u"degrees_N",     u"degreeN",      u"degreesN"};

constexpr std::u16string_view kPolarStereographic = u"polar_stereographic";
constexpr std::u16string_view kStandardParallel = u"standard_parallel";
constexpr std::u16string_view kLatitudeOfProjectionOrigin = u"latitude_of_projection_origin";
constexpr std::u16string_view kScaleFactorAtOrigin = u"scale_factor_at_projection_origin";

template <size_t N>
bool InList(const std::optional<std::u16string_view>& text, const std::array<std::u16string_view, N>& list) {
  if (!text) return false;
  for (const std::u16string_view spelling : list)
    if (qm::EqualsNoCase(*text, spelling)) return true;
  return false;
}

bool TextEquals(const AttributeRead& read, std::u16string_view expected) {
  const std::optional<std::u16string_view> text = read.Text();
  return text && qm::EqualsNoCase(*text, expected);
}

/// A name is only taken from a text; an empty text names nothing.
std::optional<qm::String> NameOf(const AttributeRead& read) {
  if (!read.Present()) return std::nullopt;
  const std::optional<std::u16string_view> text = read.Text();
  if (!text || text->empty()) return std::nullopt;
  return qm::String(*text);
}

/// The projection name of the first row with this grid_mapping_name and a non-empty projection.
qm::String FirstProjectionOf(std::u16string_view grid_mapping_name) {
  for (const GridMappingRow& row : GridMappingTable())
    if (qm::EqualsNoCase(row.grid_mapping_name, grid_mapping_name) && !IsEmptyName(row.projection_name))
      return qm::String(row.projection_name);
  return {};
}

/// The projection name of the grid mapping's row of `form`.
qm::String ProjectionOfForm(std::u16string_view grid_mapping_name, MappingForm form) {
  const GridMappingRow* row = FindGridMappingRow(grid_mapping_name, form);
  return row ? qm::String(row->projection_name) : qm::String();
}

}  // namespace

CoordinateClassification ClassifyCoordinateVariables(NetCDFWorkspace& workspace, BSTR variable, BSTR x_name,
                                                     BSTR y_name) {
  CoordinateClassification result;
  const std::u16string_view x = BstrView(x_name), y = BstrView(y_name);

  // Longitude and latitude units: geographic coordinates.
  const AttributeRead x_units = ReadAttribute(workspace, x, u"units");
  const AttributeRead y_units = ReadAttribute(workspace, y, u"units");
  if (x_units.Present() && y_units.Present() && InList(x_units.Text(), kEastUnits) &&
      InList(y_units.Text(), kNorthUnits)) {
    result.kind = kGeographicCoordinates;
    return result;
  }

  // Both standard names, the grid-mapping variable and its grid_mapping_name.
  const AttributeRead x_standard = ReadAttribute(workspace, x, u"standard_name");
  const AttributeRead y_standard = ReadAttribute(workspace, y, u"standard_name");
  if (!x_standard.Present() || !y_standard.Present()) return result;
  const std::optional<qm::String> grid_mapping = NameOf(ReadAttribute(workspace, BstrView(variable), u"grid_mapping"));
  if (!grid_mapping) return result;
  result.grid_mapping_variable = *grid_mapping;
  const std::optional<qm::String> grid_mapping_name =
      NameOf(ReadAttribute(workspace, grid_mapping->view(), u"grid_mapping_name"));
  if (!grid_mapping_name) return result;
  result.grid_mapping_name = *grid_mapping_name;

  // The first row of the table that names a projection for it.
  result.projection_name = FirstProjectionOf(grid_mapping_name->view());
  if (result.projection_name.IsEmpty()) return result;

  // Projection coordinates by their standard names: projected.
  if (!TextEquals(x_standard, u"projection_x_coordinate") || !TextEquals(y_standard, u"projection_y_coordinate"))
    return result;
  result.kind = kProjectedCoordinates;

  const std::u16string_view mapping = result.grid_mapping_variable.view();
  const auto attribute = [&](std::u16string_view name) { return ReadAttribute(workspace, mapping, name); };

  // Which pole a polar stereographic projection stands on, or its scale-factor form.
  if (qm::EqualsNoCase(result.grid_mapping_name.view(), kPolarStereographic)) {
    if (attribute(kStandardParallel).Present()) {
      const AttributeRead latitude = attribute(kLatitudeOfProjectionOrigin);
      const bool south = latitude.Present() && UserLocaleNumber(latitude.value) == -90.0;
      const MappingForm pole = south ? MappingForm::kSouthPole : MappingForm::kNorthPole;
      result.projection_name = ProjectionOfForm(kPolarStereographic, pole);
    } else if (attribute(kScaleFactorAtOrigin).Present()) {
      result.projection_name = ProjectionOfForm(kPolarStereographic, MappingForm::kScaleFactor);
    }
  }

  // A projection that holds only with a unit scale factor (mercator, cylindrical equal area)
  // is not taken with another.
  const GridMappingRow* row = FindGridMappingRow(result.grid_mapping_name.view());
  if (row != nullptr && row->unit_scale_only) {
    const AttributeRead scale = attribute(kScaleFactorAtOrigin);
    if (scale.Present() && UserLocaleNumber(scale.value) != 1.0) {
      result.kind = kOtherCoordinates;
      result.projection_name.Clear();
    }
  }
  return result;
}

}  // namespace vexo
