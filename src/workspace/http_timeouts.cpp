#include "workspace/http_timeouts.h"

#include <netcdf.h>

#include <charconv>
#include <cstring>
#include <string>

#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"

// netCDF-C keeps its rc settings in a table of its own and declares no public setter. These
// two functions are exported but undeclared, and their argument order differs between
// releases, so they are called only when the library reports the release whose layout is
// declared here (4.9.0: key, value, host:port, path).
extern "C" int NC_rcfile_insert(const char* key, const char* value, const char* hostport, const char* path);
extern "C" char* NC_rclookup(const char* key, const char* hostport, const char* path);

namespace vexo {
namespace {

struct Setting {
  const char* key;
  int default_seconds;
  int seconds;
  bool checked = false;   // the user's configuration was looked at
  bool user_set = false;  // ... and sets it
};

Setting g_settings[] GUARDED_BY(NetCDFAccessLock) = {
    {"HTTP.CONNECTTIMEOUT", kDefaultHttpConnectTimeout, kDefaultHttpConnectTimeout},
    {"HTTP.TIMEOUT", kDefaultHttpTransferTimeout, kDefaultHttpTransferTimeout},
};

// True for the library release whose settings functions are declared above.
bool KnownSettingsInterface() {
  const char* version = nc_inq_libvers();
  if (version == nullptr) return false;
  int part[3] = {};
  const char* p = version;
  const char* end = version + std::strlen(version);
  for (int i = 0; i < 3; ++i) {
    auto [next, error] = std::from_chars(p, end, part[i]);
    if (error != std::errc()) return false;
    p = next;
    if (i < 2 && (p == end || *p++ != '.')) return false;
  }
  const bool release_ends = p == end || *p == ' ';
  return release_ends && part[0] == 4 && part[1] == 9 && part[2] == 0;
}

}  // namespace

void ApplyHttpTimeouts() {
  static const bool known = KnownSettingsInterface();
  if (!known) return;
  // Loads the user's rc files first (the settings functions rely on the library's state).
  if (nc_initialize() != NC_NOERR) return;
  for (Setting& setting : g_settings) {
    if (!setting.checked) {
      setting.user_set = NC_rclookup(setting.key, nullptr, nullptr) != nullptr;
      setting.checked = true;
    }
    if (setting.user_set) continue;
    const std::string value = std::to_string(setting.seconds);
    (void)NC_rcfile_insert(setting.key, value.c_str(), nullptr, nullptr);  // a failure leaves the library's own
  }
}

#ifdef NIMBARA_TEST_API
void testing::SetHttpTimeouts(int connect_seconds, int transfer_seconds) {
  CriticalSectionLock lock(NetCDFAccessLock);
  const bool restore = connect_seconds <= 0 && transfer_seconds <= 0;
  g_settings[0].seconds = restore ? g_settings[0].default_seconds : connect_seconds;
  g_settings[1].seconds = restore ? g_settings[1].default_seconds : transfer_seconds;
  ApplyHttpTimeouts();
}
#endif

}  // namespace vexo
