// The host's query filter: a where clause, the sub-fields, an object-id set, a spatial
// restriction (0 for none) and deep copies through IClone.
#include "host/query_filter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/object.h"
#include "host/object_id_set.h"
#include "host/spatial_filter_part.h"
#include "qmbase/create_instance.h"

namespace {

// A new set holding the ids of `source`; null when it cannot be made.
ComPtr<IUnknown> CopyIdSet(IUnknown* source) {
  const auto ids = QueryAs<IObjectIdSet>(source);
  ComPtr<IObjectIdSetAdd> copy;
  if (!ids || FAILED(qm::QmCreateInstance(CLSID_ObjectIdSet, copy.put()))) return nullptr;
  LONG count = 0;
  ids->get_Count(&count);
  // A negative count becomes 0 here; cast directly to size_t it would ask for an enormous vector.
  std::vector<int64_t> held(static_cast<size_t>(std::max<LONG>(count, 0)));
  for (LONG i = 0; i < count; ++i) {
    LONGLONG id = 0;
    if (FAILED(ids->get_Id(i, &id))) return nullptr;
    held[static_cast<size_t>(i)] = id;
  }
  // The ids are added in one call after all have been read. A failure gives null, and the partly
  // made set goes with its ComPtr.
  if (FAILED(AddIdList(copy.get(), held))) return nullptr;
  return copy.As<IUnknown>();
}

// One object answers both the plain and the spatial filter interfaces, so they share the same
// where clause, sub-fields and id set. It has no lock of its own.
class QueryFilter final
    : public platform::Object<IQueryFilter, ISpatialFilter, IClone, IQueryFilterDefinition, platform::SpatialFilterPart> {
 public:
  HRESULT get_SubFields(BSTR* names) override { return Give(sub_fields_, names); }
  HRESULT put_SubFields(BSTR names) override {
    sub_fields_ = std::u16string(BstrView(names));
    return S_OK;
  }
  HRESULT Reserved1() override { return E_NOTIMPL; }  // of the spatial form
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT get_WhereClause(BSTR* where) override { return Give(where_, where); }
  HRESULT put_WhereClause(BSTR where) override {
    where_ = std::u16string(BstrView(where));
    return S_OK;
  }

  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT get_SpatialRestriction(LONG* restriction) override {
    if (!restriction) return E_POINTER;
    *restriction = ids_ || HasGeometry() ? 1 : restriction_;
    return S_OK;
  }
  HRESULT put_SpatialRestriction(LONG restriction) override {
    restriction_ = restriction;
    return S_OK;
  }

  // Keeps a reference, not a copy, so ids the caller adds to the set later belong to the filter
  // too. Null removes the set; an object that is not an id set is refused and the earlier one
  // stays.
  HRESULT putref_ObjectIdSet(IUnknown* ids) override {
    if (ids != nullptr && !QueryAs<IObjectIdSet>(ids)) return E_INVALIDARG;
    ids_ = ComPtr<IUnknown>(ids);
    return S_OK;
  }
  HRESULT get_ObjectIdSet(IUnknown** ids) override {
    if (!ids) return E_POINTER;
    *ids = nullptr;
    // CopyTo gives the caller a reference of its own. Having no id set is not an error: the out
    // stays null with S_OK.
    if (ids_) ids_.CopyTo(ids);
    return S_OK;
  }

  HRESULT Clone(IClone** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    // The twin is filled while this ComPtr owns it and given out only when complete, so each early
    // return releases a half-filled copy.
    ComPtr<IClone> twin = platform::MakeObject<IClone, QueryFilter>();
    if (!twin) return E_OUTOFMEMORY;
    // The downcast holds because the object was made as a QueryFilter just above.
    auto* filter = static_cast<QueryFilter*>(twin.get());
    filter->where_ = where_;
    filter->sub_fields_ = sub_fields_;
    filter->restriction_ = restriction_;
    if (!CopySpatialPartTo(*filter)) return E_OUTOFMEMORY;
    if (ids_) {
      filter->ids_ = CopyIdSet(ids_.get());  // the copy's set is its own
      if (!filter->ids_) return E_OUTOFMEMORY;
    }
    *copy = twin.Detach();
    return S_OK;
  }

 private:
  // Gives a new BSTR that the caller must free, so later changes to the filter do not affect it.
  static HRESULT Give(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(std::u16string_view(text));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  std::u16string where_;
  // A new filter names all fields until put_SubFields replaces this text.
  std::u16string sub_fields_ = u"*";
  LONG restriction_ = 0;
  ComPtr<IUnknown> ids_;
};

HRESULT CreateQueryFilter(REFIID iid, void** ppv) { return platform::CreateObject<QueryFilter>(iid, ppv); }
// Registers the creator for the class id during static initialization.
const bool registered = qm::RegisterHostClass(CLSID_QueryFilter, CreateQueryFilter);

}  // namespace
