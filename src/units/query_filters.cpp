// Query-filter questions of NetCDFUtil: whether a filter restricts anything, and a filter of
// one's own (a copy of the given one, or a new empty one).
#include "com/com_ptr.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"

namespace vexo {

/// VARIANT_TRUE when the filter's where clause is not empty or, failing that, its spatial form
/// reports a restriction (a non-zero value). S_OK, also for a null object; E_FAIL for an
/// object that is no query filter.
HRESULT NetCDFUtil::GetObjectName(IUnknown* object, VARIANT_BOOL* named) {
  return Boundary([&]() -> HRESULT {
    CheckOut(named);
    *named = VARIANT_FALSE;
    if (object == nullptr) return S_OK;
    ComPtr<IQueryFilter> filter = QueryAs<IQueryFilter>(object);
    if (!filter) return E_FAIL;
    qm::BString where;
    if (SUCCEEDED(filter->get_WhereClause(where.put())) && !where.IsEmpty()) {
      *named = VARIANT_TRUE;
      return S_OK;
    }
    if (ComPtr<ISpatialFilter> spatial = QueryAs<ISpatialFilter>(object)) {
      LONG restriction = 0;
      if (SUCCEEDED(spatial->get_SpatialRestriction(&restriction)) && restriction != 0) *named = VARIANT_TRUE;
    }
    return S_OK;
  });
}

/// A copy of the filter made through its IClone, or for a null object a new host query
/// filter; handed out as IQueryFilter, owned by the caller. E_FAIL when the object cannot be
/// copied or the copy is no query filter; the creation's failure code otherwise.
HRESULT NetCDFUtil::GetOwnerName(IUnknown* object, IUnknown** name_object) {
  return Boundary([&]() -> HRESULT {
    InitOut(name_object);
    ComPtr<IUnknown> source;
    if (object != nullptr) {
      ComPtr<IClone> clone = QueryAs<IClone>(object);
      ComPtr<IClone> copy;
      if (!clone || FAILED(clone->Clone(copy.put())) || !copy) return E_FAIL;
      source = QueryAs<IUnknown>(copy.get());
    } else {
      const HRESULT created = qm::QmCreateInstance(CLSID_QueryFilter, CLSCTX_ALL, IUnknown::iid, source.put_void());
      if (FAILED(created)) return created;
    }
    ComPtr<IQueryFilter> filter = QueryAs<IQueryFilter>(source.get());
    if (!filter) return E_FAIL;
    *name_object = filter.Detach();
    return S_OK;
  });
}

}  // namespace vexo
