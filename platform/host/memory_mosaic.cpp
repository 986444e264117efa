/*
 * Builds a mosaic dataset in memory from a spec and hands it out as one COM object.
 * CreateMemoryMosaic makes the catalog first, then one raster information for the dataset and
 * another for its raster, then the raster object, and gives them all to the dataset. The dataset
 * keeps its own copy of the spec and answers from that copy and from the objects made at creation.
 * What callers set on the raster goes into a record shared with the spec, where it can be read
 * afterwards.
 */
#include "host/memory_mosaic.h"

#include <new>

#include "com/object.h"
#include "gridkit/raster_interfaces.h"
#include "host/dataset_operations.h"
#include "host/geometry.h"
#include "host/point.h"
#include "host/raster_dataset.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"

namespace {

using platform::MemoryMosaicSpec;
using platform::MosaicRasterRecord;

// Carries any pair of numbers, not just a position: MakeInfo passes a cell's width and height
// through it, then the column and row counts.
HRESULT Point(double x, double y, ComPtr<IPnt>& point) {
  const HRESULT hr = qm::QmCreateInstance(CLSID_Pnt, point.put());
  return FAILED(hr) ? hr : point->SetCoords(x, y);
}

HRESULT Envelope(double xmin, double ymin, double xmax, double ymax, ComPtr<IEnvelope>& envelope) {
  const HRESULT hr = qm::QmCreateInstance(CLSID_Envelope, envelope.put());
  return FAILED(hr) ? hr : envelope->PutCoords(xmin, ymin, xmax, ymax);
}

/// The raster information of the mosaic (with `block_*` 0) or of its raster.
HRESULT MakeInfo(const MemoryMosaicSpec& spec, LONG block_width, LONG block_height, const VARIANT& no_data,
                 ComPtr<IRasterInfo>& info) {
  HRESULT hr = qm::QmCreateInstance(CLSID_RasterInfo, info.put());
  if (FAILED(hr)) return hr;
  ComPtr<IEnvelope> extent;
  ComPtr<IPnt> cell, size;
  // The extent grows from the lower left corner: with xmin 10, 4 columns and a cell width of 2.5,
  // xmax is 10 + 4 * 2.5 = 20. The || chain stops at the first failure and leaves its code in hr.
  if (FAILED(hr = Envelope(spec.xmin, spec.ymin, spec.xmin + spec.columns * spec.cell_width,
                           spec.ymin + spec.rows * spec.cell_height, extent)) ||
      FAILED(hr = Point(spec.cell_width, spec.cell_height, cell)) || FAILED(hr = Point(spec.columns, spec.rows, size)))
    return hr;
  (void)info->putref_Extent(extent.get());
  (void)info->putref_SpatialReference(spec.reference.get());
  (void)info->put_CellSize(cell.get());
  (void)info->put_Size(size.get());
  (void)info->put_BandCount(spec.bands);
  (void)info->put_PixelType(spec.pixel_type);
  (void)info->put_NoData(no_data);
  (void)info->put_BlockWidth(block_width);
  (void)info->put_BlockHeight(block_height);
  // Success means that the objects were made and filled; the results of the setters above are not
  // looked at.
  return S_OK;
}

/// The raster the items are mosaicked into: its information and properties, recorded.
class MosaicRaster final : public platform::Object<platform::RasterInfoBlocks, IRasterProps> {
 public:
  // The no-data value is kept apart from the information so that get_NoDataValue can answer
  // without asking that object.
  MosaicRaster(ComPtr<IRasterInfo> info, qm::Variant no_data, std::shared_ptr<MosaicRasterRecord> record)
      : info_(std::move(info)), no_data_(std::move(no_data)), record_(std::move(record)) {}

  HRESULT get_RasterInfo(IRasterInfo** info) override {
    if (info == nullptr) return E_POINTER;
    return info_.CopyTo(info);
  }

