/*
 * Implements the component-category manager on top of the registry. Category descriptions go under
 * "Component Categories", and a class's implemented or required categories become empty subkeys
 * below its CLSID key. The four class methods differ only in the kind of key and share
 * RegisterUnder and UnregisterUnder. Lists are processed in order and stop at the first failure,
 * without undoing the entries already handled.
 */
#include "com/catreg.h"

#include <string>

#include "com/object.h"
#include "qmbase/create_instance.h"
#include "win/registry.h"

namespace {
LONG SetText(HKEY key, const std::u16string& name, const std::u16string& text) {
  // The registry wants the size in bytes with the terminator included: "abc" is stored as 8 bytes.
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

HRESULT FromStatus(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// Probes only index 0, as one subkey settles the question. A key that cannot be opened counts as
// having none.
bool HasSubkeys(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Room for the longest registry key name, 255 characters, and its terminator.
  char16_t name[256];
  DWORD size = 256;
  bool any = RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return any;
}

class ComponentCategoriesManager final : public platform::Object<ICatRegister> {
 public:
  HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override {
    if (count && !infos) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      HKEY key = nullptr;
      std::u16string path = u"Component Categories\\" + GuidToText(infos[i].catid);
      LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr);
      if (status != ERROR_SUCCESS) return FromStatus(status);
      std::u16string lcid_text;
      // Writes the locale id in lower-case hex without leading zeros, putting each new digit in
      // front: 1033 gives 9, then 0, then 4, hence "409". Zero never enters the loop and is
      // written as "0" below.
      for (LCID v = infos[i].lcid; v; v /= 16) lcid_text.insert(lcid_text.begin(), u"0123456789abcdef"[v % 16]);
      status = SetText(key, lcid_text.empty() ? u"0" : lcid_text, infos[i].szDescription);
      // Closed before the status is tested, so a failed write does not leak the key.
      RegCloseKey(key);
      if (status != ERROR_SUCCESS) return FromStatus(status);
    }
    return S_OK;
  }

  HRESULT UnRegisterCategories(ULONG count, CATID* ids) override {
    if (count && !ids) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      std::u16string path = u"Component Categories\\" + GuidToText(ids[i]);
      LONG status = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
      // A key that is already gone counts as success, so unregistering can be repeated.
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return FromStatus(status);
    }
    return S_OK;
  }

  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return RegisterUnder(clsid, u"Implemented Categories", count, ids);
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return UnregisterUnder(clsid, u"Implemented Categories", count, ids);
  }
  HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return RegisterUnder(clsid, u"Required Categories", count, ids);
  }
  HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* ids) override {
    return UnregisterUnder(clsid, u"Required Categories", count, ids);
  }

 private:
  static HRESULT RegisterUnder(REFCLSID clsid, const std::u16string& kind, ULONG count, CATID* ids) {
    if (count && !ids) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      std::u16string path = u"CLSID\\" + GuidToText(clsid) + u"\\" + kind + u"\\" + GuidToText(ids[i]);
      HKEY key = nullptr;
      LONG status =
          RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      if (status != ERROR_SUCCESS) return FromStatus(status);
      RegCloseKey(key);
    }
    return S_OK;
  }

  static HRESULT UnregisterUnder(REFCLSID clsid, const std::u16string& kind, ULONG count, CATID* ids) {
    if (count && !ids) return E_INVALIDARG;
    const std::u16string base = u"CLSID\\" + GuidToText(clsid) + u"\\" + kind;
    for (ULONG i = 0; i < count; ++i) {
      std::u16string path = base + u"\\" + GuidToText(ids[i]);
      LONG status = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return FromStatus(status);
    }
    // The parent key goes only when its last category has gone, as other categories of the class
    // may still be listed there. The result of this cleanup does not affect the return value.
    if (!HasSubkeys(HKEY_CLASSES_ROOT, base)) RegDeleteKeyW(HKEY_CLASSES_ROOT, base.c_str());
    return S_OK;
  }
};

HRESULT CreateManager(REFIID iid, void** ppv) { return platform::CreateObject<ComponentCategoriesManager>(iid, ppv); }

// Exists for its initializer, which registers the creator during static initialization, before
// anyone asks for the class id.
const bool registered = qm::RegisterHostClass(CLSID_StdComponentCategoriesMgr, CreateManager);
}  // namespace
