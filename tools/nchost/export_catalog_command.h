// nchost export catalog FILE VARIABLE --along DIM [--deflate N] --out OUT.nc
#pragma once

#include <string>
#include <vector>

/// Exports the raster view's slices along DIM as the items of a raster catalog, each with its
/// DIM value as a field, into a new netCDF-4 file with the progress on the terminal; Ctrl-C
/// cancels. 0 when the file was written, 1 with a line on standard error otherwise (2 for
/// arguments it does not take). `args` begins with "catalog". The module is registered already.
int ExportCatalog(const std::vector<std::string>& args);
