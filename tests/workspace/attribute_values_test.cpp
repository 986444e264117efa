// Attribute values of variables and of the file: one element, the count, the type and all
// values, for every attribute type.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <limits>

#include "list_helpers.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Queries attributes through two interfaces of one connection object: INetCDFWorkspace serves a
// single element, INetCDFWorkspaceImpl the count, the type and the full list. The file is
// generated once for the suite, and each fixture test opens its own connection to it. Name
// matching is the main difference between the calls: the single-element call ignores case for
// variable attributes, while global names and the type and list calls need the exact spelling. The
// last test uses workspaces of its own to cover the implicit connect.
const char* kAttributes = R"(netcdf attributes {
types:
  ubyte enum cloud_t {Clear = 0, Cloudy = 1} ;
dimensions:
  x = 2 ;
variables:
  float temp(x) ;
    temp:units = "degC" ;
    temp:byte_att = -1b ;
    temp:ubyte_att = 255UB ;
    temp:short_att = -2s, 3s ;
    temp:ushort_att = 65535US ;
    temp:int_att = -7 ;
    temp:uint_att = 4294967295U ;
    temp:int64_att = -9007199254740993LL ;
    temp:uint64_att = 18446744073709551615ULL ;
    temp:float_att = 1.5f, 2.5f, 3.5f ;
    temp:double_att = 0.1 ;
    temp:five = "abcde" ;
    temp:with_nul = "ab\000cd" ;
    temp:empty_text = "" ;
    temp:lat_units = "degrees_north" ;
    temp:utf8 = "température" ;
    string temp:strings = "first", "second" ;
    temp:Cell = "upper" ;
    temp:cell = "lower" ;
    cloud_t temp:cloud = Cloudy ;
    temp:name\ with\ blank = "blank" ;
  int scalar ;
// global attributes:
  :Conventions = "CF-1.8" ;
  :history = "made" ;
  :numbers = 10, 20, 30 ;
  string :tags = "alpha", "beta" ;
  :title = "attributes" ;
}
)";

class Attributes : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one file and must not change it.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen(kAttributes, *dir_ / "attributes.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    // Reset so that no dangling pointer stays behind if the suite is set up again in the same
    // process, as with repeated runs.
    dir_ = nullptr;
  }
  void SetUp() override {
    connection_ = Connected(*dir_ / "attributes.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    impl_ = QueryAs<INetCDFWorkspaceImpl>(connection_.get());
    // A fatal failure in SetUp skips the test body, so the tests can use both pointers without
    // checking them.
    ASSERT_TRUE(ws_ && impl_);
  }

  HRESULT Value(const char16_t* variable, const char16_t* attribute, LONG index, qm::Variant& value) {
    // Tests reuse one variant across calls, so what the previous call left in it is cleared first.
    value.Clear();
    return ws_->GetAttributeValue(Bstr(variable).get(), Bstr(attribute).get(), index, &value);
  }
  // Failure is reported through hr, if the caller passes it, and not asserted here, so the same
  // helper serves tests that expect an error. The list is then empty.
  std::vector<qm::Variant> AllValues(const char16_t* variable, const char16_t* attribute, HRESULT* hr = nullptr) {
    ComPtr<IVariantArray> array;
    const HRESULT got = impl_->GetAttributeValues(Bstr(variable).get(), Bstr(attribute).get(), array.put());
    if (hr) *hr = got;
    if (FAILED(got)) {
      // A failed call must not hand out an array.
      EXPECT_FALSE(array);
    }
    return Values(array.get());
  }

  static TempDir* dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};
TempDir* Attributes::dir_ = nullptr;

