// Module handles, file names, libraries and string resources.
//
// A module handle is the dynamic loader's handle of a shared library. A module hands its
// string table to the platform when it is loaded (the emulated DllMain does that), so
// LoadStringW finds the texts by handle.
#pragma once

#include <string>

#include "com/types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

NIMBARA_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
NIMBARA_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path);
NIMBARA_PLATFORM_API BOOL FreeLibrary(HMODULE module);
NIMBARA_PLATFORM_API void* GetProcAddress(HMODULE module, const char* name);
NIMBARA_PLATFORM_API BOOL DisableThreadLibraryCalls(HMODULE module);
/// Windows semantics: with cchMax 0 the buffer receives a pointer to the read-only text.
NIMBARA_PLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int cchMax);

namespace platform {
struct StringResource {
  UINT id;
  const char16_t* text;
};

/// The module that holds `address` (dladdr); null when none does.
NIMBARA_PLATFORM_API HMODULE ModuleFromAddress(const void* address);
/// UTF-8 path of a module ("" when unknown); honours SetModuleFileNameOverride.
NIMBARA_PLATFORM_API std::string ModulePath(HMODULE module);
/// Tests: make GetModuleFileNameW report another path for a module (empty text: undo).
NIMBARA_PLATFORM_API void SetModuleFileNameOverride(HMODULE module, const std::u16string& path);

NIMBARA_PLATFORM_API void RegisterStringTable(HMODULE module, const StringResource* entries,
                                              size_t count);
NIMBARA_PLATFORM_API void UnregisterStringTable(HMODULE module);
}  // namespace platform
