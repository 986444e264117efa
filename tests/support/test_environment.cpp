#include "support/test_environment.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace nimbara::test {
namespace {

// Every variable by which curl (netCDF-C's DAP client) or a Python child could reach a proxy.
constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                           "ALL_PROXY",  "all_proxy",   "no_proxy"};

void Default(const char* name, const char* value) { ::setenv(name, value, 0); }

constexpr const char* kInheritedHome = "NIMBARA_TEST_HOME";

// A folder that a test binary's main() made: named so, a directory of this user.
bool IsTestHome(const std::filesystem::path& path) {
  struct stat status {};
  return path.filename().string().rfind("nimbara-home-", 0) == 0 && ::lstat(path.c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

// The home folder of this process, removed with its contents when the process exits (not by
// a forked child that exits normally). A test binary that a test runs again (a death test's
// child, a child that shows what persists) keeps the folder of the test that started it,
// since such a child may end by abort and could not remove its own.
class TemporaryHome {
 public:
  TemporaryHome() {
    if (const char* inherited = std::getenv(kInheritedHome); inherited && IsTestHome(inherited)) {
      path_ = inherited;
      owner_ = 0;
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbara-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("nimbara tests: cannot create a temporary home folder");
      std::abort();
    }
    path_ = pattern;
    ::setenv(kInheritedHome, path_.c_str(), 1);
  }
  ~TemporaryHome() {
    if (::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_ = ::getpid();  // 0: inherited, never removed here
};

}  // namespace

void ResetEnvironment() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ::setenv("LC_ALL", "C", 1);
  ::unsetenv("NIMBARA_REGISTRY_FILE");
  // netCDF-C's own configuration: a user's rc file named here would reach every open.
  ::unsetenv("NCRCENV_RC");
  ::unsetenv("NCRCENV_HOME");
  for (const char* name : kProxyVariables) ::unsetenv(name);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  static const TemporaryHome home;
  ::setenv("HOME", home.path().c_str(), 1);

  Default("NIMBARA_TESTDATA", NIMBARA_TESTDATA_DEFAULT);
  Default("NIMBARA_NCGEN", NIMBARA_NCGEN_DEFAULT);
  Default("NIMBARA_NCDUMP", NIMBARA_NCDUMP_DEFAULT);
  Default("NIMBARA_NCHOST", NIMBARA_NCHOST_DEFAULT);
  Default("NIMBARA_TEST_SOURCE_DIR", NIMBARA_TEST_SOURCE_DIR_DEFAULT);
  Default("NIMBARA_SAMPLE", NIMBARA_SAMPLE_DEFAULT);
}

}  // namespace nimbara::test
