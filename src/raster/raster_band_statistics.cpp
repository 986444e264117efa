// The band operations that answer the host's statistics, unique-value and attribute-table
// questions. The statistics scan and the attribute table are not built yet: each of these
// answers E_NOTIMPL (pointer outs cleared) until they are wired to the band statistics, and
// HasStatistics reports that no statistics are held.
#include "raster/raster_band.h"
#include "server/boundary.h"

namespace vexo {

HRESULT NetCDFRasterBand::HasAttributeTable(VARIANT_BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = VARIANT_FALSE;
  return E_NOTIMPL;
}

/// VARIANT_FALSE: the band holds no statistics; E_POINTER.
HRESULT NetCDFRasterBand::HasStatistics(VARIANT_BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = VARIANT_FALSE;
  return S_OK;
}

HRESULT NetCDFRasterBand::get_Statistics(IUnknown** statistics) {
  return Boundary([&]() -> HRESULT {
    InitOut(statistics);
    return E_NOTIMPL;
  });
}

HRESULT NetCDFRasterBand::ComputeStatisticsAndHistogram() { return E_NOTIMPL; }

HRESULT NetCDFRasterBand::GetAttributeTable(ITable** table) {
  return Boundary([&]() -> HRESULT {
    InitOut(table);
    return E_NOTIMPL;
  });
}

HRESULT NetCDFRasterBand::HasUniqueValues(VARIANT_BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = VARIANT_FALSE;
  return E_NOTIMPL;
}

HRESULT NetCDFRasterBand::ComputeUniqueValues(IUniqueValues** values) {
  return Boundary([&]() -> HRESULT {
    InitOut(values);
    return E_NOTIMPL;
  });
}

}  // namespace vexo
