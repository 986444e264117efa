// A static file server on the loopback interface (python3 -m http.server), for the canned
// DAP2 responses of the shared test data.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/test_support.h"

namespace nimbara::test {

class StaticServer {
 public:
  StaticServer(const std::string& python, const fs::path& folder);
  ~StaticServer();
  StaticServer(const StaticServer&) = delete;
  StaticServer& operator=(const StaticServer&) = delete;

  /// A server of the shared test data's dap2 folder; null (and why) when the folder or
  /// python3 is missing or the server does not start.
  static std::unique_ptr<StaticServer> ForDap2(std::string& why);

  bool Running() const;
  /// "http://127.0.0.1:PORT/" followed by `rest`.
  std::u16string Url(const std::string& rest) const;

 private:
  int port_ = -1;
  pid_t pid_ = -1;
};

}  // namespace nimbara::test
