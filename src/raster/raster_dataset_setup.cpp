// NetCDFRasterDataset's set-up: the raster geometry (from the workspace, or from the coordinate
// values inside the view envelope), the extent by the extent mode, pixel type, no-data value,
// spatial reference, raster information and the bands.
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "gridkit/raster_functions.h"
#include "host/coordinate_systems.h"
#include "host/property_set.h"
#include "host/raster_info.h"
#include "qmbase/create_instance.h"
#include "raster/raster_band.h"
#include "raster/raster_dataset.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/memory_budget.h"
#include "workspace/display_text.h"

namespace vexo {
namespace {

// Where the coordinate values lie in their cells.
enum ExtentMode : int16_t {
  kCellCentres = 0,
  kLowerLeftCorners = 1,
  kUpperLeftCorners = 2,
};

// The pixel type of scaled values by the VARTYPE of the scale; other VARTYPEs keep the type.
struct ScaledPixelType {
  VARTYPE scale_type;
  LONG pixel_type;
};
constexpr ScaledPixelType kScaledPixelTypes[] = {{VT_I2, 6}, {VT_I4, 8}, {VT_R4, 9}, {VT_R8, 10}};

// The extent of the cells from the envelope of the coordinate values and the cell size.
WKSEnvelope ExtentOfCells(int16_t mode, double xmin, double ymin, double xmax, double ymax, double cx, double cy) {
  switch (mode) {
    case kCellCentres:
      return {xmin - cx / 2, ymin - cy / 2, xmax + cx / 2, ymax + cy / 2};
    case kLowerLeftCorners:
      return {xmin, ymin, xmax + cx, ymax + cy};
    case kUpperLeftCorners:
      return {xmin, ymin - cy, xmax + cx, ymax};
    default:
      return {-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX};  // no place is known: the extent is unbounded
  }
}

ComPtr<IEnvelope> NewEnvelope() {
  ComPtr<IEnvelope> envelope;
  ThrowIfFailed(qm::QmCreateInstance(CLSID_Envelope, envelope.put()));
  if (!envelope) ThrowHr(E_FAIL);
  return envelope;
}

qm::Variant Property(IPropertySet* set, std::u16string_view key) {
  qm::Variant value;
  if (FAILED(set->GetProperty(qm::BString(key).get(), &value))) ThrowHr(E_FAIL);
  return value;
}

}  // namespace

HRESULT NetCDFRasterDataset::InitializeRasterDataset() {
  return Boundary([&]() -> HRESULT {
    if (!workspace_) return E_FAIL;
    const auto impl = workspace_.As<INetCDFWorkspaceImpl>();
    if (!impl) return E_FAIL;
    ClearNoDataValues();  // each set-up starts a new no-data list
    WKSEnvelope cells{};
    const HRESULT geometry = SetUpGeometry(impl.get(), cells);
    if (FAILED(geometry)) return geometry;
    const HRESULT values = SetUpPixelValues(impl.get());
    if (FAILED(values)) return values;
    SetUpReferences(cells);
    return SetUpBands();
  });
}

HRESULT NetCDFRasterDataset::SetUpGeometry(INetCDFWorkspaceImpl* impl, WKSEnvelope& cells) {
  qm::BString x_name(view_.x_name.view()), y_name(view_.y_name.view());
  // Coordinate variables map to their dimensions.
  qm::BString x_dimension, y_dimension;
  if (FAILED(impl->GetXYDimensionNames(x_name.get(), y_name.get(), x_dimension.put(), y_dimension.put())))
    return E_FAIL;

  VARIANT_BOOL x_irregular = VARIANT_FALSE, y_irregular = VARIANT_FALSE;
  (void)impl->IsIrregularlySpaced(x_name.get(), &x_irregular);  // S_FALSE: nothing to test, still even
  (void)impl->IsIrregularlySpaced(y_name.get(), &y_irregular);
  irregular_ = x_irregular == VARIANT_TRUE || y_irregular == VARIANT_TRUE;

  Geometry geometry;
  const HRESULT read = ReadGeometry(impl, qm::String(x_dimension.view()), qm::String(y_dimension.view()), geometry);
  if (FAILED(read)) return read;
  if (geometry.cell_width == 0.0 || geometry.cell_height == 0.0 || !geometry.envelope) return E_FAIL;
  cells = ExtentOfCells(view_.extent_mode, geometry.xmin, geometry.ymin, geometry.xmax, geometry.ymax,
                        geometry.cell_width, geometry.cell_height);
  ThrowIfFailed(geometry.envelope->PutCoords(cells.XMin, cells.YMin, cells.XMax, cells.YMax));
  SetExtent(geometry.envelope.get());
  SetColumns(geometry.columns);
  SetRows(geometry.rows);
  StateLock lock(mutex_);
  x_window_ = geometry.x;
  y_window_ = geometry.y;
  read_plan_.reset();  // the windows may have moved
  return S_OK;
}

HRESULT NetCDFRasterDataset::SetUpPixelValues(INetCDFWorkspaceImpl* impl) {
  qm::BString variable(view_.variable.view());
  LONG pixel_type = 0, type_id = 0;
  if (FAILED(impl->GetPixelType(variable.get(), &pixel_type, &type_id))) return E_FAIL;
  qm::Variant scale, offset;
  VARIANT_BOOL scaled = VARIANT_FALSE;
  (void)impl->GetScaleOffset(variable.get(), &scale, &offset, &scaled);  // the flag says all there is
  if (scaled == VARIANT_TRUE) {
    for (const ScaledPixelType& row : kScaledPixelTypes)
      if (row.scale_type == scale.vt) pixel_type = row.pixel_type;
  }
  SetPixelType(pixel_type);

  // missing_value, or _FillValue in its place.
  qm::Variant missing, fill;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
  if (SUCCEEDED(impl->GetMissingValues(variable.get(), &missing, &fill, &missing_valid, &fill_valid)))
    AddNoDataValue(missing);
  return S_OK;
}

void NetCDFRasterDataset::SetUpReferences(const WKSEnvelope& cells) {
  ComPtr<IRasterInfo> info = RasterInformation();
  if (!info) {
    ThrowIfFailed(qm::QmCreateInstance(CLSID_RasterInfo, info.put()));
    if (!info) ThrowHr(E_FAIL);
    SetRasterInformation(info.get());
  }
  if (!SpatialReference()) {
    ComPtr<ISpatialReference> unknown;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown.put()));
    SetSpatialReference(unknown.get());
  }
  qm::BString variable(view_.variable.view()), x_name(view_.x_name.view()), y_name(view_.y_name.view());
  ComPtr<ISpatialReference> reference;
  (void)workspace_->GetSpatialReference(variable.get(), x_name.get(), y_name.get(), reference.put());
  SetSpatialReference(reference.get());  // what the variable says, none when it says nothing
  ThrowIfFailed(info->putref_SpatialReference(reference.get()));

  // The native extent in the native spatial reference; the extent a copy of it.
  const ComPtr<IEnvelope> native = NewEnvelope();
  ThrowIfFailed(native->PutCoords(cells.XMin, cells.YMin, cells.XMax, cells.YMax));
  ComPtr<ISpatialReference> native_reference;
  ThrowIfFailed(get_NativeSpatialReference(native_reference.put()));
  ThrowIfFailed(native->putref_SpatialReference(native_reference.get()));
  SetNativeExtent(native.get());
  ComPtr<IEnvelope> extent;
  ThrowIfFailed(native->get_Envelope(extent.put()));
  SetExtent(extent.get());
  ThrowIfFailed(info->putref_Extent(extent.get()));
  if (Columns() > 1 && Rows() > 1)
    (void)gridkit::InitializeSpatialDomain(SpatialReference().get(), extent.get());  // a domain is a hint
}

