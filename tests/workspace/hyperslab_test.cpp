// Raw hyperslab reads and the time description of time coordinates.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdint>
#include <limits>

#include "host/property_set.h"
#include "list_helpers.h"
#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Checks raw reads of index ranges and the time descriptions of coordinate variables, all against
// one netCDF file generated from this text. The suite makes the file once, and each fixture test
// connects a workspace of its own to it and calls it through INetCDFWorkspaceImpl. Read() and
// TimeProperties() wrap the two calls under test, and the variants that come back are mostly
// checked for type as well as value. The numbers in cube tell their place: a cell holds 10 * time
// + 2 * y + x, so 13 is time 1, y 1, x 1.
const char* kSlabs = R"(netcdf slabs {
dimensions:
  time = 4 ; y = 3 ; x = 2 ; strlen = 3 ;
variables:
  int cube(time, y, x) ;
  byte v_byte(x) ;
  char label(x, strlen) ;
  ubyte v_ubyte(x) ;
  short packed(x) ;
    packed:scale_factor = 0.1f ;
    packed:add_offset = 5.f ;
  ushort v_ushort(x) ;
  uint v_uint(x) ;
  int64 v_int64(x) ;
  uint64 v_uint64(x) ;
  float v_float(x) ;
  double v_double(x) ;
  string names(x) ;
  double scalar ;
  double days(time) ;
    days:units = "days since 2000-01-01" ;
    days:calendar = "noleap" ;
  double hours(time) ;
    hours:Units = "hours since 1970-01-01 00:00:00" ;
    hours:bounds = "hours_bnds" ;
  double meters(x) ;
    meters:units = "m" ;
    meters:calendar = "noleap" ;
  double bare(x) ;
  double text_units(x) ;
    string text_units:units = "seconds since 1990-01-01" ;
  double number_units(x) ;
    number_units:units = 1 ;
data:
  cube = 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35 ;
  v_byte = -1, 127 ;
  label = "abc", "de" ;
  v_ubyte = 255, 0 ;
  packed = 125, -3 ;
  v_ushort = 65535, 1 ;
  v_uint = 4294967295, 2147483648 ;
  v_int64 = -9007199254740993, 1 ;
  v_uint64 = 18446744073709551615, 1 ;
  v_float = 1.5, -2 ;
  v_double = 0.1, 1e300 ;
  names = "one", "two" ;
  scalar = 7.25 ;
}
)";

// The directory is static because the file is generated once for the suite. The connection and the
// interface pointer belong to one test, so no test starts with what another left connected.
class Hyperslabs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen(kSlabs, *dir_ / "slabs.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    connection_ = Connected(*dir_ / "slabs.nc");
    impl_ = QueryAs<INetCDFWorkspaceImpl>(connection_.get());
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests use impl_
    // without checking it.
    ASSERT_TRUE(impl_);
  }

  // Passes bare pointers, so the callee cannot see how long the vectors are: start and count need
  // one entry for each dimension of the variable. A caller that expects a failure passes hr and
  // gets an empty list back.
  std::vector<qm::Variant> Read(const char16_t* name, std::vector<LONG> start, std::vector<LONG> count,
                                HRESULT* hr = nullptr) {
    ComPtr<IVariantArray> array;
    const HRESULT got = impl_->ReadHyperslab(Bstr(name).get(), start.data(), count.data(), array.put());
    if (hr) *hr = got;
    if (FAILED(got)) {
      // A failed read must leave the out pointer null, not hand out a partly filled array.
      EXPECT_FALSE(array);
    }
    return Values(array.get());
  }

  HRESULT TimeProperties(const char16_t* name, ComPtr<IPropertySet>& set) {
    return impl_->GetTimeProperties(Bstr(name).get(), set.put());
  }

  static std::string Property(IPropertySet* set, const char16_t* key) {
    qm::Variant value;
    // The marker turns a missing property into plain text, so a test can compare for absence as it
    // compares for a value.
    if (FAILED(set->GetProperty(Bstr(key).get(), &value))) return "<absent>";
    return Text(value);
  }

  static TempDir* dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};
