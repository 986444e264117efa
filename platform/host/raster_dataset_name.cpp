// The host's generic raster-dataset name: a plain name that keeps what it is given (name,
// name string, category, implementation text, workspace name and mode) and answers it back.
// Opening it and the operations nothing calls answer E_NOTIMPL.
#include <string>

#include "com/bstr.h"
#include "com/object.h"
#include "host/names.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {
using platform::GiveText;

class RasterDatasetName final
    : public platform::Object<IName, IDatasetName, IRasterDatasetNameImpl, IRasterDatasetNameMode> {
 public:
  // IName
  HRESULT put_NameString(BSTR text) override {
    name_string_ = BstrView(text);
    return S_OK;
  }
  HRESULT get_NameString(BSTR* text) override { return GiveText(name_string_, text); }
  HRESULT OpenDataset(IUnknown** dataset) override {
    if (dataset) *dataset = nullptr;
    return E_NOTIMPL;
  }

  // IDatasetName
  HRESULT get_Name(BSTR* name) override { return GiveText(name_, name); }
  HRESULT put_Name(BSTR name) override {
    name_ = BstrView(name);
    return S_OK;
  }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR* category) override { return GiveText(category_, category); }
  HRESULT put_Category(BSTR category) override {
    category_ = BstrView(category);
    return S_OK;
  }
  HRESULT get_WorkspaceName(IWorkspaceName** name) override {
    if (name == nullptr) return E_POINTER;
    return workspace_name_.CopyTo(name);
  }
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override {
    workspace_name_ = ComPtr<IWorkspaceName>(name);
    return S_OK;
  }
  HRESULT get_SubsetNames(IEnumDatasetName** names) override {
    if (names) *names = nullptr;
    return E_NOTIMPL;
  }

  // IRasterDatasetNameImpl
  HRESULT get_NameImplText(BSTR* text) override { return GiveText(impl_text_, text); }
  HRESULT put_NameImplText(BSTR text) override {
    impl_text_ = BstrView(text);
    return S_OK;
  }
  HRESULT MakePlainRasterDatasetName(IName** name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6(LONG*) override { return E_NOTIMPL; }

  // IRasterDatasetNameMode
  HRESULT put_Mode(LONG mode) override {
    mode_ = mode;
    return S_OK;
  }
  HRESULT get_Mode(LONG* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }

 private:
  std::u16string name_;
  std::u16string name_string_;
  std::u16string category_;
  std::u16string impl_text_;
  ComPtr<IWorkspaceName> workspace_name_;
  LONG mode_ = -1;  // not set
};

HRESULT CreateRasterDatasetName(REFIID iid, void** ppv) { return platform::CreateObject<RasterDatasetName>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_RasterDatasetName, CreateRasterDatasetName);
}  // namespace