HRESULT NetCDFRasterDataset::SetUpBands() {
  RetireBands();
  if (view_.band_dimension.IsEmpty()) {
    RefreshBrowseName();
    return AddBandForIndex(u"SelfBand");
  }
  ULONG band_count = 0;
  qm::BString band_dimension(view_.band_dimension.view());
  if (FAILED(workspace_->GetSize(band_dimension.get(), &band_count)) || band_count == 0) return E_FAIL;
  // A damaged header may claim billions of bands: their objects must fit the memory budget.
  CheckMemoryBudget(band_count, sizeof(NetCDFRasterBand), E_OUTOFMEMORY);
  for (ULONG i = 0; i < band_count; ++i) {
    RefreshBrowseName();
    const HRESULT added = AddBandForIndex(u"Band_" + qm::Utf8ToUtf16(std::to_string(i + 1)));
    if (FAILED(added)) return added;
  }
  return S_OK;
}

HRESULT NetCDFRasterDataset::ReadGeometry(INetCDFWorkspaceImpl* impl, const qm::String& x_dimension,
                                          const qm::String& y_dimension, Geometry& g) {
  if (!view_.view_envelope) {
    // a. The raster geometry of the x and y names, the envelope of the cell centres.
    qm::BString x_name(view_.x_name.view()), y_name(view_.y_name.view());
    ComPtr<IPropertySet> set;
    if (FAILED(impl->GetRasterGeometry(x_name.get(), y_name.get(), view_.selection_names.get(),
                                       view_.selection_indices.get(), set.put())) ||
        !set)
      return E_FAIL;
    const qm::Variant width = Property(set.get(), u"Raster_Width");
    const qm::Variant height = Property(set.get(), u"Raster_Height");
    const qm::Variant cell_width = Property(set.get(), u"Raster_Pixel_Width");
    const qm::Variant cell_height = Property(set.get(), u"Raster_Pixel_Height");
    const qm::Variant extent = Property(set.get(), u"Raster_Extent");
    g.columns = static_cast<LONG>(VariantToDoubleOrZero(width));
    g.rows = static_cast<LONG>(VariantToDoubleOrZero(height));
    g.cell_width = VariantToDoubleOrZero(cell_width);
    g.cell_height = VariantToDoubleOrZero(cell_height);
    if ((extent.vt == VT_UNKNOWN || extent.vt == VT_DISPATCH) && extent.punkVal != nullptr)
      g.envelope = QueryAs<IEnvelope>(extent.punkVal);
    if (g.envelope) ThrowIfFailed(g.envelope->QueryCoords(&g.xmin, &g.ymin, &g.xmax, &g.ymax));
    g.x = {0, static_cast<size_t>(std::max<LONG>(g.columns, 0))};
    g.y = {0, static_cast<size_t>(std::max<LONG>(g.rows, 0))};
    return S_OK;
  }

  // b. The coordinate values inside the view envelope; failing that, the whole dimensions
  //    spread over the envelope.
  ThrowIfFailed(view_.view_envelope->QueryCoords(&g.xmin, &g.ymin, &g.xmax, &g.ymax));
  g.envelope = NewEnvelope();
  if (FAILED(GetDimensionCellSize(x_dimension, g.cell_width, g.columns, g.x)) ||
      FAILED(GetDimensionCellSize(y_dimension, g.cell_height, g.rows, g.y))) {
    ULONG columns = 0, rows = 0;
    qm::BString x(x_dimension.view()), y(y_dimension.view());
    if (FAILED(workspace_->GetSize(x.get(), &columns)) || FAILED(workspace_->GetSize(y.get(), &rows))) return E_FAIL;
    constexpr ULONG kLongLimit = static_cast<ULONG>(std::numeric_limits<LONG>::max());
    // A dimension of no cells, or a size that is not a finite number, gives no raster.
    if (columns == 0 || rows == 0 || columns > kLongLimit || rows > kLongLimit) return E_FAIL;
    g.cell_width = (g.xmax - g.xmin) / columns;
    g.cell_height = (g.ymax - g.ymin) / rows;
    if (!std::isfinite(g.cell_width) || !std::isfinite(g.cell_height)) return E_FAIL;
    g.columns = static_cast<LONG>(columns);
    g.rows = static_cast<LONG>(rows);
    g.x = {0, columns};
    g.y = {0, rows};
  }
  return S_OK;
}

