// NetCDFRasterDataset: identity, the host interfaces it answers itself, its file statistics,
// the module's own interfaces and the block read of a raster made from it. The set-up and the
// bands are in raster_dataset_setup.cpp.
#include "raster/raster_dataset.h"

#include <cmath>
#include <optional>
#include <utility>

#include "gridkit/raster_functions.h"
#include "host/dataset_file_stat.h"
#include "host/point.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "raster/pixel_block_read.h"
#include "raster/raster_band.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "server/out_answers.h"
#include "server/string_resources.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/view_texts.h"

namespace vexo {
namespace {

using Dataset = NetCDFRasterDataset;

template <class I>
IUnknown* AsInterface(Dataset* dataset) {
  return static_cast<I*>(dataset);
}
IUnknown* AsBandCollection(Dataset* dataset) {
  return static_cast<IRasterBandCollection*>(static_cast<gridkit::RasterBandCollection*>(dataset));
}

// The interfaces in the order the query tests them; an interface serves its bases' IIDs too.
struct InterfaceRow {
  IID iid;
  IUnknown* (*cast)(Dataset*);
};
const InterfaceRow kInterfaces[] = {
    {IRasterDataset::iid, &AsInterface<IRasterDataset3>},
    {IRasterDataset2::iid, &AsInterface<IRasterDataset3>},
    {IRasterDataset3::iid, &AsInterface<IRasterDataset3>},
    {IDataset::iid, &AsInterface<IDataset>},
    {IGeoDataset::iid, &AsInterface<IGeoDataset2>},
    {IGeoDataset2::iid, &AsInterface<IGeoDataset2>},
    {IRasterBandCollection::iid, &AsBandCollection},
    {ISaveAs2::iid, &AsInterface<ISaveAs2>},
    {ISaveAs::iid, &AsInterface<ISaveAs2>},
    {ISaveAsImpl::iid, &AsInterface<ISaveAsImpl>},
    {IRasterPyramid::iid, &AsInterface<IRasterPyramid4>},
    {IRasterPyramid4::iid, &AsInterface<IRasterPyramid4>},
    {INativeTypeInfo::iid, &AsInterface<INativeTypeInfo>},
    {IMetadata::iid, &AsInterface<IMetadata>},
    {IMetadataEdit::iid, &AsInterface<IMetadataEdit>},
    {IGeoDatasetSchemaEdit2::iid, &AsInterface<IGeoDatasetSchemaEdit2>},
    {IGeoDatasetSchemaEdit::iid, &AsInterface<IGeoDatasetSchemaEdit2>},
    {IDatasetFileStat3::iid, &AsInterface<IDatasetFileStat3>},
    {IDatasetFileStat2::iid, &AsInterface<IDatasetFileStat3>},
    {IDatasetFileStat::iid, &AsInterface<IDatasetFileStat3>},
    {IRasterKeyProperties::iid, &AsInterface<IRasterKeyProperties>},
    {INetCDFRasterDataset::iid, &AsInterface<INetCDFRasterDataset>},
    {INetCDFRasterPropsPS::iid, &AsInterface<INetCDFRasterPropsPS>},
    {INetCDFRasterDatasetImpl::iid, &AsInterface<INetCDFRasterDatasetImpl>},
    {IRawBlocks::iid, &AsInterface<IRawBlocks>},
};

// The highest pixel type of integer values.
constexpr LONG kLastIntegerPixelType = 8;

// The file the raster base names, when it exists.
std::optional<qm::FileStat> ExistingFile(const qm::String& path) {
  if (path.IsEmpty()) return std::nullopt;
  qm::FileStat stat(path.view());
  if (!stat.Exists()) return std::nullopt;
  return stat;
}

}  // namespace

NetCDFRasterDataset* AsNetCDFRasterDataset(INetCDFRasterDataset* dataset) {
  return dynamic_cast<NetCDFRasterDataset*>(dataset);
}

HRESULT NetCDFRasterDataset::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  for (const InterfaceRow& row : kInterfaces) {
    if (row.iid == iid) return Hand(row.cast(this), ppv);
  }
  return Unknown::InternalQueryInterface(iid, ppv);
}

