/*
 * Gives tests their surroundings: temporary folders, shell commands with captured output, netCDF
 * files made from CDL text, lookups in the shared test data and a one-time module registration.
 * Ncgen writes its text to a file and passes it to NcgenFile, which runs the tool through
 * RunCommand and fails the test on a nonzero status. The tool and data paths come from environment
 * variables, read anew at each call.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

#include "nimbara/exports.h"

namespace nimbara::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
  static std::atomic<int> counter{0};
  std::random_device rd;
  // create_directory returns false for a folder that already exists, so a clash leads to another
  // name. The pid separates processes, and the counter separates folders within one process.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = root / ("nimbara-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The path is empty when no folder could be made. The error_code overload keeps a failed removal
  // from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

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
  // pclose returns a wait status that must be decoded: a command that exits with 2 gives 2, one
  // ended by a signal gives -1.
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

namespace {
std::string Ncgen() {
  const char* named = std::getenv("NIMBARA_NCGEN");
  return named && *named ? named : "ncgen";
}
// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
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
  // ASSERT_EQ returns from this function only; the calling test is marked failed but runs on.
  ASSERT_EQ(code, 0) << "ncgen failed on " << cdl << ": " << log;
}

void Ncgen(const std::string& cdl, const fs::path& out, const std::string& kind) {
  // Appends to the whole name instead of replacing the extension: t.nc gives t.nc.cdl.
  fs::path source = out;
  source += ".cdl";
  {
    // The inner block closes the stream, and so flushes the text, before ncgen opens the file.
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
