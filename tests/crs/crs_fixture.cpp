/*
 * Writes small CF grid files and reads back what the workspace makes of them, so a test can
 * compare attributes going in with a coordinate system coming out. A grid description becomes a
 * netCDF file, the file is opened as a workspace, and the spatial reference it answers with is
 * flattened into a plain struct of copied strings and numbers. The file has to be written before
 * the workspace is opened on it. Reading goes through COM interfaces, so strings are copied out of
 * their BSTR holders before those go away.
 */
#include "crs/crs_fixture.h"

#include <netcdf>

#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "workspace/workspace_fixture.h"

namespace nimbara::test {
namespace {

// Dispatches at compile time on the alternative the variant holds, so the netCDF type on disk
// follows the C++ type: 1.0 becomes a double attribute, 1.0f a float. A new alternative in the
// variant needs its own branch here, or it falls to the text case.
void Put(netCDF::NcVar& var, const Attribute& att) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) {
          var.putAtt(att.name, netCDF::ncDouble, v);
        } else if constexpr (std::is_same_v<T, float>) {
          var.putAtt(att.name, netCDF::ncFloat, v);
        } else if constexpr (std::is_same_v<T, int>) {
          var.putAtt(att.name, netCDF::ncInt, v);
        } else if constexpr (std::is_same_v<T, long long>) {
          var.putAtt(att.name, netCDF::ncInt64, 1, &v);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          var.putAtt(att.name, netCDF::ncDouble, v.size(), v.data());
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          var.putAtt(att.name, netCDF::ncFloat, v.size(), v.data());
        } else {
          // Only std::string is left at this point, and it is written as a text attribute.
          var.putAtt(att.name, v);
        }
      },
      att.value);
}

netCDF::NcVar AddVar(netCDF::NcFile& file, const std::string& name, const netCDF::NcType& type,
                     const std::vector<netCDF::NcDim>& dims, const std::vector<Attribute>& attributes) {
  netCDF::NcVar var = file.addVar(name, type, dims);
  for (const Attribute& att : attributes) Put(var, att);
  return var;
}

double Value(IProjectionParameter* parameter) {
  double v = 0.0;
  parameter->get_Value(&v);
  return v;
}

std::u16string Name(IProjectionParameter* parameter) {
  qm::BString name;
  parameter->get_Name(name.put());
  return std::u16string(name.view());
}

}  // namespace

// The parameters are taken by value so that their elements can be moved into the mapping
// attributes. They follow the two fixed ones, in the order given.
GridDefinition ProjectedGrid(const std::string& grid_mapping_name, std::vector<Attribute> parameters) {
  GridDefinition grid;
  grid.x_attributes = {{"units", std::string("m")}, {"standard_name", std::string("projection_x_coordinate")}};
  grid.y_attributes = {{"units", std::string("m")}, {"standard_name", std::string("projection_y_coordinate")}};
  grid.mapping_variable = grid_mapping_name;
  grid.mapping_attributes = {{"grid_mapping_name", grid_mapping_name}, {"meters_per_unit", 1.0}};
  for (Attribute& p : parameters) grid.mapping_attributes.push_back(std::move(p));
  return grid;
}

void WriteGrid(const fs::path& path, const GridDefinition& grid) {
  // Replaces an existing file at the path. The netCDF-4 format is needed for the 64-bit integer
  // attributes, which the classic format cannot hold. The file closes when this object goes out of
  // scope, so it is complete once the function returns.
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const netCDF::NcDim x = file.addDim("x", 3);
  const netCDF::NcDim y = file.addDim("y", 2);
  AddVar(file, "x", netCDF::ncDouble, {x}, grid.x_attributes);
  AddVar(file, "y", netCDF::ncDouble, {y}, grid.y_attributes);
  // Copied because the definition is const and grid_mapping may have to be added.
  std::vector<Attribute> data = grid.data_attributes;
  // With an empty name there is neither a grid_mapping attribute nor a mapping variable, and
  // mapping_attributes is ignored.
  if (!grid.mapping_variable.empty()) {
    data.push_back({"grid_mapping", grid.mapping_variable});
    AddVar(file, grid.mapping_variable, netCDF::ncInt, {}, grid.mapping_attributes);
  }
  AddVar(file, "data", netCDF::ncFloat, {y, x}, data);
  for (const auto& [name, attributes] : grid.other_variables) AddVar(file, name, netCDF::ncInt, {}, attributes);
}

