/*
 * Decides whether a path may reach netCDF-C and then opens it. OpenForReading takes
 * NetCDFAccessLock and splits on the address: an http or https one gets the timeouts, while a
 * local path must come back from CheckLocalFile as kOpenable. The probe works on a descriptor of
 * its own, which FileDescriptor closes on every return.
 */
#include "workspace/file_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nimbara/testing.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/classic_header.h"
#include "workspace/http_timeouts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor number twice, the second time perhaps one that another
  // thread has opened since.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};
}  // namespace

LocalFileCheck CheckLocalFile(const std::string& native_path) {
  struct stat status {};
  if (::stat(native_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return LocalFileCheck::kNotRegularFile;
  // Without blocking, in case the path was replaced by a FIFO since its status was read.
  FileDescriptor file(::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return LocalFileCheck::kUnreadable;
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return LocalFileCheck::kNotRegularFile;
  return CheckClassicHeader(file.get()) == HeaderVerdict::kDamaged ? LocalFileCheck::kDamagedHeader
                                                                   : LocalFileCheck::kOpenable;
}

std::unique_ptr<netCDF::NcFile> OpenForReading(const std::string& native_path) {
  // Taken before the branch because ApplyHttpTimeouts requires it.
  // NetCDFMetadataExtractor::OpenFile already holds it when it calls here, so the lock must admit
  // its owner again.
  CriticalSectionLock lock(NetCDFAccessLock);
  if (IsHttpAddress(qm::Utf8ToUtf16(native_path)))
    ApplyHttpTimeouts();
  else if (CheckLocalFile(native_path) != LocalFileCheck::kOpenable)
    ThrowHr(E_FAIL, "refused before netCDF-C opens it");
  return std::make_unique<netCDF::NcFile>(native_path, netCDF::NcFile::read);
}

#ifdef NIMBARA_TEST_API
int testing::CheckLocalFile(const std::string& native_path) {
  return static_cast<int>(vexo::CheckLocalFile(native_path));
}
#endif

}  // namespace vexo
