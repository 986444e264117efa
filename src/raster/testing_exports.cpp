// Test builds only: the raster folder's entries of the module's test interface.
#ifdef NIMBARA_TEST_API

#include "nimbara/testing.h"
#include "raster/enum_netcdf_rasters.h"
#include "server/boundary.h"

// Builds an enumerator over the given dataset and band names and returns it, or null when anything
// throws, because the boundary's HRESULT is dropped.
IUnknown* vexo::testing::MakeBandNameEnumerator(LONG mode, IDatasetName* dataset_name,
                                                const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
  IUnknown* out = nullptr;
  (void)Boundary([&]() -> HRESULT {
    const ComPtr<EnumNetCDFRasters> enumerator = MakeInternal<EnumNetCDFRasters>(mode, dataset_name);
    for (const auto& [dataset, band] : entries) enumerator->AddBandEntry(qm::String(dataset), qm::String(band));
    out = enumerator->NonDelegatingUnknown();
    // The local pointer drops its reference when the lambda returns, so the caller needs one.
    out->AddRef();
    return S_OK;
  });
  return out;
}
#endif
