// The host's table sort: a table's rows ordered by a list of its fields.
#pragma once

#include "com/com_ptr.h"
#include "host/progress.h"
#include "host/table.h"

inline constexpr CLSID CLSID_TableSort = make_guid("{C4A1F2D6-58B3-4E07-A9C1-7D2E3B8F6A10}");

/// Rows of a table sorted ascending on the listed fields, the first field most significant;
/// nulls (and empty values) come first, numbers and dates by value, texts without regard to
/// case, rows equal on every field in the table's own order.
struct ITableSort : IUnknown {
  static constexpr IID iid = make_guid("{0F6B3A28-9D4E-4B71-8C25-E1A7D9C40B86}");
  /// The field names, separated by commas (blanks around a name are dropped). E_POINTER.
  virtual HRESULT put_Fields(BSTR fields) = 0;  // 1
  /// The table whose rows are sorted (the sort keeps a reference; null drops it).
  virtual HRESULT putref_Table(ITable* table) = 0;  // 2
  /// Reads and sorts the table's rows; `tracker` may be null. E_FAIL without a table; the
  /// table's search failure.
  virtual HRESULT Sort(ITrackCancel* tracker) = 0;  // 3
  /// A new cursor over the sorted rows, from the first; any number of times. E_POINTER;
  /// E_FAIL before a successful Sort.
  virtual HRESULT get_Rows(ICursor** rows) = 0;  // 4

 protected:
  ~ITableSort() = default;
};
