// Shared helpers of the module's tests: per-test temporary folders, CDL through ncgen,
// the real files of the shared test data, and the registered module.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "com/bstr.h"
#include "qmbase/string.h"

namespace nimbara::test {

namespace fs = std::filesystem;

/// A fresh folder for one test, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

/// Writes `cdl` to a file beside `out` and turns it into netCDF with ncgen
/// (`kind`: "nc4", "nc3", "64bit" ...). Fails the test when ncgen fails.
void Ncgen(const std::string& cdl, const fs::path& out, const std::string& kind = "nc4");
/// ncgen on an existing CDL file.
void NcgenFile(const fs::path& cdl, const fs::path& out, const std::string& kind = "nc4");

/// The shared test data folder, or empty when it is absent.
fs::path TestData();
/// A file of the shared test data; empty when it is absent.
fs::path TestDataFile(const std::string& relative);

/// Runs a shell command and returns its standard output; `exit_code` receives its status.
std::string RunCommand(const std::string& command, int* exit_code = nullptr);

/// Registers the module (as the host's installer would); done once per process.
void RegisterModule();

inline qm::BString Bstr(std::u16string_view text) { return qm::BString(text); }
inline qm::BString Bstr(const std::string& utf8) { return qm::BString(qm::Utf8ToUtf16(utf8)); }
inline std::string Utf8(BSTR text) { return qm::Utf16ToUtf8(BstrView(text)); }

}  // namespace nimbara::test

/// Skips the test with a message when a file of the shared test data is absent.
#define NIMBARA_REQUIRE_TESTDATA(var, relative)                                        \
  const auto var = ::nimbara::test::TestDataFile(relative);                             \
  if (var.empty()) GTEST_SKIP() << "shared test data absent: " << (relative)