  // The getters for extent, height, width and pixel type answer E_NOTIMPL, so a value set here is
  // read back from the record, not through this interface.
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
  HRESULT put_Extent(IEnvelope* extent) override {
    if (extent == nullptr) return E_POINTER;
    // Counted before the coordinates are read, so a call whose QueryCoords fails still counts.
    ++record_->extent_sets;
    return extent->QueryCoords(&record_->xmin, &record_->ymin, &record_->xmax, &record_->ymax);
  }
  HRESULT get_Height(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Height(LONG rows) override {
    record_->height = rows;
    return S_OK;
  }
  HRESULT get_Width(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Width(LONG columns) override {
    record_->width = columns;
    return S_OK;
  }
  HRESULT get_PixelType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_PixelType(LONG pixel_type) override {
    record_->pixel_type = pixel_type;
    return S_OK;
  }
  HRESULT MeanCellSize(IPnt**) override { return E_NOTIMPL; }
  HRESULT get_IsInteger(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_NoDataValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // VariantCopy clears its destination first, so an uninitialised VARIANT from the caller must
    // be made empty before the copy.
    VariantInit(value);
    return VariantCopy(value, &no_data_);
  }
  HRESULT put_NoDataValue(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_SpatialReference(ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT put_SpatialReference(ISpatialReference*) override { return E_NOTIMPL; }

 private:
  ComPtr<IRasterInfo> info_;
  qm::Variant no_data_;
  // Must not be null, since the setters use it without a test. The spec's default gives a fresh
  // record.
  std::shared_ptr<MosaicRasterRecord> record_;
};

// The dataset and its raster hold separate raster informations, so their block sizes and no-data
// values can differ.
class MemoryMosaic final : public platform::Object<platform::DatasetOperations, IGeoDataset, platform::RasterInfoBlocks,
                                                   IMosaicDataset, IMosaicDataset2> {
 public:
  MemoryMosaic(const MemoryMosaicSpec& spec, ComPtr<IRasterInfo> info, ComPtr<IUnknown> catalog,
               ComPtr<IUnknown> raster)
      : spec_(spec), info_(std::move(info)), catalog_(std::move(catalog)), raster_(std::move(raster)) {}

  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(u"mosaic");
    // The caller owns the returned string and frees it.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_Type(LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = platform::kDatasetTypeMosaicDataset;
    return S_OK;
  }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    return spec_.reference.CopyTo(reference);
  }
  HRESULT get_Extent(IEnvelope** extent) override {
    if (extent == nullptr) return E_POINTER;
    return info_->get_Extent(extent);
  }

  HRESULT get_RasterInfo(IRasterInfo** info) override {
    if (info == nullptr) return E_POINTER;
    return info_.CopyTo(info);
  }

  HRESULT get_Catalog(IUnknown** catalog) override {
    if (catalog == nullptr) return E_POINTER;
    return catalog_.CopyTo(catalog);
  }
  HRESULT get_MosaicRaster(IUnknown** raster) override {
    if (raster == nullptr) return E_POINTER;
    return raster_.CopyTo(raster);
  }

  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // The switches are tested before the inherited lookup, which would otherwise find these
    // interfaces, since the class does implement them. A refused query leaves a null pointer.
    if ((spec_.without_mosaic_view && (iid == IMosaicDataset::iid || iid == IMosaicDataset2::iid)) ||
        (spec_.without_raw_blocks && iid == IRawBlocks::iid) || (spec_.without_geo_dataset && iid == IGeoDataset::iid))
      return E_NOINTERFACE;
    return Object::QueryInterface(iid, ppv);
  }

 private:
  // Later edits of the caller's spec do not reach this copy, but the record pointer in it still
  // leads to the same record.
  MemoryMosaicSpec spec_;
  ComPtr<IRasterInfo> info_;
  ComPtr<IUnknown> catalog_;
  ComPtr<IUnknown> raster_;
};

}  // namespace

namespace platform {

HRESULT CreateMemoryMosaic(const MemoryMosaicSpec& spec, IUnknown** mosaic) {
  if (mosaic == nullptr) return E_POINTER;
  *mosaic = nullptr;
  ComPtr<IUnknown> catalog;
  HRESULT hr = CreateMemoryCatalog(spec.catalog, catalog.put());
  if (FAILED(hr)) return hr;
  ComPtr<IRasterInfo> info, raster_info;
  // The dataset's information gets block size 0 and spec.no_data; the raster's gets the spec's
  // block size and raster_no_data.
  if (FAILED(hr = MakeInfo(spec, 0, 0, spec.no_data, info)) ||
      FAILED(hr = MakeInfo(spec, spec.block_width, spec.block_height, spec.raster_no_data, raster_info)))
    return hr;
  // raster_no_data goes in twice, into the information and into the raster itself, so both ways of
  // asking the raster start from the same value.
  const auto raster =
      MakeObject<IUnknown, MosaicRaster>(std::move(raster_info), qm::Variant(spec.raster_no_data), spec.record);
  if (!raster) return E_OUTOFMEMORY;
  return CreateObject<MemoryMosaic>(IUnknown::iid, reinterpret_cast<void**>(mosaic), spec, std::move(info),
                                    std::move(catalog), raster);
}

}  // namespace platform
