/*
 * Finds a module's translated resource library and keeps process-wide records: the installation
 * pair with its key flag, the usage events and the conversion errors. The records share one mutex,
 * and their getters copy under it, so a caller reads its copy without a lock. The two logs grow
 * until they are cleared.
 */
#include "qmbase/vexo_services.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "win/locale_profile.h"
#include "win/module.h"

namespace {
std::mutex g_mutex;
VEXOSxS::Installation g_installation{u"Desktop", u"1.0"};
bool g_versioned_keys = true;
// Allocated once and never deleted, so the list stays usable during static destruction. Callers
// must hold g_mutex.
std::vector<std::u16string>& Events() {
  static auto* events = new std::vector<std::u16string>;
  return *events;
}
}  // namespace

HMODULE VEXOLocale::LoadLocalizedRes(HMODULE module) {
  if (const char* named = std::getenv("NIMBARA_LOCALIZED_RESOURCES"); named && *named)
    return ::dlopen(named, RTLD_NOW | RTLD_LOCAL);
  std::string path = platform::ModulePath(module);
  if (path.empty()) return nullptr;
  // Puts the locale before the suffix: "/lib/a.so" with locale "de_DE" becomes "/lib/a.de_DE.so".
  // The extra length test leaves a path that is only ".so" whole.
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0) path.resize(path.size() - 3);
  path += "." + platform::UserLocale().name + ".so";
  if (::access(path.c_str(), R_OK) != 0) return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool VEXOSxS::GetCurrentInstallation(Installation& out) {
  std::lock_guard lock(g_mutex);
  out = g_installation;
  return true;
}

bool VEXOSxS::InstallUsesVersionedRegKeys() {
  std::lock_guard lock(g_mutex);
  return g_versioned_keys;
}

void VEXOSxS::SetCurrentInstallation(const Installation& installation, bool versioned_keys) {
  std::lock_guard lock(g_mutex);
  g_installation = installation;
  g_versioned_keys = versioned_keys;
}

void VEXOUserExperienceLog::LogDatabaseConnectEvent(const char16_t* text) {
  std::lock_guard lock(g_mutex);
  ::Events().push_back(text ? text : u"");
}

std::vector<std::u16string> VEXOUserExperienceLog::Events() {
  std::lock_guard lock(g_mutex);
  // The leading :: picks the list above; the plain name would be this method, which would lock the
  // held mutex again.
  return ::Events();
}

void VEXOUserExperienceLog::ClearEvents() {
  std::lock_guard lock(g_mutex);
  ::Events().clear();
}

namespace {
std::vector<std::u16string>& ConversionEntries() {
  static auto* entries = new std::vector<std::u16string>;
  return *entries;
}
// With u"count " and 5000000000 the entry is "count 5000000000". It is built before the lock, so
// the mutex covers only the append.
void LogConversion(const char16_t* what, long long value) {
  const std::string digits = std::to_string(value);
  std::u16string entry(what);
  entry.append(digits.begin(), digits.end());
  std::lock_guard lock(g_mutex);
  ConversionEntries().push_back(std::move(entry));
}
}  // namespace

void VEXOConversionLog::LogOIDConversionError(long long value) { LogConversion(u"OID ", value); }
void VEXOConversionLog::LogCountConversionError(long long value) { LogConversion(u"count ", value); }

std::vector<std::u16string> VEXOConversionLog::Entries() {
  std::lock_guard lock(g_mutex);
  return ConversionEntries();
}

void VEXOConversionLog::ClearEntries() {
  std::lock_guard lock(g_mutex);
  ConversionEntries().clear();
}
