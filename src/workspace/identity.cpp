// The workspace as the host's workspace and as a dataset: path, type, category, names,
// the (empty) dataset lists, and deleting or renaming the file.
#include <cstdio>
#include <utility>
#include <vector>

#include "host/names.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/enumerators.h"
#include "server/locks.h"
#include "server/string_resources.h"
#include "win/format.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {
// Builds the enumerator over the given pointers and takes the caller's interface from it with
// QueryInterface. An empty vector is allowed and still gives an enumerator.
template <class EnumInterface, class Item>
HRESULT HandOutEnumerator(const std::vector<Item*>& items, EnumInterface** out) {
  auto enumerator = MakeInternal<SimpleEnumerator2<EnumInterface, Item>>(items);
  return enumerator->NonDelegatingUnknown()->QueryInterface(EnumInterface::iid, reinterpret_cast<void**>(out));
}
}  // namespace

// ---- IWorkspace -------------------------------------------------------------------------------

HRESULT NetCDFWorkspace::get_ConnectionProperties(IPropertySet** properties) {
  return Boundary([&]() -> HRESULT {
    InitOut(properties);
    const ComPtr<IPropertySet> held = HeldProperties();
    if (!held) return E_FAIL;
    auto clone = held.As<IClone>();
    if (!clone) return E_FAIL;
    ComPtr<IClone> copy;
    HRESULT hr = clone->Clone(copy.put());
    if (FAILED(hr)) return hr;
    return copy->QueryInterface(IPropertySet::iid, reinterpret_cast<void**>(properties));
  });
}

HRESULT NetCDFWorkspace::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  return Boundary([&]() -> HRESULT {
    InitOut(factory);
    ComPtr<IWorkspaceFactory> held;
    {
      StateLock state(state_mutex_);
      held = workspace_factory_;
    }
    if (!held) return E_FAIL;
    return held->QueryInterface(IWorkspaceFactory::iid, reinterpret_cast<void**>(factory));
  });
}

// The workspace holds no dataset (its datasets are opened as views), so both lists are empty
// for every type.
HRESULT NetCDFWorkspace::get_Datasets(LONG, IEnumDataset** datasets) {
  return Boundary([&]() -> HRESULT {
    InitOut(datasets);
    return HandOutEnumerator(std::vector<IDataset*>{}, datasets);
  });
}

HRESULT NetCDFWorkspace::get_DatasetNames(LONG, IEnumDatasetName** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    return HandOutEnumerator(std::vector<IDatasetName*>{}, names);
  });
}

