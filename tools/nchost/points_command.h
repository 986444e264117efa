// nchost points FILE [VARIABLE ...] [--x X --y Y [--z Z] [--m M]] [--rows DIM,...]
// [--select DIM=INDEX ...] [--where CLAUSE] [--bbox XMIN,YMIN,XMAX,YMAX] [--head N]
#pragma once

#include <string>
#include <vector>

/// Opens a feature view of a file and prints its count, extent, spatial reference and fields,
/// then the points that match; 0, or 1 with one line on standard error. The module is
/// registered already.
int Points(const std::vector<std::string>& args);
