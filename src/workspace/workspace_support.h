// Small pieces of the workspace that other files of the module share.
#pragma once

#include <string_view>

#include "com/types.h"

namespace vexo {
/// True for a text that begins with "http://" or "https://" (these lower-case letters).
bool IsHttpAddress(std::u16string_view text);
/// Creates an empty netCDF-4 file (replacing one that is there); E_FAIL for a directory or
/// when the library refuses.
HRESULT CreateEmptyFile(std::u16string_view path);
}  // namespace vexo

namespace vexo {
/// Deletes a file through the framework's file functions; false when nothing was deleted.
bool DeleteFileAt(std::u16string_view path);
/// Renames a file through the C runtime's wide rename; false when it fails.
bool RenameFile(std::u16string_view from, std::u16string_view to);
}  // namespace vexo
