/*
 * Emulates the Windows registry as an in-memory tree of keys under four roots, optionally mirrored
 * to a text file named by an environment variable. Calls on keys and values take the registry's
 * mutex, load the file on first use through LoadOnce, turn the handle into a node with NodeOf and
 * work on that node. Successful changes end in Save, which raises a generation counter and
 * rewrites the whole file. Key and value names are compared without regard to ASCII case but keep
 * the spelling they were created with. Tests can inject faults, empty the tree and dump it as
 * sorted text.
 */
#include "win/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "qmbase/utf.h"

struct RegistryKey {
  // Shared ownership keeps a node alive for an open handle after the key has been removed from the
  // tree.
  std::shared_ptr<struct RegNode> node;
};

struct RegValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct RegNode {
  std::u16string name;
  // Not owning, because the parent owns the child. Null for a root and for a key taken out by
  // RegDeleteKeyW.
  RegNode* parent = nullptr;
  // Tells handles that are still open that their key is gone; calls that check it answer
  // ERROR_KEY_DELETED.
  bool deleted = false;
  std::vector<std::shared_ptr<RegNode>> children;  // sorted without regard to case
  std::vector<RegValue> values;
};

namespace {
// Folds A to Z alone; accented and other letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::u16string FoldText(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = Fold(c);
  return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Orders by folded text, the same folding SameName uses, so names that count as equal never sort
// apart.
bool LessName(const std::u16string& a, const std::u16string& b) { return FoldText(a) < FoldText(b); }

struct Registry {
  std::recursive_mutex mutex;
  std::shared_ptr<RegNode> roots[4];
  bool loaded = false;
  std::vector<std::pair<platform::RegistryFault, std::u16string>> faults;

  Registry() {
    // The order matches the handle values decoded by RootIndex, and these names begin each path in
    // the registry file.
    const char16_t* names[4] = {u"HKCR", u"HKCU", u"HKLM", u"HKU"};
    for (int i = 0; i < 4; ++i) {
      roots[i] = std::make_shared<RegNode>();
      roots[i]->name = names[i];
    }
  }
};

Registry& Reg() {
  static auto* registry = new Registry;  // outlives every static destructor that may use it
  return *registry;
}

// Predefined roots are plain numbers rather than pointers: 0x80000002 gives index 2, HKLM.
// Anything outside the four values gives -1 and is treated as a real handle.
int RootIndex(HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v >= 0x80000000u && v <= 0x80000003u) return static_cast<int>(v - 0x80000000u);
  return -1;
}

std::vector<std::u16string> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string current;
  for (char16_t c : path) {
    if (c == u'\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The root test has to come first, since a root handle must never be dereferenced.
std::shared_ptr<RegNode> NodeOf(HKEY key) {
  int root = RootIndex(key);
  if (root >= 0) return Reg().roots[root];
  if (key == nullptr || key->node == nullptr) return nullptr;
  return key->node;
}

// Climbs the parent links and writes the names in reverse, giving for example HKCU\A\B.
std::u16string FullPath(const RegNode* node) {
  std::vector<const RegNode*> chain;
  for (const RegNode* n = node; n; n = n->parent) chain.push_back(n);
  std::u16string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += u'\\';
    out += (*it)->name;
  }
  return out;
}

// A fault matches when its text occurs anywhere in the full path, without regard to case, so one
// set for a key also hits the keys below it.
bool Faulted(platform::RegistryFault kind, const std::u16string& full_path) {
  const std::u16string folded = FoldText(full_path);
  for (const auto& [k, part] : Reg().faults)
    if (k == kind && folded.find(FoldText(part)) != std::u16string::npos) return true;
  return false;
}

std::shared_ptr<RegNode> FindChild(const RegNode& node, std::u16string_view name) {
  for (const auto& child : node.children)
    if (SameName(child->name, name)) return child;
  return nullptr;
}

// ---- persistence -------------------------------------------------------------------------

const char* PersistFile() {
  const char* path = std::getenv("NIMBARA_REGISTRY_FILE");
  return (path && *path) ? path : nullptr;
}

// Hides the characters that structure the file, tab and line ends, and the percent sign itself:
// a%b becomes a%25b.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Two digits must follow the percent sign; a text that ends in %4 is refused.
    if (i + 2 >= s.size()) return false;
    char* end = nullptr;
    std::string hex = s.substr(i + 1, 2);
    long v = std::strtol(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 2) return false;
    out.push_back(static_cast<char>(v));
    i += 2;
  }
  return true;
}