// The expected value is a double, which holds each value up to 32 bits exactly. The 64-bit
// attributes would lose digits in it and are compared separately below. A byte arrives as VT_I1
// here, whereas ReadValuesToArray hands out the bytes of a variable as VT_I4.
TEST_F(Attributes, OneNumericElementInTheVarTypeOfItsType) {
  const struct {
    const char16_t* name;
    LONG index;
    VARTYPE vt;
    double value;
  } rows[] = {
      {u"byte_att", 0, VT_I1, -1},       {u"ubyte_att", 0, VT_UI1, 255}, {u"short_att", 1, VT_I2, 3},
      {u"ushort_att", 0, VT_UI2, 65535}, {u"int_att", 0, VT_I4, -7},     {u"uint_att", 0, VT_UI4, 4294967295.0},
      {u"float_att", 2, VT_R4, 3.5},     {u"double_att", 0, VT_R8, 0.1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name));
    qm::Variant value;
    EXPECT_EQ(Value(u"temp", row.name, row.index, value), S_OK);
    EXPECT_EQ(value.vt, row.vt);
    EXPECT_EQ(AsDouble(value), row.value);
  }
  qm::Variant value;
  ASSERT_EQ(Value(u"temp", u"int64_att", 0, value), S_OK);
  // The type is asserted, not just expected, because the next line reads the union member that
  // belongs to it.
  ASSERT_EQ(value.vt, VT_I8);
  EXPECT_EQ(value.llVal, -9007199254740993ll);
  ASSERT_EQ(Value(u"temp", u"uint64_att", 0, value), S_OK);
  ASSERT_EQ(value.vt, VT_UI8);
  EXPECT_EQ(value.ullVal, std::numeric_limits<uint64_t>::max());
}

TEST_F(Attributes, TextsAreWholeAndCutAtTheirFirstNul) {
  // The index is checked but does not select a character or a string. For five, 4 is the last
  // valid index and still returns all of "abcde", while 5 fails. For strings the limit is the
  // number of strings, so 1 returns the first one and 2 fails. An empty text accepts index 0
  // although it has no characters.
  const struct {
    const char16_t* name;
    LONG index;
    HRESULT hr;
    std::string text;
  } rows[] = {
      {u"five", 4, S_OK, "abcde"},  // the index only has to lie inside the text
      {u"five", 5, E_FAIL, ""},          {u"with_nul", 0, S_OK, "ab"},           {u"empty_text", 0, S_OK, ""},
      {u"utf8", 0, S_OK, "température"}, {u"strings", 1, S_OK, "first"},  // a string attribute gives its first string
      {u"strings", 2, E_FAIL, ""},       {u"name with blank", 0, S_OK, "blank"},  // attribute names are taken whole
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name) + " " + std::to_string(row.index));
    qm::Variant value;
    EXPECT_EQ(Value(u"temp", row.name, row.index, value), row.hr);
    // Success with text always gives a BSTR, even an empty one; a rejected index gives VT_NULL,
    // which Text renders as an empty string.
    EXPECT_EQ(value.vt, SUCCEEDED(row.hr) ? VT_BSTR : VT_NULL);
    EXPECT_EQ(Text(value), row.text);
  }
}

TEST_F(Attributes, VariableAttributesAreFoundWithoutRegardToCase) {
  qm::Variant value;
  ASSERT_EQ(Value(u"temp", u"UNITS", 0, value), S_OK);
  EXPECT_EQ(Text(value), "degC");
  // The first match in byte order of the names wins.
  ASSERT_EQ(Value(u"temp", u"CELL", 0, value), S_OK);
  // Both Cell and cell match. Uppercase letters come before lowercase ones in byte order, so Cell
  // is found first.
  EXPECT_EQ(Text(value), "upper");
}

TEST_F(Attributes, FailuresLeaveVtNull) {
  // An empty variable name addresses the file's own attributes, where conventions does not match
  // Conventions. The index rows sit just past the end: 3 for three numbers, 4 for the four
  // characters of "made". An unknown variable and a variable without attributes get the same
  // answer.
  const struct {
    const char* label;
    const char16_t* variable;
    const char16_t* attribute;
    LONG index;
  } rows[] = {
      {"index beyond the values", u"temp", u"float_att", 3},
      {"negative index", u"temp", u"float_att", -1},
      {"absent attribute", u"temp", u"nowhere", 0},
      {"unknown variable", u"nowhere", u"units", 0},
      {"variable without attributes", u"scalar", u"units", 0},
      {"global name is exact", u"", u"conventions", 0},
      {"global index beyond its values", u"", u"numbers", 3},
      {"global text index beyond the text", u"", u"history", 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant value;
    EXPECT_EQ(Value(row.variable, row.attribute, row.index, value), E_FAIL);
    EXPECT_EQ(value.vt, VT_NULL);
  }
}

TEST_F(Attributes, GlobalAttributesServeTheIndexedElement) {
  qm::Variant value;
  ASSERT_EQ(Value(u"", u"Conventions", 0, value), S_OK);
  EXPECT_EQ(Text(value), "CF-1.8");
  ASSERT_EQ(Value(u"", u"numbers", 1, value), S_OK);
  // Unlike with text, the index selects here: element 1 of 10, 20, 30 is 20.
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 20);
  ASSERT_EQ(Value(u"", u"tags", 0, value), S_OK);
  EXPECT_EQ(Text(value), "alpha");
  // The next call bypasses the Value helper, so the variant has to be cleared by hand.
  value.Clear();
  ASSERT_EQ(ws_->GetAttributeValue(nullptr, Bstr(u"title").get(), 0, &value), S_OK);  // a null name too
  EXPECT_EQ(Text(value), "attributes");
}