NetCDFRasterDataset::~NetCDFRasterDataset() {
  // The view cache entry goes first, so that no cache hit meets the dataset being taken apart.
  if (workspace_) {
    if (NetCDFWorkspace* workspace = AsNetCDFWorkspace(workspace_.get())) {
      workspace->RemoveViewOf(view_.view_key.str(), this);
    } else if (const auto impl = workspace_.As<INetCDFWorkspaceImpl>()) {
      qm::BString key(view_.view_key.view());
      (void)impl->RemoveView(key.get());  // removal answers nothing that could be acted on here
    }
  }
  // Bands kept by others must not reach the dataset once it is gone.
  std::vector<ComPtr<NetCDFRasterBand>> retired;
  {
    StateLock lock(mutex_);
    retired.swap(retired_bands_);
  }
  for (const ComPtr<IRasterBand>& band : TakeBandList()) static_cast<NetCDFRasterBand*>(band.get())->DetachDataset();
  for (const ComPtr<NetCDFRasterBand>& band : retired) band->DetachDataset();
}

void NetCDFRasterDataset::SetView(INetCDFWorkspace* workspace, RasterViewDefinition view) {
  workspace_ = ComPtr<INetCDFWorkspace>(workspace);
  view_ = std::move(view);
  SetDatasetName(view_.name);
}

AxisWindow NetCDFRasterDataset::XWindow() const {
  StateLock lock(mutex_);
  return x_window_;
}

AxisWindow NetCDFRasterDataset::YWindow() const {
  StateLock lock(mutex_);
  return y_window_;
}

// Only plans built by the dataset's own workspace are kept: another workspace that reads this
// dataset works its plan out from its own file, which must never become this dataset's.
std::shared_ptr<const RasterReadPlan> NetCDFRasterDataset::ReadPlanFor(const IName* name,
                                                                     const INetCDFWorkspace* workspace) const {
  if (workspace == nullptr || workspace != workspace_.get()) return nullptr;
  StateLock lock(mutex_);
  return full_name_.get() == name ? read_plan_ : nullptr;
}

void NetCDFRasterDataset::KeepReadPlan(const IName* name, const INetCDFWorkspace* workspace,
                                       std::shared_ptr<const RasterReadPlan> plan) {
  if (workspace == nullptr || workspace != workspace_.get()) return;
  StateLock lock(mutex_);
  if (full_name_.get() == name) read_plan_ = std::move(plan);
}

std::unique_ptr<SliceBuffers> NetCDFRasterDataset::TakeSliceBuffers() {
  {
    StateLock lock(mutex_);
    if (spare_buffers_) return std::move(spare_buffers_);
  }
  return std::make_unique<SliceBuffers>();
}

void NetCDFRasterDataset::ReturnSliceBuffers(std::unique_ptr<SliceBuffers> buffers) {
  StateLock lock(mutex_);
  if (!spare_buffers_) spare_buffers_ = std::move(buffers);
}

// ---- IDataset ---------------------------------------------------------------------------------

/// A new NetCDFRasterDatasetName of the view: name, name string, category, workspace name,
/// variable text ("variable = mode"), x, y and band dimensions, view flag and envelope, and the
/// selections. It replaces the cached full name. E_POINTER; E_FAIL without a workspace or when
/// the workspace has no full name; the failure of making or filling the name otherwise.
HRESULT NetCDFRasterDataset::get_FullName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    if (!workspace_) return E_FAIL;
    ComPtr<IName> made;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, made.put()));
    if (!made) return E_FAIL;
    const auto dataset_name = made.As<IDatasetName>();
    const auto raster_view = made.As<IMDRasterDatasetView>();
    const auto raster_impl = made.As<IMDRasterDatasetViewImpl>();
    const auto selections = made.As<IMDDatasetView>();
    if (!dataset_name || !raster_view || !raster_impl || !selections) return E_FAIL;

    const qm::String dataset = DatasetName();
    qm::BString path;
    if (const auto host_workspace = workspace_.As<IWorkspace>()) (void)host_workspace->get_PathName(path.put());
    ThrowIfFailed(dataset_name->put_Name(qm::BString(dataset.view()).get()));
    const std::u16string name_string =
        u"NetCDF Raster: Workspace = " + std::u16string(path.view()) + u"; RasterDataset = " + dataset.str() + u";";
    ThrowIfFailed(made->put_NameString(qm::BString(name_string).get()));
    ThrowIfFailed(dataset_name->put_Category(qm::BString(LoadResourceText(IDS_RASTER_DATASET_CATEGORY)).get()));

    ComPtr<IName> workspace_full_name;
    const auto workspace_dataset = workspace_.As<IDataset>();
    if (!workspace_dataset || FAILED(workspace_dataset->get_FullName(workspace_full_name.put()))) return E_FAIL;
    const auto workspace_name = workspace_full_name.As<IWorkspaceName>();
    if (!workspace_name) return E_FAIL;
    ThrowIfFailed(dataset_name->putref_WorkspaceName(workspace_name.get()));

    ThrowIfFailed(WriteRasterView(raster_view.get(), {FormatVariableText(view_.variable.view(), view_.extent_mode),
                                                      view_.x_name.str(), view_.y_name.str(),
                                                      view_.band_dimension.str()}));
    ThrowIfFailed(raster_impl->put_ViewFlag(view_.view_flag));
    ThrowIfFailed(raster_impl->putref_ViewObject(view_.view_envelope.get()));

    LONG selected = 0;
    if (view_.selection_names) ThrowIfFailed(view_.selection_names->get_Count(&selected));
    for (LONG i = 0; i < selected; ++i) {
      qm::BString selection;
      LONG index = 0;
      ThrowIfFailed(view_.selection_names->get_Element(i, selection.put()));
      if (view_.selection_indices) ThrowIfFailed(view_.selection_indices->get_Element(i, &index));
      // A selection the name did not keep would show another slice: the failure is the answer.
      ThrowIfFailed(selections->SelectDimensionIndex(selection.get(), index));
    }

    ComPtr<IName> replaced = made;
    {
      StateLock lock(mutex_);
      std::swap(full_name_, replaced);
      read_plan_.reset();  // worked out for the name it replaces
    }
    *name = made.Detach();
    return S_OK;
  });
}

