#include "host/workspace_factory.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/destroying_count.h"
#include "com/object.h"
#include "host/persist.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
// The netCDF workspace's class; the module serves it, so the platform names it here only.
constexpr CLSID kNetCDFWorkspaceClsid = make_guid("{434116CC-611E-44BE-A194-E4594C2FC926}");

// Workspaces handed out by any factory object, held without a reference: a workspace tells
// its factory when it goes away, which removes its entry.
struct LiveWorkspaces {
  std::mutex mutex;
  std::vector<IWorkspace*> workspaces;
};

LiveWorkspaces& Live() {
  static auto* live = new LiveWorkspaces;  // kept for the process: workspaces may go away late
  return *live;
}

std::optional<std::u16string> DatabaseText(IPropertySet* properties) {
  if (properties == nullptr) return std::nullopt;
  qm::BString name(u"DATABASE");
  qm::Variant value;
  if (FAILED(properties->GetProperty(name.get(), &value)) || value.vt != VT_BSTR) return std::nullopt;
  return std::u16string(BstrView(value.bstrVal));
}

std::optional<std::u16string> DatabaseTextOf(IWorkspace* workspace) {
  ComPtr<IPropertySet> copy;  // the workspace hands out a copy of its properties
  if (FAILED(workspace->get_ConnectionProperties(copy.put()))) return std::nullopt;
  return DatabaseText(copy.get());
}

// Counted references to the live workspaces that are not being destroyed. The workspaces
// are asked for their texts after the lock is left: a release there may destroy one, and
// its notification takes the lock.
std::vector<ComPtr<IWorkspace>> Snapshot() {
  std::vector<ComPtr<IWorkspace>> held;
  LiveWorkspaces& live = Live();
  std::lock_guard lock(live.mutex);
  held.reserve(live.workspaces.size());
  for (IWorkspace* workspace : live.workspaces) {
    const ULONG count = workspace->AddRef();
    // An object being destroyed carries the destroying count or more (and a count that was 0
    // reads 1 after this AddRef): such an object is absent for the cache.
    if (count >= kDestroyingRefCount) {
      workspace->Release();  // back to the destroying count; harmless
    } else if (count == 1) {
      // The count was 0: the last release is under way and will overwrite the count.
      // Releasing here would destroy the object a second time, so leave it alone.
    } else {
      held.push_back(ComPtr<IWorkspace>::Attach(workspace));
    }
  }
  return held;
}

class NetCDFWorkspaceFactory final : public platform::Object<IWorkspaceFactory, IWorkspaceFactoryNotify, IPersist> {
 public:
  /// Its class id, which a workspace name keeps in streams.
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_NetCDFWorkspaceFactory;
    return S_OK;
  }

  HRESULT Open(IPropertySet* properties, IWorkspace** workspace) override {
    if (workspace == nullptr) return E_POINTER;
    *workspace = nullptr;
    if (properties == nullptr) return E_POINTER;
    if (const std::optional<std::u16string> database = DatabaseText(properties)) {
      for (const ComPtr<IWorkspace>& candidate : Snapshot()) {
        if (DatabaseTextOf(candidate.get()) == *database) return candidate.CopyTo(workspace);
      }
    }
    ComPtr<IWorkspaceConnection> connection;
    HRESULT hr = qm::QmCreateInstance(kNetCDFWorkspaceClsid, connection.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = connection->putref_WorkspaceFactory(this))) return hr;
    if (FAILED(hr = connection->put_ConnectionProperties(properties))) return hr;
    if (FAILED(hr = connection->Connect())) return hr;
    ComPtr<IWorkspace> created = connection.As<IWorkspace>();
    if (!created) return E_NOINTERFACE;
    {
      LiveWorkspaces& live = Live();
      std::lock_guard lock(live.mutex);
      live.workspaces.push_back(created.get());
    }
    *workspace = created.Detach();
    return S_OK;
  }

  /// netCDF files are made by the exports, not by the factory.
  HRESULT Create(BSTR, BSTR, IPropertySet*, LONG, IWorkspaceName** workspace_name) override {
    if (workspace_name != nullptr) *workspace_name = nullptr;
    return E_NOTIMPL;
  }

  /// Drops the entry of a workspace that is being destroyed; one that lives on (a view of it
  /// going away says so too) keeps its entry, so that it is still found by its path.
  HRESULT WorkspaceReleased(IWorkspace* workspace) override {
    if (workspace == nullptr) return E_POINTER;
    LiveWorkspaces& live = Live();
    std::lock_guard lock(live.mutex);
    const ULONG count = workspace->AddRef();
    if (count >= kDestroyingRefCount) {
      workspace->Release();  // back to the destroying count; harmless
    } else if (count == 1) {
      // The count was 0: the last release is under way and will overwrite the count.
    } else {
      workspace->Release();
      return S_OK;
    }
    std::erase(live.workspaces, workspace);
    return S_OK;
  }
};

HRESULT CreateWorkspaceFactory(REFIID iid, void** ppv) {
  return platform::CreateObject<NetCDFWorkspaceFactory>(iid, ppv);
}
const bool registered = qm::RegisterHostClass(CLSID_NetCDFWorkspaceFactory, CreateWorkspaceFactory);
}  // namespace

namespace platform {
size_t LiveWorkspaceCount() {
  LiveWorkspaces& live = Live();
  std::lock_guard lock(live.mutex);
  return live.workspaces.size();
}
}  // namespace platform
