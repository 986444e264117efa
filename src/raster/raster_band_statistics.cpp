// The band operations that answer the host's statistics, unique-value and attribute-table
// questions: each forwards to the band-statistics function of the same name with what the band
// holds and what it is (its workspace, its dataset, its index and its name). The references the
// identity takes are held for the whole call, outside the statistics lock.
#include "raster/band_statistics_ops.h"
#include "raster/raster_band.h"
#include "raster/raster_dataset.h"

namespace vexo {

/// VARIANT_TRUE when the band's values are integers (the attribute-table flag); E_POINTER.
HRESULT NetCDFRasterBand::HasAttributeTable(VARIANT_BOOL* has) {
  const HeldIdentity band = Identity();
  return BandHasAttributeTable(statistics_, band.Get(), has);
}

/// VARIANT_TRUE when the band holds statistics; E_POINTER.
HRESULT NetCDFRasterBand::HasStatistics(VARIANT_BOOL* has) { return BandHasStatistics(statistics_, has); }

/// A new statistics object of the held figures, scanned first when none are held; S_OK with
/// null when none can be computed. E_POINTER.
HRESULT NetCDFRasterBand::get_Statistics(IUnknown** statistics) {
  const HeldIdentity band = Identity();
  return BandGetStatistics(statistics_, band.Get(), statistics);
}

/// Scans the band unless it holds statistics. Always S_OK.
HRESULT NetCDFRasterBand::ComputeStatisticsAndHistogram() {
  const HeldIdentity band = Identity();
  return BandComputeStatisticsAndHistogram(statistics_, band.Get());
}

/// The held attribute table, built first when HasAttributeTable has set the flag; E_FAIL without
/// one; E_POINTER.
HRESULT NetCDFRasterBand::GetAttributeTable(ITable** table) {
  const HeldIdentity band = Identity();
  return BandGetAttributeTable(statistics_, band.Get(), table);
}

/// VARIANT_TRUE when unique values are held or a scan makes them; E_POINTER.
HRESULT NetCDFRasterBand::HasUniqueValues(VARIANT_BOOL* has) {
  const HeldIdentity band = Identity();
  return BandHasUniqueValues(statistics_, band.Get(), has);
}

/// The held unique values, scanned first when none are held; null for floating-point values.
/// E_POINTER, else S_OK.
HRESULT NetCDFRasterBand::ComputeUniqueValues(IUniqueValues** values) {
  const HeldIdentity band = Identity();
  return BandComputeUniqueValues(statistics_, band.Get(), values);
}

HRESULT NetCDFRasterBand::ScanStatistics(LONG mode) {
  const HeldIdentity band = Identity();
  return ComputeBandStatistics(statistics_, band.Get(), mode);
}

}  // namespace vexo
