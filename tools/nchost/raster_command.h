// nchost raster FILE [VARIABLE] [--select DIM=INDEX ...] [--block X,Y,W,H] [--ascii]
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "host/workspace.h"

/// Opens a raster view of a file and reads a block of each band, printing what it finds; 0, or
/// 1 with one line on standard error (2 for arguments it does not take). The module is
/// registered already.
int Raster(const std::vector<std::string>& args);

/// The raster view of `variable` (the default view when it and `selections` are empty) with the
/// given dimension selections and index 0 of every other dimension, as `raster` opens it; null
/// and a message in `error` when it cannot be had.
ComPtr<IDataset> OpenRasterView(const std::string& path, const std::string& variable,
                                const std::vector<std::pair<std::string, LONG>>& selections, std::string& error);
