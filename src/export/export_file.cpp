/*
 * Creates the netCDF file an export writes into and offers the compression and progress calls used
 * along the way. CreateExportFile checks the path, disconnects the workspace, then creates the
 * file and its global attributes under the library lock. ExportProgress fetches the host's tracker
 * once; Begin starts the count, Step advances it and Continue asks about cancelling.
 */
#include "export/export_file.h"

#include <algorithm>
#include <limits>
#include <string>

#include "qmbase/file_system.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {

HRESULT CreateExportFile(NetCDFWorkspace& workspace, std::unique_ptr<netCDF::NcFile>& file) {
  file.reset();
  const qm::String path = workspace.Path();
  // The library would take an address for a file name; an export writes only local files.
  if (path.IsEmpty() || IsHttpAddress(path.view())) return E_FAIL;
  std::string utf8;
  if (!qm::ToNativePath(path.view(), utf8)) return E_FAIL;
  if (qm::FileSystemPath::IsDirectory(path.view())) return E_FAIL;
  // Replace mode truncates an open classic file under its readers and fails on an open
  // netCDF-4 one: the workspace lets go of its file first.
  if (workspace.IsConnectedNow()) (void)workspace.Disconnect();
  // WriteExportFile already holds this lock when it calls here, so one thread enters it twice and
  // the lock has to allow that.
  CriticalSectionLock lock(NetCDFAccessLock);
  try {
    auto made = std::make_unique<netCDF::NcFile>(utf8, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    if (made->isNull()) return E_FAIL;
    file = std::move(made);
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  }
  try {
    file->putAtt(workspace.AttributeNameText(kConventions), "CF-1.0");
    file->putAtt(workspace.AttributeNameText(kSourceSoftware), "Vexo Lundra");
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  }
  return S_OK;
}

int ExportDeflateLevel(const NetCDFWorkspace& workspace) {
  const LONG level = workspace.DeflateLevel();
  return level >= 1 && level <= 9 ? static_cast<int>(level) : 0;
}

void ApplyChunkingAndCompression(const netCDF::NcVar& variable, const std::vector<size_t>& chunks, int level) {
  // setChunking takes its sizes by non-const reference, hence the copy.
  std::vector<size_t> sizes = chunks;
  variable.setChunking(netCDF::NcVar::nc_CHUNKED, sizes);
  if (level >= 1 && level <= 9) variable.setCompression(true, true, level);
}

ExportProgress::ExportProgress(NetCDFWorkspace& workspace) {
  ComPtr<IUnknown> object;
  if (FAILED(workspace.get_ProgressTracker(object.put())) || !object) return;
  tracker_ = object.As<ITrackCancel>();
  if (tracker_) progressor_ = object.As<IStepProgressor>();
}

void ExportProgress::Begin(std::u16string_view message, long long steps) {
  position_ = 0;
  if (!progressor_) return;
  // Positions count from 0, so 10 steps end at 9. Zero steps give 0 instead of -1, and a huge
  // count stops at the largest LONG.
  const long long last = std::clamp<long long>(steps - 1, 0, std::numeric_limits<LONG>::max());
  (void)progressor_->Hide();
  (void)progressor_->put_Message(qm::BString(message).get());
  (void)progressor_->put_StepValue(1);
  (void)progressor_->put_MinRange(0);
  (void)progressor_->put_MaxRange(static_cast<LONG>(last));
  (void)progressor_->Show();
  (void)progressor_->put_Position(0);
}

bool ExportProgress::Continue() {
  if (!tracker_) return true;
  VARIANT_BOOL go_on = VARIANT_TRUE;
  // Only a successful answer of VARIANT_FALSE cancels; a failing tracker lets the export go on.
  if (FAILED(tracker_->Continue(&go_on)) || go_on != VARIANT_FALSE) return true;
  if (progressor_) {
    (void)progressor_->put_Message(qm::BString(std::u16string_view(u" ")).get());
    (void)progressor_->Hide();
  }
  (void)tracker_->Close();
  return false;
}

void ExportProgress::Step() {
  // Stops at the largest LONG, since one more increment would overflow a signed value.
  if (position_ < std::numeric_limits<LONG>::max()) ++position_;
  if (progressor_) (void)progressor_->put_Position(position_);
}

}  // namespace vexo
