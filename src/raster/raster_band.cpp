// NetCDFRasterBand: identity, set-up from its dataset, the host interfaces it answers itself and
// its pixel read. The statistics, unique values and attribute table are in
// raster_band_statistics.cpp.
#include "raster/raster_band.h"

#include <cstring>
#include <utility>

#include "host/raster_band_name.h"
#include "qmbase/create_instance.h"
#include "raster/raster_dataset.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "server/out_answers.h"
#include "workspace/display_text.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

using Band = NetCDFRasterBand;

template <class I>
IUnknown* AsInterface(Band* band) {
  return static_cast<I*>(band);
}

struct InterfaceRow {
  IID iid;
  IUnknown* (*cast)(Band*);
};
const InterfaceRow kInterfaces[] = {
    {INetCDFRasterBand::iid, &AsInterface<INetCDFRasterBand>},
    {IRasterBand::iid, &AsInterface<IRasterBand>},
    {IRasterBandImpl::iid, &AsInterface<IRasterBandImpl>},
    {IRasterBandEdit::iid, &AsInterface<IRasterBandEdit>},
    {IDataset::iid, &AsInterface<IDataset>},
    {IGeoDataset::iid, &AsInterface<IGeoDataset2>},
    {IGeoDataset2::iid, &AsInterface<IGeoDataset2>},
    {IRasterProps::iid, &AsInterface<IRasterProps>},
    {IRasterDataset::iid, &AsInterface<IRasterDataset>},
    {INativeTypeInfo::iid, &AsInterface<INativeTypeInfo>},
    {IRawPixels::iid, &AsInterface<IRawPixels>},
    {IRasterMaskPrivate::iid, &AsInterface<IRasterMaskPrivate>},
    {IRasterPyramid::iid, &AsInterface<IRasterPyramid>},
};

constexpr std::u16string_view kBandCategory = u"NetCDF Raster Band";

}  // namespace

HRESULT NetCDFRasterBand::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces) {
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  }
  return Unknown::InternalQueryInterface(iid, ppv);
}

bool NetCDFRasterBand::TryReferenceDataset(IRasterDataset* dataset) {
  // Only a NetCDFRasterDataset sets a band up, and while the dataset's destructor has not yet
  // detached its bands (it waits for the base's lock, which the caller holds) its memory is
  // there: a count of 0 or the being-destroyed value says it is going. An aggregated dataset's
  // references are its outer object's.
  auto* owner = static_cast<NetCDFRasterDataset*>(dataset);
  if (owner->ControllingUnknown() != owner->NonDelegatingUnknown()) return BasicRasterBand::TryReferenceDataset(dataset);
  return owner->TryAddRef();
}

ComPtr<NetCDFRasterDataset> NetCDFRasterBand::Dataset() {
  return ComPtr<NetCDFRasterDataset>::Attach(static_cast<NetCDFRasterDataset*>(AcquireDataset().Detach()));
}

HRESULT NetCDFRasterBand::InitializeBand(NetCDFRasterDataset* dataset, const qm::String& name, LONG index,
                                         IRasterInfo* info) {
  return Boundary([&]() -> HRESULT {
    if (dataset == nullptr) return E_FAIL;
    ComPtr<IWorkspace> workspace;
    (void)dataset->get_Workspace(workspace.put());  // none for a dataset without a workspace
    ComPtr<IEnvelope> extent, native_extent;
    ThrowIfFailed(dataset->get_Extent(extent.put()));
    ThrowIfFailed(dataset->get_NativeExtent(native_extent.put()));
    LONG width = 0, height = 0, pixel_type = 0;
    ThrowIfFailed(dataset->get_Width(&width));
    ThrowIfFailed(dataset->get_Height(&height));
    ThrowIfFailed(dataset->get_PixelType(&pixel_type));
    // A band is set up once, before any other thread can reach it: under the set-up's
    // NetCDFAccessLock the statistics lock, which comes first, cannot be taken.
    ResetBandStatistics(statistics_);
    {
      StateLock lock(mutex_);
      band_index_ = index;
      workspace_ = workspace;
    }
    gridkit::BandSetup setup;
    setup.name = name;
    setup.width = width;
    setup.height = height;
    setup.pixel_type = pixel_type;
    setup.raster_info = info;
    setup.extent = extent.get();
    setup.native_extent = native_extent.get();
    setup.dataset = static_cast<IRasterDataset3*>(dataset);
    SetUp(setup);

    // The first band's colour map decides the representation (1: without one).
    ComPtr<IRasterBand> first;
    VARIANT_BOOL has_colormap = VARIANT_FALSE;
    if (SUCCEEDED(dataset->Item(0, first.put())) && first) (void)first->HasColormap(&has_colormap);
    ThrowIfFailed(put_RepresentationType(has_colormap == VARIANT_TRUE ? 0 : 1));
    return S_OK;
  });
}

