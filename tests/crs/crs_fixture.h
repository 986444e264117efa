// Helpers of the coordinate-system tests: CF grids written with netCDF-C++4, the spatial
// reference of a variable through the workspace, and what a coordinate system holds.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "host/messages.h"
#include "support/test_support.h"

namespace nimbara::test {

/// A CF attribute value as a fixture writes it (the C++ type picks the netCDF type).
using AttributeValue =
    std::variant<double, float, int, long long, std::vector<double>, std::vector<float>, std::string>;
struct Attribute {
  std::string name;
  AttributeValue value;
};

/// A grid: coordinate variables x(x) and y(y), a data variable "data"(y, x) and, when
/// `mapping_variable` is set, a scalar int grid-mapping variable that "data" names.
struct GridDefinition {
  std::vector<Attribute> x_attributes;
  std::vector<Attribute> y_attributes;
  std::vector<Attribute> data_attributes;
  std::string mapping_variable;
  std::vector<Attribute> mapping_attributes;
  /// More scalar int variables with attributes (say a variable named like the grid mapping).
  std::map<std::string, std::vector<Attribute>> other_variables;
};

/// A projected grid of the grid mapping: x and y in "m" with the projection standard names, the
/// grid-mapping variable named like its grid_mapping_name and carrying meters_per_unit = 1 (so
/// no unit conversion is needed) besides `parameters`.
GridDefinition ProjectedGrid(const std::string& grid_mapping_name, std::vector<Attribute> parameters);

void WriteGrid(const fs::path& path, const GridDefinition& grid);

/// GetSpatialReference(variable, x, y) of a workspace on `path`; `hr` gets the answer. The
/// auxiliary object, when given, is set on the workspace first.
ComPtr<ISpatialReference> SpatialReferenceOf(const fs::path& path, const std::string& variable, const std::string& x,
                                             const std::string& y, HRESULT* hr = nullptr, IAuxObject* aux = nullptr);

/// What a coordinate system holds, read through its interfaces.
struct SystemSummary {
  enum Kind { kNone, kUnknown, kGeographic, kProjected } kind = kNone;
  std::u16string name;
  std::u16string projection;
  LONG factory_code = 0;
  std::vector<std::pair<std::u16string, double>> parameters;  // in the system's order
  std::u16string unit;
  double unit_factor = 0.0;  // meters (projected) or radians (geographic) per unit
  std::u16string text;       // the projection text
  bool domain_set = false;
  double domain[4] = {};
};
SystemSummary Summarize(ISpatialReference* reference);

/// The value of a parameter of a summary; fails the test when it has none.
double ParameterOf(const SystemSummary& summary, std::u16string_view name);

/// The entries of an auxiliary object: code and both texts.
struct AuxEntry {
  LONG code;
  std::u16string text;
  std::u16string second_text;
};
std::vector<AuxEntry> EntriesOf(IAuxObject* aux);

}  // namespace nimbara::test