TempDir* Hyperslabs::dir_ = nullptr;

TEST_F(Hyperslabs, ValuesComeInTheRowMajorOrderOfTheSlab) {
  // Takes times 1 and 2 with all of y and x, 2 * 3 * 2 = 12 cells. The last dimension runs
  // fastest: 10, 11 are the two x of y = 0, then 12, 13 of y = 1, and 20 follows 15 when time
  // moves on.
  const std::vector<qm::Variant> values = Read(u"cube", {1, 0, 0}, {2, 3, 2});
  ASSERT_EQ(values.size(), 12u);
  const int expected[] = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].vt, VT_I4);
    EXPECT_EQ(values[i].lVal, expected[i]) << i;
  }
  // One cell from each time at y = 1, x = 1 gives 3, 13, 23, 33, so the last is 33.
  const std::vector<qm::Variant> column = Read(u"cube", {0, 1, 1}, {4, 1, 1});
  ASSERT_EQ(column.size(), 4u);
  EXPECT_EQ(column[3].lVal, 33);
  // An empty extent gives an empty array.
  HRESULT hr = E_FAIL;
  // The zero count lies between two full extents: 4 * 0 * 2 = 0 cells. hr starts as E_FAIL, so
  // S_OK can only come from the call.
  EXPECT_TRUE(Read(u"cube", {0, 0, 0}, {4, 0, 2}, &hr).empty());
  EXPECT_EQ(hr, S_OK);
}

TEST_F(Hyperslabs, RawValuesOfEveryType) {
  // Expected values are held as double, which is exact for these types; the 64-bit integers are
  // checked separately below. The packed value 125 would unpack to 125 * 0.1 + 5 = 17.5, so 125
  // shows that scale and offset are left alone. The uint 4294967295 has all 32 bits set and so
  // reads as -1 in a signed value.
  const struct {
    const char* label;
    const char16_t* name;
    VARTYPE vt;
    std::vector<double> values;
  } rows[] = {
      {"byte", u"v_byte", VT_I1, {-1, 127}},
      {"ubyte", u"v_ubyte", VT_UI1, {255, 0}},
      {"packed short stays unscaled", u"packed", VT_I2, {125, -3}},
      {"ushort", u"v_ushort", VT_UI2, {65535, 1}},
      {"uint keeps its 32 bits in a signed value", u"v_uint", VT_I4, {-1, -2147483648.0}},
      {"float", u"v_float", VT_R4, {1.5, -2}},
      {"double", u"v_double", VT_R8, {0.1, 1e300}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::vector<qm::Variant> values = Read(row.name, {0}, {2});
    ASSERT_EQ(values.size(), row.values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i].vt, row.vt);
      // Exact comparison works for the float row too, because 1.5 and -2 have exact binary forms
      // and widen to double unchanged.
      EXPECT_EQ(AsDouble(values[i]), row.values[i]);
    }
  }
  // The value is -(2^53 + 1), the first negative integer a double cannot hold; a detour through
  // double would give -9007199254740992. Hence the direct look at llVal.
  std::vector<qm::Variant> values = Read(u"v_int64", {0}, {1});
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].vt, VT_I8);
  EXPECT_EQ(values[0].llVal, -9007199254740993ll);
  values = Read(u"v_uint64", {0}, {1});
  ASSERT_EQ(values.size(), 1u);
  // 2^64 - 1 needs the unsigned type: the same bits in VT_I8 would read as -1.
  EXPECT_EQ(values[0].vt, VT_UI8);
  EXPECT_EQ(values[0].ullVal, std::numeric_limits<uint64_t>::max());
}