ComPtr<ISpatialReference> SpatialReferenceOf(const fs::path& path, const std::string& variable, const std::string& x,
                                             const std::string& y, HRESULT* hr, IAuxObject* aux) {
  auto connection = NewWorkspace(path);
  if (aux) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(connection.As<INetCDFWorkspaceImpl>()->putref_AuxObject(aux), S_OK);
  }
  auto workspace = connection.As<INetCDFWorkspace>();
  ComPtr<ISpatialReference> reference;
  const HRESULT answer =
      workspace->GetSpatialReference(Bstr(variable).get(), Bstr(x).get(), Bstr(y).get(), reference.put());
  // The answer is not checked here, so tests of failing grids can look at it themselves. The
  // returned reference may be null, which Summarize accepts.
  if (hr) *hr = answer;
  return reference;
}

SystemSummary Summarize(ISpatialReference* reference) {
  SystemSummary s;
  // A null reference gives the default summary, with kind kNone.
  if (!reference) return s;
  if (auto text = QueryAs<IProjectionTextExport>(reference)) {
    qm::BString wkt;
    text->ExportToText(wkt.put(), nullptr);
    s.text = std::u16string(wkt.view());
  }
  // Only an exact S_OK counts as a set domain; any other code, even another success code, leaves
  // domain_set false.
  s.domain_set = reference->GetDomain(&s.domain[0], &s.domain[1], &s.domain[2], &s.domain[3]) == S_OK;
  // The interfaces are tried in this order and the first one supported decides the kind. A
  // reference that supports none of the three keeps kNone but still has its text and domain.
  if (QueryAs<IUnknownCoordinateSystem>(reference)) {
    s.kind = SystemSummary::kUnknown;
  } else if (auto geographic = QueryAs<IGeographicCoordinateSystem>(reference)) {
    s.kind = SystemSummary::kGeographic;
    qm::BString name, unit_name;
    geographic->get_Name(name.put());
    s.name = std::u16string(name.view());
    ComPtr<IAngularUnit> unit;
    if (SUCCEEDED(geographic->get_AngularUnit(unit.put()))) {
      unit->get_Name(unit_name.put());
      unit->get_RadiansPerUnit(&s.unit_factor);
      s.unit = std::u16string(unit_name.view());
    }
  } else if (auto projected = QueryAs<IProjectedCoordinateSystem>(reference)) {
    s.kind = SystemSummary::kProjected;
    qm::BString name, projection_name, unit_name;
    projected->get_Name(name.put());
    s.name = std::u16string(name.view());
    ComPtr<IProjection> projection;
    if (SUCCEEDED(projected->get_Projection(projection.put()))) {
      projection->get_Name(projection_name.put());
      projection->get_FactoryCode(&s.factory_code);
      s.projection = std::u16string(projection_name.view());
    }
    IProjectionParameter* slots[kProjectionParameterSlots] = {};
    projected->GetParameters(slots);
    // Empty slots are skipped instead of ending the loop, so parameters after a gap are still
    // collected, in slot order.
    for (IProjectionParameter*& slot : slots) {
      if (!slot) continue;
      s.parameters.emplace_back(Name(slot), Value(slot));
      // The slot owns a reference; attaching and resetting releases it. Name and value must be
      // read before this.
      ComPtr<IProjectionParameter>::Attach(slot).reset();
    }
    ComPtr<ILinearUnit> unit;
    if (SUCCEEDED(projected->get_LinearUnit(unit.put()))) {
      unit->get_Name(unit_name.put());
      unit->get_MetersPerUnit(&s.unit_factor);
      s.unit = std::u16string(unit_name.view());
    }
  }
  return s;
}

double ParameterOf(const SystemSummary& summary, std::u16string_view name) {
  // Names are compared exactly, including case.
  for (const auto& [n, v] : summary.parameters)
    if (n == name) return v;
  ADD_FAILURE() << "no parameter " << qm::Utf16ToUtf8(name);
  return 0.0;
}


std::vector<AuxEntry> EntriesOf(IAuxObject* aux) {
  std::vector<AuxEntry> entries;
  // Starts at zero so that a call that leaves it unset gives an empty list.
  LONG count = 0;
  aux->get_EntryCount(&count);
  for (LONG i = 0; i < count; ++i) {
    AuxEntry entry{};
    qm::BString text, second;
    EXPECT_EQ(aux->GetEntryTexts(i, &entry.code, text.put(), second.put()), S_OK);
    entry.text = std::u16string(text.view());
    entry.second_text = std::u16string(second.view());
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace nimbara::test
