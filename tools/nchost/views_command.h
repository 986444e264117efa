// nchost views FILE: the default views of a file.
#pragma once

#include <string>

/// Prints the default raster, feature-class and table views of the file at `path`; 0, or 1
/// with one line on standard error. The module is registered already.
int Views(const std::string& path);
