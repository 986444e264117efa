// The host's raster-band name. Its name is "DATASET\BAND"; OpenDataset opens the kept dataset
// name and hands out, as IUnknown, the dataset's band whose name is the part after the last
// backslash. Operations nothing calls answer E_NOTIMPL.
#include "host/raster_band_name.h"

#include <mutex>
#include <string>
#include <utility>

#include "com/object.h"
#include "gridkit/raster_interfaces.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// One mutex covers the kept texts and the dataset name. Methods that call into another object copy
// what they need under the lock and make the call after releasing it.
class RasterBandName final : public platform::Object<IName, IDatasetName, IRasterBandName> {
 public:
  // IName
  HRESULT put_NameString(BSTR text) override { return Keep(text, name_string_); }
  HRESULT get_NameString(BSTR* text) override { return Give(name_string_, text); }
  HRESULT OpenDataset(IUnknown** band) override {
    if (band == nullptr) return E_POINTER;
    *band = nullptr;
    ComPtr<IDatasetName> dataset_name;
    std::u16string name;
    {
      // Dataset name and band name are copied in one locked step so that they belong together.
      // Opening a dataset can take long and may call back into this object, which would deadlock
      // on a held std::mutex.
      std::lock_guard lock(mutex_);
      dataset_name = dataset_name_;
      name = name_;
    }
    const auto opener = dataset_name.As<IName>();
    if (!opener) return E_FAIL;
    ComPtr<IUnknown> dataset;
    const HRESULT opened = opener->OpenDataset(dataset.put());
    if (FAILED(opened)) return opened;
    const auto bands = QueryAs<IRasterBandCollection>(dataset.get());
    if (!bands) return E_FAIL;
    // The last backslash decides, so a dataset part may contain backslashes itself. In
    // "a.tif\Band_1" the cut is at 5 and the band name starts at 6, "Band_1"; a name without a
    // backslash is used whole.
    const size_t cut = name.rfind(u'\\');
    qm::BString band_name(cut == std::u16string::npos ? std::u16string_view(name)
                                                      : std::u16string_view(name).substr(cut + 1));
    ComPtr<IRasterBand> found;
    // Any lookup failure, and a success without a band, becomes E_FAIL, whereas a failure to open
    // the dataset is passed on unchanged above.
    if (FAILED(bands->BandByName(band_name.get(), found.put())) || !found) return E_FAIL;
    return found->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(band));
  }

  // IDatasetName
  HRESULT get_Name(BSTR* name) override { return Give(name_, name); }
  HRESULT put_Name(BSTR name) override { return Keep(name, name_); }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR* category) override { return Give(category_, category); }
  HRESULT put_Category(BSTR category) override { return Keep(category, category_); }
  /// The dataset name's workspace name.
  HRESULT get_WorkspaceName(IWorkspaceName** name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    ComPtr<IDatasetName> dataset_name;
    {
      std::lock_guard lock(mutex_);
      dataset_name = dataset_name_;
    }
    // Without a dataset name the answer is null with S_OK, so callers must check the pointer as
    // well as the result.
    return dataset_name ? dataset_name->get_WorkspaceName(name) : S_OK;
  }
  HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
  HRESULT get_SubsetNames(IEnumDatasetName** names) override { return platform::NotImplemented(names); }

  // IRasterBandName
  HRESULT get_RasterDatasetName(IDatasetName** name) override {
    if (name == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    return dataset_name_.CopyTo(name);
  }
  HRESULT putref_RasterDatasetName(IDatasetName* name) override {
    ComPtr<IDatasetName> kept(name);
    std::lock_guard lock(mutex_);
    // The former name ends up in `kept` and is released after the lock, which is destroyed first.
    std::swap(dataset_name_, kept);
    return S_OK;
  }

 private:
  // `text` refers to one of the guarded members, so it may be read only under the lock; the BSTR
  // is made from the copy afterwards.
  HRESULT Give(const std::u16string& text, BSTR* out) {
    std::u16string copy;
    {
      std::lock_guard lock(mutex_);
      copy = text;
    }
    return platform::GiveText(copy, out);
  }
  HRESULT Keep(BSTR text, std::u16string& into) {
    // The text is converted before locking, so the mutex is held only for the move.
    std::u16string kept(BstrView(text));
    std::lock_guard lock(mutex_);
    into = std::move(kept);
    return S_OK;
  }

  // Guards the four members below.
  std::mutex mutex_;
  std::u16string name_;
  // Stored apart from name_: setting one does not change the other, and OpenDataset splits name_
  // only.
  std::u16string name_string_;
  std::u16string category_;
  ComPtr<IDatasetName> dataset_name_;
};

HRESULT CreateRasterBandName(REFIID iid, void** ppv) { return platform::CreateObject<RasterBandName>(iid, ppv); }
// Initialising this constant registers the class during static initialisation, before any code
// asks for it by CLSID; the value itself is not read here.
const bool registered = qm::RegisterHostClass(CLSID_RasterBandName, CreateRasterBandName);
}  // namespace
