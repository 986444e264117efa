#include "raster/enum_netcdf_rasters.h"

#include "host/raster_band_name.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/string_resources.h"

namespace vexo {

EnumNetCDFRasters::EnumNetCDFRasters(IUnknown* outer, LONG mode, IDatasetName* dataset_name)
    : Unknown(outer), mode_(mode), dataset_name_(dataset_name) {}

HRESULT EnumNetCDFRasters::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IEnumDataset::iid || iid == IEnumDatasetName::iid) {
    *ppv = nullptr;
    const bool datasets = mode_ == 0;
    if (iid == IEnumDataset::iid) {
      if (!datasets) return E_NOINTERFACE;
      return Hand(static_cast<IEnumDataset*>(this), ppv);
    }
    if (datasets) return E_NOINTERFACE;
    return Hand(static_cast<IEnumDatasetName*>(this), ppv);
  }
  return Unknown::InternalQueryInterface(iid, ppv);
}

void EnumNetCDFRasters::AddBandEntry(const qm::String& dataset, const qm::String& band) {
  entries_.Add(qm::String(dataset.str() + u"\\" + band.str()));
  if (!kinds_.Add(kBandKind)) throw std::bad_alloc();
}

/// A new host raster-band name for the next entry; the position moves on only on success.
/// E_POINTER; S_FALSE, with null, past the last entry; E_FAIL when the name lacks an interface
/// of band names; the failure of making or filling the name otherwise.
HRESULT EnumNetCDFRasters::Next(IDatasetName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    LONG position = 0;
    {
      StateLock lock(mutex_);
      position = position_;
    }
    if (position < 0 || static_cast<size_t>(position) >= entries_.Count()) return S_FALSE;
    const qm::String& entry = entries_[static_cast<size_t>(position)];

    ComPtr<IDatasetName> made;
    const HRESULT created = qm::QmCreateInstance(CLSID_RasterBandName, made.put());
    if (FAILED(created)) return created;
    if (!made) return E_FAIL;
    ThrowIfFailed(made->put_Name(qm::BString(entry.view()).get()));
    const auto band_name = made.As<IRasterBandName>();
    if (!band_name) return E_FAIL;
    ThrowIfFailed(band_name->putref_RasterDatasetName(dataset_name_.get()));
    const auto as_name = made.As<IName>();
    if (!as_name) return E_FAIL;
    // Without a workspace object the workspace part of the name string is empty.
    qm::BString workspace_path;
    if (const auto workspace = workspace_object_.As<IWorkspace>()) (void)workspace->get_PathName(workspace_path.put());
    const std::u16string name_string =
        u"RASTER: Workspace = " + std::u16string(workspace_path.view()) + u"; RasterDataset = " + entry.str() + u";";
    ThrowIfFailed(as_name->put_NameString(qm::BString(name_string).get()));
    ThrowIfFailed(made->put_Category(qm::BString(LoadResourceText(IDS_RASTER_BAND_CATEGORY)).get()));
    {
      StateLock lock(mutex_);
      if (position_ == position) ++position_;
    }
    *name = made.Detach();
    return S_OK;
  });
}

/// The next entry opened: its band as IDataset. E_POINTER; S_FALSE past the last entry; the
/// name's failure or the open's; E_FAIL when the name cannot be opened or opens to no dataset.
HRESULT EnumNetCDFRasters::Next(IDataset** dataset) {
  return Boundary([&]() -> HRESULT {
    InitOut(dataset);
    ComPtr<IDatasetName> name;
    const HRESULT next = Next(name.put());
    if (next != S_OK) return next;
    const auto opener = name.As<IName>();
    if (!opener) return E_FAIL;
    ComPtr<IUnknown> opened;
    const HRESULT hr = opener->OpenDataset(opened.put());
    if (FAILED(hr)) return hr;
    if (!opened) return E_FAIL;
    return opened->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
  });
}

HRESULT EnumNetCDFRasters::Reset() {
  StateLock lock(mutex_);
  position_ = 0;
  return S_OK;
}

}  // namespace vexo