NetCDFRasterBand::~NetCDFRasterBand() {
  // The attribute table's in-memory storage goes first, while the workspace is still held.
  ReleaseBandStatistics(statistics_);
}

BandIdentity NetCDFRasterBand::HeldIdentity::Get() const {
  IUnknown* as_dataset = dataset ? static_cast<INetCDFRasterDataset*>(dataset.get()) : nullptr;
  return {workspace.get(), as_dataset, band_index, band_name};
}

NetCDFRasterBand::HeldIdentity NetCDFRasterBand::Identity() {
  HeldIdentity identity;
  identity.dataset = Dataset();
  identity.band_name = BandName().str();
  StateLock lock(mutex_);
  identity.workspace = workspace_;
  identity.band_index = band_index_;
  return identity;
}

LONG NetCDFRasterBand::BandIndex() const {
  StateLock lock(mutex_);
  return band_index_;
}

// ---- IDataset ---------------------------------------------------------------------------------

/// The band's name object, made on the first call and kept: a host raster-band name named
/// "complete name\band name" with the name string "Raster Band: band complete-name", the
/// dataset's full name as its dataset name and the band's category. E_POINTER; E_FAIL without
/// a dataset; the failure of making or filling the name.
HRESULT NetCDFRasterBand::get_FullName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    if (ComPtr<IName> kept = KeptFullName()) {
      *name = kept.Detach();
      return S_OK;
    }
    const ComPtr<NetCDFRasterDataset> dataset = Dataset();
    if (!dataset) return E_FAIL;
    ComPtr<IDatasetName> made;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_RasterBandName, made.put()));
    if (!made) return E_FAIL;
    qm::BString complete;
    ThrowIfFailed(dataset->get_CompleteName(complete.put()));
    const std::u16string band_name = BandName().str();
    ThrowIfFailed(made->put_Name(qm::BString(std::u16string(complete.view()) + u"\\" + band_name).get()));
    const auto as_name = made.As<IName>();
    if (!as_name) return E_FAIL;
    ThrowIfFailed(as_name->put_NameString(
        qm::BString(u"Raster Band: " + band_name + u" " + std::u16string(complete.view())).get()));
    ComPtr<IName> dataset_full_name;
    ThrowIfFailed(dataset->get_FullName(dataset_full_name.put()));
    const auto band_name_object = made.As<IRasterBandName>();
    if (!band_name_object) return E_FAIL;
    ThrowIfFailed(band_name_object->putref_RasterDatasetName(dataset_full_name.As<IDatasetName>().get()));
    qm::BString category;
    ThrowIfFailed(get_Category(category.put()));
    ThrowIfFailed(made->put_Category(category.get()));
    *name = KeepFullName(as_name.get()).Detach();  // a name made at the same time elsewhere wins
    return S_OK;
  });
}

/// "NetCDF Raster Band"; E_POINTER, E_OUTOFMEMORY.
HRESULT NetCDFRasterBand::get_Category(BSTR* category) {
  return Boundary([&] { return GiveText(kBandCategory, category); });
}

HRESULT NetCDFRasterBand::CanCopy(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}
HRESULT NetCDFRasterBand::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy) *copy = nullptr;
  return E_FAIL;
}
/// VARIANT_FALSE with S_FALSE; E_POINTER.
HRESULT NetCDFRasterBand::CanDelete(VARIANT_BOOL* can) {
  return Boundary([&]() -> HRESULT {
    GiveBool(false, can);
    return S_FALSE;
  });
}
HRESULT NetCDFRasterBand::CanRename(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}

// ---- IRasterBand ------------------------------------------------------------------------------

/// S_OK with a null histogram: the band holds none; E_POINTER.
HRESULT NetCDFRasterBand::get_Histogram(IUnknown** histogram) {
  return Boundary([&]() -> HRESULT {
    InitOut(histogram);
    return S_OK;
  });
}

HRESULT NetCDFRasterBand::get_ClassNames(IUnknown** names) {
  if (names) *names = nullptr;
  return E_NOTIMPL;
}

HRESULT NetCDFRasterBand::Reserved16(VARIANT_BOOL* answer) {
  return Boundary([&] { return GiveBool(false, answer); });
}

// ---- IRasterProps -----------------------------------------------------------------------------

HRESULT NetCDFRasterBand::MeanCellSize(IPnt** size) {
  if (size) *size = nullptr;
  return E_FAIL;
}
HRESULT NetCDFRasterBand::get_IsInteger(VARIANT_BOOL*) { return E_FAIL; }

/// A copy of the band's no-data value (VT_EMPTY until one is given); E_POINTER.
HRESULT NetCDFRasterBand::get_NoDataValue(VARIANT* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    VariantInit(value);
    StateLock lock(mutex_);
    return VariantCopy(value, &no_data_);
  });
}

