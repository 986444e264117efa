// nchost views FILE: the default views of a file.
#pragma once

#include <string>
#include <vector>

/// Prints the default raster, feature-class and table views of the file at `path`; 0, or 1
/// with one line on standard error. The module is registered already.
int Views(const std::string& path);

/// nchost views with its arguments: FILE; FILE --save F [--document-version N]; --load F.
/// 0; 1 with a message; 2 for arguments it does not understand.
int ViewsCommand(const std::vector<std::string>& args);
