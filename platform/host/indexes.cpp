/*
 * Registers an index collection that is permanently empty: its count is 0, so no position is in
 * range and get_Index clears a valid out pointer before it answers E_INVALIDARG.
 */
#include "host/indexes.h"

#include "com/object.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {

class Indexes final : public platform::Object<IIndexes> {
 public:
  HRESULT get_IndexCount(LONG* count) override { return platform::GiveValue(LONG{0}, count); }
  HRESULT get_Index(LONG, IIndex** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return E_INVALIDARG;
  }
};

HRESULT CreateIndexes(REFIID iid, void** ppv) { return platform::CreateObject<Indexes>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_Indexes, CreateIndexes);

}  // namespace
