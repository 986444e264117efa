// The view kinds of FindDefaultVariable and OpenDefaultView.
#pragma once

#include "com/types.h"

namespace vexo {

constexpr LONG kRasterView = 1;
constexpr LONG kFeatureView = 2;
constexpr LONG kTableView = 3;

}  // namespace vexo