// Writes a K line for each key, so that keys without values survive a reload, then one V line per
// value with path, name, type and hex data. The children follow their parent.
void Walk(const RegNode& node, const std::u16string& path, std::ostream& out) {
  out << "K\t" << Escape(qm::Utf16ToUtf8(path)) << '\n';
  for (const auto& v : node.values) {
    out << "V\t" << Escape(qm::Utf16ToUtf8(path)) << '\t' << Escape(qm::Utf16ToUtf8(v.name))
        << '\t' << v.type << '\t';
    for (BYTE b : v.data) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02X", b);
      out << buf;
    }
    out << '\n';
  }
  for (const auto& child : node.children) Walk(*child, path + u"\\" + child->name, out);
}

// Walks down from node and adds the parts that are missing; created becomes true if at least one
// was added. The returned pointer does not own the node, the parent's child list does.
RegNode* CreatePath(RegNode* node, const std::vector<std::u16string>& parts, bool& created) {
  created = false;
  for (const auto& part : parts) {
    auto child = FindChild(*node, part);
    if (!child) {
      child = std::make_shared<RegNode>();
      child->name = part;
      child->parent = node;
      // Inserting at the sorted place keeps children in name order, which is the order
      // RegEnumKeyExW's index counts in.
      auto pos = std::lower_bound(node->children.begin(), node->children.end(), child,
                                  [](const auto& a, const auto& b) { return LessName(a->name, b->name); });
      node->children.insert(pos, child);
      created = true;
    }
    node = child.get();
  }
  return node;
}

std::atomic<uint64_t> g_generation{0};

// Expects the caller to hold the registry mutex, because it walks the whole tree. The counter
// moves even when no file is configured. A failed write is not reported to the caller, whose
// change stays in memory.
void Save() {
  g_generation.fetch_add(1);
  const char* path = PersistFile();
  if (!path) return;
  std::ostringstream text;
  text << "nimbara-registry 1\n";
  for (const auto& root : Reg().roots) Walk(*root, root->name, text);
  // The temporary file sits next to the target, so the rename stays within one file system and
  // replaces the old file in one step.
  std::string tmp = std::string(path) + ".tmp.XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  const std::string data = text.str();
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // Flushes the data before the rename, so that the new name does not come to stand for contents
  // not yet on disk.
  ok = (::fsync(fd) == 0) && ok;
  ::close(fd);
  if (!ok || std::rename(name.data(), path) != 0) ::unlink(name.data());
}

