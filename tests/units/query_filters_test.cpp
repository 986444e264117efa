// Query-filter questions of NetCDFUtil: whether a filter restricts anything, and a filter of
// one's own, over the host's stand-in query filter.
#include <gtest/gtest.h>

#include "host/query_filter.h"
#include "host/arrays.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Builds a filter with both parts set explicitly, so that a row can vary one while the other stays
// at its empty value, u"" or 0.
ComPtr<IQueryFilter> Filter(const char16_t* where, LONG restriction) {
  ComPtr<IQueryFilter> filter;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  filter->put_WhereClause(Bstr(std::u16string_view(where)).get());
  // The restriction is set through a second interface of the same object, so the filter returned
  // carries it too.
  QueryAs<ISpatialFilter>(filter.get())->put_SpatialRestriction(restriction);
  return filter;
}

// Gives an empty text both for an object without IQueryFilter and for a filter with an empty
// clause. A test that must tell these apart has to check the interface itself.
std::u16string WhereOf(IUnknown* object) {
  auto filter = QueryAs<IQueryFilter>(object);
  qm::BString where;
  if (filter) filter->get_WhereClause(where.put());
  return std::u16string(where.view());
}

class QueryFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
  }
  ComPtr<INetCDFUtilImpl> util_;
};

TEST_F(QueryFilters, AFilterRestrictsByItsWhereClauseOrItsSpatialPart) {
  struct Case {
    const char* label;
    const char16_t* where;
    LONG restriction;
    VARIANT_BOOL named;
  };
  // The four rows cover each combination of the two parts: either one is enough for true, and only
  // a filter with neither gives false.
  const Case cases[] = {
      {"neither", u"", 0, VARIANT_FALSE},
      {"a where clause", u"depth > 5", 0, VARIANT_TRUE},
      {"a spatial restriction", u"", 3, VARIANT_TRUE},
      {"both", u"depth > 5", 3, VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VARIANT_BOOL named = 7;
    EXPECT_EQ(util_->GetObjectName(Filter(c.where, c.restriction).get(), &named), S_OK);
    EXPECT_EQ(named, c.named);
  }
  // No filter means no restriction, which is a successful false; the true starting value shows
  // that it was written.
  VARIANT_BOOL named = VARIANT_TRUE;
  EXPECT_EQ(util_->GetObjectName(nullptr, &named), S_OK);
  EXPECT_EQ(named, VARIANT_FALSE);
  // An object that is no query filter.
  ComPtr<IPropertySet> other;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, other.put()), S_OK);
  // A non-null object of the wrong kind is an error, unlike null. Only the result code is checked
  // here, not the flag.
  EXPECT_EQ(util_->GetObjectName(other.get(), &named), E_FAIL);
  EXPECT_EQ(util_->GetObjectName(nullptr, nullptr), E_POINTER);
}

TEST_F(QueryFilters, AFilterOfOnesOwnIsACopyOrANewEmptyFilter) {
  auto original = Filter(u"depth > 5", 0);
  ComPtr<IUnknown> copy;
  ASSERT_EQ(util_->GetOwnerName(original.get(), copy.put()), S_OK);
  ASSERT_TRUE(copy);
  EXPECT_EQ(WhereOf(copy.get()), u"depth > 5");
  // A copy, not the same object: changing it leaves the original alone.
  QueryAs<IQueryFilter>(copy.get())->put_WhereClause(Bstr(u"depth < 2").get());
  // If both pointers led to one object, this would read "depth < 2".
  EXPECT_EQ(WhereOf(original.get()), u"depth > 5");

  // A null source is no error: it yields a new filter. The interface is checked before the clause,
  // because WhereOf would also return an empty text for some other object.
  ComPtr<IUnknown> fresh;
  ASSERT_EQ(util_->GetOwnerName(nullptr, fresh.put()), S_OK);
  ASSERT_TRUE(QueryAs<IQueryFilter>(fresh.get()));
  EXPECT_EQ(WhereOf(fresh.get()), u"");

  // A string list can't be copied this way, so the call fails and the output pointer stays null.
  ComPtr<IStringArray> not_cloneable;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StringArray, not_cloneable.put()), S_OK);
  ComPtr<IUnknown> none;
  EXPECT_EQ(util_->GetOwnerName(not_cloneable.get(), none.put()), E_FAIL);
  EXPECT_FALSE(none);
  EXPECT_EQ(util_->GetOwnerName(nullptr, nullptr), E_POINTER);
}

}  // namespace
