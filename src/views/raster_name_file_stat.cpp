// The raster name's cache of the file times, size and mode of its dataset: the file named by
// the workspace name's path joined with the view name, read through the framework's FileStat
// when a getter finds its value unknown (times and size -1, mode 0) or on UpdateFileStat.
#include "qmbase/file_system.h"
#include "server/boundary.h"
#include "views/raster_dataset_name.h"

namespace vexo {
namespace {

// A mode from the file system that the cache cannot take.
constexpr LONG kModeLimit = 65535;

}  // namespace

int64_t* NetCDFRasterDatasetName::TimeOfKind(LONG kind) {
  switch (kind) {
    case 0:
      return &time_kind0_;
    case 1:
      return &time_kind1_;
    case 2:
      return &time_kind2_;
    default:
      return nullptr;
  }
}

void NetCDFRasterDatasetName::RefreshFileStat() {
  if (!workspace_name_) return;
  LONG type = -1;
  if (FAILED(workspace_name_->get_Type(&type)) || type != 0) return;
  qm::BString path;
  if (FAILED(workspace_name_->get_PathName(path.put()))) return;
  qm::FileSystemPath file(path.view());
  file.AppendFile(view_name_.view());
  const qm::FileStat stat(file.Text().view());
  // A file that is not there leaves every value unknown, so the next getter looks again.
  time_kind0_ = stat.Exists() ? stat.GetFileTime(0) : kUnknown;
  time_kind1_ = stat.Exists() ? stat.GetFileTime(1) : kUnknown;
  time_kind2_ = stat.Exists() ? stat.GetFileTime(2) : kUnknown;
  file_size_ = stat.Exists() ? stat.GetFileSize64() : kUnknown;
  const LONG mode = stat.Exists() ? stat.GetFileMode() : 0;
  file_mode_ = mode >= kModeLimit ? 0 : mode;
}

/// Stores the time of a kind (0, 1 or 2) sign-extended; other kinds are ignored. S_OK.
HRESULT NetCDFRasterDatasetName::put_FileTime(LONG kind, LONG time) { return put_FileTime64(kind, time); }

/// The low 32 bits of the time of a kind, 0 for another kind; the status is read first when
/// any time is unknown. E_POINTER.
HRESULT NetCDFRasterDatasetName::get_FileTime(LONG kind, ULONG* time) {
  return Boundary([&]() -> HRESULT {
    CheckOut(time);
    LONGLONG wide = 0;
    const HRESULT hr = get_FileTime64(kind, &wide);
    *time = static_cast<ULONG>(static_cast<uint64_t>(wide));
    return hr;
  });
}

/// Stores the size sign-extended. S_OK.
HRESULT NetCDFRasterDatasetName::put_FileSize(LONG size) { return put_FileSize64(size); }

/// The low 32 bits of the size (-1 when unknown); E_POINTER.
HRESULT NetCDFRasterDatasetName::get_FileSize(ULONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    LONGLONG wide = 0;
    const HRESULT hr = get_FileSize64(&wide);
    *size = static_cast<ULONG>(static_cast<uint64_t>(wide));
    return hr;
  });
}

HRESULT NetCDFRasterDatasetName::put_FileMode(LONG mode) {
  file_mode_ = mode;
  return S_OK;
}

/// The mode (4 read, 2 write, 6 both; 0 unknown), read first when it is 0; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_FileMode(LONG* mode) {
  return Boundary([&]() -> HRESULT {
    CheckOut(mode);
    if (file_mode_ == 0) RefreshFileStat();
    *mode = file_mode_;
    return S_OK;
  });
}

HRESULT NetCDFRasterDatasetName::put_FileSize64(LONGLONG size) {
  file_size_ = size;
  return S_OK;
}

/// The size in bytes (-1 when it cannot be had), read first when unknown; E_POINTER.
HRESULT NetCDFRasterDatasetName::get_FileSize64(LONGLONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    if (file_size_ == kUnknown) RefreshFileStat();
    *size = file_size_;
    return S_OK;
  });
}

/// Reads the file's status again, whatever is cached. S_OK.
HRESULT NetCDFRasterDatasetName::UpdateFileStat() {
  return Boundary([&]() -> HRESULT {
    RefreshFileStat();
    return S_OK;
  });
}

/// Stores the time of a kind (0, 1 or 2); other kinds are ignored. S_OK.
HRESULT NetCDFRasterDatasetName::put_FileTime64(LONG kind, LONGLONG time) {
  if (int64_t* slot = TimeOfKind(kind)) *slot = time;
  return S_OK;
}

/// The time of a kind in seconds since 1970 (-1 when unknown), 0 for another kind; the status
/// is read first when any time is unknown. E_POINTER.
HRESULT NetCDFRasterDatasetName::get_FileTime64(LONG kind, LONGLONG* time) {
  return Boundary([&]() -> HRESULT {
    CheckOut(time);
    if (AnyTimeUnknown()) RefreshFileStat();
    const int64_t* slot = TimeOfKind(kind);
    *time = slot ? *slot : 0;
    return S_OK;
  });
}

}  // namespace vexo
