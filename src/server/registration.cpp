// Self-registration: per class-table row, the class key with its server entry, the two
// ProgIDs, the type library and the component categories; and their removal.
#include "server/registration.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "com/catreg.h"
#include "com/com_ptr.h"
#include "com/progid.h"
#include "nimbara/exports.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "qmbase/vexo_services.h"
#include "server/class_table.h"
#include "server/module_state.h"
#include "win/format.h"
#include "win/module.h"

namespace vexo {
namespace {

constexpr const char16_t* kProgIdPrefix = u"vexoDataSourcesNetCDF";
constexpr LONG kProgIdVersion = 1;
constexpr GUID kTypeLibrary = make_guid("{48F5DC42-EA10-4D62-A932-8BC65AB861F1}");
constexpr CATID kCatidProgrammable = make_guid("{40FC6ED5-2438-11CF-A3DB-080036F12502}");
// Indexed by a row's threading_model, so the order fixes the meaning of 0, 1 and 2.
constexpr const char16_t* kThreadingModels[] = {u"Apartment", u"Free", u"Both"};

/// The module's own file name needs room for the longest path of this platform.
constexpr DWORD kModulePathCapacity = PATH_MAX;

// The format must take exactly two string arguments. The versioned ProgID also needs a number, so
// RegisterClassRow formats that one itself.
std::u16string Format(const char16_t* format, const char16_t* a, const char16_t* b) {
  char16_t buffer[1024];
  wsprintfW(buffer, format, a, b);
  return buffer;
}

// Owns one registry handle and closes it on destruction. Copying is disabled because two owners
// would close the same handle twice.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Closes any handle already held before exposing the slot, so a Key can be reused as an output
  // argument.
  HKEY* put() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
    return &key_;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LONG SetText(HKEY key, const char16_t* value_name, std::u16string_view text) {
  // The copy guarantees a terminator, which a string_view need not have. The byte count includes
  // it: "Both" is written as (4 + 1) * 2 = 10 bytes.
  std::u16string data(text);
  return RegSetValueExW(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

/// Creates `sub` below `parent` and writes its default value.
bool CreateKeyWithDefault(HKEY parent, const std::u16string& sub, std::u16string_view text) {
  Key key;
  if (CreateRegistryKey(parent, sub.c_str(), key.put()) != ERROR_SUCCESS) return false;
  return SetText(key.get(), nullptr, text) == ERROR_SUCCESS;
}

HRESULT CategoryManager(ComPtr<ICatRegister>& out) {
  return qm::QmCreateInstance(CLSID_StdComponentCategoriesMgr, CLSCTX_ALL, ICatRegister::iid, out.put_void());
}

// For a category row the first category is the one being defined, and class_name becomes its
// description.
HRESULT RegisterCategoryRow(const ClassTableEntry& row) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  CATEGORYINFO info{};
  info.catid = row.categories[0] ? *row.categories[0] : GUID_NULL;
  info.lcid = 0x409;
  // Leaves room for the terminator: a longer name is cut to 127 characters, and the terminator
  // goes at index 127 at the latest.
  const size_t n = std::min<size_t>(OleStrLen(row.class_name), 127);
  std::memcpy(info.szDescription, row.class_name, n * sizeof(char16_t));
  info.szDescription[n] = u'\0';
  return manager->RegisterCategories(1, &info);
}

// Writes a class in stages: old keys removed, class key with server entry, version-independent
// ProgID, versioned ProgID, cross-references, categories, extended errors. Each block closes its
// keys before the next begins. Failures in the basic keys return SELFREG_E_CLASS, and those in row
// categories or extended errors return E_FAIL.
HRESULT RegisterClassRow(const ClassTableEntry& row) {
  // For NetCDFUtil this gives vexoDataSourcesNetCDF.NetCDFUtil, and the versioned form below adds
  // .1.
  const std::u16string progid = Format(u"%s.%s", kProgIdPrefix, row.class_name);
  char16_t versioned_buffer[1024];
  wsprintfW(versioned_buffer, u"%s.%s.%ld", kProgIdPrefix, row.class_name, kProgIdVersion);
  const std::u16string versioned = versioned_buffer;

  // Clears an earlier registration so that no stale subkeys survive. The result is ignored, and a
  // class that was not registered has nothing to remove.
  UnregisterClassKeys(progid.c_str(), *row.class_id);

  char16_t clsid_text[64];
  if (GuidToString(*row.class_id, clsid_text) == 0) return SELFREG_E_CLASS;
  const std::u16string class_key = std::u16string(u"CLSID\\") + clsid_text;

  std::vector<char16_t> module_path(kModulePathCapacity);
  const DWORD length = GetModuleFileNameW(ModuleHandle, module_path.data(), kModulePathCapacity);
  // A length equal to the capacity means the name was truncated.
  if (length == 0 || length >= kModulePathCapacity) return SELFREG_E_CLASS;  // never registers a cut path

  {
    Key clsid_key;
    if (CreateRegistryKey(HKEY_CLASSES_ROOT, class_key.c_str(), clsid_key.put()) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    if (SetText(clsid_key.get(), nullptr, progid) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    Key server_key;
    if (CreateRegistryKey(clsid_key.get(), u"InprocServer32", server_key.put()) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    if (SetText(server_key.get(), nullptr, std::u16string_view(module_path.data(), length)) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    // Values outside 0 to 2 fall back to index 0: both -1 and 3 register as Apartment.
    const LONG model = row.threading_model >= 0 && row.threading_model <= 2 ? row.threading_model : 0;
    if (SetText(server_key.get(), u"ThreadingModel", kThreadingModels[model]) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
  }
  {
    Key progid_key;
    // The CurVer subkey leads from the version-independent name to the versioned one; the
    // versioned key below carries only the CLSID.
    if (CreateRegistryKey(HKEY_CLASSES_ROOT, progid.c_str(), progid_key.put()) != ERROR_SUCCESS ||
        SetText(progid_key.get(), nullptr, progid) != ERROR_SUCCESS ||
        !CreateKeyWithDefault(progid_key.get(), u"CLSID", clsid_text) ||
        !CreateKeyWithDefault(progid_key.get(), u"CurVer", versioned))
      return SELFREG_E_CLASS;
  }
  {
    Key versioned_key;
    if (CreateRegistryKey(HKEY_CLASSES_ROOT, versioned.c_str(), versioned_key.put()) != ERROR_SUCCESS ||
        SetText(versioned_key.get(), nullptr, progid) != ERROR_SUCCESS ||
        !CreateKeyWithDefault(versioned_key.get(), u"CLSID", clsid_text))
      return SELFREG_E_CLASS;
  }
  {
    Key clsid_key;
    char16_t typelib_text[64];
    GuidToString(kTypeLibrary, typelib_text);
    // Opens the class key written above again, since creating an existing key opens it. ProgID
    // holds the versioned name and VersionIndependentProgID the plain one.
    if (CreateRegistryKey(HKEY_CLASSES_ROOT, class_key.c_str(), clsid_key.put()) != ERROR_SUCCESS ||
        !CreateKeyWithDefault(clsid_key.get(), u"VersionIndependentProgID", progid) ||
        !CreateKeyWithDefault(clsid_key.get(), u"ProgID", versioned) ||
        !CreateKeyWithDefault(clsid_key.get(), u"TypeLib", typelib_text))
      return SELFREG_E_CLASS;
  }
  if (FAILED(RegisterImplementedCategory(*row.class_id, kCatidProgrammable))) return SELFREG_E_CLASS;
  // Null entries in the category array are unused places and are skipped, not treated as the end.
  for (const CATID* category : row.categories)
    if (category && FAILED(RegisterImplementedCategory(*row.class_id, *category))) return E_FAIL;

  if (row.extended_errors) {
    char16_t error_text[64];
    GuidToString(*row.extended_errors, error_text);
    const std::u16string errors_key = class_key + u"\\ExtendedErrors";
    Key key;
    if (CreateRegistryKey(HKEY_CLASSES_ROOT, errors_key.c_str(), key.put()) != ERROR_SUCCESS) return E_FAIL;
    LPOLESTR error_progid = nullptr;
    // Default text for the subkey named after the error class id. It is replaced by that class's
    // ProgID when one is registered, so a missing ProgID is not an error.
    std::u16string description = u"Error Lookup Service";
    if (SUCCEEDED(ProgIDFromCLSID(*row.extended_errors, &error_progid))) {
      description = error_progid;
      CoTaskMemFree(error_progid);
    }
    if (!CreateKeyWithDefault(key.get(), error_text, description)) return E_FAIL;
  }
  return S_OK;
}

// A category row removes its category definition. A class row withdraws its categories first,
// while its class key still exists, and then deletes the keys.
HRESULT UnregisterRow(const ClassTableEntry& row) {
  if (row.category_row) {
    ComPtr<ICatRegister> manager;
    HRESULT hr = CategoryManager(manager);
    if (FAILED(hr)) return hr;
    CATID id = row.categories[0] ? *row.categories[0] : GUID_NULL;
    return manager->UnRegisterCategories(1, &id);
  }
  for (const CATID* category : row.categories)
    if (category && FAILED(UnregisterImplementedCategory(*row.class_id, *category))) return E_FAIL;
  // Passes the bare class name, which UnregisterClassKeys accepts as well as a dotted ProgID.
  return UnregisterClassKeys(row.class_name, *row.class_id) ? S_OK : SELFREG_E_CLASS;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  // The length test comes first, so a text shorter than the prefix is a plain mismatch.
  return text.size() >= prefix.size() && qm::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

/// Runs a registry call on the mapped path; a failure under HKLM of a redirected path is
/// tried once more under HKCU.
template <class Call>
LONG WithMappedPath(HKEY parent, const char16_t* path, Call call) {
  const size_t length = path ? OleStrLen(path) : 0;
  // Leaves 255 characters for the inserted installation key plus one for the terminator. If that
  // is too little, MapVersionedRegistryPath returns false and the original path is used.
  std::vector<char16_t> buffer(length + 255 + 1, u'\0');
  const bool redirected = MapVersionedRegistryPath(path, buffer.data(), static_cast<DWORD>(buffer.size()));
  const char16_t* mapped = redirected ? buffer.data() : path;
  LONG status = call(parent, mapped);
  if (status != ERROR_SUCCESS && parent == HKEY_LOCAL_MACHINE && redirected) status = call(HKEY_CURRENT_USER, mapped);
  return status;
}

}  // namespace

// Writes 38 characters plus a terminator, so the buffer needs at least 39; the callers here pass
// 64. The first two bytes of Data4 form the fourth group and the other six the last.
int GuidToString(const GUID& guid, char16_t* buffer) {
  if (buffer == nullptr) return 0;
  return wsprintfW(buffer, u"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                   guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                   guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// Inserts the installation key behind the prefix: with key text K1, SOFTWARE\VEXO\Tools becomes
// SOFTWARE\VEXO\K1\Tools. The prefix is matched without regard to case and keeps its original
// spelling.
bool MapVersionedRegistryPath(const char16_t* path, char16_t* buffer, DWORD size) {
  if (buffer && size > 0) buffer[0] = u'\0';
  if (path == nullptr || buffer == nullptr || size == 0) return false;
  const std::u16string_view text(path);
  size_t prefix_length = 0;
  if (StartsWithNoCase(text, u"SOFTWARE\\VEXO"))
    prefix_length = 13;
  else if (StartsWithNoCase(text, u"\\SOFTWARE\\VEXO"))
    prefix_length = 14;
  // Reports "not redirected". The buffer gets the path only if it fits with its terminator, and
  // otherwise stays empty.
  auto copy_unchanged = [&] {
    if (text.size() < size) {
      std::memcpy(buffer, path, (text.size() + 1) * sizeof(char16_t));
    }
    return false;
  };
  if (prefix_length == 0) return copy_unchanged();
  VEXOSxS::Installation installation;
  VEXOSxS::GetCurrentInstallation(installation);
  const std::u16string key_text = VEXOSxS::InstallUsesVersionedRegKeys()
                                      ? installation.first
                                      : installation.first + installation.second;
  const std::u16string_view prefix = text.substr(0, prefix_length);
  const std::u16string_view rest = text.substr(prefix_length);
  // An empty key text inserts nothing, yet the function still returns true, so WithMappedPath
  // keeps its HKCU retry for such a path.
  const std::u16string inserted = key_text.empty() ? std::u16string() : u"\\" + key_text;
  // A path that already carries the installation key must not receive it twice, so mapping a
  // mapped path changes nothing.
  if (!inserted.empty() && StartsWithNoCase(rest, inserted)) return copy_unchanged();
  std::u16string result(prefix);
  result += inserted;
  result += rest;
  if (result.size() + 1 > size) return false;  // the caller keeps the original path
  std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(char16_t));
  return true;
}

// Opens the key if it exists and creates it otherwise. On success the caller owns the handle in
// out and must close it.
LONG CreateRegistryKey(HKEY parent, const char16_t* path, HKEY* out) {
  return WithMappedPath(parent, path, [&](HKEY p, const char16_t* mapped) {
    return RegCreateKeyExW(p, mapped, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, out,
                           nullptr);
  });
}

LONG OpenRegistryKey(HKEY parent, const char16_t* path, HKEY* out) {
  return WithMappedPath(parent, path,
                        [&](HKEY p, const char16_t* mapped) { return RegOpenKeyExW(p, mapped, 0, KEY_ALL_ACCESS, out); });
}

// Empties the key depth first, then deletes it, since RegDeleteKeyW does not remove a key that has
// subkeys. A key that cannot be opened, including a missing one, gives false.
bool DeleteRegistryTree(HKEY parent, const char16_t* path) {
  HKEY key = nullptr;
  if (OpenRegistryKey(parent, path, &key) != ERROR_SUCCESS) return false;
  for (;;) {
    char16_t child[256];
    DWORD length = 256;
    // Index 0 is used each time because deleting a child moves the remaining ones down; a rising
    // index would skip some.
    if (RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Stopping here prevents an endless loop over a child that cannot be deleted.
    if (!DeleteRegistryTree(key, child)) break;
  }
  RegCloseKey(key);
  return WithMappedPath(parent, path, [](HKEY p, const char16_t* mapped) { return RegDeleteKeyW(p, mapped); }) ==
         ERROR_SUCCESS;
}

// Takes the class name from the part of text after the first dot, or from all of it without a dot.
// The prefix comes from the ProgID now registered for the class, so keys are removed under the
// name they were registered with.
bool UnregisterClassKeys(const char16_t* text, const CLSID& clsid) {
  const std::u16string_view whole = text ? std::u16string_view(text) : std::u16string_view();
  const size_t dot = whole.find(u'.');
  const std::u16string class_name(dot == std::u16string_view::npos ? whole : whole.substr(dot + 1));

  LPOLESTR registered = nullptr;
  // The ProgID must be read before the class key is deleted below, as the lookup starts from the
  // class id.
  if (FAILED(ProgIDFromCLSID(clsid, &registered))) return true;  // nothing to remove
  const std::u16string progid = registered;
  CoTaskMemFree(registered);
  const size_t prefix_end = progid.find(u'.');
  if (prefix_end == std::u16string::npos) return true;
  const std::u16string prefix = progid.substr(0, prefix_end);

  HKEY clsid_root = nullptr;
  if (OpenRegistryKey(HKEY_CLASSES_ROOT, u"CLSID", &clsid_root) != ERROR_SUCCESS) return false;
  char16_t clsid_text[64];
  GuidToString(clsid, clsid_text);
  const bool deleted = DeleteRegistryTree(clsid_root, clsid_text);
  RegCloseKey(clsid_root);
  if (!deleted) return false;

  const std::u16string name = prefix + u"." + class_name;
  DeleteRegistryTree(HKEY_CLASSES_ROOT, name.c_str());
  // Only the versioned tree decides the result; that of the plain ProgID tree is ignored. The
  // suffix must match kProgIdVersion, which RegisterClassRow uses to build the name.
  return DeleteRegistryTree(HKEY_CLASSES_ROOT, (name + u".1").c_str());
}

HRESULT RegisterImplementedCategory(const CLSID& clsid, const CATID& catid) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  // A local copy, because the category interface takes a pointer to non-const ids.
  CATID id = catid;
  return manager->RegisterClassImplCategories(clsid, 1, &id);
}

HRESULT UnregisterImplementedCategory(const CLSID& clsid, const CATID& catid) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CategoryManager(manager);
  if (FAILED(hr)) return hr;
  CATID id = catid;
  return manager->UnRegisterClassImplCategories(clsid, 1, &id);
}

}  // namespace vexo

using namespace vexo;

// Walks to the terminator row with its null class_name and stops at the first failure, returning
// that row's code. Rows handled before it stay registered.
HRESULT vexoDllRegisterServer() {
  for (const ClassTableEntry* row = ClassTable; row->class_name; ++row) {
    HRESULT hr = row->category_row ? RegisterCategoryRow(*row) : RegisterClassRow(*row);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT vexoDllUnregisterServer() {
  for (const ClassTableEntry* row = ClassTable; row->class_name; ++row) {
    HRESULT hr = UnregisterRow(*row);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
