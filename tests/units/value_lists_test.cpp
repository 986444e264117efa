// The values of a dimension as texts and lists: the numbered list of a bare dimension's
// indices, and the value lists of variables (whose texts come from the date-text side).
#include <gtest/gtest.h>

#include <string>

#include "nimbara/testing.h"
#include "workspace/list_helpers.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// None of the three dimensions shares its name with a variable, so each is bare; depth is a
// variable over station, not its coordinate. The unlimited dimension has no records and therefore
// length 0.
const char* kDims = R"(netcdf dims {
dimensions: station = 3 ; empty = UNLIMITED ; big = 40 ;
variables:
  double depth(station) ;
data: depth = 5, 10, 20 ;
}
)";

// SetUp runs anew for each test, so each one gets its own directory, file and connection, and out
// parameters filled by one test can't reach another.
class VariableValueLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps googletest from running the test body, so the tests use util_ and
    // ws_ without checking them.
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
    Ncgen(kDims, dir_ / "dims.nc");
    connection_ = Connected(dir_ / "dims.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    ASSERT_TRUE(ws_);
  }

  // Whether the texts of variables' values can be had in this build.
  TempDir dir_;
  // Members are destroyed in reverse order: ws_ and connection_ give up their references before
  // dir_, declared first, goes away.
  ComPtr<INetCDFUtilImpl> util_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};

TEST_F(VariableValueLists, NumberedListsCarryTheSeparatorAfterEveryNumber) {
  struct Case {
    LONG first, last;
    const char16_t* separator;
    const char* all;
    const char* first_text;
  };
  // The range includes both ends, so 0..2 gives three numbers. A first above last is an empty
  // range and still S_OK. The last row ends at the largest LONG, where a loop that steps a LONG
  // past its end would overflow.
  const Case cases[] = {
      {0, 2, u",", "0,1,2,", "0"},
      {3, 2, u",", "", ""},
      {-2, 0, u"; ", "-2; -1; 0; ", "-2"},
      {5, 5, u"", "5", "5"},
      {2147483646, 2147483647, u"|", "2147483646|2147483647|", "2147483646"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    qm::BString all, first;
    EXPECT_EQ(util_->FormatNumberedList(c.first, c.last, Bstr(std::u16string_view(c.separator)).get(), all.put(),
                                        first.put()),
              S_OK);
    EXPECT_EQ(all.ToUtf8(), c.all);
    EXPECT_EQ(first.ToUtf8(), c.first_text);
  }
  // The list 0..1000 takes 3895 characters with its separators (20 + 270 + 3600 + 5), far beyond a
  // budget of 64 bytes.
  vexo::testing::SetMemoryBudget(64);
  qm::BString all, first;
  const HRESULT hr = util_->FormatNumberedList(0, 1000, Bstr(u",").get(), all.put(), first.put());
  // The budget is shared by the whole process; 0 brings back the default before the result is
  // checked, so later tests aren't refused their memory.
  vexo::testing::SetMemoryBudget(0);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
}

TEST_F(VariableValueLists, ABareDimensionListsItsIndices) {
  struct Case {
    const char16_t* name;
    HRESULT hr;
    const char* all;
    const char* first;
  };
  // The length alone decides the list: station = 3 gives 0 to 2, and length 0 succeeds with
  // nothing to list. Only a name the file lacks fails.
  const Case cases[] = {
      {u"station", S_OK, "0 1 2 ", "0"},
      {u"big", S_OK, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 "
                     "34 35 36 37 38 39 ",
       "0"},
      {u"empty", S_OK, "", ""},
      {u"nowhere", E_FAIL, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
    // Fresh strings for each row, so a failing call can't appear to have returned the texts of the
    // row before.
    qm::BString all, first;
    EXPECT_EQ(util_->GetDimensionValueText(ws_.get(), Bstr(std::u16string_view(c.name)).get(), Bstr(u" ").get(),
                                           all.put(), first.put()),
              c.hr);
    EXPECT_EQ(all.ToUtf8(), c.all);
    EXPECT_EQ(first.ToUtf8(), c.first);
  }
  qm::BString all, first;
  EXPECT_EQ(util_->GetDimensionValueText(nullptr, Bstr(u"big").get(), Bstr(u" ").get(), all.put(), first.put()),
            E_FAIL);
}

// GetValueList answers a bare dimension with S_OK and two null arrays, so a caller must test the
// pointers as well as the result. GetNamedValueList gives the indices for the same name.
TEST_F(VariableValueLists, ValueListsOfNamesThatAreNoVariables) {
  ComPtr<IVariantArray> values;
  ComPtr<IStringArray> texts;
  EXPECT_EQ(util_->GetValueList(ws_.get(), Bstr(u"big").get(), values.put(), texts.put()), S_OK);
  EXPECT_FALSE(values);
  EXPECT_FALSE(texts);
  EXPECT_EQ(util_->GetValueList(nullptr, Bstr(u"depth").get(), values.put(), texts.put()), E_FAIL);
  // Both arrays are required outputs; leaving out either one gives E_POINTER even when the name is
  // good.
  EXPECT_EQ(util_->GetValueList(ws_.get(), Bstr(u"depth").get(), nullptr, texts.put()), E_POINTER);
  EXPECT_EQ(util_->GetNamedValueList(ws_.get(), Bstr(u"nowhere").get(), values.put(), texts.put()), E_FAIL);
  EXPECT_EQ(util_->GetNamedValueList(ws_.get(), Bstr(u"depth").get(), values.put(), nullptr), E_POINTER);
}

TEST_F(VariableValueLists, VariablesListTheirValuesWithTexts) {
  ComPtr<IVariantArray> values;
  ComPtr<IStringArray> texts;
  ASSERT_EQ(util_->GetValueList(ws_.get(), Bstr(u"depth").get(), values.put(), texts.put()), S_OK);
  // Fatal, because the lines below read through both pointers.
  ASSERT_TRUE(values && texts);
  std::vector<double> numbers;
  for (const qm::Variant& v : Values(values.get())) numbers.push_back(AsDouble(v));
  EXPECT_EQ(numbers, (std::vector<double>{5, 10, 20}));
  EXPECT_EQ(Names(texts.get()).size(), 3u);
  // A bare dimension through the named list: its indices.
  ASSERT_EQ(util_->GetNamedValueList(ws_.get(), Bstr(u"big").get(), values.put(), texts.put()), S_OK);
  EXPECT_EQ(Values(values.get()).size(), 40u);
  // The dimension-value text joins the same texts, each followed by the separator.
  ASSERT_EQ(util_->GetValueList(ws_.get(), Bstr(u"depth").get(), values.put(), texts.put()), S_OK);
  // The expected texts are taken from GetValueList and not written out, so the check holds however
  // the numbers are formatted.
  const std::vector<std::string> expected = Names(texts.get());
  std::string joined;
  for (const std::string& text : expected) joined += text + ",";
  qm::BString all, first;
  // depth names a variable, so its values 5, 10, 20 are listed and not the indices 0, 1, 2 of
  // station.
  ASSERT_EQ(util_->GetDimensionValueText(ws_.get(), Bstr(u"depth").get(), Bstr(u",").get(), all.put(), first.put()),
            S_OK);
  EXPECT_EQ(all.ToUtf8(), joined);
  EXPECT_EQ(first.ToUtf8(), expected.front());
}

}  // namespace
