// The host's multidimensional view interfaces: a view of one netCDF file as a raster, a
// feature class or a table, with one selected index for every dimension outside its roles.
#pragma once

#include "com/variant.h"
#include "host/arrays.h"
#include "host/forward.h"

/// Selections of a view, shared by every kind of view.
struct IMDDatasetView : IUnknown {
  static constexpr IID iid = make_guid("{4656178F-0EDA-4446-9D51-900E96EFD27C}");
  virtual HRESULT SelectDimensionValue(BSTR dimension, VARIANT value) = 0;       // 1
  virtual HRESULT SelectDimensionIndex(BSTR dimension, LONG index) = 0;          // 2
  virtual HRESULT GetSelectedValue(BSTR dimension, VARIANT* value) = 0;          // 3
  virtual HRESULT GetSelectedIndex(BSTR dimension, LONG* index) = 0;             // 4
  virtual HRESULT GetSelectedDimensionNames(IStringArray** names) = 0;           // 5
  virtual HRESULT GetSelectedValues(IVariantArray** values) = 0;                 // 6
  virtual HRESULT GetSelectedIndices(ILongArray** indices) = 0;                  // 7
  virtual HRESULT ClearSelections() = 0;                                         // 8
  virtual HRESULT GetFreeDimensions(IStringArray** names) = 0;                   // 9

 protected:
  ~IMDDatasetView() = default;
};

/// A raster view: the variable and the dimensions that are x, y and the band.
struct IMDRasterDatasetView : IUnknown {
  static constexpr IID iid = make_guid("{08CEBFB9-DB3E-433B-BF80-84ADF3424FB0}");
  virtual HRESULT get_XDimension(BSTR* name) = 0;     // 1
  virtual HRESULT put_XDimension(BSTR name) = 0;      // 2
  virtual HRESULT get_YDimension(BSTR* name) = 0;     // 3
  virtual HRESULT put_YDimension(BSTR name) = 0;      // 4
  virtual HRESULT get_BandDimension(BSTR* name) = 0;  // 5
  virtual HRESULT put_BandDimension(BSTR name) = 0;   // 6
  virtual HRESULT get_Variable(BSTR* name) = 0;       // 7
  virtual HRESULT put_Variable(BSTR text) = 0;        // 8

 protected:
  ~IMDRasterDatasetView() = default;
};

/// A feature-class view: point coordinates, the variables that become fields and the
/// dimensions whose index combinations become features.
struct IMDFeatureClassView : IUnknown {
  static constexpr IID iid = make_guid("{F065307E-3ADF-4B57-B59D-4BA1465BB40C}");
  virtual HRESULT get_Variables(IStringArray** variables) = 0;       // 1
  virtual HRESULT put_Variables(IStringArray* variables) = 0;        // 2
  virtual HRESULT get_XName(BSTR* name) = 0;                         // 3
  virtual HRESULT put_XName(BSTR name) = 0;                          // 4
  virtual HRESULT get_YName(BSTR* name) = 0;                         // 5
  virtual HRESULT put_YName(BSTR name) = 0;                          // 6
  virtual HRESULT get_RowDimensions(IStringArray** dimensions) = 0;  // 7
  virtual HRESULT put_RowDimensions(IStringArray* dimensions) = 0;   // 8
  virtual HRESULT get_ZName(BSTR* name) = 0;                         // 9
  virtual HRESULT put_ZName(BSTR name) = 0;                          // 10
  virtual HRESULT get_MName(BSTR* name) = 0;                         // 11
  virtual HRESULT put_MName(BSTR name) = 0;                          // 12

 protected:
  ~IMDFeatureClassView() = default;
};

/// A table view: the variables that become fields and the dimensions whose index
/// combinations become rows.
struct IMDTableView : IUnknown {
  static constexpr IID iid = make_guid("{6C4F3247-039E-4D7B-A815-DF16A04B9827}");
  virtual HRESULT get_Variables(IStringArray** variables) = 0;       // 1
  virtual HRESULT put_Variables(IStringArray* variables) = 0;        // 2
  virtual HRESULT get_RowDimensions(IStringArray** dimensions) = 0;  // 3
  virtual HRESULT put_RowDimensions(IStringArray* dimensions) = 0;   // 4

 protected:
  ~IMDTableView() = default;
};