/// Keeps a copy of a numeric value; E_INVALIDARG, keeping the held value, for any other.
HRESULT NetCDFRasterBand::put_NoDataValue(VARIANT value) {
  return Boundary([&]() -> HRESULT {
    if (!NumericValue(value)) return E_INVALIDARG;
    qm::Variant kept(value);
    StateLock lock(mutex_);
    std::swap(no_data_, kept);
    return S_OK;
  });
}

bool SameNoDataValue(const VARIANT& held, const VARIANT& given) {
  if (held.vt != given.vt) return false;
  switch (given.vt) {
    case VT_I1:
    case VT_UI1:
      return held.bVal == given.bVal;
    case VT_I2:
    case VT_UI2:
      return held.uiVal == given.uiVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return held.ulVal == given.ulVal;
    case VT_R4:
      return std::memcmp(&held.fltVal, &given.fltVal, sizeof(float)) == 0;  // -0 and 0, NaNs by their bits
    case VT_R8:
      return std::memcmp(&held.dblVal, &given.dblVal, sizeof(double)) == 0;
    default:
      return false;
  }
}

void NetCDFRasterBand::GiveNoDataValue(const VARIANT& value) {
  {
    StateLock lock(mutex_);
    if (SameNoDataValue(no_data_, value)) return;
  }
  (void)put_NoDataValue(value);
}

// ---- IRasterDataset ---------------------------------------------------------------------------

HRESULT NetCDFRasterBand::get_Format(BSTR* format) {
  return Boundary([&] { return GiveText(u"NetCDF", format); });
}
/// S_OK with a null text; E_POINTER.
HRESULT NetCDFRasterBand::get_SensorType(BSTR* sensor) {
  return Boundary([&]() -> HRESULT {
    InitOut(sensor);
    return S_OK;
  });
}
HRESULT NetCDFRasterBand::get_CompressionType(BSTR* compression) {
  return Boundary([&]() -> HRESULT {
    InitOut(compression);
    return S_OK;
  });
}
HRESULT NetCDFRasterBand::get_CanCopyData(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}

/// The same operation of the dataset; E_FAIL without a dataset.
HRESULT NetCDFRasterBand::ReservedDataset8(VARIANT argument) {
  const ComPtr<NetCDFRasterDataset> dataset = Dataset();
  if (!dataset) return E_FAIL;
  return static_cast<IRasterDataset3*>(dataset.get())->ReservedDataset8(argument);
}

/// The dataset's complete name, then the band name in parentheses; E_POINTER; E_FAIL without a
/// dataset.
HRESULT NetCDFRasterBand::get_CompleteName(BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    const ComPtr<NetCDFRasterDataset> dataset = Dataset();
    if (!dataset) return E_FAIL;
    qm::BString complete;
    ThrowIfFailed(dataset->get_CompleteName(complete.put()));
    return GiveText(std::u16string(complete.view()) + u"(" + BandName().str() + u")", name);
  });
}

// ---- IRawPixels -------------------------------------------------------------------------------

/// Reads the band's pixels from the cell `top_left` on into `block` through the workspace's
/// ReadPixelBlock, at the band's index in its dataset (found by its name). E_FAIL without a
/// dataset ("without a dataset": its dataset was released), without a workspace, or when the
/// dataset knows no band of its name; otherwise the read's answer.
HRESULT NetCDFRasterBand::Read(IPnt* top_left, IPixelBlock* block) {
  return Boundary([&]() -> HRESULT {
    // The whole read runs under NetCDFAccessLock, as a rebuild of the band list does (Reinitialize,
    // AddBand): a band handed out while the list was being built is set up before it reads, and
    // it never looks itself up in a half-built list.
    CriticalSectionLock lock(NetCDFAccessLock);
    const ComPtr<NetCDFRasterDataset> dataset = Dataset();
    if (!dataset) return E_FAIL;
    const ComPtr<INetCDFWorkspace> workspace = dataset->Workspace();
    if (!workspace) return E_FAIL;
    qm::BString name(BandName().view());
    LONG index = -1;
    if (dataset->get_BandIndex(name.get(), &index) != S_OK || index < 0) return E_FAIL;
    auto* marker = static_cast<INetCDFRasterDataset*>(dataset.get());
    if (NetCDFWorkspace* netcdf = AsNetCDFWorkspace(workspace.get()))
      return netcdf->ReadPixelBlock(marker, &index, 1, top_left, block);
    const auto impl = workspace.As<INetCDFWorkspaceImpl>();
    if (!impl) return E_FAIL;
    return impl->ReadPixelBlock(marker, &index, top_left, block);
  });
}

// ---- IRasterBandImpl --------------------------------------------------------------------------

/// VARIANT_FALSE: the band holds no histogram; E_POINTER.
HRESULT NetCDFRasterBand::HasHistogram(VARIANT_BOOL* has) {
  return Boundary([&] { return GiveBool(false, has); });
}

}  // namespace vexo
