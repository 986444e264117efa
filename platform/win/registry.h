// The registry stand-in: HKCR, HKCU, HKLM and HKU as separate in-memory trees with the
// Win32 calls and their semantics (key names compared without regard to case; a key with
// subkeys cannot be deleted). NIMBARA_REGISTRY_FILE may name a file that keeps the trees
// between processes.
#pragma once

#include <string>
#include <vector>

#include "com/types.h"

struct RegistryKey;
using HKEY = RegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003});

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_CANTWRITE = 1013;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

NIMBARA_PLATFORM_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved,
                                             LPWSTR key_class, DWORD options, REGSAM access,
                                             const void* security, PHKEY result,
                                             DWORD* disposition);
NIMBARA_PLATFORM_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options,
                                           REGSAM access, PHKEY result);
NIMBARA_PLATFORM_API LSTATUS RegCloseKey(HKEY key);
NIMBARA_PLATFORM_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved,
                                            DWORD type, const BYTE* data, DWORD size);
NIMBARA_PLATFORM_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD* reserved,
                                              DWORD* type, BYTE* data, DWORD* size);
NIMBARA_PLATFORM_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size,
                                           DWORD* reserved, LPWSTR key_class, DWORD* class_size,
                                           void* last_write_time);
NIMBARA_PLATFORM_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
NIMBARA_PLATFORM_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name);

namespace platform {
enum class RegistryFault { kCreateKey, kSetValue };

/// Tests: every later call of that kind whose full key path contains `path_part`
/// (without regard to case) fails with ERROR_ACCESS_DENIED. ClearRegistryFaults undoes it.
NIMBARA_PLATFORM_API void InjectRegistryFault(RegistryFault kind, const std::u16string& path_part);
NIMBARA_PLATFORM_API void ClearRegistryFaults();
/// A number that changes whenever a key or value is created, changed or deleted (lets
/// readers keep what they looked up until the registry changes).
NIMBARA_PLATFORM_API uint64_t RegistryGeneration();
/// Tests: empties all trees (the persistence file, when one is named, is not touched).
NIMBARA_PLATFORM_API void ResetRegistry();
/// One line per key and per value, sorted: "HKCR\CLSID\{...}" and
/// "HKCR\CLSID\{...}\InprocServer32 [ThreadingModel] = Apartment" ("" is the default value).
NIMBARA_PLATFORM_API std::vector<std::string> DumpRegistry(HKEY root);
/// Reads a REG_SZ value; false when the key or value is missing.
NIMBARA_PLATFORM_API bool ReadRegistryText(HKEY root, const std::u16string& path,
                                           const std::u16string& value_name, std::u16string& out);
}  // namespace platform
