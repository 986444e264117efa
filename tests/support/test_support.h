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
/// The message for an absent file (or, for an empty `relative`, folder) of the shared test data.
std::string TestDataAbsent(const std::string& relative);

/// Runs a shell command and returns its standard output; `exit_code` receives its status.
std::string RunCommand(const std::string& command, int* exit_code = nullptr);

/// True when the run must have every prerequisite of the tests: NIMBARA_REQUIRE_ALL_TESTS=1
/// (set by CI). A missing one then fails its tests instead of skipping them.
bool AllTestsRequired();
/// The system's python3 (Debian's /usr/bin/python3 first); empty when there is none.
std::string Python3();
/// True when python3 can import `module` (checked once per module); else `why` says so.
bool PythonModuleAvailable(const std::string& module, std::string* why);
/// True when PROJ was found when the tests were built and finds its database (EPSG codes);
/// else `why` says so. Tests that call PROJ test NIMBARA_HAVE_PROJ around those calls.
bool ProjAvailable(std::string* why);

/// Registers the module (as the host's installer would); done once per process.
void RegisterModule();

inline qm::BString Bstr(std::u16string_view text) { return qm::BString(text); }
inline qm::BString Bstr(const std::string& utf8) { return qm::BString(qm::Utf8ToUtf16(utf8)); }
inline std::string Utf8(BSTR text) { return qm::Utf16ToUtf8(BstrView(text)); }

}  // namespace nimbara::test

/// Ends the test for a missing prerequisite `what` (a text): skipped with that message, or
/// failed when AllTestsRequired(). For test bodies and SetUp.
#define NIMBARA_SKIP_OR_FAIL(what)                                                                \
  do {                                                                                            \
    const std::string nimbara_missing_ = (what);                                                  \
    if (::nimbara::test::AllTestsRequired()) {                                                    \
      GTEST_FAIL() << nimbara_missing_ << " (NIMBARA_REQUIRE_ALL_TESTS=1: every test must run)"; \
    }                                                                                             \
    GTEST_SKIP() << nimbara_missing_;                                                             \
  } while (false)

/// `var`: a file of the shared test data; the test skips (or fails, see NIMBARA_SKIP_OR_FAIL)
/// when it is absent. An empty `relative` names the folder itself.
#define NIMBARA_REQUIRE_TESTDATA(var, relative)                   \
  const auto var = ::nimbara::test::TestDataFile(relative);        \
  if (var.empty())                                                  \
  NIMBARA_SKIP_OR_FAIL(::nimbara::test::TestDataAbsent(relative))

/// The test needs python3 with the module `name` ("netCDF4", "cftime", "numpy", "osgeo" ...).
#define NIMBARA_REQUIRE_PYTHON_MODULE(name)                                                 \
  if (std::string nimbara_why_; !::nimbara::test::PythonModuleAvailable((name), &nimbara_why_)) \
  NIMBARA_SKIP_OR_FAIL(nimbara_why_)

/// The test needs PROJ.
#define NIMBARA_REQUIRE_PROJ()                                                  \
  if (std::string nimbara_why_; !::nimbara::test::ProjAvailable(&nimbara_why_)) \
  NIMBARA_SKIP_OR_FAIL(nimbara_why_)
