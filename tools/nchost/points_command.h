// nchost points FILE [VARIABLE ...] [--x X --y Y [--z Z] [--m M]] [--rows DIM,...]
// [--select DIM=INDEX ...] [--where CLAUSE] [--bbox XMIN,YMIN,XMAX,YMAX] [--head N]
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/features.h"
#include "host/workspace.h"

/// Opens a feature view of a file and prints its count, extent, spatial reference and fields,
/// then the points that match; 0, or 1 with one line on standard error. The module is
/// registered already.
int Points(const std::vector<std::string>& args);

/// The feature view that `nchost points` opens for FILE [VARIABLE ...] [--x X --y Y [--z Z]
/// [--m M]] [--rows DIM,...] [--select DIM=INDEX ...]; `workspace` keeps the file's workspace.
/// Null with `error` when the view cannot be opened, or the arguments are not taken (`usage`
/// then true).
ComPtr<IFeatureClass> OpenPointsView(const std::vector<std::string>& args, ComPtr<IWorkspace>& workspace,
                                     std::string& error, bool& usage);