/// "NetCDF Raster Dataset" (string resource 634); E_POINTER.
HRESULT NetCDFRasterDataset::get_Category(BSTR* category) {
  return Boundary([&] { return GiveText(LoadResourceText(IDS_RASTER_DATASET_CATEGORY), category); });
}

/// The workspace as IWorkspace; E_FAIL without one; E_POINTER.
HRESULT NetCDFRasterDataset::get_Workspace(IWorkspace** workspace) {
  return Boundary([&]() -> HRESULT {
    InitOut(workspace);
    if (!workspace_) return E_FAIL;
    return workspace_->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(workspace));
  });
}

/// A new property set: "KIND" = "IMAGE", "BAND_COUNT" = the band counter. E_POINTER; the
/// creation's failure.
HRESULT NetCDFRasterDataset::get_PropertySet(IPropertySet** properties) {
  return Boundary([&]() -> HRESULT {
    InitOut(properties);
    ComPtr<IPropertySet> set;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_PropertySet, set.put()));
    if (!set) return E_FAIL;
    ThrowIfFailed(set->SetProperty(qm::BString(u"KIND").get(), qm::Variant::Text(u"IMAGE")));
    ThrowIfFailed(set->SetProperty(qm::BString(u"BAND_COUNT").get(), qm::Variant::I4(BandCounter())));
    *properties = set.Detach();
    return S_OK;
  });
}

/// VARIANT_FALSE: copying is not offered; E_POINTER.
HRESULT NetCDFRasterDataset::CanCopy(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}
HRESULT NetCDFRasterDataset::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}
HRESULT NetCDFRasterDataset::CanDelete(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}
HRESULT NetCDFRasterDataset::CanRename(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}

// ---- IRasterDataset3 --------------------------------------------------------------------------

HRESULT NetCDFRasterDataset::get_Format(BSTR* format) {
  return Boundary([&] { return GiveText(u"NetCDF", format); });
}
HRESULT NetCDFRasterDataset::get_CompressionType(BSTR* compression) {
  return Boundary([&] { return GiveText(u"None", compression); });
}
HRESULT NetCDFRasterDataset::ReservedDataset19(VARIANT_BOOL* answer) {
  return Boundary([&] { return GiveBool(false, answer); });
}

