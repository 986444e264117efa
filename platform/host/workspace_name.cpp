#include <string>

#include "com/bstr.h"
#include "com/object.h"
#include "host/names.h"
#include "host/out_values.h"
#include "host/persist.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"

namespace {
using platform::GiveText;

// A copy through the set's IClone, so that later changes of the caller's set do not reach
// the name (null stays null).
HRESULT CopyProperties(IPropertySet* properties, ComPtr<IPropertySet>& copy) {
  copy = nullptr;
  if (properties == nullptr) return S_OK;
  ComPtr<IClone> source = QueryAs<IClone>(properties);
  // A set that cannot be cloned is refused, not shared, so the setters fail and no outside change
  // can reach the name.
  if (!source) return E_NOINTERFACE;
  ComPtr<IClone> twin;
  HRESULT hr = source->Clone(twin.put());
  if (FAILED(hr)) return hr;
  return twin.As(&copy);
}

constexpr int16_t kWorkspaceNameContentVersion = 1;

class WorkspaceName final : public platform::Object<IName, IWorkspaceName, IWorkspaceNameSetup,
                                                    platform::PersistStreamOf<CLSID_WorkspaceName>> {
 public:
  // IPersistStream: an int16 content version, the path, browse name and name string (string
  // records), the int32 type, the property set (object record) and the factory's class id
  // (GUID_NULL for none).
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    CLSID factory_class = GUID_NULL;
    if (factory_) {
      // Only a factory that tells its class can be made again when the name is loaded.
      const ComPtr<IPersist> persist = factory_.As<IPersist>();
      if (!persist) return E_NOINTERFACE;
      const HRESULT hr = persist->GetClassID(&factory_class);
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = qm::QmStreamWrite(stream, kWorkspaceNameContentVersion);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWriteString(stream, path_);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWriteString(stream, browse_name_);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWriteString(stream, name_string_);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int32_t>(type_));
    if (SUCCEEDED(hr)) hr = qm::SaveObject(properties_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, factory_class);
    return hr;
  }
  /// E_NOINTERFACE, writing nothing, when the held factory cannot tell its class id.
  /// Load replaces the name only when the whole content reads; E_FAIL for another content
  /// version or a factory other than the netCDF workspace factory.
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    int16_t version = 0;
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version != kWorkspaceNameContentVersion) return E_FAIL;
    std::u16string path, browse_name, name_string;
    int32_t type = 0;
    ComPtr<IPropertySet> properties;
    CLSID factory_class{};
    if (FAILED(hr = qm::QmStreamReadString(stream, path))) return hr;
    if (FAILED(hr = qm::QmStreamReadString(stream, browse_name))) return hr;
    if (FAILED(hr = qm::QmStreamReadString(stream, name_string))) return hr;
    if (FAILED(hr = qm::QmStreamRead(stream, &type))) return hr;
    if (FAILED(hr = qm::LoadObject(properties.put_void(), IPropertySet::iid, stream, nullptr))) return hr;
    if (FAILED(hr = qm::QmStreamRead(stream, &factory_class))) return hr;
    ComPtr<IWorkspaceFactory> factory;
    if (factory_class != GUID_NULL) {
      if (factory_class != CLSID_NetCDFWorkspaceFactory) return E_FAIL;
      if (FAILED(hr = qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()))) return hr;
    }
    path_ = std::move(path);
    browse_name_ = std::move(browse_name);
    name_string_ = std::move(name_string);
    type_ = type;
    properties_ = std::move(properties);
    factory_ = std::move(factory);
    return S_OK;
  }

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
    // The one step that can fail comes before any assignment, so a failed Setup leaves the path,
    // properties and factory as they were.
    ComPtr<IPropertySet> copy;
    HRESULT hr = CopyProperties(properties, copy);
    if (FAILED(hr)) return hr;
    path_ = BstrView(path);
    properties_ = std::move(copy);
    // Unlike the property set, the factory is shared with the caller. Null is accepted and makes
    // Open create one.
    factory_ = ComPtr<IWorkspaceFactory>(factory);
    return S_OK;
  }

 private:
  void* QueryOther(REFIID iid) override { return this->PersistOf(iid); }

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
