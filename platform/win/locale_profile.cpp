/*
 * Keeps one process-wide locale profile behind a mutex and passes it in and out by copy, so
 * readers never hold a reference into it.
 */
#include "win/locale_profile.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
UserLocaleProfile& Current() {
  static auto* profile = new UserLocaleProfile;
  return *profile;
}
}  // namespace

UserLocaleProfile UserLocale() {
  std::lock_guard lock(g_mutex);
  return Current();
}

void SetUserLocale(const UserLocaleProfile& profile) {
  std::lock_guard lock(g_mutex);
  Current() = profile;
}

UserLocaleProfile DefaultUserLocale() { return UserLocaleProfile{}; }
}  // namespace platform
