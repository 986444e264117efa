// Gridkit's raster-dataset bases: RasterBandCollection (the band list and the no-data values
// of a dataset) and BasicRasterDataset (geometry, pixel type, name, spatial reference, extents
// and raster information, and the host's dataset interfaces over them). A dataset class of a
// data source derives from BasicRasterDataset, overrides what it answers itself and routes
// the bases' IUnknown to its own through OuterQueryInterface, InternalAddRef and
// InternalRelease. Operations the stand-in does not offer answer E_NOTIMPL.
//
// Every field of the base state is guarded by the base's own lock, held only to copy or swap it
// (never while calling out), so readers on other threads see whole values while a set-up runs.
#pragma once

#include <mutex>
#include <vector>

#include "com/com_ptr.h"
#include "gridkit/basic_dataset.h"
#include "gridkit/raster_interfaces.h"
#include "host/metadata.h"
#include "host/native_type.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "host/workspace.h"
#include "qmbase/string.h"

namespace gridkit {

class NIMBARA_PLATFORM_API RasterBandCollection : public IRasterBandCollection {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return OuterQueryInterface(iid, ppv); }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // ---- IRasterBandCollection ----
  HRESULT get_Count(LONG* count) override;
  /// The band at `index` (counted); E_INVALIDARG outside 0 .. count - 1; E_POINTER.
  HRESULT Item(LONG index, IRasterBand** band) override;
  HRESULT Add(IRasterBand*, LONG) override { return E_NOTIMPL; }
  HRESULT Remove(LONG) override { return E_NOTIMPL; }
  HRESULT AppendBand(IRasterBand*) override { return E_NOTIMPL; }
  HRESULT AppendBands(IRasterBandCollection*) override { return E_NOTIMPL; }
  /// The first band whose name equals `name` without regard to case; E_FAIL when none does.
  HRESULT BandByName(BSTR name, IRasterBand** band) override;
  /// The index of the first band named `name` (case ignored); -1 and S_FALSE when none is.
  HRESULT get_BandIndex(BSTR name, LONG* index) override;

  /// The collection's no-data value: VT_EMPTY without one, the value itself when there is one,
  /// a VT_ARRAY | VT_VARIANT of them all when there are more. E_POINTER, E_OUTOFMEMORY.
  HRESULT GetNoDataValue(VARIANT* value) const;

 protected:
  RasterBandCollection() = default;
  virtual ~RasterBandCollection() = default;

  /// The deriving object's IUnknown.
  virtual HRESULT OuterQueryInterface(REFIID iid, void** ppv) = 0;
  virtual ULONG InternalAddRef() = 0;
  virtual ULONG InternalRelease() = 0;

  /// Appends a band (counted); the answer is its index (the band counter before the call).
  LONG AppendToBandList(IRasterBand* band);
  /// Empties the band list, so that the counter is 0 again, and hands its bands to the caller.
  std::vector<ComPtr<IRasterBand>> TakeBandList();
  /// The bands in order, each counted.
  std::vector<ComPtr<IRasterBand>> BandList() const;
  /// The number of bands added since the last rebuild; the index of the next band.
  LONG BandCounter() const;
  void AddNoDataValue(const VARIANT& value);
  void ClearNoDataValues();

 private:
  mutable std::mutex collection_mutex_;
  std::vector<ComPtr<IRasterBand>> bands_;
  std::vector<qm::Variant> no_data_;
};