TEST_F(Hyperslabs, TextAndScalarsAndStrings) {
  // A char variable is read as its characters, over all its dimensions.
  const std::vector<qm::Variant> chars = Read(u"label", {1, 0}, {1, 3});
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].vt, VT_I1);
  EXPECT_EQ(chars[0].cVal, 'd');
  EXPECT_EQ(chars[1].cVal, 'e');
  // "de" is shorter than strlen = 3, so the third cell is zero padding. It is returned like any
  // other cell, not trimmed.
  EXPECT_EQ(chars[2].cVal, 0);

  // A scalar has no dimensions: the arrays are not read and may be null.
  ComPtr<IVariantArray> array;
  ASSERT_EQ(impl_->ReadHyperslab(Bstr(u"scalar").get(), nullptr, nullptr, array.put()), S_OK);
  std::vector<qm::Variant> values = Values(array.get());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].dblVal, 7.25);

  // Strings are not read.
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(Read(u"names", {0}, {2}, &hr).empty());
  // A string variable is no error, unlike an unknown name: the call succeeds with nothing in the
  // list.
  EXPECT_EQ(hr, S_OK);
}

TEST_F(Hyperslabs, Failures) {
  // Each row breaks one rule. In the cube row the start is valid by itself, but 3 + 2 = 5 passes
  // the end of time, which has 4 steps.
  const struct {
    const char* label;
    const char16_t* name;
    std::vector<LONG> start, count;
  } rows[] = {
      {"unknown variable", u"nowhere", {0}, {1}},
      {"start beyond the dimension", u"v_float", {3}, {1}},
      {"count beyond the dimension", u"cube", {3, 0, 0}, {2, 3, 2}},
      {"negative start", u"v_float", {-1}, {1}},
      {"negative count", u"v_float", {0}, {-1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = S_OK;
    EXPECT_TRUE(Read(row.name, row.start, row.count, &hr).empty());
    EXPECT_EQ(hr, E_FAIL);
  }
  // Valid for cube, so the null pointer in each call below is the only reason to refuse it.
  LONG start[3] = {0, 0, 0}, count[3] = {1, 1, 1};
  EXPECT_EQ(impl_->ReadHyperslab(Bstr(u"cube").get(), start, count, nullptr), E_POINTER);
  ComPtr<IVariantArray> array;
  EXPECT_EQ(impl_->ReadHyperslab(Bstr(u"cube").get(), nullptr, count, array.put()), E_POINTER);
  EXPECT_EQ(impl_->ReadHyperslab(Bstr(u"cube").get(), start, nullptr, array.put()), E_POINTER);
  EXPECT_FALSE(array);
}

TEST_F(Hyperslabs, TheInternalFormChecksTheLengthsOfItsVectors) {
  IUnknown* ws = connection_.get();
  ComPtr<IVariantArray> array;
  // Here the vectors carry their lengths. Time 3, y 2 and both x give 34 and 35.
  ASSERT_EQ(vexo::testing::ReadWorkspaceHyperslab(ws, u"cube", std::vector<size_t>{3, 2, 0},
                                                  std::vector<size_t>{1, 1, 2}, array.put()),
            S_OK);
  const auto values = Values(array.get());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].lVal, 35);
  // cube has three dimensions, so the first three rows have a wrong length in at least one vector.
  // The last has the right lengths and a count far beyond time = 4; size_t leaves no negative
  // numbers to test.
  const struct {
    const char* label;
    std::vector<size_t> start, count;
  } rows[] = {
      {"start too short", {0, 0}, {1, 1, 1}},
      {"count too long", {0, 0, 0}, {1, 1, 1, 1}},
      {"both too short", {0}, {1}},
      {"huge count", {0, 0, 0}, {std::numeric_limits<size_t>::max(), 1, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(vexo::testing::ReadWorkspaceHyperslab(ws, u"cube", row.start, row.count, array.put()), E_FAIL);
    // array held the two values of the good read above, so null here also shows that an old result
    // does not outlive a failed call.
    EXPECT_FALSE(array);
  }
  // A char variable's vectors cover its character dimension too.
  EXPECT_EQ(vexo::testing::ReadWorkspaceHyperslab(ws, u"label", std::vector<size_t>{0}, std::vector<size_t>{2},
                                                  array.put()),
            E_FAIL);
}

TEST_F(Hyperslabs, TimeDescriptionOfATimeCoordinate) {
  ComPtr<IPropertySet> set;
  ASSERT_EQ(TimeProperties(u"days", set), S_OK);
  ASSERT_TRUE(set);
  LONG count = 0;
  set->get_Count(&count);
  // Units, calendar and varname make three: bounds, which days does not have, is left out rather
  // than stored empty.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Property(set.get(), u"units"), "days since 2000-01-01");
  EXPECT_EQ(Property(set.get(), u"calendar"), "noleap");
  EXPECT_EQ(Property(set.get(), u"varname"), "days");
  EXPECT_EQ(Property(set.get(), u"bounds"), "<absent>");

  // Attribute names are compared without regard to case; bounds are kept.
  ASSERT_EQ(TimeProperties(u"hours", set), S_OK);
  // The file spells this attribute Units, and it is found under the lower-case key.
  EXPECT_EQ(Property(set.get(), u"units"), "hours since 1970-01-01 00:00:00");
  EXPECT_EQ(Property(set.get(), u"bounds"), "hours_bnds");
  // No default calendar is filled in when the file names none.
  EXPECT_EQ(Property(set.get(), u"calendar"), "<absent>");

  // A string attribute is read by the same text rule as a char one.
  ASSERT_EQ(TimeProperties(u"text_units", set), S_OK);
  EXPECT_EQ(Property(set.get(), u"units"), "seconds since 1990-01-01");

  // The name as the caller gave it.
  ASSERT_EQ(TimeProperties(u"days = day of the year", set), S_OK);
  // The text after the equals sign does not stop the variable days from being found, yet varname
  // keeps the whole text.
  EXPECT_EQ(Property(set.get(), u"varname"), "days = day of the year");
}

TEST_F(Hyperslabs, WhatIsNoTimeCoordinate) {
  // S_FALSE means the variable was examined and is no time coordinate; E_FAIL means the question
  // could not be answered. meters has a calendar too, so a calendar alone does not make a time
  // coordinate. In both cases no property set is returned.
  const struct {
    const char* label;
    const char16_t* name;
    HRESULT hr;
  } rows[] = {
      {"units that are no time", u"meters", S_FALSE},
      {"no units", u"bare", S_FALSE},
      {"units that are a number", u"number_units", E_FAIL},
      {"unknown name", u"nowhere", E_FAIL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IPropertySet> set;
    EXPECT_EQ(TimeProperties(row.name, set), row.hr);
    EXPECT_FALSE(set);
  }
  EXPECT_EQ(impl_->GetTimeProperties(Bstr(u"days").get(), nullptr), E_POINTER);
}

TEST(TimeProperties, DoNotConnect) {
  TempDir dir;
  Ncgen("netcdf t { dimensions: t = 1 ; variables: double t(t) ; t:units = \"days since 2000-01-01\" ; }",
        dir / "t.nc");
  auto connection = NewWorkspace(dir / "t.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  ComPtr<IPropertySet> set;
  // The variable is a proper time coordinate, so the failure comes from the missing connection.
  // The same call succeeds after Connect() below.
  EXPECT_EQ(impl->GetTimeProperties(Bstr(u"t").get(), set.put()), E_FAIL);
  // Starts as true, so false must have been written by IsConnected.
  VARIANT_BOOL connected = VARIANT_TRUE;
  connection->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE);
  ASSERT_EQ(connection->Connect(), S_OK);
  EXPECT_EQ(impl->GetTimeProperties(Bstr(u"t").get(), set.put()), S_OK);
}

}  // namespace
