#include "host/object_id_set.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "com/guard.h"
#include "com/object.h"
#include "com/safearray.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {

class ObjectIdSet final : public platform::Object<IObjectIdSet, IObjectIdSetSetup, IObjectIdSetAdd> {
 public:
  HRESULT Prepare(LONG, LONG count) override { return count < 0 ? E_INVALIDARG : S_OK; }

  HRESULT AddIds(VARIANT ids) override {
    return platform::Guard([&]() -> HRESULT {
      std::vector<int64_t> taken;
      if (!Collect(ids, taken)) return E_INVALIDARG;
      ids_.insert(ids_.end(), taken.begin(), taken.end());
      std::sort(ids_.begin(), ids_.end());
      ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
      return S_OK;
    });
  }

  HRESULT get_Count(LONG* count) override { return platform::GiveCount(ids_, count); }
  HRESULT get_Id(LONG index, LONGLONG* id) override { return platform::GiveElement(ids_, index, id); }

 private:
  static bool One(const VARIANT& v, std::vector<int64_t>& out) {
    if (v.vt == VT_I4) {
      out.push_back(v.lVal);
      return true;
    }
    if (v.vt == VT_I8) {
      out.push_back(v.llVal);
      return true;
    }
    return false;
  }

  static bool Collect(const VARIANT& ids, std::vector<int64_t>& out) {
    const VARIANT& v = (ids.vt == (VT_VARIANT | VT_BYREF) && ids.pvarVal) ? *ids.pvarVal : ids;
    if ((v.vt & VT_ARRAY) == 0) return One(v, out);
    SAFEARRAY* array = v.parray;
    if (array == nullptr || SafeArrayGetDim(array) != 1) return false;
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) return false;
    const VARTYPE element = v.vt & VT_TYPEMASK;
    for (LONG i = low; i <= high; ++i) {
      if (element == VT_VARIANT) {
        VARIANT item;
        VariantInit(&item);
        if (FAILED(SafeArrayGetElement(array, &i, &item))) return false;
        const bool ok = One(item, out);
        VariantClear(&item);
        if (!ok) return false;
      } else if (element == VT_I4) {
        LONG item = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &item))) return false;
        out.push_back(item);
      } else if (element == VT_I8) {
        LONGLONG item = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &item))) return false;
        out.push_back(item);
      } else {
        return false;
      }
    }
    return true;
  }

  std::vector<int64_t> ids_;
};

HRESULT CreateObjectIdSet(REFIID iid, void** ppv) { return platform::CreateObject<ObjectIdSet>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_ObjectIdSet, CreateObjectIdSet);

}  // namespace

HRESULT AddIdList(IObjectIdSetAdd* set, const std::vector<int64_t>& ids) {
  if (ids.empty()) return S_OK;
  VARIANT list;
  VariantInit(&list);
  list.vt = VT_ARRAY | VT_I8;
  list.parray = SafeArrayCreateVector(VT_I8, 0, static_cast<ULONG>(ids.size()));
  if (list.parray == nullptr) return E_OUTOFMEMORY;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(list.parray, &data);
  if (SUCCEEDED(hr)) {
    std::copy(ids.begin(), ids.end(), static_cast<LONGLONG*>(data));
    (void)SafeArrayUnaccessData(list.parray);
    hr = set->AddIds(list);
  }
  (void)VariantClear(&list);
  return hr;
}
