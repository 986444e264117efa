/*
 * Serves a folder over HTTP on the loopback address by running Python's http.server in a child
 * process that lives as long as the StaticServer object. The constructor picks a port, forks and
 * waits until the port accepts connections; the destructor ends the child. ForDap2 builds on this
 * and gives a reason instead of a server when something it needs is absent.
 */
#include "support/dap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace nimbara::test {
namespace {
// Binding to port 0 lets the system choose a free port, which getsockname reads back. The socket
// is closed again so that the child can bind that port; -1 means failure.
int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(s);
    return -1;
  }
  ::close(s);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

}  // namespace

StaticServer::StaticServer(const std::string& python, const fs::path& folder) {
  port_ = FreePort();
  if (port_ <= 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    const std::string port = std::to_string(port_);
    // The child leaves through _exit so that it does not run the parent's exit handlers or flush
    // its copied buffers.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
    ::execl(python.c_str(), python.c_str(), "-m", "http.server", port.c_str(), "--bind", "127.0.0.1", "--directory",
            folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits at most about five seconds, 100 tries 50 ms apart. A timeout is not reported here;
  // callers ask Running.
  for (int i = 0; i < 100 && !Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

StaticServer::~StaticServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool StaticServer::Running() const { return pid_ > 0 && Accepts(port_); }

std::u16string StaticServer::Url(const std::string& rest) const {
  return qm::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_) + "/" + rest);
}

// On a null return, why holds the reason; on success it is left unchanged.
std::unique_ptr<StaticServer> StaticServer::ForDap2(std::string& why) {
  const fs::path folder = TestDataFile("dap2");
  if (folder.empty()) {
    why = "shared test data absent: dap2";
    return nullptr;
  }
  const std::string python = Python3();
  if (python.empty()) {
    why = "python3 absent: no server for the DAP responses";
    return nullptr;
  }
  auto server = std::make_unique<StaticServer>(python, folder);
  if (!server->Running()) {
    why = "the loopback server did not start";
    return nullptr;
  }
  return server;
}

}  // namespace nimbara::test
