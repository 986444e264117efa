// What kind of coordinates a variable's x and y coordinate variables carry, from their CF
// attributes and those of the variable's grid-mapping variable.
#pragma once

#include <cstdint>

#include "com/variant.h"
#include "qmbase/string.h"

namespace vexo {

class NetCDFWorkspace;

enum CoordinateKind : int32_t {
  kProjectedCoordinates = 1,   ///< projection coordinates of a known grid mapping
  kGeographicCoordinates = 2,  ///< longitude and latitude, told by their units
  kOtherCoordinates = 3,       ///< none of these
};

struct CoordinateClassification {
  int32_t kind = kOtherCoordinates;
  qm::String grid_mapping_variable;
  qm::String grid_mapping_name;
  qm::String projection_name;
};

/// Classifies the x and y coordinate variables of a data variable. Every attribute is read
/// through the workspace's GetAttributeValue; a failed read counts as an absent attribute, so
/// the answer is always a kind with the texts found so far.
CoordinateClassification ClassifyCoordinateVariables(NetCDFWorkspace& workspace, BSTR variable, BSTR x_name,
                                                     BSTR y_name);

}  // namespace vexo