class NIMBARA_PLATFORM_API BasicRasterDataset : public RasterBandCollection,
                                                public BasicDataset,
                                                public IRasterDataset3,
                                                public IGeoDataset2,
                                                public ISaveAs2,
                                                public ISaveAsImpl,
                                                public IRasterPyramid4,
                                                public INativeTypeInfo,
                                                public IMetadata,
                                                public IMetadataEdit,
                                                public IGeoDatasetSchemaEdit2,
                                                public IRawBlocks,
                                                public IRasterKeyProperties {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return OuterQueryInterface(iid, ppv); }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // ---- IDataset (the rest as BasicDataset answers it) ----
  /// The dataset name; E_POINTER.
  HRESULT get_Name(BSTR* name) override;
  /// The browse name; E_POINTER.
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  /// 12, a raster dataset; E_POINTER.
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;

  // ---- IRasterDataset, IRasterDataset2, IRasterDataset3 ----
  HRESULT get_Format(BSTR* format) override;
  HRESULT get_SensorType(BSTR* sensor) override;
  HRESULT get_CompressionType(BSTR* compression) override;
  /// A new host raster over every band, with the dataset's geometry and no-data value.
  HRESULT CreateDefaultRaster(IUnknown** raster) override;
  HRESULT get_CanCopyData(VARIANT_BOOL* can) override;
  HRESULT ReservedDataset6() override { return E_NOTIMPL; }
  HRESULT ReservedDataset7() override { return E_NOTIMPL; }
  HRESULT ReservedDataset8(VARIANT) override { return E_NOTIMPL; }
  /// The file path when the dataset has one, else its workspace's path with the dataset name
  /// appended as a file name, else the dataset name; E_POINTER, E_OUTOFMEMORY.
  HRESULT get_CompleteName(BSTR* name) override;
  HRESULT ReservedDataset10() override { return E_NOTIMPL; }
  HRESULT CreateRaster(IUnknown*, IUnknown** raster) override;
  /// As CreateDefaultRaster.
  HRESULT CreateFullRaster(IUnknown** raster) override { return CreateDefaultRaster(raster); }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override;
  HRESULT get_BlockWidth(LONG* width) override;
  HRESULT get_BlockHeight(LONG* height) override;
  HRESULT get_MaximumPyramidLevel(LONG* level) override;
  HRESULT get_FirstPyramidLevel(LONG* level) override;
  HRESULT get_LODInfos(IUnknown** infos) override;
  HRESULT ReservedDataset19(VARIANT_BOOL* answer) override;
  HRESULT ReadRasterBlock(IPnt*, IUnknown*, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT ReservedDataset21() override { return E_NOTIMPL; }
  HRESULT Reinitialize() override { return E_NOTIMPL; }
  HRESULT ReservedDataset23() override { return E_NOTIMPL; }

  // ---- IGeoDataset2 ----
  /// The spatial reference (counted), null when none; E_POINTER.
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  /// The extent envelope (counted), null when none; E_POINTER.
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_NativeExtent(IEnvelope** extent) override;
  /// The spatial reference the native extent is given in: the dataset's own.
  HRESULT get_NativeSpatialReference(ISpatialReference** reference) override;

  // ---- ISaveAs2, ISaveAsImpl ----
  HRESULT SaveAs(BSTR, IWorkspace*, BSTR, IDataset** saved) override;
  HRESULT CanSaveAs(BSTR, VARIANT_BOOL* can) override;
  /// Saving into other formats is not offered by the stand-in: E_NOTIMPL.
  HRESULT SaveAsRasterDataset(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                              IRasterDataset** saved) override;
  HRESULT SaveAsRasterDatasetEx(BSTR, IWorkspace*, BSTR, IUnknown*, IPropertySet*, IRasterDataset** saved) override;

  // ---- IRasterPyramid4 ----
  HRESULT get_Present(VARIANT_BOOL* present) override;
  HRESULT Create() override { return E_NOTIMPL; }
  HRESULT get_PyramidResamplingMethod(LONG* method) override;
  HRESULT ReservedPyramid4() override { return E_NOTIMPL; }
  HRESULT ReservedPyramid5() override { return E_NOTIMPL; }
  HRESULT ReservedPyramid6() override { return E_NOTIMPL; }

  // ---- INativeTypeInfo, IMetadata, IMetadataEdit ----
  HRESULT get_NativeType(INativeType** type) override;
  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Synchronize(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;

  // ---- IGeoDatasetSchemaEdit2 ----
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* can) override;
  HRESULT AlterSpatialReference(ISpatialReference*) override { return E_NOTIMPL; }
  HRESULT ReservedSchemaEdit3(VARIANT_BOOL* can) override;
  HRESULT ReservedSchemaEdit4() override { return E_NOTIMPL; }
  HRESULT ReservedSchemaEdit5() override { return E_NOTIMPL; }
  HRESULT ReservedSchemaEdit6() override { return E_NOTIMPL; }

  // ---- IRawBlocks ----
  /// The raster information (counted), null when none; E_POINTER.
  HRESULT get_RasterInfo(IRasterInfo** info) override;
  /// A new pixel block of one plane per band, `size` columns by rows, of the pixel type.
  HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override;
  HRESULT ReadBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT WriteBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

  // ---- the base's own ----
  /// The pixel type; E_POINTER.
  virtual HRESULT get_PixelType(LONG* pixel_type);

 protected:
  BasicRasterDataset() = default;
  ~BasicRasterDataset() override = default;

  // The base state, each read as a copy (interfaces counted) and written whole.
  LONG Columns() const;
  void SetColumns(LONG columns);
  LONG Rows() const;
  void SetRows(LONG rows);
  LONG PixelType() const;
  void SetPixelType(LONG pixel_type);
  qm::String DatasetName() const;
  void SetDatasetName(const qm::String& name);
  qm::String FilePath() const;
  ComPtr<ISpatialReference> SpatialReference() const;
  void SetSpatialReference(ISpatialReference* reference);
  ComPtr<IEnvelope> Extent() const;
  void SetExtent(IEnvelope* extent);
  ComPtr<IEnvelope> NativeExtent() const;
  void SetNativeExtent(IEnvelope* extent);
  ComPtr<IRasterInfo> RasterInformation() const;
  void SetRasterInformation(IRasterInfo* info);

 private:
  mutable std::mutex state_mutex_;
  LONG columns_ = 0;
  LONG rows_ = 0;
  LONG pixel_type_ = 0;
  qm::String name_;
  qm::String browse_name_;
  qm::String file_path_;  // the host sets it for datasets stored in files of their own
  ComPtr<ISpatialReference> reference_;
  ComPtr<IEnvelope> extent_;
  ComPtr<IEnvelope> native_extent_;
  ComPtr<IRasterInfo> raster_info_;
};

}  // namespace gridkit