HRESULT NetCDFWorkspace::get_PathName(BSTR* path) {
  return Boundary([&]() -> HRESULT {
    InitOut(path);
    *path = Path().AllocBstr();
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_WorkspaceType(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = 0;
  return S_OK;
}

HRESULT NetCDFWorkspace::IsDirectory(VARIANT_BOOL* is_directory) {
  if (is_directory == nullptr) return E_POINTER;
  *is_directory = VARIANT_FALSE;
  return connected_ ? S_OK : E_FAIL;
}

// ---- IDataset ---------------------------------------------------------------------------------

HRESULT NetCDFWorkspace::get_Name(BSTR* name) { return get_PathName(name); }

HRESULT NetCDFWorkspace::get_FullName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    // One consistent view of the state, taken under its lock; the calls below run without it.
    qm::String path_text;
    ComPtr<IPropertySet> properties;
    ComPtr<IWorkspaceFactory> factory;
    {
      StateLock state(state_mutex_);
      path_text = path_;
      properties = connection_properties_;
      factory = workspace_factory_;
    }
    ComPtr<IWorkspaceNameSetup> setup;
    if (FAILED(qm::QmCreateInstance(CLSID_WorkspaceName, setup.put()))) return E_FAIL;
    qm::BString path(path_text.view());
    if (FAILED(setup->Setup(path.get(), properties.get(), factory.get()))) return E_FAIL;
    auto workspace_name = setup.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    qm::BString browse;
    if (FAILED(get_BrowseName(browse.put())) || FAILED(workspace_name->put_BrowseName(browse.get()))) return E_FAIL;
    auto full = setup.As<IName>();
    if (!full) return E_FAIL;
    std::vector<char16_t> text(path_text.Length() + 64);
    if (path_text.Length() > 1000) {
      // The host's formatter stops at 1024 characters; a longer path is joined here.
      std::u16string joined = u"NetCDF Workspace = " + path_text.str() + u";";
      text.assign(joined.begin(), joined.end());
      text.push_back(u'\0');
    } else {
      wsprintfW(text.data(), u"NetCDF Workspace = %s;", path_text.c_str());
    }
    qm::BString name_string(text.data());
    if (FAILED(full->put_NameString(name_string.get()))) return E_FAIL;
    *name = full.Detach();
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_BrowseName(BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    qm::String text;
    {
      StateLock state(state_mutex_);
      text = browse_name_.IsEmpty() ? path_ : browse_name_;
    }
    *name = text.AllocBstr();
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::put_BrowseName(BSTR name) {
  return Boundary([&]() -> HRESULT {
    qm::String text = qm::String::FromBstr(name);
    StateLock state(state_mutex_);
    browse_name_ = std::move(text);
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_Type(LONG* type) {
  if (type == nullptr) return E_POINTER;
  *type = 2;
  return S_OK;
}

HRESULT NetCDFWorkspace::get_Category(BSTR* category) {
  return Boundary([&]() -> HRESULT {
    InitOut(category);
    *category = SysAllocString(std::u16string_view(LoadResourceText(IDS_WORKSPACE_CATEGORY)));
    return S_OK;
  });
}

// Type 1 is among the bits of ListableType's mask, so a held dataset is listed here.
HRESULT NetCDFWorkspace::get_Subsets(IEnumDataset** subsets) { return get_Datasets(1, subsets); }

HRESULT NetCDFWorkspace::get_Workspace(IWorkspace** workspace) {
  if (workspace == nullptr) return E_POINTER;
  *workspace = nullptr;
  return E_NOTIMPL;
}

HRESULT NetCDFWorkspace::get_PropertySet(IPropertySet** properties) {
  if (properties == nullptr) return E_POINTER;
  *properties = nullptr;
  return E_NOTIMPL;
}

HRESULT NetCDFWorkspace::CanCopy(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_FALSE;
  return S_OK;
}

HRESULT NetCDFWorkspace::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  return E_NOTIMPL;
}

HRESULT NetCDFWorkspace::CanDelete(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_TRUE;
  return S_OK;
}

HRESULT NetCDFWorkspace::Delete() {
  return Boundary([&]() -> HRESULT {
    // Held from the disconnect to the end, so that no query of another thread reconnects to
    // the file in between.
    CriticalSectionLock lock(NetCDFAccessLock);
    Disconnect();  // never delete a file the module still has open
    return DeleteFileAt(Path().view()) ? S_OK : E_FAIL;
  });
}

HRESULT NetCDFWorkspace::CanRename(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_TRUE;
  return S_OK;
}

HRESULT NetCDFWorkspace::Rename(BSTR name) {
  return Boundary([&]() -> HRESULT {
    if (name == nullptr) return E_POINTER;
    const qm::String target = qm::String::FromBstr(name);
    // The held set is never changed while held (getters copy it without a lock): the new
    // "DATABASE" goes into a copy, made before the file moves so that a failure changes nothing.
    ComPtr<IPropertySet> renamed;
    if (const ComPtr<IPropertySet> held = HeldProperties()) {
      auto clone = held.As<IClone>();
      if (!clone) return E_FAIL;
      ComPtr<IClone> copy;
      ThrowIfFailed(clone->Clone(copy.put()));
      renamed = copy.As<IPropertySet>();
      if (!renamed) return E_FAIL;
      qm::BString key(u"DATABASE");
      ThrowIfFailed(renamed->SetProperty(key.get(), qm::Variant::Text(target.view())));
    }
    // Held from the disconnect to the update, so that no query of another thread reconnects
    // to the old path in between.
    CriticalSectionLock lock(NetCDFAccessLock);
    Disconnect();  // never rename a file the module still has open
    if (!RenameFile(Path().view(), target.view())) return E_FAIL;
    ComPtr<IPropertySet> dropped;  // released after the state lock is left
    StateLock state(state_mutex_);
    path_ = target;
    database_ = target;
    if (renamed) dropped = std::exchange(connection_properties_, std::move(renamed));
    return S_OK;
  });
}

}  // namespace vexo
