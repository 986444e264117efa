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

#include <string>
#include <utility>
#include <vector>

#include "host/arrays.h"
#include "server/host_lists.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "win/thread_annotations.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

// ---- the connected-variable preamble ----
// Every operation that reads the file runs its body through one of these: NetCDFAccessLock is
// taken first and held for the whole body, then the workspace is connected when it is not
// (a failed connect's code is the answer, unchanged), then the name is looked up with
// LookupVariable's rules. A variable handle must not outlive the body.

/// Whether the preamble connects a workspace that is not connected (a few operations read
/// only what is open).
enum class ConnectFirst : bool { kNo = false, kYes = true };

/// Lock and connect, then `body()`; its answer is the answer.
template <class Body>
HRESULT WithConnectedWorkspace(NetCDFWorkspace& workspace, Body&& body, ConnectFirst connect = ConnectFirst::kYes) {
  CriticalSectionLock lock(NetCDFAccessLock);
  if (connect == ConnectFirst::kYes) {
    const HRESULT connected = workspace.EnsureConnected();
    if (FAILED(connected)) return connected;
  }
  return std::forward<Body>(body)();
}

/// Lock, connect and look up, then `body(const netCDF::NcVar&)` also for an unknown name,
/// whose variable is null: for operations that give such a name an answer of their own.
template <class Body>
HRESULT WithLookedUpVariable(NetCDFWorkspace& workspace, std::u16string_view name, Body&& body,
                             ConnectFirst connect = ConnectFirst::kYes) {
  return WithConnectedWorkspace(
      workspace,
      [&]() REQUIRES(NetCDFAccessLock) -> HRESULT {
        const netCDF::NcVar variable = workspace.LookupVariable(name);
        return std::forward<Body>(body)(variable);
      },
      connect);
}

/// Lock, connect and look up, then `body(const netCDF::NcVar&)` with the variable; an unknown
/// name answers `absent` without calling the body.
template <class Body>
HRESULT WithConnectedVariable(NetCDFWorkspace& workspace, std::u16string_view name, Body&& body,
                              HRESULT absent = static_cast<HRESULT>(0x80004005),
                              ConnectFirst connect = ConnectFirst::kYes) {
  return WithLookedUpVariable(
      workspace, name,
      [&](const netCDF::NcVar& variable) REQUIRES(NetCDFAccessLock) -> HRESULT {
        if (variable.isNull()) return absent;
        return std::forward<Body>(body)(variable);
      },
      connect);
}

}  // namespace vexo
