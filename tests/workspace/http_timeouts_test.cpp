// Opens of addresses end in bounded time: netCDF-C's HTTP timeouts stop a server that accepts
// and never answers, and a timeout the user's own netCDF-C configuration sets wins.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// A loopback server that never answers: it listens and accepts nothing, so the system
// completes each client's connection and takes its request, and no byte ever comes back.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback server";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { HangUp(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::u16string Url(const std::string& rest) const {
    return qm::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_) + "/" + rest);
  }
  int listener() const { return listener_; }
  /// Closes the socket: waiting clients are reset, new ones refused.
  void HangUp() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }
  /// The socket was closed by the guard below.
  void Forget() { listener_ = -1; }

 private:
  int listener_ = -1;
  int port_ = 0;
};

// A guard against a connect that waits on, without a thread: after `seconds` SIGALRM closes
// the server's socket, which ends the client's wait, and the test fails.
volatile sig_atomic_t g_listener = -1;
volatile sig_atomic_t g_hung_up = 0;

void HangUpServer(int) {
  if (g_listener >= 0) ::close(g_listener);
  g_listener = -1;
  g_hung_up = 1;
}

HRESULT ConnectWithin(IWorkspaceConnection* ws, SilentServer& server, unsigned seconds) {
  g_listener = server.listener();
  g_hung_up = 0;
  struct sigaction hang_up {
  }, previous{};
  hang_up.sa_handler = HangUpServer;
  hang_up.sa_flags = 0;
  ::sigaction(SIGALRM, &hang_up, &previous);
  ::alarm(seconds);
  const HRESULT hr = ws->Connect();
  ::alarm(0);
  ::sigaction(SIGALRM, &previous, nullptr);
  if (g_hung_up) {
    ADD_FAILURE() << "Connect still waited for a silent server after " << seconds << " s";
    server.Forget();
  }
  return hr;
}

TEST(HttpTimeouts, AConnectToAServerThatNeverAnswersFailsWithinTheTimeouts) {
  SilentServer server;
  vexo::testing::SetHttpTimeouts(1, 2);
  auto ws = NewWorkspace(server.Url("never.nc"));
  EXPECT_EQ(ConnectWithin(ws.get(), server, 30), E_FAIL);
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
