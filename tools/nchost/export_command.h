// nchost export raster FILE [VARIABLE] [--select DIM=INDEX ...] [--deflate N] --out OUT.nc
#pragma once

#include <string>
#include <vector>

/// Exports a raster view of a file into a new netCDF-4 file with the progress on the terminal;
/// Ctrl-C cancels. 0 when the file was written, 1 with a line on standard error otherwise (2 for
/// arguments it does not take). The module is registered already.
int Export(const std::vector<std::string>& args);