HRESULT NetCDFRasterDataset::GetDimensionCellSize(const qm::String& dimension, double& cell_size, LONG& count,
                                                  AxisWindow& window) {
  if (!workspace_ || !view_.view_envelope) return E_FAIL;
  const bool is_x = dimension.EqualsNoCase(view_.x_name.view());
  if (!is_x && !dimension.EqualsNoCase(view_.y_name.view())) return E_FAIL;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  if (FAILED(view_.view_envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax))) return E_FAIL;
  const double low = is_x ? xmin : ymin, high = is_x ? xmax : ymax;

  ComPtr<IVariantArray> values;
  qm::BString name(dimension.view());
  if (FAILED(workspace_->GetVariableValues(name.get(), values.put())) || !values) return E_FAIL;
  LONG n = 0;
  if (FAILED(values->get_Count(&n))) return E_FAIL;
  LONG inside = 0;
  std::optional<LONG> first;
  for (LONG i = 0; i < n; ++i) {
    qm::Variant value;
    if (FAILED(values->get_Element(i, &value))) continue;
    const std::optional<double> number = NumericValue(value);
    if (!number || *number < low || *number > high) continue;
    if (!first) first = i;
    ++inside;
  }
  if (inside == 0) return E_FAIL;
  double size = (high - low) / inside;
  if (size == 0.0) size = 1.0;
  if (!std::isfinite(size)) return E_FAIL;
  cell_size = size;
  count = inside;
  window = {static_cast<size_t>(*first), static_cast<size_t>(inside)};
  return S_OK;
}

