/*
 * Wraps the POSIX calls for file status, deletion and temporary files behind UTF-16 paths. Each
 * path that reaches the system goes through ToNativePath first, and one that has no exact UTF-8
 * form is treated like a file that cannot be reached. Results are plain booleans or default
 * values, so callers do not learn the system's error code.
 */
#include "qmbase/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "qmbase/utf.h"

namespace qm {
namespace {
// False covers any error of stat, so a path behind an unsearchable directory looks the same as a
// missing one.
bool StatPath(std::u16string_view path, struct stat& st) {
  std::string native;
  return ToNativePath(path, native) && ::stat(native.c_str(), &st) == 0;
}

// The explicit length 2 puts the NUL into the searched set; without it the literal would end there
// and only '/' would be found.
bool HoldsSeparatorOrNul(std::u16string_view text) { return text.find_first_of(u"/\0", 0, 2) != text.npos; }

char RandomNameCharacter() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing NUL: 62 characters give a size of 63,
  // so the last index is 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  return kAlphabet[pick(engine)];
}
}  // namespace

bool ToNativePath(std::u16string_view path, std::string& native) {
  native.clear();
  if (path.empty() || path.find(u'\0') != path.npos) return false;
  std::string utf8 = Utf16ToUtf8(path);
  // Converting back exposes any replacement: a lone 0xD800 returns as U+FFFD and no longer equals
  // the input.
  if (Utf8ToUtf16(utf8) != path) return false;
  native = std::move(utf8);
  return true;
}

bool FileSystemPath::IsDirectory(std::u16string_view path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool FileSystemPath::Exists() const {
  struct stat st {};
  return StatPath(path_, st);
}

FileSystemPath& FileSystemPath::AppendFile(std::u16string_view file) {
  if (file.empty()) return *this;
  // Only the end of the path is examined, so "a" with "/b" becomes "a//b".
  if (!path_.IsEmpty() && path_.view().back() != u'/') path_ += u"/";
  path_ += file;
  return *this;
}

FileStat::FileStat(std::u16string_view path) {
  std::string native;
  struct stat st {};
  // On this return the members keep their defaults: size 0, times -1 and mode 0.
  if (!ToNativePath(path, native) || ::stat(native.c_str(), &st) != 0) return;
  exists_ = true;
  is_directory_ = S_ISDIR(st.st_mode);
  size_ = static_cast<int64_t>(st.st_size);
  times_[0] = static_cast<int64_t>(st.st_mtim.tv_sec);
  times_[1] = static_cast<int64_t>(st.st_atim.tv_sec);
  times_[2] = static_cast<int64_t>(st.st_ctim.tv_sec);
  // The rights of this process (its effective ids), not the permission bits of the owner.
  if (::faccessat(AT_FDCWD, native.c_str(), R_OK, AT_EACCESS) == 0) mode_ |= 4;
  if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0) mode_ |= 2;
}

int64_t FileStat::GetFileTime(int kind) const { return kind >= 0 && kind < 3 ? times_[kind] : -1; }

bool File::Delete(std::u16string_view path) {
  std::string native;
  if (!ToNativePath(path, native)) return false;
  struct stat st {};
  // lstat examines a link itself, so a link to a directory is unlinked while the directory stays.
  if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

String TempDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string dir = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The loop above stops at one character, so a TMPDIR of "/" stays "/".
  return String::FromUtf8(dir);
}

bool GetTempName(std::u16string_view directory, std::u16string_view prefix, std::u16string_view extension,
                 String& path) {
  path.Clear();
  if (HoldsSeparatorOrNul(prefix) || HoldsSeparatorOrNul(extension)) return false;
  // The view into the temporary String is valid only until this statement ends, by which time base
  // has its own copy.
  std::u16string base(directory.empty() ? TempDirectory().view() : directory);
  if (!base.empty() && base.back() != u'/') base += u'/';
  base += prefix;
  std::u16string suffix;
  if (!extension.empty() && extension.front() != u'.') suffix.push_back(u'.');
  suffix += extension;

  constexpr int kAttempts = 100;
  constexpr int kRandomCharacters = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::u16string candidate = base;
    for (int i = 0; i < kRandomCharacters; ++i) candidate += static_cast<char16_t>(RandomNameCharacter());
    candidate += suffix;
    std::string native;
    if (!ToNativePath(candidate, native)) return false;
    // O_EXCL makes the existence check and the creation one step, so two processes cannot both get
    // the same name.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      path = String(std::move(candidate));
      return true;
    }
    // Only a name already taken is worth another attempt; other errors, such as a missing
    // directory, would repeat.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool GetTempName(std::u16string_view prefix, std::u16string_view extension, String& path) {
  return GetTempName(TempDirectory(), prefix, extension, path);
}

}  // namespace qm