// An attribute of an enum type exists but yields no value, and that counts as success: S_OK with
// VT_NULL, or S_OK with an empty list. VT_NULL alone therefore does not mean failure; the HRESULT
// has to be checked.
TEST_F(Attributes, AUserDefinedTypeHasNoValue) {
  qm::Variant value;
  EXPECT_EQ(Value(u"temp", u"cloud", 0, value), S_OK);
  EXPECT_EQ(value.vt, VT_NULL);
  // Starts as a failure so that the S_OK checked below can only come from the call.
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(AllValues(u"temp", u"cloud", &hr).empty());
  EXPECT_EQ(hr, S_OK);
  LONG type = 0;
  EXPECT_EQ(impl_->GetAttributeType(Bstr(u"temp").get(), Bstr(u"cloud").get(), &type), S_OK);
  // The library assigns the id when the type is defined, so only the lower bound of user-defined
  // ids is checked.
  EXPECT_GE(type, NC_FIRSTUSERTYPEID);
}

TEST_F(Attributes, GetAttributeCount) {
  // The 21 for temp includes the enum attribute and both Cell and cell, so adding an attribute to
  // the CDL text means changing this number. A count of 0 is ambiguous by itself: scalar succeeds
  // with it, an unknown variable fails with it.
  const struct {
    const char16_t* variable;
    HRESULT hr;
    LONG count;
  } rows[] = {{u"temp", S_OK, 21}, {u"scalar", S_OK, 0}, {u"", S_OK, 5}, {u"nowhere", E_FAIL, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.variable));
    // A value no row expects, which shows that the count is written even when the call fails.
    LONG count = 99;
    EXPECT_EQ(impl_->GetAttributeCount(Bstr(row.variable).get(), &count), row.hr);
    EXPECT_EQ(count, row.count);
  }
  EXPECT_EQ(impl_->GetAttributeCount(Bstr(u"temp").get(), nullptr), E_POINTER);
}

TEST_F(Attributes, GetAttributeTypeMatchesNamesExactly) {
  // Units fails here, although GetAttributeValue finds units under any case. On failure the type
  // is set to 0, which is NC_NAT and so not the id of a real type.
  const struct {
    const char16_t* variable;
    const char16_t* attribute;
    HRESULT hr;
    LONG type;
  } rows[] = {
      {u"temp", u"units", S_OK, NC_CHAR},      {u"temp", u"Units", E_FAIL, 0},
      {u"temp", u"byte_att", S_OK, NC_BYTE},   {u"temp", u"ubyte_att", S_OK, NC_UBYTE},
      {u"temp", u"short_att", S_OK, NC_SHORT}, {u"temp", u"ushort_att", S_OK, NC_USHORT},
      {u"temp", u"int_att", S_OK, NC_INT},     {u"temp", u"uint_att", S_OK, NC_UINT},
      {u"temp", u"int64_att", S_OK, NC_INT64}, {u"temp", u"uint64_att", S_OK, NC_UINT64},
      {u"temp", u"float_att", S_OK, NC_FLOAT}, {u"temp", u"double_att", S_OK, NC_DOUBLE},
      {u"temp", u"strings", S_OK, NC_STRING},  {u"", u"tags", S_OK, NC_STRING},
      {u"", u"numbers", S_OK, NC_INT},         {u"", u"NUMBERS", E_FAIL, 0},
      {u"nowhere", u"units", E_FAIL, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.variable) + ":" + qm::Utf16ToUtf8(row.attribute));
    LONG type = 99;
    EXPECT_EQ(impl_->GetAttributeType(Bstr(row.variable).get(), Bstr(row.attribute).get(), &type), row.hr);
    EXPECT_EQ(type, row.type);
  }
  EXPECT_EQ(impl_->GetAttributeType(Bstr(u"temp").get(), Bstr(u"units").get(), nullptr), E_POINTER);
}

