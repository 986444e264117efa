/*
 * Creates COM objects by class id, either from a factory registered inside the process or from a
 * shared library whose path is in the registry. QmCreateInstance counts the request, applies
 * injected failures and picks the route under one mutex, then calls the factory once the mutex is
 * free. On the library route, the library is opened once and its entry point is remembered
 * together with the registry generation it was found under. All of this state sits in a single
 * ClassRegistry.
 */
#include "qmbase/create_instance.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "com/com_ptr.h"
#include "qmbase/utf.h"
#include "win/registry.h"

namespace {
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

using ClassAndInterface = std::pair<CLSID, IID>;
// The standard library has no hash for std::pair, so the set of query failures needs its own.
struct ClassAndInterfaceHash {
  size_t operator()(const ClassAndInterface& key) const noexcept {
    return GuidHash{}(key.first) * 31 + GuidHash{}(key.second);
  }
};

struct ClassRegistry {
  // Guards all the other members; it is not recursive, so code that holds it must not call a
  // function that takes it.
  std::mutex mutex;
  std::unordered_map<CLSID, qm::HostClassFactory, GuidHash> host_classes;
  std::map<std::string, void*> libraries;  // path -> loader handle, kept for the process
  std::unordered_map<CLSID, HRESULT, GuidHash> create_failures;
  std::unordered_set<ClassAndInterface, ClassAndInterfaceHash> query_failures;
  // False while nothing is injected (every run outside the tests that inject), so that a
  // creation does not look for failures at all.
  bool failures_armed = false;
  std::unordered_map<CLSID, long, GuidHash> counts;
  // The class-object function found for a class, valid while the registry is unchanged.
  struct Resolved {
    // The registry generation read before the lookup; an entry with another generation is ignored
    // and then overwritten.
    uint64_t generation;
    DllGetClassObjectFn get_class_object;
  };
  std::unordered_map<CLSID, Resolved, GuidHash> resolved;
};

// Created on first use, so static initializers may register classes in whatever order they run,
// and never deleted, so it stays usable during static destruction.
ClassRegistry& Registry() {
  static auto* registry = new ClassRegistry;
  return *registry;
}

// The DllGetClassObject of the in-process server registered for a class; the lookup is kept
// until the registry changes, since the module's own code creates objects by class id per use.
HRESULT FindClassObject(REFCLSID clsid, DllGetClassObjectFn& out) {
  ClassRegistry& r = Registry();
  // Read before the path on purpose. If the generation is 5 here and the registry moves to 6
  // during the lookup, the entry is stored under 5 and the next call resolves the class again
  // instead of keeping an old path.
  const uint64_t generation = platform::RegistryGeneration();
  {
    std::lock_guard lock(r.mutex);
    auto it = r.resolved.find(clsid);
    if (it != r.resolved.end() && it->second.generation == generation) {
      out = it->second.get_class_object;
      return S_OK;
    }
  }
  // The mutex is free during this read, so two threads may resolve the same class at once; the
  // later one finds the library already in the map.
  std::u16string path;
  if (!platform::ReadRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidToText(clsid) + u"\\InprocServer32", u"",
                                  path) ||
      path.empty())
    return REGDB_E_CLASSNOTREG;
  const std::string narrow = qm::Utf16ToUtf8(path);
  std::lock_guard lock(r.mutex);
  void* library = nullptr;
  auto loaded = r.libraries.find(narrow);
  if (loaded != r.libraries.end()) {
    library = loaded->second;
  } else {
    // RTLD_NOW reports unresolved symbols here rather than at a later call, and RTLD_LOCAL keeps
    // one server's symbols from satisfying references in another.
    library = ::dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Failures are not remembered, so the next request tries the load again.
    if (library == nullptr) return CO_E_DLLNOTFOUND;
    r.libraries.emplace(narrow, library);
  }
  auto get_class_object = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
  if (get_class_object == nullptr) return CO_E_ERRORINDLL;
  r.resolved[clsid] = {generation, get_class_object};
  out = get_class_object;
  return S_OK;
}

HRESULT CreateFromServer(REFCLSID clsid, DWORD context, REFIID iid, void** ppv) {
  // Only in-process servers can be created here; CLSCTX_ALL includes that bit and passes.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  DllGetClassObjectFn get_class_object = nullptr;
  HRESULT hr = FindClassObject(clsid, get_class_object);
  if (FAILED(hr)) return hr;
  ComPtr<IClassFactory> factory;
  hr = get_class_object(clsid, IClassFactory::iid, factory.put_void());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, ppv);
}
}  // namespace

namespace qm {
HRESULT QmCreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  HostClassFactory host = nullptr;
  {
    // This block ends before the factory runs, because a factory may itself call QmCreateInstance
    // and would then wait for a mutex its own thread holds.
    ClassRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    // Counted before the failure checks, so requests that fail are included.
    ++r.counts[clsid];
    if (r.failures_armed) {
      auto failure = r.create_failures.find(clsid);
      if (failure != r.create_failures.end()) return failure->second;
      if (r.query_failures.count({clsid, iid})) return E_NOINTERFACE;
    }
    auto it = r.host_classes.find(clsid);
    if (it != r.host_classes.end()) host = it->second;
  }
  HRESULT hr = host ? host(iid, ppv) : CreateFromServer(clsid, context, iid, ppv);
  // Callers can rely on null after a failure, even if the factory left something behind.
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

// A second registration of a class replaces the first. The constant result lets a namespace-scope
// variable run the registration as its initializer.
bool RegisterHostClass(REFCLSID clsid, HostClassFactory factory) {
  ClassRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  r.host_classes[clsid] = factory;
  return true;
}

// Pass a failing code: QmCreateInstance returns it unchanged, with the caller's pointer already
// null.
void InjectCreateFailure(REFCLSID clsid, HRESULT hr) {
  std::lock_guard lock(Registry().mutex);
  Registry().create_failures[clsid] = hr;
  Registry().failures_armed = true;
}

void InjectQueryFailure(REFCLSID clsid, REFIID iid) {
  std::lock_guard lock(Registry().mutex);
  Registry().query_failures.insert({clsid, iid});
  Registry().failures_armed = true;
}

void ClearInjectedFailures() {
  std::lock_guard lock(Registry().mutex);
  Registry().create_failures.clear();
  Registry().query_failures.clear();
  Registry().failures_armed = false;
}

long CreationCount(REFCLSID clsid) {
  std::lock_guard lock(Registry().mutex);
  auto it = Registry().counts.find(clsid);
  return it == Registry().counts.end() ? 0 : it->second;
}
}  // namespace qm
