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

#include <ncVar.h>

#include <utility>

#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
/// The connected-variable preamble: takes NetCDFAccessLock, connects the workspace when it is
/// not connected (a failed connect's code is the answer), looks `name` up (LookupVariable's
/// rules) and calls `body(const netCDF::NcVar&)` under the lock; the body's answer is the
/// answer. An unknown name answers `absent` without calling the body. The variable handle must
/// not outlive the body.
template <class Body>
HRESULT WithConnectedVariable(NetCDFWorkspace& workspace, std::u16string_view name, Body&& body,
                              HRESULT absent = static_cast<HRESULT>(0x80004005)) {
  CriticalSectionLock lock(NetCDFAccessLock);
  const HRESULT connected = workspace.EnsureConnected();
  if (FAILED(connected)) return connected;
  const netCDF::NcVar variable = workspace.LookupVariable(name);
  if (variable.isNull()) return absent;
  return std::forward<Body>(body)(variable);
}
}  // namespace vexo
