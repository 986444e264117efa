// The host's raster-band name: the name of one band of a raster dataset, "DATASET\BAND", with
// the name of its dataset. Opening it opens the dataset and hands out the band of that name.
#pragma once

#include "host/names.h"

inline constexpr CLSID CLSID_RasterBandName = make_guid("{BC25E113-168B-11D2-8D25-0000F8780535}");

/// The band name's dataset name. Operation positions are the host's.
struct IRasterBandName : IUnknown {
  static constexpr IID iid = make_guid("{BC25E121-168B-11D2-8D25-0000F8780535}");
  /// The dataset name (counted), null when none is kept; E_POINTER.
  virtual HRESULT get_RasterDatasetName(IDatasetName** name) = 0;  // 1
  /// Keeps `name` (null forgets the kept one).
  virtual HRESULT putref_RasterDatasetName(IDatasetName* name) = 0;  // 2

 protected:
  ~IRasterBandName() = default;
};
