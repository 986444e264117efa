// Name questions of NetCDFUtil: the same names in two lists, a name in a list, two variables
// on the same dimensions, and whether a variable exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/arrays.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
// void. An empty vector gives an empty list object, which the tests below treat as a different
// input from a null list.
ComPtr<IStringArray> List(const std::vector<std::u16string>& names) {
  ComPtr<IStringArray> list;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, list.put()), S_OK);
  for (const std::u16string& name : names) list->Add(Bstr(name).get());
  return list;
}

class NameMatching : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use util_ without
  // checking it.
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
  }
  ComPtr<INetCDFUtilImpl> util_;
};

TEST_F(NameMatching, TwoListsMatchWhenTheyHoldTheSameNamesIgnoringCase) {
  struct Case {
    const char* label;
    std::vector<std::u16string> a, b;
    VARIANT_BOOL same;
  };
  // In the last row {x, x} matches {x, y}: the lengths are equal and each name of the first list
  // occurs in the second, although y is absent from the first. Equal length alone is not enough,
  // as {x, y} against {x, z} shows.
  const Case cases[] = {
      {"both empty", {}, {}, VARIANT_TRUE},
      {"the same names in another order and case", {u"Time", u"lat"}, {u"LAT", u"time"}, VARIANT_TRUE},
      {"different lengths", {u"x"}, {u"x", u"y"}, VARIANT_FALSE},
      {"a name missing", {u"x", u"y"}, {u"x", u"z"}, VARIANT_FALSE},
      {"duplicates are not counted", {u"x", u"x"}, {u"x", u"y"}, VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer that was never written
    // fails the comparison.
    VARIANT_BOOL same = 7;
    EXPECT_EQ(util_->MatchFieldNames(List(c.a).get(), List(c.b).get(), &same), S_OK);
    EXPECT_EQ(same, c.same);
  }
  // Starts as true to prove that the failing call still writes false.
  VARIANT_BOOL same = VARIANT_TRUE;
  EXPECT_EQ(util_->MatchFieldNames(nullptr, List({}).get(), &same), E_FAIL);
  EXPECT_EQ(same, VARIANT_FALSE);
}

TEST_F(NameMatching, ANameIsFoundInAListIgnoringCase) {
  const auto list = List({u"Depth", u"time"});
  // Whole names are compared, so "tim" does not find "time". An empty name is simply not found;
  // the call still succeeds.
  const std::pair<const char16_t*, VARIANT_BOOL> cases[] = {
      {u"depth", VARIANT_TRUE}, {u"TIME", VARIANT_TRUE}, {u"tim", VARIANT_FALSE}, {u"", VARIANT_FALSE}};
  for (const auto& [name, found] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(name));
    VARIANT_BOOL answer = 7;
    EXPECT_EQ(util_->FindFieldIndex(Bstr(std::u16string_view(name)).get(), list.get(), &answer), S_OK);
    EXPECT_EQ(answer, found);
  }
  // A null list counts as holding nothing and gives S_OK, whereas MatchFieldNames answers a null
  // list with E_FAIL.
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(util_->FindFieldIndex(Bstr(u"depth").get(), nullptr, &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
}

TEST_F(NameMatching, VariablesOnTheSameDimensionsAndVariablesThatExist) {
  TempDir dir;
  Ncgen(R"(netcdf dims {
dimensions: time = 2 ; lat = 3 ; lon = 4 ; len = 5 ;
variables:
  float a(time, lat, lon) ; float b(lon, lat, time) ; float c(time, lat) ; float d(time, lat, len) ;
  char label(lat, len) ; float e(lat) ;
}
)",
        dir / "dims.nc");
  auto connection = Connected(dir / "dims.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  struct Case {
    const char16_t* a;
    const char16_t* b;
    HRESULT hr;
    VARIANT_BOOL differ;
  };
  // a and d both have three dimensions and differ only in lon against len, so a comparison of
  // counts would not pass. In the last row the empty name fails the call, yet the output is still
  // set to true.
  const Case cases[] = {
      {u"a", u"b", S_OK, VARIANT_FALSE},  // the same dimensions in another order
      {u"a", u"c", S_OK, VARIANT_TRUE},
      {u"a", u"d", S_OK, VARIANT_TRUE},
      {u"label", u"e", S_OK, VARIANT_FALSE},  // a text variable lists its first dimension only
      {u"lat", u"e", S_OK, VARIANT_FALSE},    // a name that is no variable is its own dimension
      {u"a", u"", E_FAIL, VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.a) + " " + qm::Utf16ToUtf8(c.b));
    VARIANT_BOOL differ = 7;
    EXPECT_EQ(util_->DimensionsDiffer(ws.get(), Bstr(std::u16string_view(c.a)).get(),
                                      Bstr(std::u16string_view(c.b)).get(), &differ),
              c.hr);
    EXPECT_EQ(differ, c.differ);
  }
  VARIANT_BOOL differ = VARIANT_FALSE;
  EXPECT_EQ(util_->DimensionsDiffer(nullptr, Bstr(u"a").get(), Bstr(u"b").get(), &differ), E_FAIL);

  // "a extra" finds a, so the text after the blank does not prevent a match. "lat" is only a
  // dimension in this file, and "A" shows that case counts here, unlike in the list searches
  // above.
  const std::pair<const char16_t*, VARIANT_BOOL> exists[] = {
      {u"a", VARIANT_TRUE}, {u"a extra", VARIANT_TRUE}, {u"lat", VARIANT_FALSE}, {u"A", VARIANT_FALSE}};
  for (const auto& [name, expected] : exists) {
    SCOPED_TRACE(qm::Utf16ToUtf8(name));
    VARIANT_BOOL answer = 7;
    EXPECT_EQ(util_->FindVariable(ws.get(), Bstr(std::u16string_view(name)).get(), &answer), S_OK);
    EXPECT_EQ(answer, expected);
  }
  // A missing workspace is answered with S_OK and false, whereas DimensionsDiffer fails on one.
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(util_->FindVariable(nullptr, Bstr(u"a").get(), &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
}

}  // namespace