/// Reads the pixels of `raster`, a raster made from this dataset, through the workspace's
/// ReadPixelBlock with the index of each of the raster's bands in the raster's dataset; then,
/// when the raster's no-data value differs from the dataset's, masks the cells that hold it.
/// E_FAIL without a workspace, for a null raster or one without a dataset of this module, for a
/// band name the dataset does not know, or when the masking fails; otherwise the read's answer.
HRESULT NetCDFRasterDataset::ReadRasterBlock(IPnt* top_left, IUnknown* raster, IPixelBlock* block) {
  return Boundary([&]() -> HRESULT {
    if (!workspace_ || raster == nullptr) return E_FAIL;
    const auto source = QueryAs<IRasterDatasetSource>(raster);
    ComPtr<IRasterDataset> raster_dataset;
    if (!source || FAILED(source->get_RasterDataset(raster_dataset.put())) || !raster_dataset) return E_FAIL;
    const auto netcdf_dataset = raster_dataset.As<INetCDFRasterDataset>();
    const auto dataset_bands = raster_dataset.As<IRasterBandCollection>();
    const auto raster_bands = QueryAs<IRasterBandCollection>(raster);
    if (!netcdf_dataset || !dataset_bands || !raster_bands) return E_FAIL;

    // Under NetCDFAccessLock from the band lookups to the read, as a rebuild of the band list is.
    CriticalSectionLock lock(NetCDFAccessLock);
    LONG count = 0;
    ThrowIfFailed(raster_bands->get_Count(&count));
    std::vector<LONG> indices;
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IRasterBand> band;
      qm::BString band_name;
      ThrowIfFailed(raster_bands->Item(i, band.put()));
      if (!band || FAILED(band->get_Bandname(band_name.put()))) return E_FAIL;
      LONG index = -1;
      // A name the dataset does not know reads no other band in its place.
      if (dataset_bands->get_BandIndex(band_name.get(), &index) != S_OK || index < 0) return E_FAIL;
      indices.push_back(index);
    }

    HRESULT hr = E_FAIL;
    if (NetCDFWorkspace* workspace = AsNetCDFWorkspace(workspace_.get())) {
      hr = workspace->ReadPixelBlock(netcdf_dataset.get(), indices.data(), indices.size(), top_left, block);
    } else if (const auto impl = workspace_.As<INetCDFWorkspaceImpl>()) {
      hr = impl->ReadPixelBlock(netcdf_dataset.get(), indices.data(), top_left, block);
    }
    if (hr != S_OK) return hr;

    qm::Variant raster_no_data, own_no_data;
    const auto props = QueryAs<IRasterProps>(raster);
    if (!props || FAILED(props->get_NoDataValue(&raster_no_data))) return hr;
    ThrowIfFailed(GetNoDataValue(&own_no_data));
    const auto is_empty = [](const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_NULL; };
    if (!is_empty(raster_no_data) && !is_empty(own_no_data) && gridkit::CompareNoData(raster_no_data, own_no_data)) {
      const auto block3 = QueryAs<IPixelBlock3>(block);
      if (gridkit::Mask(raster_no_data, block3.get()) < 0) return E_FAIL;
    }
    return hr;
  });
}

/// InitializeSpatialDomain, then the set-up again, under NetCDFAccessLock and RasterOpenLock
/// (as OpenView holds them): the set-up's answer.
HRESULT NetCDFRasterDataset::Reinitialize() {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock access(NetCDFAccessLock);
    CriticalSectionLock open(RasterOpenLock);
    (void)gridkit::InitializeSpatialDomain(SpatialReference().get(), Extent().get());  // the set-up sets it again
    TakeSliceBuffers().reset();  // rows kept by earlier reads are read again
    return InitializeRasterDataset();
  });
}

// ---- IGeoDatasetSchemaEdit2, IMetadataEdit ----------------------------------------------------

HRESULT NetCDFRasterDataset::get_CanAlterSpatialReference(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(true, can); });
}
HRESULT NetCDFRasterDataset::get_CanEditMetadata(VARIANT_BOOL* can) {
  return Boundary([&] { return GiveBool(false, can); });
}

// ---- ISaveAs2, ISaveAsImpl --------------------------------------------------------------------

HRESULT NetCDFRasterDataset::SaveAs(BSTR name, IWorkspace* workspace, BSTR format, IDataset** saved) {
  return BasicRasterDataset::SaveAs(name, workspace, format, saved);
}

/// SaveAsRasterDatasetEx without settings.
HRESULT NetCDFRasterDataset::SaveAsRasterDataset(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                                                 IRasterDataset** saved) {
  return SaveAsRasterDatasetEx(name, workspace, format, options, nullptr, saved);
}

/// The raster base's SaveAsRasterDataset with the same arguments less the settings.
HRESULT NetCDFRasterDataset::SaveAsRasterDatasetEx(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                                                   IPropertySet*, IRasterDataset** saved) {
  return BasicRasterDataset::SaveAsRasterDataset(name, workspace, format, options, saved);
}

