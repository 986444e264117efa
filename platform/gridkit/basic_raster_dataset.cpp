#include "gridkit/basic_raster_dataset.h"

#include <utility>

#include "com/safearray.h"
#include "host/out_values.h"
#include "host/raster.h"
#include "qmbase/file_system.h"

namespace gridkit {
namespace {

using platform::GiveCopy;
using platform::GiveText;
using platform::GiveValue;
using platform::NotImplemented;

// The host's dataset type of a raster dataset.
constexpr LONG kRasterDatasetType = 12;

}  // namespace

// ---- RasterBandCollection -----------------------------------------------------------------------

HRESULT RasterBandCollection::get_Count(LONG* count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard lock(collection_mutex_);
  *count = static_cast<LONG>(bands_.size());
  return S_OK;
}

HRESULT RasterBandCollection::Item(LONG index, IRasterBand** band) {
  if (band == nullptr) return E_POINTER;
  *band = nullptr;
  std::lock_guard lock(collection_mutex_);
  if (index < 0 || static_cast<size_t>(index) >= bands_.size()) return E_INVALIDARG;
  return bands_[static_cast<size_t>(index)].CopyTo(band);
}

HRESULT RasterBandCollection::get_BandIndex(BSTR name, LONG* index) {
  if (index == nullptr) return E_POINTER;
  *index = -1;
  const std::vector<ComPtr<IRasterBand>> bands = BandList();  // the names are asked outside the lock
  for (size_t i = 0; i < bands.size(); ++i) {
    qm::BString band_name;
    if (bands[i] && SUCCEEDED(bands[i]->get_Bandname(band_name.put())) &&
        qm::EqualsNoCase(band_name.view(), BstrView(name))) {
      *index = static_cast<LONG>(i);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT RasterBandCollection::BandByName(BSTR name, IRasterBand** band) {
  if (band == nullptr) return E_POINTER;
  *band = nullptr;
  LONG index = -1;
  if (get_BandIndex(name, &index) != S_OK) return E_FAIL;
  return Item(index, band);
}

HRESULT RasterBandCollection::GetNoDataValue(VARIANT* value) const {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  std::lock_guard lock(collection_mutex_);
  if (no_data_.empty()) return S_OK;
  if (no_data_.size() == 1) return VariantCopy(value, &no_data_[0]);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(no_data_.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(no_data_.size()); ++i) {
    const HRESULT hr = SafeArrayPutElement(array, &i, const_cast<qm::Variant*>(&no_data_[static_cast<size_t>(i)]));
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  value->vt = VT_ARRAY | VT_VARIANT;
  value->parray = array;
  return S_OK;
}

LONG RasterBandCollection::AppendToBandList(IRasterBand* band) {
  ComPtr<IRasterBand> kept(band);
  std::lock_guard lock(collection_mutex_);
  bands_.push_back(std::move(kept));
  return static_cast<LONG>(bands_.size()) - 1;
}

std::vector<ComPtr<IRasterBand>> RasterBandCollection::TakeBandList() {
  std::lock_guard lock(collection_mutex_);
  return std::exchange(bands_, {});
}

std::vector<ComPtr<IRasterBand>> RasterBandCollection::BandList() const {
  std::lock_guard lock(collection_mutex_);
  return bands_;
}

LONG RasterBandCollection::BandCounter() const {
  std::lock_guard lock(collection_mutex_);
  return static_cast<LONG>(bands_.size());
}

void RasterBandCollection::AddNoDataValue(const VARIANT& value) {
  qm::Variant kept(value);
  std::lock_guard lock(collection_mutex_);
  no_data_.push_back(std::move(kept));
}

void RasterBandCollection::ClearNoDataValues() {
  std::vector<qm::Variant> cleared;
  std::lock_guard lock(collection_mutex_);
  cleared.swap(no_data_);
}

// ---- BasicRasterDataset: IDataset ---------------------------------------------------------------

HRESULT BasicRasterDataset::get_Name(BSTR* name) { return GiveText(DatasetName().view(), name); }

HRESULT BasicRasterDataset::get_BrowseName(BSTR* name) {
  qm::String browse;
  {
    std::lock_guard lock(state_mutex_);
    browse = browse_name_;
  }
  return GiveText(browse.view(), name);
}

HRESULT BasicRasterDataset::put_BrowseName(BSTR name) {
  qm::String kept = qm::String::FromBstr(name);
  std::lock_guard lock(state_mutex_);
  browse_name_ = std::move(kept);
  return S_OK;
}

HRESULT BasicRasterDataset::get_Type(LONG* type) { return GiveValue(kRasterDatasetType, type); }
HRESULT BasicRasterDataset::get_Workspace(IWorkspace** workspace) { return NotImplemented(workspace); }

// ---- IRasterDataset, IRasterDataset2, IRasterDataset3 -------------------------------------------

HRESULT BasicRasterDataset::get_Format(BSTR* format) { return NotImplemented(format); }
HRESULT BasicRasterDataset::get_SensorType(BSTR* sensor) { return NotImplemented(sensor); }
HRESULT BasicRasterDataset::get_CompressionType(BSTR* compression) { return NotImplemented(compression); }

HRESULT BasicRasterDataset::CreateDefaultRaster(IUnknown** raster) {
  if (raster == nullptr) return E_POINTER;
  *raster = nullptr;
  platform::RasterDescription description;
  description.dataset = ComPtr<IRasterDataset>(static_cast<IRasterDataset3*>(this));
  description.bands = BandList();
  description.width = Columns();
  description.height = Rows();
  description.pixel_type = PixelType();
  description.extent = Extent();
  description.reference = SpatialReference();
  const HRESULT hr = GetNoDataValue(&description.no_data);
  if (FAILED(hr)) return hr;
  return platform::CreateRasterOfDataset(description, raster);
}

HRESULT BasicRasterDataset::get_CanCopyData(VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT BasicRasterDataset::get_CompleteName(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  const qm::String path = FilePath();
  if (!path.IsEmpty()) return GiveText(path.view(), name);
  qm::FileSystemPath complete;
  ComPtr<IWorkspace> workspace;
  qm::BString workspace_path;
  // The workspace is the deriving class's answer; a dataset without one names itself only.
  if (SUCCEEDED(static_cast<IDataset*>(this)->get_Workspace(workspace.put())) && workspace &&
      SUCCEEDED(workspace->get_PathName(workspace_path.put())))
    complete = qm::FileSystemPath(workspace_path.view());
  complete.AppendFile(DatasetName().view());
  return GiveText(complete.Text().view(), name);
}

HRESULT BasicRasterDataset::CreateRaster(IUnknown*, IUnknown** raster) { return NotImplemented(raster); }
HRESULT BasicRasterDataset::get_IsEmpty(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_BlockWidth(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_BlockHeight(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_MaximumPyramidLevel(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_FirstPyramidLevel(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_LODInfos(IUnknown** infos) { return NotImplemented(infos); }
HRESULT BasicRasterDataset::ReservedDataset19(VARIANT_BOOL*) { return E_NOTIMPL; }

// ---- IGeoDataset2 -------------------------------------------------------------------------------

HRESULT BasicRasterDataset::get_SpatialReference(ISpatialReference** reference) {
  return GiveCopy(SpatialReference(), reference);
}
HRESULT BasicRasterDataset::get_Extent(IEnvelope** extent) { return GiveCopy(Extent(), extent); }
HRESULT BasicRasterDataset::get_NativeExtent(IEnvelope** extent) { return GiveCopy(NativeExtent(), extent); }
HRESULT BasicRasterDataset::get_NativeSpatialReference(ISpatialReference** reference) {
  return GiveCopy(SpatialReference(), reference);
}

// ---- ISaveAs2, ISaveAsImpl, IRasterPyramid4, INativeTypeInfo, IMetadata, schema edits -----------

HRESULT BasicRasterDataset::SaveAs(BSTR, IWorkspace*, BSTR, IDataset** saved) { return NotImplemented(saved); }
HRESULT BasicRasterDataset::CanSaveAs(BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::SaveAsRasterDataset(BSTR, IWorkspace*, BSTR, IUnknown*, IRasterDataset** saved) {
  return NotImplemented(saved);
}
HRESULT BasicRasterDataset::SaveAsRasterDatasetEx(BSTR, IWorkspace*, BSTR, IUnknown*, IPropertySet*,
                                                  IRasterDataset** saved) {
  return NotImplemented(saved);
}
HRESULT BasicRasterDataset::get_Present(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_PyramidResamplingMethod(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_NativeType(INativeType** type) { return NotImplemented(type); }
HRESULT BasicRasterDataset::get_Metadata(IPropertySet** metadata) { return NotImplemented(metadata); }
HRESULT BasicRasterDataset::get_CanEditMetadata(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::get_CanAlterSpatialReference(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterDataset::ReservedSchemaEdit3(VARIANT_BOOL*) { return E_NOTIMPL; }

// ---- IRawBlocks ---------------------------------------------------------------------------------

HRESULT BasicRasterDataset::get_RasterInfo(IRasterInfo** info) { return GiveCopy(RasterInformation(), info); }

HRESULT BasicRasterDataset::CreatePixelBlock(IPnt* size, IPixelBlock** block) {
  return platform::CreateSizedPixelBlock(BandCounter(), size, PixelType(), block);
}

HRESULT BasicRasterDataset::get_PixelType(LONG* pixel_type) { return GiveValue(PixelType(), pixel_type); }

// ---- the base state -----------------------------------------------------------------------------

LONG BasicRasterDataset::Columns() const {
  std::lock_guard lock(state_mutex_);
  return columns_;
}
void BasicRasterDataset::SetColumns(LONG columns) {
  std::lock_guard lock(state_mutex_);
  columns_ = columns;
}
LONG BasicRasterDataset::Rows() const {
  std::lock_guard lock(state_mutex_);
  return rows_;
}
void BasicRasterDataset::SetRows(LONG rows) {
  std::lock_guard lock(state_mutex_);
  rows_ = rows;
}
LONG BasicRasterDataset::PixelType() const {
  std::lock_guard lock(state_mutex_);
  return pixel_type_;
}
void BasicRasterDataset::SetPixelType(LONG pixel_type) {
  std::lock_guard lock(state_mutex_);
  pixel_type_ = pixel_type;
}
qm::String BasicRasterDataset::DatasetName() const {
  std::lock_guard lock(state_mutex_);
  return name_;
}
void BasicRasterDataset::SetDatasetName(const qm::String& name) {
  qm::String kept = name;
  std::lock_guard lock(state_mutex_);
  name_ = std::move(kept);
}
qm::String BasicRasterDataset::FilePath() const {
  std::lock_guard lock(state_mutex_);
  return file_path_;
}

namespace {
template <class I>
ComPtr<I> CopyUnder(std::mutex& mutex, const ComPtr<I>& kept) {
  std::lock_guard lock(mutex);
  return kept;
}
template <class I>
void SwapUnder(std::mutex& mutex, ComPtr<I>& kept, I* given) {
  ComPtr<I> replaced(given);
  {
    std::lock_guard lock(mutex);
    std::swap(kept, replaced);
  }
  // the replaced object is released here, outside the lock
}
}  // namespace

ComPtr<ISpatialReference> BasicRasterDataset::SpatialReference() const { return CopyUnder(state_mutex_, reference_); }
void BasicRasterDataset::SetSpatialReference(ISpatialReference* reference) {
  SwapUnder(state_mutex_, reference_, reference);
}
ComPtr<IEnvelope> BasicRasterDataset::Extent() const { return CopyUnder(state_mutex_, extent_); }
void BasicRasterDataset::SetExtent(IEnvelope* extent) { SwapUnder(state_mutex_, extent_, extent); }
ComPtr<IEnvelope> BasicRasterDataset::NativeExtent() const { return CopyUnder(state_mutex_, native_extent_); }
void BasicRasterDataset::SetNativeExtent(IEnvelope* extent) { SwapUnder(state_mutex_, native_extent_, extent); }
ComPtr<IRasterInfo> BasicRasterDataset::RasterInformation() const { return CopyUnder(state_mutex_, raster_info_); }
void BasicRasterDataset::SetRasterInformation(IRasterInfo* info) { SwapUnder(state_mutex_, raster_info_, info); }

}  // namespace gridkit
