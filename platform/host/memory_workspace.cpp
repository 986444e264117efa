#include "host/memory_workspace.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/memory_feature_class.h"
#include "host/memory_table.h"
#include "host/names.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
using platform::GiveText;
using platform::NotImplemented;
using platform::memory::Storage;

// One workspace: one private database. It holds no table (a table holds its workspace).
class MemoryWorkspace final : public platform::Object<IWorkspace, IFeatureWorkspace> {
 public:
  MemoryWorkspace(std::shared_ptr<Storage> storage, ComPtr<IWorkspaceFactory> factory)
      : storage_(std::move(storage)), factory_(std::move(factory)) {}

  // IWorkspace
  HRESULT get_ConnectionProperties(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    if (factory == nullptr) return E_POINTER;
    return factory_.CopyTo(factory);
  }
  HRESULT get_Datasets(LONG, IEnumDataset** datasets) override { return NotImplemented(datasets); }
  HRESULT get_DatasetNames(LONG, IEnumDatasetName** names) override { return NotImplemented(names); }
  /// An empty text: the workspace has no place in the file system.
  HRESULT get_PathName(BSTR* path) override { return GiveText(u"", path); }
  HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }

  // IFeatureWorkspace
  HRESULT CreateTable(BSTR name, IFields* fields, IUID*, IUID*, BSTR, ITable** table) override {
    return platform::memory::CreateTable(ComPtr<IWorkspace>(this), storage_, BstrView(name), fields, table);
  }
  HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID*, IUID*, LONG, BSTR shape_field, BSTR,
                             IFeatureClass** feature_class) override {
    return platform::memory::CreateFeatureClass(ComPtr<IWorkspace>(this), storage_, BstrView(name), fields,
                                                BstrView(shape_field), feature_class);
  }

 private:
  std::shared_ptr<Storage> storage_;
  ComPtr<IWorkspaceFactory> factory_;
};

// The name a create hands out: it opens the very workspace that was created.
class MemoryWorkspaceName final : public platform::Object<IName, IWorkspaceName> {
 public:
  MemoryWorkspaceName(ComPtr<IWorkspace> workspace, std::u16string name, ComPtr<IWorkspaceFactory> factory)
      : workspace_(std::move(workspace)), browse_name_(std::move(name)), factory_(std::move(factory)) {}

  // IName
  HRESULT put_NameString(BSTR text) override {
    return platform::Guard([&]() -> HRESULT {
      name_string_.assign(BstrView(text));
      return S_OK;
    });
  }
  HRESULT get_NameString(BSTR* text) override { return GiveText(name_string_, text); }
  /// The workspace (as IUnknown), the same object on every call.
  HRESULT OpenDataset(IUnknown** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return workspace_->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
  }

  // IWorkspaceName
  HRESULT get_PathName(BSTR* path) override { return GiveText(u"", path); }
  HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ConnectionProperties(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT put_ConnectionProperties(IPropertySet*) override { return E_NOTIMPL; }
  /// The name given to the create.
  HRESULT get_BrowseName(BSTR* name) override { return GiveText(browse_name_, name); }
  HRESULT put_BrowseName(BSTR name) override {
    return platform::Guard([&]() -> HRESULT {
      browse_name_.assign(BstrView(name));
      return S_OK;
    });
  }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    if (factory == nullptr) return E_POINTER;
    return factory_.CopyTo(factory);
  }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  /// An in-memory workspace is no workspace on files.
  HRESULT get_Type(LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = 2;
    return S_OK;
  }
  HRESULT put_Type(LONG) override { return E_NOTIMPL; }

 private:
  ComPtr<IWorkspace> workspace_;
  std::u16string browse_name_;
  std::u16string name_string_;
  ComPtr<IWorkspaceFactory> factory_;
};

std::atomic<long long> g_names_given{0};

class MemoryWorkspaceFactory final : public platform::Object<IWorkspaceFactory, IWorkspaceFactoryNaming> {
 public:
  /// In-memory workspaces are reached through the names their creates give: E_NOTIMPL.
  HRESULT Open(IPropertySet*, IWorkspace** workspace) override { return NotImplemented(workspace); }

  /// Every create makes a new, empty workspace, also for a name given before; the parent
  /// directory, the properties and the window play no part. E_POINTER, E_INVALIDARG for an
  /// empty name, E_OUTOFMEMORY, E_FAIL when the database cannot be opened.
  HRESULT Create(BSTR, BSTR name, IPropertySet*, LONG, IWorkspaceName** workspace_name) override {
    if (workspace_name == nullptr) return E_POINTER;
    *workspace_name = nullptr;
    if (SysStringLen(name) == 0) return E_INVALIDARG;
    return platform::Guard([&]() -> HRESULT {
      auto storage = std::make_shared<Storage>();
      HRESULT hr = platform::sqlite::Database::Open(storage->database);
      if (FAILED(hr)) return hr;
      ComPtr<IWorkspaceFactory> self(this);
      ComPtr<IWorkspace> workspace = ComPtr<IWorkspace>::Attach(new MemoryWorkspace(std::move(storage), self));
      *workspace_name = new MemoryWorkspaceName(std::move(workspace), std::u16string(BstrView(name)), self);
      return S_OK;
    });
  }

  HRESULT GetNewName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    return platform::Guard([&]() -> HRESULT {
      return GiveText(u"MemWS_" + qm::String::FromUtf8(std::to_string(++g_names_given)).str(), name);
    });
  }
};

HRESULT CreateFactory(REFIID iid, void** ppv) { return platform::CreateObject<MemoryWorkspaceFactory>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_MemoryWorkspaceFactory, CreateFactory);
}  // namespace
