// The host's query filter: a where clause, a spatial restriction (0 for none) and copies
// through IClone.
#include "host/query_filter.h"

#include <string>

#include "com/bstr.h"
#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {

class QueryFilter final : public platform::Object<IQueryFilter, ISpatialFilter, IClone> {
 public:
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT get_WhereClause(BSTR* where) override {
    if (!where) return E_POINTER;
    *where = SysAllocString(std::u16string_view(where_));
    return *where ? S_OK : E_OUTOFMEMORY;
  }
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
    *restriction = restriction_;
    return S_OK;
  }
  HRESULT put_SpatialRestriction(LONG restriction) override {
    restriction_ = restriction;
    return S_OK;
  }

  HRESULT Clone(IClone** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    ComPtr<IClone> twin = platform::MakeObject<IClone, QueryFilter>();
    if (!twin) return E_OUTOFMEMORY;
    auto* filter = static_cast<QueryFilter*>(twin.get());
    filter->where_ = where_;
    filter->restriction_ = restriction_;
    *copy = twin.Detach();
    return S_OK;
  }

 private:
  std::u16string where_;
  LONG restriction_ = 0;
};

HRESULT CreateQueryFilter(REFIID iid, void** ppv) { return platform::CreateObject<QueryFilter>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_QueryFilter, CreateQueryFilter);

}  // namespace
