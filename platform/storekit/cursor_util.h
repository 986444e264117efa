// The data-access library's query-filter helpers: whether a filter restricts the rows, and a
// copy of a filter that the caller may change.
#pragma once

#include "com/types.h"
#include "host/query_filter.h"

namespace storekit {

/// Whether `filter` restricts the rows a search gives: its where clause is not empty or,
/// failing that, its spatial form reports a restriction (a geometry or object ids). False for
/// no filter and for a filter whose questions fail.
NIMBARA_PLATFORM_API bool IsFilterRestrictive(IQueryFilter* filter);

class NIMBARA_PLATFORM_API CursorUtil {
 public:
  /// A copy of `filter` made through its clone interface, or a new empty filter for none,
  /// owned by the caller. E_POINTER; E_FAIL when the filter cannot be copied or the copy is
  /// no query filter; the creation's failure otherwise.
  static HRESULT CloneFilter(IQueryFilter* filter, IQueryFilter** copy);
};

}  // namespace storekit
