// Gridkit's raster-band base: the state a band of a raster dataset keeps (its name, geometry,
// pixel type, raster information, extents, unique values and the dataset it belongs to) and
// the host's band interfaces over it. A band class of a data source derives from it,
// overrides what it answers itself and routes the base's IUnknown to its own through
// OuterQueryInterface, InternalAddRef and InternalRelease. Operations the stand-in does not
// offer answer E_NOTIMPL.
//
// The dataset is held without a count (the dataset owns its bands); the dataset detaches it
// before it goes away, and the base hands it out only through AcquireDataset, which a deriving
// class makes safe against a dataset whose last reference is being released.
#pragma once

#include <mutex>

#include "com/com_ptr.h"
#include "gridkit/raster_band_interfaces.h"
#include "gridkit/raster_interfaces.h"
#include "host/names.h"
#include "host/native_type.h"
#include "host/raster_dataset.h"
#include "host/raster_info.h"
#include "host/unique_values.h"
#include "host/workspace.h"
#include "qmbase/string.h"

namespace gridkit {

/// What a band takes from its dataset when it is set up.
struct BandSetup {
  qm::String name;
  LONG width = 0;
  LONG height = 0;
  LONG pixel_type = 0;
  IRasterInfo* raster_info = nullptr;  // counted by the band
  IEnvelope* extent = nullptr;         // counted by the band
  IEnvelope* native_extent = nullptr;  // counted by the band
  IRasterDataset* dataset = nullptr;   // not counted
};

class NIMBARA_PLATFORM_API BasicRasterBand : public IDataset,
                                             public IRasterBand,
                                             public IRasterProps,
                                             public IRasterDataset,
                                             public IRawPixels,
                                             public IRawBlocks,
                                             public IGeoDataset2,
                                             public INativeTypeInfo,
                                             public IRasterMaskPrivate,
                                             public IRasterPyramid,
                                             public IRasterBandImpl {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return OuterQueryInterface(iid, ppv); }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // ---- IDataset ----
  /// The band name; E_POINTER.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  /// The browse name given, else the band name; E_POINTER.
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  /// The dataset's workspace; E_FAIL without a dataset.
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR name) override;

  // ---- IRasterBand ----
  HRESULT HasAttributeTable(VARIANT_BOOL* has) override;
  HRESULT HasStatistics(VARIANT_BOOL* has) override;
  /// VARIANT_FALSE: the stand-in's bands have no colour map.
  HRESULT HasColormap(VARIANT_BOOL* has) override;
  HRESULT get_Statistics(IUnknown** statistics) override;
  HRESULT ComputeStatisticsAndHistogram() override;
  HRESULT get_Histogram(IUnknown** histogram) override;
  HRESULT get_Colormap(IUnknown** colormap) override;
  HRESULT GetAttributeTable(ITable** table) override;
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT get_ClassNames(IUnknown** names) override;
  /// The band's dataset (counted); E_FAIL without one.
  HRESULT get_RasterDataset(IRasterDataset** dataset) override;
  HRESULT get_RepresentationType(LONG* type) override;
  HRESULT put_RepresentationType(LONG type) override;
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT get_Bandname(BSTR* name) override;
  HRESULT put_DirectlyOpened(VARIANT_BOOL opened) override;
  HRESULT get_DirectlyOpened(VARIANT_BOOL* opened) override;

  // ---- IRasterProps (and IGeoDataset2) ----
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT put_Extent(IEnvelope* extent) override;
  HRESULT get_Height(LONG* rows) override;
  HRESULT put_Height(LONG rows) override;
  HRESULT get_Width(LONG* columns) override;
  HRESULT put_Width(LONG columns) override;
  HRESULT get_PixelType(LONG* pixel_type) override;
  HRESULT put_PixelType(LONG pixel_type) override;
  /// A new point: the extent's width over the columns and its height over the rows; E_FAIL
  /// when either is not a finite positive number.
  HRESULT MeanCellSize(IPnt** size) override;
  /// VARIANT_TRUE for the pixel types 0 to 8.
  HRESULT get_IsInteger(VARIANT_BOOL* integer) override;
  HRESULT get_NoDataValue(VARIANT* value) override;
  HRESULT put_NoDataValue(VARIANT value) override;
  /// The raster information's spatial reference (counted), null when none.
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT put_SpatialReference(ISpatialReference* reference) override;

  // ---- IRasterDataset ----
  HRESULT get_Format(BSTR* format) override;
  HRESULT get_SensorType(BSTR* sensor) override;
  HRESULT get_CompressionType(BSTR* compression) override;
  HRESULT CreateDefaultRaster(IUnknown** raster) override;
  HRESULT get_CanCopyData(VARIANT_BOOL* can) override;
  HRESULT ReservedDataset6() override { return E_NOTIMPL; }
  HRESULT ReservedDataset7() override { return E_NOTIMPL; }
  HRESULT ReservedDataset8(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_CompleteName(BSTR* name) override;
  HRESULT ReservedDataset10() override { return E_NOTIMPL; }

  // ---- IRawPixels, IRawBlocks ----
  HRESULT Read(IPnt* top_left, IPixelBlock* block) override;
  HRESULT Write(IPnt* top_left, IPixelBlock* block) override;
  /// A new pixel block of one plane, `size` columns by rows, of the band's pixel type.
  HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) override;
  /// The raster information (counted), null when none; E_POINTER.
  HRESULT get_RasterInfo(IUnknown** info) override;
  HRESULT get_RasterInfo(IRasterInfo** info) override;
  HRESULT ReadBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT WriteBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

  // ---- IGeoDataset2 ----
  HRESULT get_NativeExtent(IEnvelope** extent) override;
  HRESULT get_NativeSpatialReference(ISpatialReference** reference) override;

  // ---- INativeTypeInfo, IRasterPyramid, IRasterBandImpl ----
  HRESULT get_NativeType(INativeType** type) override;
  HRESULT get_Present(VARIANT_BOOL* present) override;
  HRESULT Create() override { return E_NOTIMPL; }
  HRESULT HasHistogram(VARIANT_BOOL* has) override;
  HRESULT HasUniqueValues(VARIANT_BOOL* has) override;
  HRESULT ComputeUniqueValues(IUniqueValues** values) override;
  /// The band's own no-data value (get_NoDataValue), VT_EMPTY when it has none.
  HRESULT ComputeNoDataValue(VARIANT* value) override;

  /// Forgets the dataset (for the dataset's destructor): afterwards the band has none.
  void DetachDataset();

 protected:
  BasicRasterBand() = default;
  virtual ~BasicRasterBand() = default;

  virtual HRESULT OuterQueryInterface(REFIID iid, void** ppv) = 0;
  virtual ULONG InternalAddRef() = 0;
  virtual ULONG InternalRelease() = 0;

  /// Takes a reference to the band's dataset; false when it cannot be had. Called under the
  /// base's lock with the kept pointer; the base's form adds a plain reference.
  virtual bool TryReferenceDataset(IRasterDataset* dataset);
  /// The band's dataset with a reference; null without one.
  ComPtr<IRasterDataset> AcquireDataset();

  /// Takes the band's state from its dataset; the unique values are dropped.
  void SetUp(const BandSetup& setup);
  qm::String BandName() const;
  LONG PixelTypeValue() const;
  ComPtr<IUniqueValues> UniqueValues() const;
  void SetUniqueValues(IUniqueValues* values);
  /// The kept full-name object, null until one is kept.
  ComPtr<IName> KeptFullName() const;
  /// Keeps `name` unless one is kept already; the kept one is the answer.
  ComPtr<IName> KeepFullName(IName* name);

 private:
  mutable std::mutex band_mutex_;
  qm::String name_;
  qm::String browse_name_;
  LONG width_ = 0;
  LONG height_ = 0;
  LONG pixel_type_ = 0;
  LONG representation_type_ = 0;
  VARIANT_BOOL directly_opened_ = VARIANT_FALSE;
  ComPtr<IRasterInfo> raster_info_;
  ComPtr<IEnvelope> extent_;
  ComPtr<IEnvelope> native_extent_;
  ComPtr<IUniqueValues> unique_values_;
  ComPtr<IName> full_name_;
  IRasterDataset* dataset_ = nullptr;  // not counted
};

}  // namespace gridkit
