/*
 * Clears the caller's pointer, refuses paths it cannot write to, releases the workspace's own
 * connection, then creates the file and adds its attributes. The refusals come before the
 * disconnect, so a refused path leaves the connection as it was.
 */
#include "export/record_file.h"

#include "qmbase/string.h"
#include "server/hdf5_error_printing.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {

namespace {

constexpr char kConventionsValue[] = "CF-1.0";
constexpr char kSourceSoftwareValue[] = "Vexo Lundra";

bool IsAddress(std::u16string_view path) {
  for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
    if (path.size() >= scheme.size() && qm::EqualsNoCase(path.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

}  // namespace

// A failure up to the creation leaves `file` null. A failed attribute returns E_FAIL with `file`
// still set, so the caller must not take E_FAIL to mean that no file exists.
HRESULT CreateRecordExportFile(NetCDFWorkspace& workspace, std::unique_ptr<netCDF::NcFile>& file) {
  file.reset();
  const qm::String path = workspace.Path();
  if (path.IsEmpty() || IsAddress(path.view())) return E_FAIL;
  if (workspace.IsConnectedNow()) (void)workspace.Disconnect();
  // The exports take no lock, so this thread may not have met NetCDFAccessLock yet.
  TurnOffHdf5ErrorPrintingOnThisThread();
  try {
    file = std::make_unique<netCDF::NcFile>(path.ToUtf8(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;
  }
  if (file->isNull()) {
    file.reset();
    return E_FAIL;
  }
  try {
    file->putAtt(workspace.AttributeNameText(kConventions), kConventionsValue);
    file->putAtt(workspace.AttributeNameText(kSourceSoftware), kSourceSoftwareValue);
  } catch (const netCDF::exceptions::NcException&) {
    return E_FAIL;  // the caller closes the file with what it holds
  }
  return S_OK;
}

}  // namespace vexo