// ---- bands ------------------------------------------------------------------------------------

HRESULT NetCDFRasterDataset::MakeBand(const qm::String& name, ComPtr<NetCDFRasterBand>& band) {
  band = MakeInternal<NetCDFRasterBand>();
  const LONG index = AppendToBandList(static_cast<IRasterBand*>(band.get()));
  return band->InitializeBand(this, name, index, RasterInformation().get());
}

HRESULT NetCDFRasterDataset::AddBandForIndex(const qm::String& name) {
  ComPtr<NetCDFRasterBand> band;
  (void)MakeBand(name, band);  // the band stays in the list as it is made, whatever its set-up says
  (void)gridkit::InitializeSpatialDomain(SpatialReference().get(), Extent().get());
  return S_OK;
}

/// Builds a band named `name` at the next index, under NetCDFAccessLock and RasterOpenLock (as
/// a set-up holds them). With `band` not null and success, hands it out and sets the spatial
/// domain; the band's set-up answer.
HRESULT NetCDFRasterDataset::AddBand(BSTR name, INetCDFRasterBand** band) {
  return Boundary([&]() -> HRESULT {
    if (band) *band = nullptr;
    CriticalSectionLock access(NetCDFAccessLock);
    CriticalSectionLock open(RasterOpenLock);
    ComPtr<NetCDFRasterBand> made;
    const HRESULT hr = MakeBand(qm::String::FromBstr(name), made);
    if (band != nullptr && SUCCEEDED(hr)) {
      ThrowIfFailed(
          made->NonDelegatingUnknown()->QueryInterface(INetCDFRasterBand::iid, reinterpret_cast<void**>(band)));
      (void)gridkit::InitializeSpatialDomain(SpatialReference().get(), Extent().get());
    }
    return hr;
  });
}

void NetCDFRasterDataset::RetireBands() {
  std::vector<ComPtr<NetCDFRasterBand>> kept;
  for (const ComPtr<IRasterBand>& band : TakeBandList()) kept.emplace_back(static_cast<NetCDFRasterBand*>(band.get()));
  StateLock lock(mutex_);
  for (ComPtr<NetCDFRasterBand>& band : retired_bands_) kept.push_back(std::move(band));
  retired_bands_.clear();
  // A band only this dataset holds is gone with it; one held elsewhere keeps reading until the
  // dataset itself goes (then it is detached).
  for (ComPtr<NetCDFRasterBand>& band : kept) {
    if (band->RefCount() > 1) retired_bands_.push_back(std::move(band));
  }
}

void NetCDFRasterDataset::RefreshBrowseName() {
  ComPtr<IName> name;
  if (FAILED(CachedOrNewFullName(name)) || !name) return;  // the browse name stays as it was
  const auto dataset_name = name.As<IDatasetName>();
  qm::BString text;
  if (dataset_name && SUCCEEDED(dataset_name->get_Name(text.put()))) put_BrowseName(text.get());
}

}  // namespace vexo