// ---- IDatasetFileStat3 ------------------------------------------------------------------------
// The statistics of the file the raster base names (the module never names one, so they answer
// 0 while it names no existing file); the size is asked of the full name.

/// 0, or for an existing file the time of mode 0, 1 or 2 (low 32 bits); S_OK, E_POINTER.
HRESULT NetCDFRasterDataset::StatTime(LONG mode, LONG* time) {
  return Boundary([&]() -> HRESULT {
    CheckOut(time);
    *time = 0;
    if (const auto stat = ExistingFile(FilePath()); stat && mode >= 0 && mode <= 2)
      *time = static_cast<LONG>(stat->GetFileTime(mode));
    return S_OK;
  });
}

HRESULT NetCDFRasterDataset::StatTime64(LONG mode, LONGLONG* time) {
  return Boundary([&]() -> HRESULT {
    CheckOut(time);
    *time = 0;
    if (const auto stat = ExistingFile(FilePath()); stat && mode >= 0 && mode <= 2) *time = stat->GetFileTime(mode);
    return S_OK;
  });
}

/// 0, or for an existing file its mode when it is 2, 4 or 6; S_OK, E_POINTER.
HRESULT NetCDFRasterDataset::StatMode(LONG* mode) {
  return Boundary([&]() -> HRESULT {
    CheckOut(mode);
    *mode = 0;
    if (const auto stat = ExistingFile(FilePath())) {
      const int32_t found = stat->GetFileMode();
      if (found == 2 || found == 4 || found == 6) *mode = found;
    }
    return S_OK;
  });
}

template <class I>
ComPtr<I> NetCDFRasterDataset::FullNameFileStat() {
  ComPtr<IName> name;
  if (FAILED(CachedOrNewFullName(name)) || !name) return nullptr;
  return name.As<I>();
}

/// The full name's file size (its answer); S_FALSE, with 0, when there is no name or it has no
/// file-stat interface; E_POINTER.
HRESULT NetCDFRasterDataset::StatSize(LONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    *size = 0;
    const auto stat = FullNameFileStat<IDatasetNameFileStat>();
    if (!stat) return S_FALSE;
    return stat->get_FileSize(reinterpret_cast<ULONG*>(size));
  });
}

/// The full name's 64-bit file size (its answer); S_OK, with 0, when there is no name or it
/// has no such interface; E_POINTER.
HRESULT NetCDFRasterDataset::StatSize64(LONGLONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    *size = 0;
    const auto stat = FullNameFileStat<IDatasetNameFileStat2>();
    if (!stat) return S_OK;
    return stat->get_FileSize64(size);
  });
}

// ---- INetCDFRasterPropsPS ---------------------------------------------------------------------

HRESULT NetCDFRasterDataset::get_Width(LONG* columns) {
  return Boundary([&]() -> HRESULT {
    CheckOut(columns);
    *columns = Columns();
    return S_OK;
  });
}
HRESULT NetCDFRasterDataset::put_Width(LONG columns) {
  SetColumns(columns);
  return S_OK;
}
HRESULT NetCDFRasterDataset::get_Height(LONG* rows) {
  return Boundary([&]() -> HRESULT {
    CheckOut(rows);
    *rows = Rows();
    return S_OK;
  });
}
HRESULT NetCDFRasterDataset::put_Height(LONG rows) {
  SetRows(rows);
  return S_OK;
}
HRESULT NetCDFRasterDataset::get_PixelType(LONG* pixel_type) { return BasicRasterDataset::get_PixelType(pixel_type); }
HRESULT NetCDFRasterDataset::put_PixelType(LONG pixel_type) {
  SetPixelType(pixel_type);
  return S_OK;
}

/// The raster information given by putref_RasterInfo, as IRasterInfo; E_FAIL when none is held.
HRESULT NetCDFRasterDataset::get_RasterInfo(IUnknown** info) {
  return Boundary([&]() -> HRESULT {
    InitOut(info);
    ComPtr<IUnknown> held;
    {
      StateLock lock(mutex_);
      held = held_raster_info_;
    }
    if (!held) return E_FAIL;
    return held->QueryInterface(IRasterInfo::iid, reinterpret_cast<void**>(info));
  });
}

HRESULT NetCDFRasterDataset::putref_RasterInfo(IUnknown* info) {
  ComPtr<IUnknown> replaced(info);
  StateLock lock(mutex_);
  std::swap(held_raster_info_, replaced);
  return S_OK;
}

