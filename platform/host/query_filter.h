// The host's query filter: the where clause that restricts the rows of a table, and the
// spatial restriction of its spatial form. Positions the module does not call are reserved
// and answer E_NOTIMPL; the setters after the getters serve the host's own code and tests.
#pragma once

#include "com/variant.h"
#include "host/property_set.h"

inline constexpr CLSID CLSID_QueryFilter = make_guid("{FDFEBD95-ED75-11D0-9A95-080009EC734B}");

struct IQueryFilter : IUnknown {
  static constexpr IID iid = make_guid("{FDFEBD93-ED75-11D0-9A95-080009EC734B}");
  /// The fields a search fetches: "*" (every field, the default) or names separated by
  /// commas; a search leaves the other fields of its rows null.
  virtual HRESULT get_SubFields(BSTR* names) = 0;    // 1
  virtual HRESULT put_SubFields(BSTR names) = 0;     // 2
  virtual HRESULT Reserved3() = 0;                   // 3
  /// A new copy of the where clause (empty when none is set).
  virtual HRESULT get_WhereClause(BSTR* where) = 0;  // 4
  virtual HRESULT put_WhereClause(BSTR where) = 0;   // 5

 protected:
  ~IQueryFilter() = default;
};

struct ISpatialFilter : IUnknown {
  static constexpr IID iid = make_guid("{FDFEBD94-ED75-11D0-9A95-080009EC734B}");
  virtual HRESULT Reserved1() = 0;  // 1
  virtual HRESULT Reserved2() = 0;  // 2
  virtual HRESULT Reserved3() = 0;  // 3
  virtual HRESULT Reserved4() = 0;  // 4
  virtual HRESULT Reserved5() = 0;  // 5
  virtual HRESULT Reserved6() = 0;  // 6
  virtual HRESULT Reserved7() = 0;  // 7
  virtual HRESULT Reserved8() = 0;  // 8
  virtual HRESULT Reserved9() = 0;  // 9
  /// The spatial restriction as a 32-bit value: 0 when the filter has none, 1 when it holds an
  /// object-id set (which restricts the rows as a spatial part would).
  virtual HRESULT get_SpatialRestriction(LONG* restriction) = 0;  // 10
  virtual HRESULT put_SpatialRestriction(LONG restriction) = 0;   // 11

 protected:
  ~ISpatialFilter() = default;
};

/// The filter's definition: the object ids it restricts the rows to.
struct IQueryFilterDefinition : IUnknown {
  static constexpr IID iid = make_guid("{4430BBBE-47B7-11D4-9F52-00C04F79927C}");
  /// Keeps `ids` (an object-id set, see host/object_id_set.h); null removes it. A clone of the
  /// filter copies the set.
  virtual HRESULT putref_ObjectIdSet(IUnknown* ids) = 0;   // 1
  /// The set kept (null with S_OK when none is).
  virtual HRESULT get_ObjectIdSet(IUnknown** ids) = 0;     // 2

 protected:
  ~IQueryFilterDefinition() = default;
};
