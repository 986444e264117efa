#include <string>

#include "com/bstr.h"
#include "com/object.h"
#include "host/names.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
// A copy through the set's IClone, so that later changes of the caller's set do not reach
// the name (null stays null).
HRESULT CopyProperties(IPropertySet* properties, ComPtr<IPropertySet>& copy) {
  copy = nullptr;
  if (properties == nullptr) return S_OK;
  ComPtr<IClone> source = QueryAs<IClone>(properties);
  if (!source) return E_NOINTERFACE;
  ComPtr<IClone> twin;
  HRESULT hr = source->Clone(twin.put());
  if (FAILED(hr)) return hr;
  return twin.As(&copy);
}

HRESULT GiveText(const std::u16string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocString(std::u16string_view(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

class WorkspaceName final : public platform::Object<IName, IWorkspaceName, IWorkspaceNameSetup> {
 public:
  // IName
  HRESULT put_NameString(BSTR text) override {
    name_string_ = BstrView(text);
    return S_OK;
  }
  HRESULT get_NameString(BSTR* text) override { return GiveText(name_string_, text); }

  HRESULT OpenDataset(IUnknown** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    ComPtr<IWorkspaceFactory> factory = factory_;
    HRESULT hr = S_OK;
    if (!factory && FAILED(hr = qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()))) return hr;
    ComPtr<IPropertySet> properties = properties_;
    if (!properties) {
      if (FAILED(hr = qm::QmCreateInstance(CLSID_PropertySet, properties.put()))) return hr;
      qm::BString name(u"DATABASE");
      if (FAILED(hr = properties->SetProperty(name.get(), qm::Variant::Text(path_)))) return hr;
    }
    ComPtr<IWorkspace> workspace;
    if (FAILED(hr = factory->Open(properties.get(), workspace.put()))) return hr;
    return workspace->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
  }

  // IWorkspaceName
  HRESULT get_PathName(BSTR* path) override { return GiveText(path_, path); }
  HRESULT put_PathName(BSTR path) override {
    path_ = BstrView(path);
    return S_OK;
  }
  /// A copy of the name's connection properties; null (S_OK) when it has none.
  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    if (properties == nullptr) return E_POINTER;
    *properties = nullptr;
    ComPtr<IPropertySet> copy;
    HRESULT hr = CopyProperties(properties_.get(), copy);
    if (FAILED(hr)) return hr;
    *properties = copy.Detach();
    return S_OK;
  }
  HRESULT put_ConnectionProperties(IPropertySet* properties) override {
    ComPtr<IPropertySet> copy;
    HRESULT hr = CopyProperties(properties, copy);
    if (FAILED(hr)) return hr;
    properties_ = std::move(copy);
    return S_OK;
  }
  HRESULT get_BrowseName(BSTR* name) override { return GiveText(browse_name_, name); }
  HRESULT put_BrowseName(BSTR name) override {
    browse_name_ = BstrView(name);
    return S_OK;
  }
  /// The held factory; null (S_OK) when none is held.
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    if (factory == nullptr) return E_POINTER;
    return factory_.CopyTo(factory);
  }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT get_Type(LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = type_;
    return S_OK;
  }
  HRESULT put_Type(LONG type) override {
    type_ = type;
    return S_OK;
  }

  // IWorkspaceNameSetup
  HRESULT Setup(BSTR path, IPropertySet* properties, IWorkspaceFactory* factory) override {
    ComPtr<IPropertySet> copy;
    HRESULT hr = CopyProperties(properties, copy);
    if (FAILED(hr)) return hr;
    path_ = BstrView(path);
    properties_ = std::move(copy);
    factory_ = ComPtr<IWorkspaceFactory>(factory);
    return S_OK;
  }

 private:
  std::u16string path_;
  std::u16string browse_name_;
  std::u16string name_string_;
  ComPtr<IPropertySet> properties_;  // the name's own copy
  ComPtr<IWorkspaceFactory> factory_;
  LONG type_ = 0;  // a workspace on files
};

HRESULT CreateWorkspaceName(REFIID iid, void** ppv) { return platform::CreateObject<WorkspaceName>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_WorkspaceName, CreateWorkspaceName);
}  // namespace
