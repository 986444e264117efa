/*
 * Tests whether a query filter narrows a search and hands out filter copies, asking the filter for
 * a second interface where IQueryFilter is not enough.
 */
#include "storekit/cursor_util.h"

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guard.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"

namespace storekit {

bool IsFilterRestrictive(IQueryFilter* filter) {
  if (filter == nullptr) return false;
  BSTR where = nullptr;
  const bool has_where = SUCCEEDED(filter->get_WhereClause(&where)) && SysStringLen(where) > 0;
  // Runs on both outcomes; has_where is settled first because the length is read from this BSTR.
  SysFreeString(where);
  if (has_where) return true;
  const auto spatial = QueryAs<ISpatialFilter>(filter);
  LONG restriction = 0;
  return spatial && SUCCEEDED(spatial->get_SpatialRestriction(&restriction)) && restriction != 0;
}

HRESULT CursorUtil::CloneFilter(IQueryFilter* filter, IQueryFilter** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  return platform::Guard([&]() -> HRESULT {
    if (filter == nullptr) return qm::QmCreateInstance(CLSID_QueryFilter, copy);
    const auto clone = QueryAs<IClone>(filter);
    ComPtr<IClone> twin;
    if (!clone || FAILED(clone->Clone(twin.put())) || !twin) return E_FAIL;
    // The clone arrives as IClone, so it must be asked for IQueryFilter; Detach then passes that
    // reference on to the caller.
    ComPtr<IQueryFilter> made = twin.As<IQueryFilter>();
    if (!made) return E_FAIL;
    *copy = made.Detach();
    return S_OK;
  });
}

}  // namespace storekit
