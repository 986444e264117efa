// The data-access library's filter helpers: which filters restrict the rows, and copies that
// the caller may change without changing the filter copied.
#include <gtest/gtest.h>

#include <functional>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/object.h"
#include "host/geometry.h"
#include "host/features.h"
#include "host/object_id_set.h"
#include "host/out_values.h"
#include "host/query_filter.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "storekit/cursor_util.h"

namespace {

// Each call makes a new object, so that what one case sets on its filter cannot reach another.
ComPtr<IQueryFilter> NewFilter() {
  ComPtr<IQueryFilter> filter;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  return filter;
}

std::u16string Where(IQueryFilter* filter) {
  qm::BString where;
  EXPECT_EQ(filter->get_WhereClause(where.put()), S_OK);
  return std::u16string(where.view());
}

// A query filter without the clone interface.
class Uncopyable final : public platform::Object<IQueryFilter> {
 public:
  // The answers restrict nothing: all sub-fields and an empty where clause. The setters accept a
  // text and drop it. Only IQueryFilter is implemented, so asking this object for a spatial
  // filter, an id set or a copy finds nothing.
  HRESULT get_SubFields(BSTR* names) override { return platform::GiveText(u"*", names); }
  HRESULT put_SubFields(BSTR) override { return S_OK; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT get_WhereClause(BSTR* where) override { return platform::GiveText(u"", where); }
  HRESULT put_WhereClause(BSTR) override { return S_OK; }
};

TEST(StorekitFilters, WhatRestrictsTheRows) {
  using Make = std::function<void(IQueryFilter*)>;
  // Each row starts from a new filter and sets one thing, so a wrong answer points at that one
  // setting. Sub-fields choose columns and not rows, hence false; a where clause, a spatial
  // restriction, an envelope or a set of ids each suffice alone.
  const struct {
    const char* label;
    Make make;
    bool restrictive;
  } rows[] = {
      {"a new filter", [](IQueryFilter*) {}, false},
      {"sub-fields only", [](IQueryFilter* f) { f->put_SubFields(qm::BString(u"FID").get()); }, false},
      {"a where clause", [](IQueryFilter* f) { f->put_WhereClause(qm::BString(u"v > 1").get()); }, true},
      {"a spatial restriction",
       [](IQueryFilter* f) { QueryAs<ISpatialFilter>(f)->put_SpatialRestriction(3); }, true},
      {"an envelope",
       [](IQueryFilter* f) {
         // The local pointer ends with the lambda, so the filter must hold its own reference to
         // the envelope when it is examined later. The same goes for the id set below.
         ComPtr<IEnvelope> box;
         qm::QmCreateInstance(CLSID_Envelope, box.put());
         box->PutCoords(0, 0, 1, 1);
         QueryAs<ISpatialFilterGeometry>(f)->putref_Geometry(box.get());
       },
       true},
      {"object ids",
       [](IQueryFilter* f) {
         ComPtr<IObjectIdSetAdd> ids;
         qm::QmCreateInstance(CLSID_ObjectIdSet, ids.put());
         ids->AddIds(qm::Variant::I4(2));
         QueryAs<IQueryFilterDefinition>(f)->putref_ObjectIdSet(ids.get());
       },
       true},
  };
  for (const auto& row : rows) {
    const ComPtr<IQueryFilter> filter = NewFilter();
    row.make(filter.get());
    EXPECT_EQ(storekit::IsFilterRestrictive(filter.get()), row.restrictive) << row.label;
  }
  // No filter at all means all rows, so callers may pass null without a check of their own.
  EXPECT_FALSE(storekit::IsFilterRestrictive(nullptr));
  // The missing optional interfaces must count as no restriction, not as an error.
  EXPECT_FALSE(storekit::IsFilterRestrictive(platform::MakeObject<IQueryFilter, Uncopyable>().get()));
}

TEST(StorekitFilters, CloneFilterGivesAnIndependentCopy) {
  const ComPtr<IQueryFilter> filter = NewFilter();
  filter->put_WhereClause(qm::BString(u"v > 1").get());
  ComPtr<IQueryFilter> copy;
  ASSERT_EQ(storekit::CursorUtil::CloneFilter(filter.get(), copy.put()), S_OK);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), filter.get());
  EXPECT_EQ(Where(copy.get()), u"v > 1");
  // The copy is changed in both texts and the original is then read again; a copy that shared its
  // state would show "v < 0" or "FID" there. The "*" expected below was never set by the test, so
  // it is what a new filter starts with.
  copy->put_WhereClause(qm::BString(u"v < 0").get());
  copy->put_SubFields(qm::BString(u"FID").get());
  EXPECT_EQ(Where(filter.get()), u"v > 1") << "the copy is the caller's own";
  qm::BString fields;
  filter->get_SubFields(fields.put());
  EXPECT_EQ(fields.view(), u"*");

  ComPtr<IQueryFilter> fresh;
  // Null in still gives an object out, so a caller can put its own where clause on the result
  // without telling the two cases apart.
  ASSERT_EQ(storekit::CursorUtil::CloneFilter(nullptr, fresh.put()), S_OK);
  ASSERT_TRUE(fresh) << "no filter: a new empty one";
  EXPECT_EQ(Where(fresh.get()), u"");

  ComPtr<IQueryFilter> none;
  // A filter that cannot be copied gives E_FAIL and no object. Handing back the original instead
  // would let the caller's changes reach it.
  EXPECT_EQ(storekit::CursorUtil::CloneFilter(platform::MakeObject<IQueryFilter, Uncopyable>().get(), none.put()),
            E_FAIL);
  EXPECT_FALSE(none);
  EXPECT_EQ(storekit::CursorUtil::CloneFilter(filter.get(), nullptr), E_POINTER);
}

}  // namespace
