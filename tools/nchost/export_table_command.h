// nchost export table FILE [VARIABLE ...] [--rows DIM,...] [--select DIM=INDEX ...]
// [--dims F,...] [--vars F,...] --out OUT.nc
// nchost export points FILE [VARIABLE ...] [--x X --y Y [--z Z] [--m M]] [--rows DIM,...]
// [--select DIM=INDEX ...] [--dims F,...] [--vars F,...] [--coords X,Y,Z,M] --out OUT.nc
#pragma once

#include <string>
#include <vector>

/// Exports a table view of FILE (as `nchost table` opens it) into the new file OUT: the records
/// on the dimension fields (by default RecordID), the variable fields (by default every field
/// but the object id) as data variables, the progress on the terminal; Ctrl-C cancels. 0; 1 with
/// a line on standard error when the view cannot be opened or the export fails (OUT then holds
/// what was written); 2 for arguments it does not take, an OUT naming FILE included. `args`
/// starts with the kind ("table"). The module is registered already.
int ExportTable(const std::vector<std::string>& args);

/// Exports a feature view of FILE (as `nchost points` opens it) into the new file OUT as
/// `ExportTable` does a table view, its points becoming the coordinate variables named by
/// --coords (by default x, y, z and m; z and m only where the view has them); the variable
/// fields default to every field but the object id, the shape and those named like the
/// coordinates. `args` starts with the kind ("points").
int ExportPoints(const std::vector<std::string>& args);