void LoadOnce() {
  Registry& r = Reg();
  if (r.loaded) return;
  // Set before reading, so a missing or damaged file is not tried again and cannot overwrite later
  // changes.
  r.loaded = true;
  const char* path = PersistFile();
  if (!path) return;
  std::ifstream in(path);
  if (!in) return;  // no file yet: an empty registry
  std::string line;
  bool ok = static_cast<bool>(std::getline(in, line)) && line == "nimbara-registry 1";
  while (ok && std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Tabs in a row produce empty fields, which the unnamed value and empty data rely on: a V line
    // with both still splits into 5 fields.
    for (;;) {
      size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    std::string key_path;
    if (fields.size() < 2 || !Unescape(fields[1], key_path)) {
      ok = false;
      break;
    }
    auto parts = SplitPath(qm::Utf8ToUtf16(key_path));
    if (parts.empty()) {
      ok = false;
      break;
    }
    int root = -1;
    for (int i = 0; i < 4; ++i)
      if (r.roots[i]->name == parts[0]) root = i;
    if (root < 0) {
      ok = false;
      break;
    }
    parts.erase(parts.begin());
    bool created = false;
    // Creates the parents as well, so a line does not depend on its parent having been listed
    // earlier.
    RegNode* node = CreatePath(r.roots[root].get(), parts, created);
    if (fields[0] == "K" && fields.size() == 2) continue;
    std::string value_name;
    if (fields[0] != "V" || fields.size() != 5 || !Unescape(fields[2], value_name) ||
        fields[4].size() % 2 != 0) {
      ok = false;
      break;
    }
    RegValue value;
    value.name = qm::Utf8ToUtf16(value_name);
    value.type = static_cast<DWORD>(std::strtoul(fields[3].c_str(), nullptr, 10));
    for (size_t i = 0; i < fields[4].size(); i += 2)
      value.data.push_back(static_cast<BYTE>(std::strtoul(fields[4].substr(i, 2).c_str(), nullptr, 16)));
    node->values.push_back(std::move(value));
  }
  // One bad line discards everything read so far, so a half-loaded tree is never used.
  if (!ok) {
    std::fprintf(stderr, "warning: registry file is damaged; starting with an empty registry\n");
    for (auto& root : r.roots) {
      root->children.clear();
      root->values.clear();
    }
  }
}

// Shared body of opening and creating. It follows the existing part of the path, creates the rest
// if allowed, and returns a new handle that the caller must pass to RegCloseKey.
LSTATUS OpenOrCreate(HKEY key, LPCWSTR sub_key, bool create, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto base = NodeOf(key);
  if (!base) return ERROR_INVALID_HANDLE;
  if (base->deleted) return ERROR_KEY_DELETED;
  // A null or empty sub_key gives no parts, so the result is a second handle on the same key.
  auto parts = SplitPath(sub_key ? std::u16string_view(sub_key) : std::u16string_view());
  std::shared_ptr<RegNode> node = base;
  size_t i = 0;
  // i ends as the number of parts that exist. For A\B\C with A present it is 1, and B and C are
  // left to create.
  for (; i < parts.size(); ++i) {
    auto child = FindChild(*node, parts[i]);
    if (!child) break;
    node = child;
  }
  bool created = false;
  if (i < parts.size()) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    std::u16string full = FullPath(base.get());
    for (const auto& p : parts) full += u"\\" + p;
    // Checked before CreatePath, so an injected fault leaves the tree unchanged.
    if (Faulted(platform::RegistryFault::kCreateKey, full)) return ERROR_ACCESS_DENIED;
    std::vector<std::u16string> rest(parts.begin() + static_cast<long>(i), parts.end());
    RegNode* leaf = CreatePath(node.get(), rest, created);
    // Find the shared owner of the new leaf.
    std::shared_ptr<RegNode> owner = leaf->parent ? FindChild(*leaf->parent, leaf->name) : nullptr;
    // CreatePath gives a bare pointer, while the handle needs the shared owner held in the
    // parent's list.
    node = owner;
    Save();
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new RegistryKey{node};
  return ERROR_SUCCESS;
}
}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, const void*,
                        PHKEY result, DWORD* disposition) {
  return OpenOrCreate(key, sub_key, true, result, disposition);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  return OpenOrCreate(key, sub_key, false, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  // Root handles are not allocated, so they must not reach the delete below.
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(Reg().mutex);
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto node = NodeOf(key);
  if (!node) return ERROR_INVALID_HANDLE;
  if (node->deleted) return ERROR_KEY_DELETED;
  if (Faulted(platform::RegistryFault::kSetValue, FullPath(node.get()))) return ERROR_ACCESS_DENIED;
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  // A null name means the key's unnamed value, stored under an empty name.
  std::u16string name = value_name ? std::u16string(value_name) : std::u16string();
  RegValue* slot = nullptr;
  for (auto& v : node->values)
    if (SameName(v.name, name)) slot = &v;
  // An existing value keeps its place and the spelling of its name; its type and data are
  // replaced.
  if (!slot) {
    node->values.push_back({name, type, {}});
    slot = &node->values.back();
  }
  slot->type = type;
  slot->data.assign(data, data + size);
  Save();
  return ERROR_SUCCESS;
}

// With null data it reports just the type and size, which lets a caller size its buffer first. For
// a 10-byte value and a 4-byte buffer it sets size to 10, copies nothing and answers
// ERROR_MORE_DATA; the type has been stored by then.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto node = NodeOf(key);
  if (!node) return ERROR_INVALID_HANDLE;
  if (node->deleted) return ERROR_KEY_DELETED;
  std::u16string name = value_name ? std::u16string(value_name) : std::u16string();
  for (const auto& v : node->values) {
    if (!SameName(v.name, name)) continue;
    if (type) *type = v.type;
    const auto needed = static_cast<DWORD>(v.data.size());
    if (data) {
      if (size == nullptr) return ERROR_INVALID_PARAMETER;
      if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
      }
      std::memcpy(data, v.data.data(), needed);
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*, LPWSTR, DWORD*,
                      void*) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto node = NodeOf(key);
  if (!node) return ERROR_INVALID_HANDLE;
  if (node->deleted) return ERROR_KEY_DELETED;
  if (name == nullptr || name_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS;
  const std::u16string& child = node->children[index]->name;
  // name_size counts the terminator on the way in but not on the way out: a child named Soft needs
  // at least 5 and reports 4.
  if (*name_size <= child.size()) return ERROR_MORE_DATA;
  std::copy(child.begin(), child.end(), name);
  name[child.size()] = u'\0';
  *name_size = static_cast<DWORD>(child.size());
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto base = NodeOf(key);
  if (!base) return ERROR_INVALID_HANDLE;
  if (sub_key == nullptr || *sub_key == u'\0') return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegNode> node = base;
  for (const auto& part : SplitPath(sub_key)) {
    node = FindChild(*node, part);
    if (!node) return ERROR_FILE_NOT_FOUND;
  }
  // Keys are removed one at a time from the bottom up; a key that still has children is refused.
  if (!node->children.empty()) return ERROR_ACCESS_DENIED;
  if (node->parent == nullptr) return ERROR_ACCESS_DENIED;  // a root
  auto& siblings = node->parent->children;
  // The local node still shares ownership, so the key outlives its removal from the list and can
  // be marked below.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->deleted = true;
  // The parent may be freed while a handle keeps this node, so the bare link must not remain.
  node->parent = nullptr;
  Save();
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  auto node = NodeOf(key);
  if (!node) return ERROR_INVALID_HANDLE;
  std::u16string name = value_name ? std::u16string(value_name) : std::u16string();
  auto& values = node->values;
  auto it = std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return SameName(v.name, name); });
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  values.erase(it);
  Save();
  return ERROR_SUCCESS;
}

