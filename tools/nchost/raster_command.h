// nchost raster FILE [VARIABLE] [--select DIM=INDEX ...] [--block X,Y,W,H] [--ascii]
#pragma once

#include <string>
#include <vector>

/// Opens a raster view of a file and reads a block of each band, printing what it finds; 0, or
/// 1 with one line on standard error (2 for arguments it does not take). The module is
/// registered already.
int Raster(const std::vector<std::string>& args);
