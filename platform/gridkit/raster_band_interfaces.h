// Further host interfaces of raster bands: the band's working interface, its edits of the
// statistics and histogram, and its private mask. Operations keep the order in which the
// host lists them; the host's operations that nothing here calls hold their place under a
// Reserved name.
#pragma once

#include "com/variant.h"

struct IUniqueValues;

/// The host raster library's working interface of a band.
struct IRasterBandImpl : IUnknown {
  static constexpr IID iid = make_guid("{C86BCE16-FAB5-429D-AFC8-6B706804577E}");
  virtual HRESULT HasHistogram(VARIANT_BOOL* has) = 0;              // 1
  virtual HRESULT HasUniqueValues(VARIANT_BOOL* has) = 0;           // 2
  virtual HRESULT ComputeUniqueValues(IUniqueValues** values) = 0;  // 3
  /// A no-data value for the band into `value` (replaced): one the band's pixels can take
  /// for their missing cells. E_POINTER.
  virtual HRESULT ComputeNoDataValue(VARIANT* value) = 0;  // 4

 protected:
  ~IRasterBandImpl() = default;
};

/// Replacing a band's statistics and histogram.
struct IRasterBandEdit : IUnknown {
  static constexpr IID iid = make_guid("{0AB74C4D-7574-440E-B45A-2A36F22C57C8}");
  virtual HRESULT AlterStatistics(IUnknown* statistics) = 0;  // 1
  virtual HRESULT AlterHistogram(IUnknown* histogram) = 0;    // 2
  virtual HRESULT ReservedBandEdit3() = 0;                    // 3

 protected:
  ~IRasterBandEdit() = default;
};

/// The host's private mask interface of bands (the stand-in declares none of its operations,
/// since nothing calls them).
struct IRasterMaskPrivate : IUnknown {
  static constexpr IID iid = make_guid("{72AE6640-C0B7-43A1-A4C2-443BCD36F612}");

 protected:
  ~IRasterMaskPrivate() = default;
};
