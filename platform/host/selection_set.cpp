#include "host/selection_set.h"

#include <cstdint>
#include <new>
#include <vector>

#include "com/guard.h"
#include "com/object.h"
#include "host/object_id_set.h"
#include "host/out_values.h"
#include "host/query_filter.h"
#include "qmbase/create_instance.h"

namespace {

class SelectionSet final : public platform::Object<ISelectionSet, ISelectionSetInit> {
 public:
  HRESULT Init(ITable* table, IQueryFilter* filter, LONG, LONG, IWorkspace*) override {
    if (table == nullptr) return E_POINTER;
    if (table_) return E_UNEXPECTED;
    return platform::Guard([&]() -> HRESULT {
      ComPtr<ICursor> cursor;
      HRESULT hr = table->SearchRows(filter, VARIANT_TRUE, cursor.put());
      if (FAILED(hr)) return hr;
      if (!cursor) return E_FAIL;
      std::vector<LONG> ids;
      for (;;) {
        ComPtr<IRow> row;
        hr = cursor->NextRow(row.put());
        if (FAILED(hr)) return hr;
        if (hr != S_OK || !row) break;
        LONG id = 0;
        if (FAILED(hr = row->get_OID(&id))) return hr;
        ids.push_back(id);
      }
      ids_ = std::move(ids);
      table_ = ComPtr<ITable>(table);
      return S_OK;
    });
  }

  HRESULT get_Count(LONG* count) override { return platform::GiveCount(ids_, count); }
  HRESULT get_Id(LONG index, LONG* id) override { return platform::GiveElement(ids_, index, id); }

  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    if (cursor == nullptr) return E_POINTER;
    *cursor = nullptr;
    if (!table_) return E_UNEXPECTED;
    ComPtr<IQueryFilter> restricted;
    HRESULT hr = S_OK;
    if (filter != nullptr) {
      const auto clone = QueryAs<IClone>(filter);
      ComPtr<IClone> copy;
      if (!clone || FAILED(hr = clone->Clone(copy.put()))) return FAILED(hr) ? hr : E_INVALIDARG;
      restricted = copy.As<IQueryFilter>();
    } else {
      hr = qm::QmCreateInstance(CLSID_QueryFilter, restricted.put());
    }
    if (FAILED(hr)) return hr;
    if (!restricted) return E_FAIL;
    const auto definition = restricted.As<IQueryFilterDefinition>();
    if (!definition) return E_FAIL;
    // The filter's own ids, when it has some, narrow the selection.
    std::vector<LONG> wanted = ids_;
    ComPtr<IUnknown> own;
    if (SUCCEEDED(definition->get_ObjectIdSet(own.put())) && own) {
      const auto own_ids = own.As<IObjectIdSet>();
      LONG count = 0;
      if (!own_ids || FAILED(own_ids->get_Count(&count))) return E_INVALIDARG;
      std::vector<LONG> both;
      for (LONG i = 0, j = 0; i < count && static_cast<size_t>(j) < wanted.size();) {
        LONGLONG id = 0;
        own_ids->get_Id(i, &id);
        if (id < wanted[static_cast<size_t>(j)]) {
          ++i;
        } else if (id > wanted[static_cast<size_t>(j)]) {
          ++j;
        } else {
          both.push_back(wanted[static_cast<size_t>(j)]);
          ++i;
          ++j;
        }
      }
      wanted = std::move(both);
    }
    ComPtr<IObjectIdSetAdd> set;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_ObjectIdSet, set.put()))) return hr;
    if (FAILED(hr = AddIdList(set.get(), std::vector<int64_t>(wanted.begin(), wanted.end())))) return hr;
    if (FAILED(hr = definition->putref_ObjectIdSet(set.As<IUnknown>().get()))) return hr;
    return table_->SearchRows(restricted.get(), recycling, cursor);
  }

 private:
  ComPtr<ITable> table_;
  std::vector<LONG> ids_;
};

HRESULT CreateSelectionSet(REFIID iid, void** ppv) { return platform::CreateObject<SelectionSet>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_SelectionSet, CreateSelectionSet);

}  // namespace
