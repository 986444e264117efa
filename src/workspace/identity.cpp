// The workspace as the host's workspace and as a dataset: path, type, category, names,
// the (empty) dataset lists, and deleting or renaming the file.
#include <cstdio>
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
// Dataset types that a workspace's dataset list may hold (the bits of the type mask).
bool ListableType(LONG type) { return type >= 0 && type <= 13 && ((0x342A >> type) & 1); }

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
    if (!connection_properties_) return E_FAIL;
    // The caller gets a clone, so changing the returned set does not alter the one this workspace
    // keeps. A set that offers no IClone gives E_FAIL.
    auto clone = connection_properties_.As<IClone>();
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
    if (!workspace_factory_) return E_FAIL;
    return workspace_factory_->QueryInterface(IWorkspaceFactory::iid, reinterpret_cast<void**>(factory));
  });
}

HRESULT NetCDFWorkspace::get_Datasets(LONG type, IEnumDataset** datasets) {
  return Boundary([&]() -> HRESULT {
    InitOut(datasets);
    std::vector<IDataset*> items;
    // ListableType tests one bit of 0x342A, whose set bits are 1, 3, 5, 10, 12 and 13. Type 5
    // therefore lists the held dataset, while type 2 or 20 gives an empty enumerator, not an
    // error.
    if (held_dataset_ && ListableType(type)) items.push_back(held_dataset_.get());
    return HandOutEnumerator(items, datasets);
  });
}

HRESULT NetCDFWorkspace::get_DatasetNames(LONG type, IEnumDatasetName** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    std::vector<IDatasetName*> items;
    // Declared outside the block because items holds only a raw pointer; this reference keeps the
    // name alive until the enumerator has been built.
    ComPtr<IDatasetName> name;
    if (held_dataset_) {
      ComPtr<IName> full;
      if (SUCCEEDED(held_dataset_->get_FullName(full.put())) && full) name = full.As<IDatasetName>();
      if (name && ListableType(type)) items.push_back(name.get());
    }
    return HandOutEnumerator(items, names);
  });
}

HRESULT NetCDFWorkspace::get_PathName(BSTR* path) {
  return Boundary([&]() -> HRESULT {
    InitOut(path);
    *path = path_.AllocBstr();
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

// Builds a new name object in steps: set up with path, connection properties and factory, then
// given the browse name and the name string. The out pointer is filled only after the last step,
// so a failure on the way never hands out a half-built name.
HRESULT NetCDFWorkspace::get_FullName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    ComPtr<IWorkspaceNameSetup> setup;
    if (FAILED(qm::QmCreateInstance(CLSID_WorkspaceName, setup.put()))) return E_FAIL;
    qm::BString path(path_.view());
    if (FAILED(setup->Setup(path.get(), connection_properties_.get(), workspace_factory_.get()))) return E_FAIL;
    auto workspace_name = setup.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    qm::BString browse;
    if (FAILED(get_BrowseName(browse.put())) || FAILED(workspace_name->put_BrowseName(browse.get()))) return E_FAIL;
    auto full = setup.As<IName>();
    if (!full) return E_FAIL;
    // The fixed text takes 20 characters and the terminator one more, so 64 extra leaves room for
    // both.
    std::vector<char16_t> text(path_.Length() + 64);
    // A path of 1000 characters formats to 1020, still under the formatter's limit. If the fixed
    // text grows, this bound must fall with it.
    if (path_.Length() > 1000) {
      // The host's formatter stops at 1024 characters; a longer path is joined here.
      std::u16string joined = u"NetCDF Workspace = " + path_.str() + u";";
      text.assign(joined.begin(), joined.end());
      // assign drops the earlier size and copies no terminator, and the BSTR below is built from a
      // bare pointer that needs one.
      text.push_back(u'\0');
    } else {
      wsprintfW(text.data(), u"NetCDF Workspace = %s;", path_.c_str());
    }
    qm::BString name_string(text.data());
    if (FAILED(full->put_NameString(name_string.get()))) return E_FAIL;
    *name = full.Detach();
    return S_OK;
  });
}

// Falls back to the path while no browse name is stored, so storing an empty one brings the path
// back.
HRESULT NetCDFWorkspace::get_BrowseName(BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    *name = (browse_name_.IsEmpty() ? path_ : browse_name_).AllocBstr();
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::put_BrowseName(BSTR name) {
  return Boundary([&]() -> HRESULT {
    browse_name_ = qm::String::FromBstr(name);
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
    Disconnect();  // never delete a file the module still has open
    return DeleteFileAt(path_.view()) ? S_OK : E_FAIL;
  });
}

HRESULT NetCDFWorkspace::CanRename(VARIANT_BOOL* can) {
  if (can == nullptr) return E_POINTER;
  *can = VARIANT_TRUE;
  return S_OK;
}

// The new name is used whole as the target path; no folder is taken over from the old one. Passing
// b.nc makes path_ exactly b.nc.
HRESULT NetCDFWorkspace::Rename(BSTR name) {
  return Boundary([&]() -> HRESULT {
    // Tested before Disconnect, so a null name leaves the connection as it was.
    if (name == nullptr) return E_POINTER;
    Disconnect();  // never rename a file the module still has open
    const qm::String target = qm::String::FromBstr(name);
    if (!RenameFile(path_.view(), target.view())) return E_FAIL;
    // Changed only once the file has been renamed, so a failed rename keeps the old path. path_,
    // database_ and the DATABASE property have to change together, or they would name different
    // files.
    path_ = target;
    database_ = target;
    if (connection_properties_) {
      qm::BString key(u"DATABASE");
      qm::Variant value = qm::Variant::Text(target.view());
      // Updates the workspace's own set; clones handed out earlier by get_ConnectionProperties
      // keep the old path.
      connection_properties_->SetProperty(key.get(), value);
    }
    return S_OK;
  });
}

}  // namespace vexo
