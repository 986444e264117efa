#include "win/crt.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "com/bstr.h"
#include "qmbase/file_system.h"

int _wrename(const char16_t* from, const char16_t* to) {
  if (from == nullptr || to == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::string native_from, native_to;
  if (!qm::ToNativePath(std::u16string_view(from, OleStrLen(from)), native_from) ||
      !qm::ToNativePath(std::u16string_view(to, OleStrLen(to)), native_to)) {
    errno = ENOENT;
    return -1;
  }
  int rc = ::renameat2(AT_FDCWD, native_from.c_str(), AT_FDCWD, native_to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: test first (not atomic, but it never
    // silently replaces a file that was there before the call).
    struct stat st {};
    if (::lstat(native_to.c_str(), &st) == 0) {
      errno = EEXIST;
    } else {
      rc = ::rename(native_from.c_str(), native_to.c_str());
    }
  }
  if (rc != 0 && errno == EEXIST) errno = EACCES;
  return rc == 0 ? 0 : -1;
}
