// The host's selection set: the object ids of the rows a filter selected from a table, and
// searches over those rows through the same table.
#pragma once

#include "com/variant.h"
#include "host/table.h"

inline constexpr CLSID CLSID_SelectionSet = make_guid("{EB75FC9A-485C-11D4-9F52-00C04F79927C}");

/// Operation positions are the stand-in's choice.
struct ISelectionSetInit : IUnknown {
  static constexpr IID iid = make_guid("{F87875E1-D8B4-11D1-89EA-006097AFF44E}");
  /// Selects the rows `filter` lets through (all for a null filter) by the table's own search
  /// and keeps their ids; the type, option and workspace are kept as given. E_POINTER for a
  /// null table, E_UNEXPECTED for a second call; the search's failure otherwise.
  virtual HRESULT Init(ITable* table, IQueryFilter* filter, LONG type, LONG option, IWorkspace* workspace) = 0;  // 1

 protected:
  ~ISelectionSetInit() = default;
};

struct ISelectionSet : IUnknown {
  static constexpr IID iid = make_guid("{F7AD47D1-D55E-11D1-8882-0000F877762D}");
  virtual HRESULT get_Count(LONG* count) = 0;  // 1
  /// The id at `index`, ascending; E_INVALIDARG outside 0..count-1.
  virtual HRESULT get_Id(LONG index, LONG* id) = 0;  // 2
  /// The selected rows that `filter` also lets through, by the table's search (a copy of the
  /// filter restricted to the kept ids).
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;  // 3

 protected:
  ~ISelectionSet() = default;
};