/// A new point: the extent's width over the columns and its height over the rows. E_POINTER;
/// E_FAIL without an extent, for a count of 0 or a size that is not finite (an unbounded
/// extent included).
HRESULT NetCDFRasterDataset::get_CellSize(IPnt** size) {
  return Boundary([&]() -> HRESULT {
    InitOut(size);
    const ComPtr<IEnvelope> extent = Extent();
    const LONG columns = Columns(), rows = Rows();
    double width = 0.0, height = 0.0;
    if (!extent || columns <= 0 || rows <= 0 || FAILED(extent->get_Width(&width)) ||
        FAILED(extent->get_Height(&height)))
      return E_FAIL;
    const double x = width / columns, y = height / rows;
    if (!std::isfinite(x) || !std::isfinite(y)) return E_FAIL;
    ComPtr<IPnt> point;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_Pnt, point.put()));
    if (!point) return E_FAIL;
    ThrowIfFailed(point->SetCoords(x, y));
    *size = point.Detach();
    return S_OK;
  });
}

/// VARIANT_TRUE for the pixel types 0 to 8; E_POINTER.
HRESULT NetCDFRasterDataset::get_IsIntegerType(VARIANT_BOOL* integer) {
  return Boundary([&] {
    const LONG type = PixelType();
    return GiveBool(type >= 0 && type <= kLastIntegerPixelType, integer);
  });
}

HRESULT NetCDFRasterDataset::get_SpatialReference(ISpatialReference** reference) {
  return BasicRasterDataset::get_SpatialReference(reference);
}
HRESULT NetCDFRasterDataset::putref_SpatialReference(ISpatialReference* reference) {
  SetSpatialReference(reference);
  return S_OK;
}
HRESULT NetCDFRasterDataset::get_Extent(IEnvelope** extent) { return BasicRasterDataset::get_Extent(extent); }
HRESULT NetCDFRasterDataset::putref_Extent(IEnvelope* extent) {
  SetExtent(extent);
  return S_OK;
}

/// The two coordinates of get_CellSize's point; E_POINTER; E_FAIL when no point is made.
HRESULT NetCDFRasterDataset::GetCellSizeXY(double* x, double* y) {
  return Boundary([&]() -> HRESULT {
    CheckOut(x);
    CheckOut(y);
    ComPtr<IPnt> point;
    if (FAILED(get_CellSize(point.put())) || !point) return E_FAIL;
    return point->QueryCoords(x, y);
  });
}

/// 1 when the x or the y coordinates are not evenly spaced, else 0; E_POINTER.
HRESULT NetCDFRasterDataset::get_IsIrregular(int16_t* irregular) {
  return Boundary([&]() -> HRESULT {
    CheckOut(irregular);
    *irregular = irregular_.load() ? 1 : 0;
    return S_OK;
  });
}

// ---- INetCDFRasterDatasetImpl -----------------------------------------------------------------

/// The cached full name, else a new one (get_FullName's answer); E_POINTER.
HRESULT NetCDFRasterDataset::GetDatasetName(IName** name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    ComPtr<IName> found;
    const HRESULT hr = CachedOrNewFullName(found);
    if (FAILED(hr)) return hr;
    *name = found.Detach();
    return hr;
  });
}

HRESULT NetCDFRasterDataset::CachedOrNewFullName(ComPtr<IName>& name) {
  {
    StateLock lock(mutex_);
    name = full_name_;
  }
  if (name) return S_OK;
  return get_FullName(name.put());
}

/// The band at `index` as INetCDFRasterBand; S_FALSE with null outside 0 .. count - 1;
/// E_POINTER.
HRESULT NetCDFRasterDataset::GetBand(LONG index, INetCDFRasterBand** band) {
  return Boundary([&]() -> HRESULT {
    InitOut(band);
    ComPtr<IRasterBand> found;
    if (FAILED(Item(index, found.put())) || !found) return S_FALSE;
    return found->QueryInterface(INetCDFRasterBand::iid, reinterpret_cast<void**>(band));
  });
}

void NetCDFRasterDataset::SetBandNoData(const VARIANT& value) {
  for (const ComPtr<IRasterBand>& band : Bands()) static_cast<NetCDFRasterBand*>(band.get())->GiveNoDataValue(value);
}

}  // namespace vexo