namespace platform {
// Read without the mutex; a caller can compare two results to learn whether the registry was saved
// or reset in between.
uint64_t RegistryGeneration() { return g_generation.load(); }

void InjectRegistryFault(RegistryFault kind, const std::u16string& path_part) {
  std::lock_guard lock(Reg().mutex);
  Reg().faults.emplace_back(kind, path_part);
}

void ClearRegistryFaults() {
  std::lock_guard lock(Reg().mutex);
  Reg().faults.clear();
}

void ResetRegistry() {
  std::lock_guard lock(Reg().mutex);
  g_generation.fetch_add(1);
  // Counts the tree as loaded, so the next call does not bring the file's contents back. The file
  // itself is not rewritten here.
  Reg().loaded = true;
  for (auto& root : Reg().roots) {
    for (auto& child : root->children) child->deleted = true;
    root->children.clear();
    root->values.clear();
  }
}

namespace {
void Dump(const RegNode& node, const std::string& path, std::vector<std::string>& out) {
  out.push_back(path);
  for (const auto& v : node.values) {
    std::string text;
    if (v.type == REG_SZ) {
      // The stored bytes are read as 16-bit characters, and trailing terminators are dropped so
      // they do not show up in the text.
      std::u16string wide(reinterpret_cast<const char16_t*>(v.data.data()), v.data.size() / 2);
      while (!wide.empty() && wide.back() == u'\0') wide.pop_back();
      text = qm::Utf16ToUtf8(wide);
    } else {
      text = "<" + std::to_string(v.data.size()) + " bytes>";
    }
    out.push_back(path + " [" + qm::Utf16ToUtf8(v.name) + "] = " + text);
  }
  for (const auto& child : node.children) Dump(*child, path + "\\" + qm::Utf16ToUtf8(child->name), out);
}
}  // namespace

std::vector<std::string> DumpRegistry(HKEY root) {
  std::lock_guard lock(Reg().mutex);
  LoadOnce();
  std::vector<std::string> out;
  auto node = NodeOf(root);
  if (!node) return out;
  // Starts at the children, so the root gets no line of its own and values stored directly on it
  // are not listed.
  for (const auto& child : node->children) Dump(*child, qm::Utf16ToUtf8(node->name) + "\\" + qm::Utf16ToUtf8(child->name), out);
  // Values are kept in the order they were added; sorting makes the dump independent of it.
  std::sort(out.begin(), out.end());
  return out;
}

// Asks for the type and size first, then reads the data into a buffer of that size. A missing key
// or value, or a type other than REG_SZ, gives false with out untouched. The key is closed on each
// path after a successful open.
bool ReadRegistryText(HKEY root, const std::u16string& path, const std::u16string& value_name,
                      std::u16string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, value_name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    RegCloseKey(key);
    return false;
  }
  std::vector<BYTE> data(size);
  // The mutex is free between the two queries, so the value may have grown; the read then fails
  // with ERROR_MORE_DATA and the answer is false.
  status = RegQueryValueExW(key, value_name.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  // size is in bytes: abc stored with its terminator takes 8, which gives 4 characters, and the
  // loop below removes the last.
  out.assign(reinterpret_cast<const char16_t*>(data.data()), size / 2);
  while (!out.empty() && out.back() == u'\0') out.pop_back();
  return true;
}
}  // namespace platform
