// Only regular files are opened by path: FIFOs, devices and sockets are refused at once by
// every opener, symbolic links are followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "nimbara/testing.h"
#include "openers.h"

namespace {

using namespace nimbara::test;

const char* const kSmall =
    "netcdf s { dimensions: x = 2 ; variables: int v(x) ; v:long_name = \"v\" ; data: v = 1, 2 ; }";

// A guard against an opener that blocks, without a thread: after 30 s, and every second
// after that, SIGALRM interrupts whatever system call waits (a blocked open of a FIFO fails
// with EINTR) and notes that it came.
volatile sig_atomic_t g_interrupted = 0;

void Interrupt(int) {
  g_interrupted = 1;
  ::alarm(1);
}

OpenAnswers OpenWithoutHanging(const fs::path& path) {
  struct sigaction interrupt {
  }, previous{};
  interrupt.sa_handler = Interrupt;
  interrupt.sa_flags = 0;  // no restart
  ::sigaction(SIGALRM, &interrupt, &previous);
  g_interrupted = 0;
  ::alarm(30);
  const OpenAnswers answers = OpenThreeWays(path);
  ::alarm(0);
  ::sigaction(SIGALRM, &previous, nullptr);
  if (g_interrupted) ADD_FAILURE() << "an opener blocked on " << path;
  return answers;
}

TEST(LocalFiles, OnlyRegularFilesAreOpenedAndSymbolicLinksAreFollowed) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc", "nc3");
  Ncgen(kSmall, dir / "small4.nc", "nc4");
  const fs::path fifo = dir / "fifo.nc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(dir / "small.nc", dir / "link.nc");
  fs::create_symlink(dir / "small4.nc", dir / "link4.nc");
  fs::create_symlink(fifo, dir / "link-to-fifo.nc");
  fs::create_symlink(dir / "link.nc", dir / "link-to-link.nc");
  fs::create_symlink(dir / "missing.nc", dir / "dangling.nc");
  // A socket at a path, as a server would leave one.
  const fs::path socket_path = dir / "socket.nc";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  // A directory is no netCDF file to the probe (S_OK and FALSE) and fails the other two.
  const OpenAnswers kDirectory{E_FAIL, S_OK, VARIANT_FALSE, E_FAIL};
  const struct {
    const char* label;
    fs::path path;
    OpenAnswers answers;
    int check;  // vexo::testing::CheckLocalFile: 0 openable, 1 not a regular file
  } rows[] = {
      {"regular file", dir / "small.nc", kOpened, 0},
      {"link to a classic file", dir / "link.nc", kOpened, 0},
      {"link to a netCDF-4 file", dir / "link4.nc", kOpened, 0},
      {"link to a link", dir / "link-to-link.nc", kOpened, 0},
      {"FIFO", fifo, kRefused, 1},
      {"link to a FIFO", dir / "link-to-fifo.nc", kRefused, 1},
      {"character device", "/dev/null", kRefused, 1},
      {"socket", socket_path, kRefused, 1},
      {"dangling link", dir / "dangling.nc", kRefused, 1},
      {"directory", dir.path(), kDirectory, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(OpenWithoutHanging(row.path), row.answers);
    EXPECT_EQ(vexo::testing::CheckLocalFile(row.path.string()), row.check);
  }
  ::close(listener);
}

TEST(LocalFiles, NchostDescribeOfAFifoGivesOneLineAndExitCodeOne) {
  TempDir dir;
  const fs::path fifo = dir / "fifo.nc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const char* nchost = std::getenv("NIMBARA_NCHOST");
  int code = -1;
  // `timeout` ends a host that blocks (exit code 124), so a regression fails here.
  const std::string out = RunCommand(
      "timeout 30 '" + std::string(nchost && *nchost ? nchost : "nchost") + "' describe '" + fifo.string() + "' 2>&1",
      &code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find(fifo.string()), std::string::npos) << out;
}

}  // namespace
