// The framework's file-system helpers: paths, file status, deleting files and unique
// temporary names. Paths are wide texts, handed to the system as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qmbase/string.h"

namespace qm {

/// The UTF-8 form of `path` for the system calls. False (and `native` empty) for an empty
/// path and for one the system could not be given faithfully: an embedded NUL would cut
/// it short and an unpaired surrogate would turn into U+FFFD, each naming another file.
NIMBARA_PLATFORM_API bool ToNativePath(std::u16string_view path, std::string& native);

class NIMBARA_PLATFORM_API FileSystemPath {
 public:
  FileSystemPath() = default;
  explicit FileSystemPath(std::u16string_view path) : path_(path) {}

  /// The path text exactly as it was given.
  const String& Text() const { return path_; }
  /// True when the path names an existing directory (symbolic links followed).
  bool IsDirectory() const { return IsDirectory(path_); }
  static bool IsDirectory(std::u16string_view path);
  /// True when something exists at the path (symbolic links followed).
  bool Exists() const;
  /// Appends `file` as a file name: a '/' goes before it unless the path is empty or already
  /// ends in one; an empty `file` leaves the path as it is.
  FileSystemPath& AppendFile(std::u16string_view file);

 private:
  String path_;
};

/// The status of a file, read once when the object is made.
class NIMBARA_PLATFORM_API FileStat {
 public:
  explicit FileStat(std::u16string_view path);

  bool Exists() const { return exists_; }
  bool IsDirectory() const { return is_directory_; }
  /// Size in bytes; 0 when nothing exists at the path.
  int64_t GetFileSize64() const { return size_; }
  /// A time of the file in seconds since 1970: kind 0 the last modification, 1 the last
  /// access, 2 the last status change. -1 for another kind and when nothing exists there.
  int64_t GetFileTime(int kind) const;
  /// What this process may do with the file: 4 read, 2 write, 6 both, 0 neither or when
  /// nothing exists there.
  int32_t GetFileMode() const { return mode_; }

 private:
  bool exists_ = false;
  bool is_directory_ = false;
  int64_t size_ = 0;
  int64_t times_[3] = {-1, -1, -1};
  int32_t mode_ = 0;
};

class NIMBARA_PLATFORM_API File {
 public:
  /// Removes the file at `path`. False when it cannot be removed, when nothing is there
  /// and when the path names a directory (directories are never removed).
  static bool Delete(std::u16string_view path);
};

/// The directory for temporary files: TMPDIR when it names an absolute path, else "/tmp";
/// without a final '/'.
NIMBARA_PLATFORM_API String TempDirectory();

/// Creates a new, empty file (mode 0600) with a unique name in `directory` (empty: in
/// TempDirectory()), made of `prefix`, random letters and digits, and `extension` (a '.' is
/// put before an extension that has none), and gives its path. The file is created
/// exclusively, so no existing file is ever taken over; the caller owns it and removes it.
/// False when the directory cannot take a new file, or when the prefix or extension holds a
/// '/' or a NUL (either would put the file elsewhere).
NIMBARA_PLATFORM_API bool GetTempName(std::u16string_view directory, std::u16string_view prefix,
                                      std::u16string_view extension, String& path);
/// The same in TempDirectory().
NIMBARA_PLATFORM_API bool GetTempName(std::u16string_view prefix, std::u16string_view extension, String& path);

}  // namespace qm
