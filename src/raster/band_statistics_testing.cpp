// Test builds only: a band whose statistics, unique-value and attribute-table operations
// forward to the band-statistics functions exactly as a raster band does, for what a real band
// never is (a band without workspace or dataset, a view its dataset would refuse, a set-up run
// again on a band in use); and the scans of either kind of band.
#ifdef NIMBARA_TEST_API

#include <string>

#include "gridkit/raster_interfaces.h"
#include "nimbara/testing.h"
#include "raster/band_statistics_ops.h"
#include "raster/raster_band.h"
#include "server/unknown.h"

namespace vexo {
namespace {

// Answered only by the stand-in, so the test functions below can find it behind a band.
struct IStatisticsTestBand : IUnknown {
  static constexpr IID iid = make_guid("{5D0C7A41-93E2-4F1B-A7C6-2E8B51D03F94}");

 protected:
  ~IStatisticsTestBand() = default;
};

class StatisticsTestBand final : public Unknown,
                                 public Exposed<StatisticsTestBand, IRasterBand>,
                                 public Exposed<StatisticsTestBand, IStatisticsTestBand> {
 public:
  StatisticsTestBand(IUnknown* outer, IUnknown* workspace, IUnknown* dataset, LONG band_index,
                     std::u16string_view band_name)
      : Unknown(outer), workspace_(workspace), dataset_(dataset), band_index_(band_index), band_name_(band_name) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid == IRasterBand::iid) return Hand(static_cast<IRasterBand*>(this), ppv);
    if (iid == IStatisticsTestBand::iid) return Hand(static_cast<IStatisticsTestBand*>(this), ppv);
    return Unknown::InternalQueryInterface(iid, ppv);
  }

  BandIdentity Identity() const { return {workspace_.get(), dataset_.get(), band_index_, band_name_}; }
  BandStatisticsState& held() { return held_; }

  // IRasterBand: the band's forwarding lines.
  HRESULT HasAttributeTable(VARIANT_BOOL* has) override { return BandHasAttributeTable(held_, Identity(), has); }
  HRESULT HasStatistics(VARIANT_BOOL* has) override { return BandHasStatistics(held_, has); }
  HRESULT HasColormap(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Statistics(IUnknown** statistics) override {
    return BandGetStatistics(held_, Identity(), statistics);
  }
  HRESULT ComputeStatisticsAndHistogram() override { return BandComputeStatisticsAndHistogram(held_, Identity()); }
  HRESULT get_Histogram(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_Colormap(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetAttributeTable(ITable** table) override { return BandGetAttributeTable(held_, Identity(), table); }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT get_ClassNames(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_RasterDataset(IRasterDataset**) override { return E_NOTIMPL; }
  HRESULT get_RepresentationType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RepresentationType(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT get_Bandname(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DirectlyOpened(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_DirectlyOpened(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  ~StatisticsTestBand() override { ReleaseBandStatistics(held_); }

  ComPtr<IUnknown> workspace_;
  ComPtr<IUnknown> dataset_;
  LONG band_index_;
  std::u16string band_name_;
  BandStatisticsState held_;
};

StatisticsTestBand* AsTestBand(IUnknown* band) {
  auto marker = QueryAs<IStatisticsTestBand>(band);
  if (!marker) return nullptr;
  // The caller keeps its own reference.
  return static_cast<StatisticsTestBand*>(static_cast<Exposed<StatisticsTestBand, IStatisticsTestBand>*>(marker.get()));
}

// The module's raster band behind an interface, or null; the caller keeps its own reference.
NetCDFRasterBand* AsRasterBand(IUnknown* band) {
  auto marker = QueryAs<INetCDFRasterBand>(band);
  if (!marker) return nullptr;
  return static_cast<NetCDFRasterBand*>(static_cast<Exposed<NetCDFRasterBand, INetCDFRasterBand>*>(marker.get()));
}

}  // namespace
}  // namespace vexo

namespace vexo::testing {

IRasterBand* CreateStatisticsBand(IUnknown* workspace, IUnknown* dataset, LONG band_index,
                                  std::u16string_view band_name) {
  try {
    auto band = MakeInternal<StatisticsTestBand>(workspace, dataset, band_index, band_name);
    IRasterBand* out = nullptr;
    band->NonDelegatingUnknown()->QueryInterface(IRasterBand::iid, reinterpret_cast<void**>(&out));
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT BandComputeStatistics(IUnknown* band, LONG mode) {
  if (NetCDFRasterBand* real = AsRasterBand(band)) return real->ScanStatistics(mode);
  StatisticsTestBand* b = AsTestBand(band);
  return b ? ComputeBandStatistics(b->held(), b->Identity(), mode) : E_INVALIDARG;
}

HRESULT BandHasUniqueValues(IUnknown* band, VARIANT_BOOL* has) {
  if (const auto real = QueryAs<IRasterBandImpl>(band)) return real->HasUniqueValues(has);
  StatisticsTestBand* b = AsTestBand(band);
  return b ? vexo::BandHasUniqueValues(b->held(), b->Identity(), has) : E_INVALIDARG;
}

HRESULT BandComputeUniqueValues(IUnknown* band, IUniqueValues** unique_values) {
  if (const auto real = QueryAs<IRasterBandImpl>(band)) return real->ComputeUniqueValues(unique_values);
  StatisticsTestBand* b = AsTestBand(band);
  return b ? vexo::BandComputeUniqueValues(b->held(), b->Identity(), unique_values) : E_INVALIDARG;
}

HRESULT ResetBandStatistics(IUnknown* band) {
  StatisticsTestBand* b = AsTestBand(band);
  if (b == nullptr) return E_INVALIDARG;
  vexo::ResetBandStatistics(b->held());
  return S_OK;
}

}  // namespace vexo::testing

#endif  // NIMBARA_TEST_API
