#include "gridkit/basic_raster_band.h"

#include <cmath>
#include <utility>

#include "host/out_values.h"
#include "host/point.h"
#include "host/raster.h"
#include "host/unique_values.h"
#include "qmbase/create_instance.h"

namespace gridkit {
namespace {

using platform::GiveText;
using platform::GiveValue;
using platform::NotImplemented;

// The highest pixel type of integer values.
constexpr LONG kLastIntegerPixelType = 8;

}  // namespace

// ---- IDataset -----------------------------------------------------------------------------------

HRESULT BasicRasterBand::get_Name(BSTR* name) { return GiveText(BandName().view(), name); }
HRESULT BasicRasterBand::get_FullName(IName** name) { return NotImplemented(name); }

HRESULT BasicRasterBand::get_BrowseName(BSTR* name) {
  qm::String text;
  {
    std::lock_guard lock(band_mutex_);
    text = browse_name_.IsEmpty() ? name_ : browse_name_;
  }
  return GiveText(text.view(), name);
}

HRESULT BasicRasterBand::put_BrowseName(BSTR name) {
  qm::String kept = qm::String::FromBstr(name);
  std::lock_guard lock(band_mutex_);
  browse_name_ = std::move(kept);
  return S_OK;
}

HRESULT BasicRasterBand::get_Type(LONG*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::get_Category(BSTR* category) { return NotImplemented(category); }
HRESULT BasicRasterBand::get_Subsets(IEnumDataset** subsets) { return NotImplemented(subsets); }

HRESULT BasicRasterBand::get_Workspace(IWorkspace** workspace) {
  if (workspace == nullptr) return E_POINTER;
  *workspace = nullptr;
  const ComPtr<IRasterDataset> dataset = AcquireDataset();
  const auto as_dataset = dataset.As<IDataset>();
  if (!as_dataset) return E_FAIL;
  return as_dataset->get_Workspace(workspace);
}

HRESULT BasicRasterBand::get_PropertySet(IPropertySet** properties) { return NotImplemented(properties); }
HRESULT BasicRasterBand::CanCopy(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::Copy(BSTR, IWorkspace*, IDataset** copy) { return NotImplemented(copy); }
HRESULT BasicRasterBand::CanDelete(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::Delete() { return E_NOTIMPL; }
HRESULT BasicRasterBand::CanRename(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::Rename(BSTR) { return E_NOTIMPL; }

// ---- IRasterBand --------------------------------------------------------------------------------

HRESULT BasicRasterBand::HasAttributeTable(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::HasStatistics(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::HasColormap(VARIANT_BOOL* has) { return GiveValue<VARIANT_BOOL>(VARIANT_FALSE, has); }
HRESULT BasicRasterBand::get_Statistics(IUnknown** statistics) { return NotImplemented(statistics); }
HRESULT BasicRasterBand::ComputeStatisticsAndHistogram() { return E_NOTIMPL; }
HRESULT BasicRasterBand::get_Histogram(IUnknown** histogram) { return NotImplemented(histogram); }
HRESULT BasicRasterBand::get_Colormap(IUnknown** colormap) { return NotImplemented(colormap); }
HRESULT BasicRasterBand::GetAttributeTable(ITable** table) { return NotImplemented(table); }
HRESULT BasicRasterBand::get_ClassNames(IUnknown** names) { return NotImplemented(names); }

HRESULT BasicRasterBand::get_RasterDataset(IRasterDataset** dataset) {
  if (dataset == nullptr) return E_POINTER;
  *dataset = AcquireDataset().Detach();
  return *dataset ? S_OK : E_FAIL;
}

HRESULT BasicRasterBand::get_RepresentationType(LONG* type) {
  if (type == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  *type = representation_type_;
  return S_OK;
}

HRESULT BasicRasterBand::put_RepresentationType(LONG type) {
  std::lock_guard lock(band_mutex_);
  representation_type_ = type;
  return S_OK;
}

HRESULT BasicRasterBand::get_Bandname(BSTR* name) { return GiveText(BandName().view(), name); }

HRESULT BasicRasterBand::put_DirectlyOpened(VARIANT_BOOL opened) {
  std::lock_guard lock(band_mutex_);
  directly_opened_ = opened;
  return S_OK;
}

HRESULT BasicRasterBand::get_DirectlyOpened(VARIANT_BOOL* opened) {
  if (opened == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  *opened = directly_opened_;
  return S_OK;
}

// ---- IRasterProps -------------------------------------------------------------------------------

HRESULT BasicRasterBand::get_Extent(IEnvelope** extent) {
  if (extent == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  return extent_.CopyTo(extent);
}

HRESULT BasicRasterBand::put_Extent(IEnvelope*) { return E_NOTIMPL; }

HRESULT BasicRasterBand::get_Height(LONG* rows) {
  if (rows == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  *rows = height_;
  return S_OK;
}
HRESULT BasicRasterBand::put_Height(LONG) { return E_NOTIMPL; }

HRESULT BasicRasterBand::get_Width(LONG* columns) {
  if (columns == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  *columns = width_;
  return S_OK;
}
HRESULT BasicRasterBand::put_Width(LONG) { return E_NOTIMPL; }

HRESULT BasicRasterBand::get_PixelType(LONG* pixel_type) { return GiveValue(PixelTypeValue(), pixel_type); }
HRESULT BasicRasterBand::put_PixelType(LONG) { return E_NOTIMPL; }

HRESULT BasicRasterBand::MeanCellSize(IPnt** size) {
  if (size == nullptr) return E_POINTER;
  *size = nullptr;
  ComPtr<IEnvelope> extent;
  LONG columns = 0, rows = 0;
  {
    std::lock_guard lock(band_mutex_);
    extent = extent_;
    columns = width_;
    rows = height_;
  }
  double width = 0.0, height = 0.0;
  if (!extent || columns <= 0 || rows <= 0 || FAILED(extent->get_Width(&width)) || FAILED(extent->get_Height(&height)))
    return E_FAIL;
  const double x = width / columns, y = height / rows;
  if (!std::isfinite(x) || !std::isfinite(y) || x <= 0.0 || y <= 0.0) return E_FAIL;
  ComPtr<IPnt> point;
  const HRESULT hr = qm::QmCreateInstance(CLSID_Pnt, point.put());
  if (FAILED(hr)) return hr;
  point->SetCoords(x, y);
  *size = point.Detach();
  return S_OK;
}

HRESULT BasicRasterBand::get_IsInteger(VARIANT_BOOL* integer) {
  const LONG type = PixelTypeValue();
  return GiveValue<VARIANT_BOOL>(type >= 0 && type <= kLastIntegerPixelType ? VARIANT_TRUE : VARIANT_FALSE, integer);
}

HRESULT BasicRasterBand::get_NoDataValue(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  return E_NOTIMPL;
}
HRESULT BasicRasterBand::put_NoDataValue(VARIANT) { return E_NOTIMPL; }

HRESULT BasicRasterBand::get_SpatialReference(ISpatialReference** reference) {
  if (reference == nullptr) return E_POINTER;
  *reference = nullptr;
  ComPtr<IRasterInfo> info;
  {
    std::lock_guard lock(band_mutex_);
    info = raster_info_;
  }
  return info ? info->get_SpatialReference(reference) : S_OK;
}
HRESULT BasicRasterBand::put_SpatialReference(ISpatialReference*) { return E_NOTIMPL; }

// ---- IRasterDataset -----------------------------------------------------------------------------

HRESULT BasicRasterBand::get_Format(BSTR* format) { return NotImplemented(format); }
HRESULT BasicRasterBand::get_SensorType(BSTR* sensor) { return NotImplemented(sensor); }
HRESULT BasicRasterBand::get_CompressionType(BSTR* compression) { return NotImplemented(compression); }
HRESULT BasicRasterBand::CreateDefaultRaster(IUnknown** raster) { return NotImplemented(raster); }
HRESULT BasicRasterBand::get_CanCopyData(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::get_CompleteName(BSTR* name) { return NotImplemented(name); }

// ---- IRawPixels, IRawBlocks ---------------------------------------------------------------------

HRESULT BasicRasterBand::Read(IPnt*, IPixelBlock*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::Write(IPnt*, IPixelBlock*) { return E_NOTIMPL; }

HRESULT BasicRasterBand::CreatePixelBlock(IPnt* size, IPixelBlock** block) {
  return platform::CreateSizedPixelBlock(1, size, PixelTypeValue(), block);
}

HRESULT BasicRasterBand::get_RasterInfo(IUnknown** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  std::lock_guard lock(band_mutex_);
  if (raster_info_) return raster_info_->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(info));
  return S_OK;
}

HRESULT BasicRasterBand::get_RasterInfo(IRasterInfo** info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  return raster_info_.CopyTo(info);
}

// ---- IGeoDataset2, INativeTypeInfo, IRasterPyramid, IRasterBandImpl -----------------------------

HRESULT BasicRasterBand::get_NativeExtent(IEnvelope** extent) {
  if (extent == nullptr) return E_POINTER;
  std::lock_guard lock(band_mutex_);
  return native_extent_.CopyTo(extent);
}

HRESULT BasicRasterBand::get_NativeSpatialReference(ISpatialReference** reference) {
  return get_SpatialReference(reference);
}

HRESULT BasicRasterBand::get_NativeType(INativeType** type) { return NotImplemented(type); }
HRESULT BasicRasterBand::get_Present(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::HasHistogram(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::HasUniqueValues(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicRasterBand::ComputeUniqueValues(IUniqueValues** values) { return NotImplemented(values); }

// ---- the dataset and the band state -------------------------------------------------------------

void BasicRasterBand::DetachDataset() {
  std::lock_guard lock(band_mutex_);
  dataset_ = nullptr;
}

bool BasicRasterBand::TryReferenceDataset(IRasterDataset* dataset) {
  dataset->AddRef();
  return true;
}

ComPtr<IRasterDataset> BasicRasterBand::AcquireDataset() {
  std::lock_guard lock(band_mutex_);
  if (dataset_ == nullptr || !TryReferenceDataset(dataset_)) return nullptr;
  return ComPtr<IRasterDataset>::Attach(dataset_);
}

void BasicRasterBand::SetUp(const BandSetup& setup) {
  ComPtr<IRasterInfo> info(setup.raster_info);
  ComPtr<IEnvelope> extent(setup.extent), native_extent(setup.native_extent);
  ComPtr<IUniqueValues> dropped;
  qm::String name = setup.name;
  std::lock_guard lock(band_mutex_);
  name_ = std::move(name);
  width_ = setup.width;
  height_ = setup.height;
  pixel_type_ = setup.pixel_type;
  dataset_ = setup.dataset;
  std::swap(raster_info_, info);
  std::swap(extent_, extent);
  std::swap(native_extent_, native_extent);
  std::swap(unique_values_, dropped);
}

qm::String BasicRasterBand::BandName() const {
  std::lock_guard lock(band_mutex_);
  return name_;
}

LONG BasicRasterBand::PixelTypeValue() const {
  std::lock_guard lock(band_mutex_);
  return pixel_type_;
}

ComPtr<IUniqueValues> BasicRasterBand::UniqueValues() const {
  std::lock_guard lock(band_mutex_);
  return unique_values_;
}

void BasicRasterBand::SetUniqueValues(IUniqueValues* values) {
  ComPtr<IUniqueValues> kept(values);
  std::lock_guard lock(band_mutex_);
  std::swap(unique_values_, kept);
}

ComPtr<IName> BasicRasterBand::KeptFullName() const {
  std::lock_guard lock(band_mutex_);
  return full_name_;
}

ComPtr<IName> BasicRasterBand::KeepFullName(IName* name) {
  std::lock_guard lock(band_mutex_);
  if (!full_name_) full_name_ = ComPtr<IName>(name);
  return full_name_;
}

HRESULT BasicRasterBand::ComputeNoDataValue(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantClear(value);
  qm::Variant own;
  if (FAILED(static_cast<IRasterProps*>(this)->get_NoDataValue(&own))) return S_OK;  // none: empty
  return VariantCopy(value, &own);
}

}  // namespace gridkit