TEST_F(Attributes, GetAttributeValuesOfText) {
  std::vector<qm::Variant> values = AllValues(u"temp", u"lat_units");
  // "degrees_north" has 13 characters, and the list has one VT_UI1 element for each.
  ASSERT_EQ(values.size(), 13u);  // one character code each, no terminator
  std::string text;
  for (const auto& v : values) {
    EXPECT_EQ(v.vt, VT_UI1);
    text += static_cast<char>(v.bVal);
  }
  EXPECT_EQ(text, "degrees_north");
  // The list ends at the first NUL, as the single-element call does: "ab" remains of the five
  // stored characters.
  EXPECT_EQ(AllValues(u"temp", u"with_nul").size(), 2u);
  EXPECT_TRUE(AllValues(u"temp", u"empty_text").empty());
  // The é takes two bytes in UTF-8, so 11 letters give 12 elements.
  EXPECT_EQ(AllValues(u"temp", u"utf8").size(), std::string("température").size());  // UTF-8 bytes

  values = AllValues(u"temp", u"strings");
  // A string attribute is not split into characters: the list holds one whole text, the first of
  // the two strings stored.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(Text(values[0]), "first");
}

TEST_F(Attributes, GetAttributeValuesOfNumbers) {
  std::vector<qm::Variant> values = AllValues(u"temp", u"float_att");
  ASSERT_EQ(values.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(values[i].vt, VT_R4);
    // The stored values are 1.5, 2.5 and 3.5, all exact in a float, so equality is a fair test of
    // both value and order.
    EXPECT_EQ(values[i].fltVal, 1.5f + static_cast<float>(i));
  }
  values = AllValues(u"temp", u"byte_att");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].vt, VT_I1);
  EXPECT_EQ(values[0].cVal, -1);
  values = AllValues(u"temp", u"uint64_att");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].vt, VT_UI8);
  EXPECT_EQ(values[0].ullVal, std::numeric_limits<uint64_t>::max());
  values = AllValues(u"", u"numbers");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[2].vt, VT_I4);
  EXPECT_EQ(values[2].lVal, 30);
}

TEST_F(Attributes, GetAttributeValuesFailures) {
  // Two rows differ from an existing name only in case, and TITLE shows that the exact match holds
  // for global attributes too.
  for (const auto& [variable, attribute] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"temp", u"Units"}, {u"temp", u"nowhere"}, {u"nowhere", u"units"}, {u"", u"TITLE"}}) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable) + ":" + qm::Utf16ToUtf8(attribute));
    // Starts as S_OK so that the E_FAIL below has to come from the call.
    HRESULT hr = S_OK;
    EXPECT_TRUE(AllValues(variable, attribute, &hr).empty());
    EXPECT_EQ(hr, E_FAIL);
  }
  EXPECT_EQ(impl_->GetAttributeValues(Bstr(u"temp").get(), Bstr(u"units").get(), nullptr), E_POINTER);
}

TEST(AttributeValues, OperationsConnectFirstAndAnswerAFailedConnect) {
  TempDir dir;
  Ncgen("netcdf c { variables: int v ; v:units = \"m\" ; }", dir / "c.nc");
  // Nothing connects this workspace explicitly; the attribute call has to open the file itself.
  auto fresh = NewWorkspace(dir / "c.nc");
  qm::Variant value;
  ASSERT_EQ(
      QueryAs<INetCDFWorkspace>(fresh.get())->GetAttributeValue(Bstr(u"v").get(), Bstr(u"units").get(), 0, &value),
      S_OK);
  EXPECT_EQ(Text(value), "m");

  // No such file was generated, so the implicit connect fails and each operation answers E_FAIL.
  auto missing = NewWorkspace(dir / "missing.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(missing.get());
  // The variant still holds the text from the successful call and is reused for the failing one.
  value.Clear();
  EXPECT_EQ(QueryAs<INetCDFWorkspace>(missing.get())->GetAttributeValue(nullptr, Bstr(u"x").get(), 0, &value), E_FAIL);
  EXPECT_EQ(value.vt, VT_NULL);
  // Nonzero, so that the 0 checked after the call shows the count was reset despite the failed
  // connect.
  LONG number = 5;
  EXPECT_EQ(impl->GetAttributeCount(nullptr, &number), E_FAIL);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(impl->GetAttributeType(nullptr, Bstr(u"x").get(), &number), E_FAIL);
  ComPtr<IVariantArray> array;
  EXPECT_EQ(impl->GetAttributeValues(nullptr, Bstr(u"x").get(), array.put()), E_FAIL);
}

}  // namespace
