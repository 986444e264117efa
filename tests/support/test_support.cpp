/*
 * Gives the tests their temporary folders, shell commands, generated netCDF files, shared test
 * data and module registration. Checks for Python and PROJ report a missing prerequisite as a
 * text, which the header's macros turn into a skip or a failure. RunCommand carries the external
 * programs: ncgen, the search for python3 and the trial import all go through it and are judged by
 * its exit code. Results that hold for the whole process (module checks, the PROJ database,
 * registration) are kept in function statics, so later changes to the environment do not alter
 * them.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string_view>

#if NIMBARA_HAVE_PROJ
#include <proj.h>
#endif

#include "nimbara/exports.h"

namespace nimbara::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
  static std::atomic<int> counter{0};
  std::random_device rd;
  // An existing name makes create_directory return false, and the next attempt draws a new one.
  // The process id separates parallel test binaries, the counter the folders of one process, and
  // the random part leftovers of an earlier process with the same id.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = root / ("nimbara-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  // path_ stays empty here, which the destructor tests before it removes anything.
  ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

// Only standard output is captured, so callers that want error texts add 2>&1 to the command. The
// code is -1 when the pipe cannot be opened or the command ends by a signal.
std::string RunCommand(const std::string& command, int* exit_code) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (exit_code) *exit_code = -1;
    return output;
  }
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  int status = ::pclose(pipe);
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

bool AllTestsRequired() {
  const char* required = std::getenv("NIMBARA_REQUIRE_ALL_TESTS");
  return required && std::string_view(required) == "1";
}

std::string Python3() {
  for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3"})
    if (::access(candidate, X_OK) == 0) return candidate;
  int code = -1;
  std::string found = RunCommand("command -v python3", &code);
  while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
  return code == 0 ? found : "";
}

// The lock is held during the trial import too, so threads asking for the same module start
// python3 only once.
bool PythonModuleAvailable(const std::string& module, std::string* why) {
  static std::mutex mutex;
  static std::map<std::string, std::string> checked;  // module -> why it is missing ("" when present)
  std::lock_guard lock(mutex);
  auto found = checked.find(module);
  if (found == checked.end()) {
    std::string missing;
    const std::string python = Python3();
    // The name is pasted into a quoted shell command and a Python statement; a quote or a space in
    // it would change both.
    const bool name_ok = !module.empty() && module.find_first_not_of(
                                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.") ==
                                                std::string::npos;
    if (python.empty()) {
      missing = "python3 absent";
    } else if (!name_ok) {
      missing = "not a python module name: " + module;
    } else {
      int code = -1;
      RunCommand(python + " -c 'import " + module + "' > /dev/null 2>&1", &code);
      if (code != 0) missing = "python3 module " + module + " absent";
    }
    found = checked.emplace(module, missing).first;
  }
  if (found->second.empty()) return true;
  if (why) *why = found->second;
  return false;
}

bool ProjAvailable(std::string* why) {
#if NIMBARA_HAVE_PROJ
  static const bool database = [] {
    PJ_CONTEXT* context = proj_context_create();
    // Looking up an EPSG code needs the database, so a null result shows that it is missing.
    PJ* wgs84 = proj_create(context, "EPSG:4326");
    const bool found = wgs84 != nullptr;
    if (wgs84) proj_destroy(wgs84);
    proj_context_destroy(context);
    return found;
  }();
  if (database) return true;
  if (why) *why = "PROJ finds no database (proj-data)";
  return false;
#else
  if (why) *why = "PROJ (libproj-dev) absent when the tests were built";
  return false;
#endif
}

namespace {
std::string Ncgen() {
  const char* named = std::getenv("NIMBARA_NCGEN");
  return named && *named ? named : "ncgen";
}
// Wraps a path as one shell word; a quote inside closes the word, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}
}  // namespace

void NcgenFile(const fs::path& cdl, const fs::path& out, const std::string& kind) {
  int code = 0;
  std::string log = RunCommand(Ncgen() + " -k " + kind + " -o " + Quote(out.string()) + " " + Quote(cdl.string()) +
                                   " 2>&1",
                               &code);
  // This ends only NcgenFile; the calling test records the failure and runs on.
  ASSERT_EQ(code, 0) << "ncgen failed on " << cdl << ": " << log;
}

void Ncgen(const std::string& cdl, const fs::path& out, const std::string& kind) {
  fs::path source = out;
  source += ".cdl";
  {
    // The inner block closes the file, and so flushes it, before ncgen reads it. For v.nc the
    // source is v.nc.cdl.
    std::ofstream file(source);
    file << cdl;
  }
  NcgenFile(source, out, kind);
}

fs::path TestData() {
  const char* dir = std::getenv("NIMBARA_TESTDATA");
  if (!dir || !*dir) return {};
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {};
  return fs::path(dir);
}

fs::path TestDataFile(const std::string& relative) {
  fs::path root = TestData();
  if (root.empty()) return {};
  fs::path file = root / relative;
  std::error_code ec;
  return fs::exists(file, ec) ? file : fs::path();
}

std::string TestDataAbsent(const std::string& relative) {
  return relative.empty() ? "shared test data absent" : "shared test data absent: " + relative;
}

void RegisterModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    HRESULT hr = vexoDllRegisterServer();
    if (FAILED(hr)) {
      std::fprintf(stderr, "module registration failed: 0x%08X\n", static_cast<unsigned>(hr));
      std::abort();
    }
  });
}

}  // namespace nimbara::test
