// Opens of addresses end in bounded time: netCDF-C's HTTP timeouts stop a server that accepts
// and never answers, and a timeout the user's own netCDF-C configuration sets wins.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;
using namespace std::chrono_literals;

// A loopback server that accepts every connection and never sends a byte, until told to
// hang up (which ends any client still waiting).
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback server";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Accept(); });
  }
  ~SilentServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    HangUp();
    if (listener_ >= 0) ::close(listener_);
  }

  std::u16string Url(const std::string& rest) const {
    return qm::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_) + "/" + rest);
  }

  /// Closes the held connections, and every later one at once.
  void HangUp() {
    std::lock_guard lock(mutex_);
    hang_up_ = true;
    for (int fd : connections_) ::close(fd);
    connections_.clear();
  }

 private:
  void Accept() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      if (hang_up_)
        ::close(fd);
      else
        connections_.push_back(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  bool hang_up_ = false;
  std::vector<int> connections_;
};

// Connects on a worker; a connect still running after `guard` fails the test, and the server
// hangs up so that the worker ends.
HRESULT ConnectWithin(IWorkspaceConnection* ws, SilentServer& server, std::chrono::seconds guard) {
  auto connect = std::async(std::launch::async, [ws] { return ws->Connect(); });
  if (connect.wait_for(guard) != std::future_status::ready) {
    ADD_FAILURE() << "Connect still waits for a silent server after " << guard.count() << " s";
    server.HangUp();
  }
  return connect.get();
}

TEST(HttpTimeouts, AConnectToAServerThatNeverAnswersFailsWithinTheTimeouts) {
  SilentServer server;
  vexo::testing::SetHttpTimeouts(1, 2);
  auto ws = NewWorkspace(server.Url("never.nc"));
  EXPECT_EQ(ConnectWithin(ws.get(), server, 30s), E_FAIL);
  VARIANT_BOOL connected = VARIANT_TRUE;
  ws->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE);
  vexo::testing::SetHttpTimeouts(0, 0);
}

TEST(HttpTimeouts, ATimeoutTheUsersConfigurationSetsWins) {
  SilentServer server;
  TempDir home;
  // The user allows one second for a transfer; the child sets the module's own values far
  // above it, so it ends in time only when the user's setting is the one used.
  std::ofstream(home / ".ncrc") << "HTTP.TIMEOUT=1\n";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  int code = -1;
  const std::string out = RunCommand("NIMBARA_HTTP_CHILD_HOME='" + home.path().string() + "' NIMBARA_HTTP_CHILD_URL='" +
                                         qm::Utf16ToUtf8(server.Url("never.nc")) + "' timeout 20 '" + self +
                                         "' --gtest_filter=HttpTimeoutsChild.* 2>&1",
                                     &code);
  server.HangUp();
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

class HttpTimeoutsChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("NIMBARA_HTTP_CHILD_URL")) GTEST_SKIP() << "runs only as a child of HttpTimeouts";
  }
};

TEST_F(HttpTimeoutsChild, ConnectsUnderTheUsersTransferTimeout) {
  // netCDF-C reads the user's rc files on its first use in the process, which comes after this.
  ::setenv("HOME", std::getenv("NIMBARA_HTTP_CHILD_HOME"), 1);
  for (const char* other : {"NCRCENV_RC", "NCRCENV_HOME", "NCRCENV_IGNORE"}) ::unsetenv(other);
  vexo::testing::SetHttpTimeouts(60, 60);
  auto ws = NewWorkspace(qm::Utf8ToUtf16(std::getenv("NIMBARA_HTTP_CHILD_URL")));
  EXPECT_EQ(ws->Connect(), E_FAIL);
}

}  // namespace
