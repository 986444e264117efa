// NetCDFRasterBand: one band of a NetCDFRasterDataset, one x/y slice of the view's variable at
// one index of the band dimension ("SelfBand" when the view has none). Its Read hands the
// request to the workspace's ReadPixelBlock; its statistics, unique values and attribute table
// are the band-statistics functions over what it holds. The band holds its dataset without a
// count; the dataset detaches itself before it goes, and a band left alone then answers E_FAIL.
#pragma once

#include <string>

#include "com/com_ptr.h"
#include "gridkit/basic_raster_band.h"
#include "host/raster_info.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "raster/band_statistics_ops.h"
#include "server/unknown.h"
#include "win/thread_annotations.h"
#include "workspace/state_mutex.h"

namespace vexo {

class NetCDFRasterDataset;

/// True when `held` is `given` itself: the same VARTYPE and the same bits of a number (a
/// no-data value of another type or of no number is never the same).
bool SameNoDataValue(const VARIANT& held, const VARIANT& given);

class NetCDFRasterBand final : public Unknown,
                               public gridkit::BasicRasterBand,
                               public Exposed<NetCDFRasterBand, INetCDFRasterBand>,
                               public Exposed<NetCDFRasterBand, IRasterBandEdit> {
 public:
  explicit NetCDFRasterBand(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFRasterBand"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFRasterBand, clsid); }

  // ---- IDataset ----
  HRESULT get_FullName(IName** name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override { return E_FAIL; }
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR) override { return E_FAIL; }

  // ---- IRasterBand ----
  HRESULT HasAttributeTable(VARIANT_BOOL* has) override;
  HRESULT HasStatistics(VARIANT_BOOL* has) override;
  HRESULT get_Statistics(IUnknown** statistics) override;
  HRESULT ComputeStatisticsAndHistogram() override;
  HRESULT get_Histogram(IUnknown** histogram) override;
  HRESULT GetAttributeTable(ITable** table) override;
  HRESULT Reserved9() override { return E_FAIL; }
  HRESULT get_ClassNames(IUnknown** names) override;
  HRESULT Reserved14() override { return E_FAIL; }
  HRESULT Reserved15() override { return E_FAIL; }
  HRESULT Reserved16(VARIANT_BOOL* answer) override;
  HRESULT Reserved17() override { return E_FAIL; }

  // ---- IRasterProps ----
  HRESULT MeanCellSize(IPnt** size) override;
  HRESULT get_IsInteger(VARIANT_BOOL* integer) override;
  HRESULT get_NoDataValue(VARIANT* value) override;
  HRESULT put_NoDataValue(VARIANT value) override;

  // ---- IRasterDataset ----
  HRESULT get_Format(BSTR* format) override;
  HRESULT get_SensorType(BSTR* sensor) override;
  HRESULT get_CompressionType(BSTR* compression) override;
  HRESULT get_CanCopyData(VARIANT_BOOL* can) override;
  HRESULT ReservedDataset6() override { return E_FAIL; }
  HRESULT ReservedDataset8(VARIANT argument) override;
  HRESULT get_CompleteName(BSTR* name) override;

  // ---- IRawPixels, IRawBlocks ----
  HRESULT Read(IPnt* top_left, IPixelBlock* block) override;
  HRESULT Write(IPnt*, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return S_OK; }

  // ---- IRasterBandImpl ----
  HRESULT HasHistogram(VARIANT_BOOL* has) override;
  HRESULT HasUniqueValues(VARIANT_BOOL* has) override;
  HRESULT ComputeUniqueValues(IUniqueValues** values) override;

  // ---- IRasterBandEdit ----
  HRESULT AlterStatistics(IUnknown*) override { return S_FALSE; }
  HRESULT AlterHistogram(IUnknown*) override { return S_FALSE; }
  HRESULT ReservedBandEdit3() override { return E_NOTIMPL; }

  // ---- used by the dataset ----
  /// Sets the band up from its dataset: index, name, workspace, extents, geometry, pixel type
  /// and representation type; the dataset is held without a count. S_OK, or the failure of a
  /// question to the dataset.
  HRESULT InitializeBand(NetCDFRasterDataset* dataset, const qm::String& name, LONG index, IRasterInfo* info);
  LONG BandIndex() const;
  /// The statistics scan in a mode (1 statistics, 2 unique values) as the operations above run
  /// it (nothing is scanned again when what the mode makes is held): the test build reaches the
  /// scan of a real band through it.
  HRESULT ScanStatistics(LONG mode);
  /// Gives the band `value` as its no-data value unless it holds that very value already (the
  /// same type and bits): every read gives every band the block's value, and most hold it.
  void GiveNoDataValue(const VARIANT& value);

  // The gridkit base reaches the object's own IUnknown.
  HRESULT OuterQueryInterface(REFIID iid, void** ppv) override { return DelegatingQueryInterface(iid, ppv); }
  ULONG InternalAddRef() override { return DelegatingAddRef(); }
  ULONG InternalRelease() override { return DelegatingRelease(); }

 private:
  ~NetCDFRasterBand() override;

  /// What the statistics functions are told of the band, with the references that keep its
  /// workspace and dataset alive for one call.
  struct HeldIdentity {
    ComPtr<IWorkspace> workspace;
    ComPtr<NetCDFRasterDataset> dataset;
    LONG band_index = 0;
    std::u16string band_name;
    BandIdentity Get() const;
  };
  HeldIdentity Identity();

  /// A reference only while the dataset is not being destroyed.
  bool TryReferenceDataset(IRasterDataset* dataset) override;
  /// The dataset with a reference; null without one.
  ComPtr<NetCDFRasterDataset> Dataset();

  mutable StateMutex mutex_;
  qm::Variant no_data_ GUARDED_BY(mutex_);  // every pixel-block read writes it
  LONG band_index_ GUARDED_BY(mutex_) = 0;
  ComPtr<IWorkspace> workspace_ GUARDED_BY(mutex_);
  // The statistics accumulator, unique values, attribute table and its flag; the functions
  // over it take StatisticsLock themselves.
  BandStatisticsState statistics_;
};

}  // namespace vexo
