// The frame every export shares: the new file at the workspace's local path (replace mode,
// netCDF-4) with its two global attributes, the deflate level the raster-type exports apply,
// and the progress and cancel calls on the host's tracker.
#pragma once

#include <memory>
#include <netcdf>
#include <new>
#include <string_view>

#include "com/com_ptr.h"
#include "host/progress.h"
#include "qmbase/string.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"

namespace vexo {

class NetCDFWorkspace;

/// Creates the export's file at the workspace's path in replace mode and netCDF-4 format and
/// writes "Conventions" = "CF-1.0" and "Source_Software" on the root group, in that order.
/// The path must be a local file: an empty path or an http/https address gives E_FAIL before
/// anything is created. A connected workspace is disconnected first (under NetCDFAccessLock),
/// so the library never replaces a file the workspace holds open. E_FAIL, `file` null, when
/// the library refuses the creation (a directory, a missing folder, no write access); E_FAIL
/// with `file` kept when an attribute cannot be written. Takes NetCDFAccessLock.
[[nodiscard]] HRESULT CreateExportFile(NetCDFWorkspace& workspace, std::unique_ptr<netCDF::NcFile>& file);

/// Creates the export's file (as CreateExportFile), hands it to `write` and closes it, the
/// library calls, the closing included, under NetCDFAccessLock (netCDF-C is not thread-safe).
/// `write`'s answer, or the creation's failure, or E_FAIL for a library exception or an
/// allocation failure in `write` or in the closing; the file keeps what was written.
template <class Write>
[[nodiscard]] HRESULT WriteExportFile(NetCDFWorkspace& workspace, Write&& write) {
  // Declared before the file, so the lock is released after the file closes.
  CriticalSectionLock lock(NetCDFAccessLock);
  std::unique_ptr<netCDF::NcFile> file;
  if (HRESULT hr = CreateExportFile(workspace, file); FAILED(hr)) return hr;
  HRESULT result = E_FAIL;
  try {
    result = write(*file);
  } catch (const netCDF::exceptions::NcException&) {
    result = E_FAIL;
  } catch (const std::bad_alloc&) {
    result = E_FAIL;
  }
  try {
    file->close();
  } catch (const netCDF::exceptions::NcException&) {
    result = E_FAIL;
  }
  return result;
}

/// The workspace's deflate level when it is 1 to 9, else 0 (no compression).
[[nodiscard]] int ExportDeflateLevel(const NetCDFWorkspace& workspace);

/// Chunked storage of `variable` with those chunk sizes, then shuffle and deflate at `level`
/// when it is 1 to 9. The library's exceptions reach the caller. The caller holds
/// NetCDFAccessLock.
void ApplyChunkingAndCompression(const netCDF::NcVar& variable, const std::vector<size_t>& chunks, int level);

/// Progress and cancel of one export through the workspace's progress-and-cancel object: the
/// cancel tracker, and its step progressor when it answers one. Without a tracker there is
/// neither progress nor cancelling.
class ExportProgress {
 public:
  /// Takes the tracker through the workspace's get_ProgressTracker.
  explicit ExportProgress(NetCDFWorkspace& workspace);

  /// Hides the progressor, then message, step value 1, range 0 .. steps - 1, shows it and sets
  /// position 0. Nothing without a progressor.
  void Begin(std::u16string_view message, long long steps);
  /// Asks the tracker whether to go on (true without one). On a cancel the progressor gets the
  /// message " " and is hidden, the tracker's closing call is made, and the answer is false.
  [[nodiscard]] bool Continue();
  /// One more step done: the position becomes the count of steps so far.
  void Step();

 private:
  ComPtr<ITrackCancel> tracker_;
  ComPtr<IStepProgressor> progressor_;
  LONG position_ = 0;
};

}  // namespace vexo
