/*
 * Implements module handles, paths and string resources on top of the dynamic loader. String
 * tables and path overrides live in two maps keyed by handle and guarded by one mutex.
 * GetModuleFileNameW gets its text from ModulePath, which prefers an override to the loader's own
 * answer. LoadStringW finds texts only for a module whose table was registered first.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <vector>

#include "qmbase/utf.h"

namespace {
std::mutex g_mutex;
// Allocated once and never freed, so modules can still unregister while static objects are being
// destroyed.
std::map<HMODULE, std::vector<platform::StringResource>>& Tables() {
  static auto* tables = new std::map<HMODULE, std::vector<platform::StringResource>>;
  return *tables;
}
std::map<HMODULE, std::u16string>& Overrides() {
  static auto* overrides = new std::map<HMODULE, std::u16string>;
  return *overrides;
}

// Falls back to the path as given when it cannot be resolved, for example because the file is
// gone.
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  if (path && ::realpath(path, resolved)) return resolved;
  return path ? path : "";
}
}  // namespace

namespace platform {
HMODULE ModuleFromAddress(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // RTLD_NOLOAD looks up a library that is already loaded and yields its handle without loading
  // anything.
  void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  ::dlclose(handle);  // NOLOAD took a reference; the module stays loaded by its owner
  return handle;
}

std::string ModulePath(HMODULE module) {
  {
    // The inner block releases the mutex before the loader and the file system are asked.
    std::lock_guard lock(g_mutex);
    auto it = Overrides().find(module);
    if (it != Overrides().end()) return qm::Utf16ToUtf8(it->second);
  }
  if (module == nullptr) return RealPath("/proc/self/exe");
  link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
  // The loader lists the main program with an empty name, so its path comes from /proc.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return RealPath("/proc/self/exe");
  return RealPath(map->l_name);
}

void SetModuleFileNameOverride(HMODULE module, const std::u16string& path) {
  std::lock_guard lock(g_mutex);
  if (path.empty())
    Overrides().erase(module);
  else
    Overrides()[module] = path;
}

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count) {
  std::lock_guard lock(g_mutex);
  // Replaces an earlier table of the module. The entries are copied but their text pointers are
  // not followed, so the texts must stay valid as long as they can be looked up.
  Tables()[module].assign(entries, entries + count);
}

void UnregisterStringTable(HMODULE module) {
  std::lock_guard lock(g_mutex);
  Tables().erase(module);
}
}  // namespace platform

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string path = platform::ModulePath(module);
  if (path.empty()) return 0;
  std::u16string wide = qm::Utf8ToUtf16(path);
  // A path of exactly size characters counts as too long because the terminator needs a place: 10
  // characters with size 10 store 9 and answer 10.
  if (wide.size() >= size) {
    // Truncated: the buffer holds size - 1 characters and the answer is size.
    for (DWORD i = 0; i + 1 < size; ++i) buffer[i] = wide[i];
    buffer[size - 1] = u'\0';
    return size;
  }
  for (size_t i = 0; i < wide.size(); ++i) buffer[i] = wide[i];
  buffer[wide.size()] = u'\0';
  // Unlike the truncated case, the answer is the length without the terminator, so it stays below
  // size.
  return static_cast<DWORD>(wide.size());
}

HMODULE LoadLibraryW(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  std::string narrow = qm::Utf16ToUtf8(path);
  return ::dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
}

BOOL FreeLibrary(HMODULE module) { return module && ::dlclose(module) == 0 ? TRUE : FALSE; }

void* GetProcAddress(HMODULE module, const char* name) {
  return module ? ::dlsym(module, name) : nullptr;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int cchMax) {
  if (buffer == nullptr) return 0;
  const char16_t* text = nullptr;
  {
    // The lock covers the table search but not the copying below, which reads the module's own
    // text. If an id occurs twice, the later entry wins.
    std::lock_guard lock(g_mutex);
    auto it = Tables().find(module);
    if (it != Tables().end())
      for (const auto& e : it->second)
        if (e.id == id) text = e.text;
  }
  if (text == nullptr) {
    if (cchMax > 0) buffer[0] = u'\0';
    return 0;
  }
  int length = 0;
  while (text[length] != u'\0') ++length;
  if (cchMax == 0) {
    *reinterpret_cast<const char16_t**>(buffer) = text;
    return length;
  }
  // Leaves room for the terminator: a 5-character text with cchMax 4 stores 3 characters and
  // answers 3.
  int n = length < cchMax - 1 ? length : cchMax - 1;
  for (int i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = u'\0';
  return n;
}
