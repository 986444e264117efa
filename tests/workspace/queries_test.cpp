// The workspace's general queries on generated files: names, sizes, dimensions, values by
// index and indices by value, the values of a variable and its field type.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <netcdf>

#include "host/messages.h"
#include "list_helpers.h"
#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Every netCDF type, a scalar, unlimited dimensions (one of them empty), char and string
// variables, a packed short, names with blanks and non-ASCII letters.
const char* kTypes = R"(netcdf types {
dimensions:
  time = UNLIMITED ;
  x = 3 ;
  strlen = 4 ;
  bare = 5 ;
  empty = UNLIMITED ;
  nom\ de\ dim = 2 ;
  température = 2 ;
variables:
  byte v_byte(x) ;
  ubyte v_ubyte(x) ;
  short v_short(x) ;
  ushort v_ushort(x) ;
  int v_int(x) ;
  uint v_uint(x) ;
  int64 v_int64(x) ;
  uint64 v_uint64(x) ;
  float v_float(time, x) ;
    v_float:units = "K" ;
    v_float:_FillValue = -999.f ;
  double v_double(x) ;
  double time(time) ;
    time:units = "days since 2000-01-01" ;
  double x(x) ;
    x:units = "m" ;
  char label(x, strlen) ;
  string names(x) ;
  int scalar ;
  short packed(x) ;
    packed:scale_factor = 0.1f ;
    packed:_FillValue = -1s ;
  short packed_double(x) ;
    packed_double:scale_factor = 0.5 ;
    packed_double:add_offset = 100. ;
  ubyte packed_int(x) ;
    packed_int:scale_factor = 2UB ;
  float température(température) ;
  int on_empty(empty) ;
  int on_blank(nom\ de\ dim) ;
data:
  v_byte = -1, 0, 127 ;
  v_ubyte = 255, 0, 1 ;
  v_short = -32768, 0, 32767 ;
  v_ushort = 65535, 0, 1 ;
  v_int = -2147483648, 0, 2147483647 ;
  v_uint = 4294967295, 0, 1 ;
  v_int64 = -9007199254740993, 0, 9223372036854775807 ;
  v_uint64 = 18446744073709551615, 0, 9007199254740993 ;
  v_float = 1.5, NaNf, 3, 4, 5, -999 ;
  v_double = 0.1, -2.5, 1e300 ;
  time = 0, 1 ;
  x = 10, 20, 30 ;
  label = "ab", "cdef", "g" ;
  names = "one", "two", "" ;
  scalar = 42 ;
  packed = 125, -1, 30 ;
  packed_double = 1, -3, 7 ;
  packed_int = 200, 3, 255 ;
  température = 1, 2 ;
  on_blank = 7, 8 ;
}
)";

// Names whose byte order differs from their alphabetical order.
const char* kOrder = R"(netcdf order {
dimensions:
  d = 1 ; D = 1 ; c = 1 ;
variables:
  float b ; float A ; float a ; float Z ; float é ; float z\ z ;
  b:zeta = 1 ; b:Alpha = 1 ; b:alpha = 1 ;
// global attributes:
  :title = "order" ; :Conventions = "CF-1.8" ; :Zeta = "z" ; :alpha = "a" ;
}
)";

// The suite shares one generated file, while each test gets its own connection and workspace
// interface on it. The tests only read that file, so their order does not matter; a test that
// needs other content generates its own file in a local TempDir.
class TypesFile : public ::testing::Test {
 protected:
  // Generates the file once, before the first SetUp connects to it. An edit of kTypes reaches all
  // the tests of this fixture, several of which hold exact counts and lists.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen(kTypes, *dir_ / "types.nc");
  }
  // By now each fixture object has been destroyed together with its connection_ and ws_, so no
  // workspace of the suite outlives the directory object.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, which is why the tests use ws_ without
  // checking it again.
  void SetUp() override {
    connection_ = Connected(*dir_ / "types.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
    ASSERT_TRUE(ws_);
  }

  // Reads the dimension list as plain strings and hands the result code out through `hr` when the
  // caller wants it. The list is converted even after a failure, so a failing name is expected to
  // give an empty vector rather than stale names.
  std::vector<std::string> VariableDimensions(const std::u16string& name, HRESULT* hr = nullptr) {
    ComPtr<IStringArray> list;
    const HRESULT got = ws_->GetVariableDimensions(Bstr(name).get(), list.put());
    if (hr) *hr = got;
    return Names(list.get());
  }

  // Static because SetUpTestSuite has no fixture object to store it in, and a pointer so that the
  // directory is made and deleted at the suite's boundaries instead of at program start and exit.
  static TempDir* dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};
TempDir* TypesFile::dir_ = nullptr;

// In byte order the capitals (0x41 to 0x5A) come before the small letters (from 0x61), and é,
// which starts with 0xC3 in UTF-8, comes after all ASCII. An alphabetical or locale-aware sort
// would put "a" next to "A" and fail here.
TEST_F(TypesFile, ListsComeInByteOrderOfTheirUtf8Names) {
  TempDir dir;
  Ncgen(kOrder, dir / "order.nc");
  auto connection = Connected(dir / "order.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  ComPtr<IStringArray> list;
  ASSERT_EQ(ws->GetVariableNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"A", "Z", "a", "b", "z z", "é"}));
  ASSERT_EQ(ws->GetDimensionNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"D", "c", "d"}));
  ASSERT_EQ(ws->GetAttributeNames(Bstr(u"b").get(), list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"Alpha", "alpha", "zeta"}));
  // A null variable name asks for the global attributes of the file.
  ASSERT_EQ(ws->GetAttributeNames(nullptr, list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"Conventions", "Zeta", "alpha", "title"}));
}

TEST_F(TypesFile, NameListsOfTheWholeFile) {
  ComPtr<IStringArray> list;
  ASSERT_EQ(ws_->GetDimensionNames(list.put()), S_OK);
  // The names come back without the backslashes that CDL needs before a blank. "température"
  // precedes "time" because the second bytes, e and i, already decide.
  EXPECT_EQ(Names(list.get()),
            (std::vector<std::string>{"bare", "empty", "nom de dim", "strlen", "température", "time", "x"}));
  ASSERT_EQ(ws_->GetVariableNames(list.put()), S_OK);
  const std::vector<std::string> variables = Names(list.get());
  // The count is that of the variables declared in kTypes and has to change with them.
  EXPECT_EQ(variables.size(), 21u);
  // std::string compares its bytes as unsigned, so this check uses the same order as the lists,
  // non-ASCII names included.
  EXPECT_TRUE(std::is_sorted(variables.begin(), variables.end()));
  EXPECT_EQ(variables.back(), "x");
  EXPECT_EQ(std::count(variables.begin(), variables.end(), "température"), 1);

  ASSERT_EQ(ws_->GetAttributeNames(Bstr(u"v_float").get(), list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"_FillValue", "units"}));
  ASSERT_EQ(ws_->GetAttributeNames(Bstr(u"scalar").get(), list.put()), S_OK);
  EXPECT_TRUE(Names(list.get()).empty());
  // An unknown variable has no attributes: an empty list, not a failure.
  ASSERT_EQ(ws_->GetAttributeNames(Bstr(u"nowhere").get(), list.put()), S_OK);
  // The answer is a list object without entries, not a null pointer, so a caller can go through it
  // without a special case.
  ASSERT_TRUE(list);
  EXPECT_TRUE(Names(list.get()).empty());
}

// Each query is given a null result pointer and has to refuse it with E_POINTER. The names are
// known ones, so an unknown name cannot be the cause of the refusal.
TEST_F(TypesFile, NullOutPointersAnswerEPointer) {
  const qm::BString name = Bstr(u"v_float");
  qm::Variant value;
  EXPECT_EQ(ws_->GetVariableNames(nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetDimensionNames(nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetAttributeNames(name.get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetSize(name.get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetVariableDimensions(name.get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetVariablesOfDimension(Bstr(u"x").get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetValueByIndex(name.get(), 0, nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetValue(0, name.get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetIndexByValue(name.get(), qm::Variant::I4(1), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetValueIndex(name.get(), &value, nullptr), E_POINTER);
  // Here the value is null and the index pointer is valid. The index must turn from 7 into -1, so
  // the result is reset even though the call is refused for its other argument.
  LONG index = 7;
  EXPECT_EQ(ws_->GetValueIndex(Bstr(u"bare").get(), nullptr, &index), E_POINTER);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ws_->GetAttributeValue(name.get(), Bstr(u"units").get(), 0, nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetVariableValues(name.get(), nullptr), E_POINTER);
  EXPECT_EQ(ws_->GetFieldType(name.get(), nullptr), E_POINTER);
}

// The size of a variable is the product of its dimension lengths: v_float(time, x) gives 2 * 3 = 6
// and label(x, strlen) gives 3 * 4 = 12. A scalar has no dimensions and the empty product 1, while
// one dimension of length 0 makes the whole size 0.
TEST_F(TypesFile, GetSize) {
  const struct {
    const char16_t* name;
    HRESULT hr;
    ULONG size;
  } rows[] = {
      {u"x", S_OK, 3},            // a dimension with a coordinate variable: its length
      {u"time", S_OK, 2},         // unlimited: the current length
      {u"empty", S_OK, 0},        // unlimited, nothing written
      {u"bare", S_OK, 5},         // a dimension without a variable
      {u"nom de dim", S_OK, 2},   // dimension names are taken whole
      {u"température", S_OK, 2},  //
      {u"v_float", S_OK, 6},      // the product of the dimension lengths
      {u"label", S_OK, 12},       // a char variable counts its characters
      {u"scalar", S_OK, 1},
      {u"on_empty", S_OK, 0},
      {u"v_float = temperature", S_OK, 6},  // a variable text is cut at its first blank
      {u"nowhere", E_FAIL, 0},
      {u"", E_FAIL, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name));
    // Starts at 99 so that an expected 0 must have been written by the call, for the failing names
    // as well as for the empty dimension.
    ULONG size = 99;
    EXPECT_EQ(ws_->GetSize(Bstr(row.name).get(), &size), row.hr);
    EXPECT_EQ(size, row.size);
  }
}

// A variable text is cut at a tab as well as at a blank. S_OK does not prove that a name exists,
// since an unknown name is answered with itself; of the names tried here only the empty one fails.
TEST_F(TypesFile, GetVariableDimensions) {
  const struct {
    const char16_t* name;
    HRESULT hr;
    std::vector<std::string> dims;
  } rows[] = {
      {u"v_float", S_OK, {"time", "x"}},
      {u"label", S_OK, {"x"}},  // the character dimension is not listed
      {u"names", S_OK, {"x"}},  // a string variable has no character dimension
      {u"scalar", S_OK, {}},
      {u"on_blank", S_OK, {"nom de dim"}},
      {u"température", S_OK, {"température"}},
      {u"v_float\tdescription", S_OK, {"time", "x"}},
      {u"bare", S_OK, {"bare"}},        // a dimension without a variable is its own dimension
      {u"nowhere", S_OK, {"nowhere"}},  // so is any other name
      {u"", E_FAIL, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name));
    HRESULT hr = S_OK;
    // This call fills `hr`, so it has to come before the check of the result code.
    EXPECT_EQ(VariableDimensions(row.name, &hr), row.dims);
    EXPECT_EQ(hr, row.hr);
  }
}

// Both spellings of "Température" differ from the stored name only in an ASCII capital. An unknown
// dimension and one that no variable uses give the same answer, S_OK with an empty list, so the
// caller cannot tell them apart.
TEST_F(TypesFile, GetVariablesOfDimensionComparesWithoutCase) {
  const struct {
    const char16_t* dimension;
    std::vector<std::string> variables;
  } rows[] = {
      {u"TIME", {"time", "v_float"}},
      {u"Température", {"température"}},
      {u"strlen", {}},  // only a char variable's first dimension counts
      {u"empty", {"on_empty"}},
      {u"nowhere", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.dimension));
    ComPtr<IStringArray> list;
    ASSERT_EQ(ws_->GetVariablesOfDimension(Bstr(row.dimension).get(), list.put()), S_OK);
    EXPECT_EQ(Names(list.get()), row.variables);
  }
}

// One value of each type by its flat index, in the VARTYPE of the variable's type.
TEST_F(TypesFile, GetValueReadsOneValueByItsFlatIndex) {
  // The flat index runs with the last dimension fastest: v_float has rows of 3, so index 4 is row
  // 1, column 1, which holds 5. Packed values are scaled and then offset: 125 * 0.1 = 12.5, and 7
  // * 0.5 + 100 = 103.5. The stored -1 of `packed` is its fill value and stays -1 instead of
  // becoming -0.1.
  const struct {
    const char* label;
    const char16_t* name;
    LONG index;
    VARTYPE vt;
    double value;
  } rows[] = {
      {"byte", u"v_byte", 0, VT_I1, -1},
      {"ubyte", u"v_ubyte", 0, VT_UI1, 255},
      {"short", u"v_short", 0, VT_I2, -32768},
      {"ushort", u"v_ushort", 0, VT_UI2, 65535},
      {"int", u"v_int", 2, VT_I4, 2147483647},
      {"uint", u"v_uint", 0, VT_UI4, 4294967295.0},
      {"float, second row", u"v_float", 4, VT_R4, 5},
      {"float fill value as stored", u"v_float", 5, VT_R4, -999},
      {"double", u"v_double", 2, VT_R8, 1e300},
      {"scalar", u"scalar", 0, VT_I4, 42},
      {"char", u"label", 1, VT_I1, 'b'},
      {"coordinate", u"x", 2, VT_R8, 30},
      {"packed with a float scale", u"packed", 0, VT_R4, 12.5},
      {"packed, the fill value unscaled", u"packed", 1, VT_R4, -1},
      {"packed with a double scale and offset", u"packed_double", 2, VT_R8, 103.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant value;
    EXPECT_EQ(ws_->GetValue(row.index, Bstr(row.name).get(), &value), S_OK);
    EXPECT_EQ(value.vt, row.vt);
    // Exact equality works because the expected values of the float rows, such as 12.5 and -999,
    // can be held by a float without rounding.
    EXPECT_EQ(AsDouble(value), row.value);
  }
  // The 64-bit types are checked outside the table because its expected values are doubles.
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold; it would come
  // back as 9007199254740992.
  qm::Variant big;
  ASSERT_EQ(ws_->GetValue(2, Bstr(u"v_int64").get(), &big), S_OK);
  ASSERT_EQ(big.vt, VT_I8);
  EXPECT_EQ(big.llVal, std::numeric_limits<int64_t>::max());
  ASSERT_EQ(ws_->GetValue(2, Bstr(u"v_uint64").get(), &big), S_OK);
  ASSERT_EQ(big.vt, VT_UI8);
  EXPECT_EQ(big.ullVal, 9007199254740993ull);  // not rounded through a double
}

// S_FALSE counts as success for SUCCEEDED, so a caller must compare the code itself to learn that
// it got an index and not a stored value. The length of a bare dimension is not checked: `bare`
// has the indices 0 to 4, yet index 5 is answered with 5.
TEST_F(TypesFile, GetValueOutsideVariablesAndBounds) {
  qm::Variant value;
  // A name that is no variable gives the index itself.
  EXPECT_EQ(ws_->GetValue(5, Bstr(u"bare").get(), &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 5);
  value.Clear();
  EXPECT_EQ(ws_->GetValueByIndex(Bstr(u"nowhere").get(), 9, &value), S_FALSE);
  EXPECT_EQ(value.lVal, 9);

  // Index 6 is the first one past the six values of v_float, a scalar has index 0 only, and
  // on_empty has none. A negative index fails even for a bare dimension, where a too large one is
  // accepted.
  const struct {
    const char16_t* name;
    LONG index;
  } failing[] = {{u"v_float", 6}, {u"v_float", -1}, {u"scalar", 1}, {u"on_empty", 0}, {u"bare", -1}};
  for (const auto& row : failing) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name) + " " + std::to_string(row.index));
    // The variant is empty before each call, so VT_EMPTY afterwards shows that a refused index
    // stored nothing.
    value.Clear();
    EXPECT_EQ(ws_->GetValue(row.index, Bstr(row.name).get(), &value), E_FAIL);
    EXPECT_EQ(value.vt, VT_EMPTY);
  }
  // The same through the forwarding operation, which swaps the first two arguments.
  value.Clear();
  EXPECT_EQ(ws_->GetValueByIndex(Bstr(u"v_short").get(), 2, &value), S_OK);
  EXPECT_EQ(value.vt, VT_I2);
  EXPECT_EQ(value.iVal, 32767);
}

// Whole variables differ from single values in two ways: a byte is widened to VT_I4 where GetValue
// answers VT_I1, and a NaN is replaced by the variable's fill value, so the second value of
// v_float becomes -999. A variable with nothing written succeeds with an empty array.
TEST_F(TypesFile, GetVariableValuesOfEveryType) {
  const struct {
    const char* label;
    const char16_t* name;
    VARTYPE vt;
    std::vector<double> values;
  } rows[] = {
      {"byte, sign-extended", u"v_byte", VT_I4, {-1, 0, 127}},
      {"ubyte", u"v_ubyte", VT_UI1, {255, 0, 1}},
      {"short", u"v_short", VT_I2, {-32768, 0, 32767}},
      {"ushort", u"v_ushort", VT_UI2, {65535, 0, 1}},
      {"int", u"v_int", VT_I4, {-2147483648.0, 0, 2147483647}},
      {"uint", u"v_uint", VT_UI4, {4294967295.0, 0, 1}},
      {"float, NaN as the fill value", u"v_float", VT_R4, {1.5, -999, 3, 4, 5, -999}},
      {"double", u"v_double", VT_R8, {0.1, -2.5, 1e300}},
      {"scalar", u"scalar", VT_I4, {42}},
      {"nothing written", u"on_empty", VT_I4, {}},
      {"packed by a float scale: float values", u"packed", VT_R4, {12.5, -1, 3}},
      {"packed by a double scale", u"packed_double", VT_R8, {100.5, 98.5, 103.5}},
      // An integer scale keeps the integer type: 400 wraps to 144, the default fill stays.
      {"packed by an integer scale", u"packed_int", VT_UI1, {144, 6, 255}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IVariantArray> array;
    ASSERT_EQ(ws_->GetVariableValues(Bstr(row.name).get(), array.put()), S_OK);
    const std::vector<qm::Variant> values = Values(array.get());
    // Has to be fatal: the loop below indexes row.values by the length of the answer.
    ASSERT_EQ(values.size(), row.values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i].vt, row.vt) << i;
      // The expected double is narrowed to a float first, so that a row may also hold a decimal
      // that a float can only approximate.
      if (row.vt == VT_R4)
        EXPECT_EQ(values[i].fltVal, static_cast<float>(row.values[i])) << i;
      else
        EXPECT_EQ(AsDouble(values[i]), row.values[i]) << i;
    }
  }
  // These values do not survive in the table's doubles: -9007199254740993 is -(2^53 + 1), and the
  // largest unsigned value, 2^64 - 1, would round up to 2^64. They are compared as integers
  // instead.
  ComPtr<IVariantArray> array;
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"v_int64").get(), array.put()), S_OK);
  std::vector<qm::Variant> values = Values(array.get());
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].vt, VT_I8);
  EXPECT_EQ(values[0].llVal, -9007199254740993ll);
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"v_uint64").get(), array.put()), S_OK);
  values = Values(array.get());
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].vt, VT_UI8);
  EXPECT_EQ(values[0].ullVal, std::numeric_limits<uint64_t>::max());
}

// A dimension without a variable is read as its own indices, so `bare` with length 5 gives 0 to 4
// as VT_I4, and a dimension of length 0 gives an empty array with S_OK.
TEST_F(TypesFile, GetVariableValuesOfDimensionsAndOfWhatItCannotRead) {
  ComPtr<IVariantArray> array;
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"bare").get(), array.put()), S_OK);
  std::vector<qm::Variant> values = Values(array.get());
  ASSERT_EQ(values.size(), 5u);
  for (LONG i = 0; i < 5; ++i) {
    EXPECT_EQ(values[i].vt, VT_I4);
    EXPECT_EQ(values[i].lVal, i);
  }
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"empty").get(), array.put()), S_OK);
  EXPECT_TRUE(Values(array.get()).empty());

  // String and char variables exist and have a field type, but their values cannot be read this
  // way. An unknown name fails too, unlike in GetValue, which answers it with the index.
  for (const char16_t* name : {u"names", u"label", u"nowhere", u""}) {
    SCOPED_TRACE(qm::Utf16ToUtf8(name));
    EXPECT_EQ(ws_->GetVariableValues(Bstr(name).get(), array.put()), E_FAIL);
    // On the first pass the pointer still held the array of the call before the loop, so a failure
    // must leave it null and not with old values.
    EXPECT_FALSE(array);
  }
}

// The type that counts is the one after unpacking: `packed` is stored as a short but gets the
// number of v_float, packed_double that of v_double, and packed_int keeps that of v_ubyte because
// its scale is an integer. `time` is stored as a double and gets its own number through its "days
// since" units.
TEST_F(TypesFile, GetFieldTypeFollowsTheEffectiveTypeAndTimeUnits) {
  const struct {
    const char16_t* name;
    LONG field_type;
  } rows[] =
      {
          {u"v_byte", 0},     {u"v_ubyte", 0},  {u"v_short", 0},   {u"v_ushort", 1}, {u"v_int", 1},
          {u"v_uint", 1},     {u"v_int64", 13}, {u"v_uint64", 13}, {u"v_float", 2},  {u"v_double", 3},
          {u"label", 4},      {u"names", 4},    {u"time", 5},      {u"packed", 2},   {u"packed_double", 3},
          {u"packed_int", 0}, {u"nowhere", 1},  // an unknown name is an integer
      };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.name));
    // -7 is not among the expected numbers, so a row that expects 0 cannot pass on an untouched
    // variable.
    LONG field_type = -7;
    EXPECT_EQ(ws_->GetFieldType(Bstr(row.name).get(), &field_type), S_OK);
    EXPECT_EQ(field_type, row.field_type);
  }
}

// `bare` has the indices 0 to 4. The value is truncated first and clamped afterwards: 7.9 becomes
// 7 and then 4, and 0xFFFFFFFF read as signed is -1 and then 0. A 64-bit integer or a NaN ends at
// the last index, 4. All of them answer S_OK, so a caller cannot see that its value was clamped.
TEST_F(TypesFile, GetValueIndexOnABareDimensionClampsTheValue) {
  qm::Variant nan = qm::Variant::R8(std::nan(""));
  const struct {
    const char* label;
    qm::Variant value;
    LONG index;
  } rows[] = {
      {"double truncated and clamped", qm::Variant::R8(7.9), 4},
      {"negative", qm::Variant::I4(-3), 0},
      {"float truncated", qm::Variant::R4(2.9f), 2},
      {"negative double truncated toward zero", qm::Variant::R8(-0.9), 0},
      {"text", qm::Variant::Text(u"3"), 3},
      {"small unsigned", qm::Variant::UI1(1), 1},
      {"unsigned 32 bits taken as signed", qm::Variant::UI4(0xFFFFFFFFu), 0},
      {"a 64-bit value is no index", qm::Variant::I8(1), 4},
      {"NaN", nan, 4},
      {"huge double", qm::Variant::R8(1e300), 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The call gets a pointer to the variant, so it works on a copy and the table keeps its
    // values.
    qm::Variant value = row.value;
    LONG index = 99;
    EXPECT_EQ(ws_->GetValueIndex(Bstr(u"bare").get(), &value, &index), S_OK);
    EXPECT_EQ(index, row.index);
  }
  // A dimension without values has no index to give.
  qm::Variant zero = qm::Variant::I4(0);
  // With length 0 there is no valid index to clamp to, so the call fails and the 99 is replaced by
  // -1.
  LONG index = 99;
  EXPECT_EQ(ws_->GetValueIndex(Bstr(u"empty").get(), &zero, &index), E_FAIL);
  EXPECT_EQ(index, -1);
}

// A variant copied member by member still shares the string behind bstrVal. That is why the text
// is read again after the call: converting "2" to a number must not have freed or changed the
// caller's string.
TEST_F(TypesFile, GetIndexByValueForwardsACopy) {
  qm::Variant text = qm::Variant::Text(u"2");
  LONG index = 99;
  EXPECT_EQ(ws_->GetIndexByValue(Bstr(u"bare").get(), text, &index), S_OK);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(text.vt, VT_BSTR);  // the caller's value is not changed
  EXPECT_EQ(BstrView(text.bstrVal), u"2");
}

// The auxiliary object has to be attached before the query, since the report is expected both in
// the recorded messages and as an entry of that object.
TEST_F(TypesFile, GetValueIndexOfAnUnknownNameReportsIt) {
  ComPtr<IAuxObject> aux;
  ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection_.get());
  ASSERT_EQ(impl->putref_AuxObject(aux.get()), S_OK);
  // The record is kept outside the fixture, so whatever came before is dropped to make the count
  // of one below meaningful.
  platform::ClearRecordedMessages();

  qm::Variant value = qm::Variant::R8(1.0);
  LONG index = 99;
  EXPECT_EQ(ws_->GetValueIndex(Bstr(u"nowhere").get(), &value, &index), E_FAIL);
  EXPECT_EQ(index, -1);
  const auto messages = platform::RecordedMessages();
  // Fatal because the next checks read messages[0].
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].category, 100);
  EXPECT_EQ(messages[0].code, 2073);
  EXPECT_EQ(messages[0].text, u"nowhere");
  LONG entries = 0;
  aux->get_EntryCount(&entries);
  EXPECT_EQ(entries, 1);  // handed to the workspace's auxiliary object

  // A bare dimension is no unknown name: nothing is reported.
  platform::ClearRecordedMessages();
  EXPECT_EQ(ws_->GetValueIndex(Bstr(u"bare").get(), &value, &index), S_OK);
  EXPECT_TRUE(platform::RecordedMessages().empty());
}

// Searching a variable's values for the index is not available yet: no index is found.
TEST_F(TypesFile, GetValueIndexOfAVariableSearchesItsValues) {
  qm::Variant value = qm::Variant::R8(20.0);
  LONG index = 99;
  EXPECT_EQ(ws_->GetValueIndex(Bstr(u"x").get(), &value, &index), S_OK);
  EXPECT_EQ(index, 1);
}

// A query opens the file by itself when there is no connection, so Connect is not a precondition
// of the queries. The state is shared between the two interfaces: the query goes through `ws`, and
// `connection` then reports being connected.
TEST_F(TypesFile, OperationsConnectFirst) {
  auto connection = NewWorkspace(*dir_ / "types.nc");  // not connected
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  ULONG size = 0;
  EXPECT_EQ(ws->GetSize(Bstr(u"v_float").get(), &size), S_OK);
  EXPECT_EQ(size, 6u);
  VARIANT_BOOL connected = VARIANT_FALSE;
  connection->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_TRUE);

  // After a disconnect the next query connects again.
  connection->Disconnect();
  ComPtr<IStringArray> list;
  EXPECT_EQ(ws->GetVariableDimensions(Bstr(u"label").get(), list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"x"});
}

// Attribute names, dimensions and values of an unknown name do not answer E_FAIL on an open file
// (they give S_OK or S_FALSE), so E_FAIL from them here shows that the failed connect ends the
// query first. The results are still reset: the size goes from 5 to 0 and the index from 5 to -1.
TEST(Queries, AFailedConnectIsTheAnswer) {
  TempDir dir;
  auto connection = NewWorkspace(dir / "missing.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  const qm::BString name = Bstr(u"v");
  ComPtr<IStringArray> list;
  ComPtr<IVariantArray> array;
  ULONG size = 5;
  qm::Variant value;
  LONG index = 5;
  EXPECT_EQ(ws->GetVariableNames(list.put()), E_FAIL);
  EXPECT_FALSE(list);
  EXPECT_EQ(ws->GetDimensionNames(list.put()), E_FAIL);
  EXPECT_EQ(ws->GetAttributeNames(name.get(), list.put()), E_FAIL);
  EXPECT_EQ(ws->GetSize(name.get(), &size), E_FAIL);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ws->GetVariableDimensions(name.get(), list.put()), E_FAIL);
  EXPECT_EQ(ws->GetVariablesOfDimension(name.get(), list.put()), E_FAIL);
  EXPECT_EQ(ws->GetVariableValues(name.get(), array.put()), E_FAIL);
  EXPECT_EQ(ws->GetValue(0, name.get(), &value), E_FAIL);
  EXPECT_EQ(ws->GetValueIndex(name.get(), &value, &index), E_FAIL);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(list);
}

// A second file (the whole address with its constraint) is read first; the whole-file lists
// come from it alone.
class SecondFile : public ::testing::Test {
 protected:
  // Both files have `x` and `both`, with different values and a `from` attribute that names the
  // source, so each answer shows which file it was read from. The opener must be replaced before
  // Connect, which would otherwise go to the address itself.
  void SetUp() override {
    Ncgen(R"(netcdf p { dimensions: x = 2 ; p_only = 4 ;
            variables: int only_in_primary(x) ; int both(x) ; both:from = "primary" ;
            // global attributes:
            :from = "primary" ; :primary_only = 1 ;
            data: only_in_primary = 1, 2 ; both = 3, 4 ; })",
          dir_ / "primary.nc");
    Ncgen(R"(netcdf s { dimensions: x = 2 ; s_only = 3 ;
            variables: int only_in_second(x) ; int both(x) ; both:from = "second" ;
            // global attributes:
            :from = "second" ;
            data: only_in_second = 5, 6 ; both = 7, 8 ; })",
          dir_ / "second.nc");
    vexo::testing::SetFileOpenerForTesting([this](const std::string& path) {
      // Only a path with something after its question mark counts as constrained:
      // "set.nc?both[0:1:1]" opens second.nc, while "set.nc" and "set.nc?" open primary.nc.
      const bool constrained = path.back() != '?' && path.find('?') != std::string::npos;
      return std::make_unique<netCDF::NcFile>((dir_ / (constrained ? "second.nc" : "primary.nc")).string(),
                                              netCDF::NcFile::read);
    });
    connection_ = NewWorkspace(std::u16string(u"http://data.invalid/set.nc?both[0:1:1]"));
    ASSERT_EQ(connection_->Connect(), S_OK);
    ws_ = QueryAs<INetCDFWorkspace>(connection_.get());
  }
  // The installed opener captures this fixture, so it has to be removed before the object is
  // destroyed. gtest calls TearDown even when SetUp ended with a fatal failure.
  void TearDown() override { vexo::testing::SetFileOpenerForTesting(nullptr); }

  // Declared first and therefore destroyed last, after the interfaces that may still hold the
  // files in it open.
  TempDir dir_;
  ComPtr<IWorkspaceConnection> connection_;
  ComPtr<INetCDFWorkspace> ws_;
};

// A name missing from a list can still be valid: only_in_primary is not listed, yet its size,
// dimensions and values are found through the primary file.
TEST_F(SecondFile, ListsComeFromTheSecondFileLookupsTryItFirst) {
  ComPtr<IStringArray> list;
  ASSERT_EQ(ws_->GetVariableNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"both", "only_in_second"}));
  ASSERT_EQ(ws_->GetDimensionNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"s_only", "x"}));
  ASSERT_EQ(ws_->GetAttributeNames(nullptr, list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"from"});

  // Single names are still found in the primary file.
  ULONG size = 0;
  EXPECT_EQ(ws_->GetSize(Bstr(u"only_in_primary").get(), &size), S_OK);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(ws_->GetSize(Bstr(u"p_only").get(), &size), S_OK);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(ws_->GetVariableDimensions(Bstr(u"only_in_primary").get(), list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"x"});
  qm::Variant value;
  EXPECT_EQ(ws_->GetValue(1, Bstr(u"only_in_primary").get(), &value), S_OK);
  EXPECT_EQ(value.lVal, 2);

  // A name in both files is the second file's.
  ComPtr<IVariantArray> array;
  ASSERT_EQ(ws_->GetVariableValues(Bstr(u"both").get(), array.put()), S_OK);
  const auto values = Values(array.get());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].lVal, 7);
  value.Clear();
  ASSERT_EQ(ws_->GetAttributeValue(Bstr(u"both").get(), Bstr(u"from").get(), 0, &value), S_OK);
  EXPECT_EQ(Text(value), "second");
  value.Clear();
  ASSERT_EQ(ws_->GetAttributeValue(nullptr, Bstr(u"from").get(), 0, &value), S_OK);
  EXPECT_EQ(Text(value), "second");
  value.Clear();
  // Global attributes have no such fallback: primary_only exists in the primary file and is still
  // not found while there is a second one.
  EXPECT_EQ(ws_->GetAttributeValue(nullptr, Bstr(u"primary_only").get(), 0, &value), E_FAIL);
}

// A sparse variable of more than 2^32 values: nothing is written, so the file stays small.
TEST(Queries, AVariableBeyondThirtyTwoBitsFailsInsteadOfWrapping) {
  TempDir dir;
  // 70000 * 70000 is 4,900,000,000, more than the 4,294,967,295 a ULONG can hold. Cut to 32 bits
  // it would be 605,032,704, a plausible but false size, so the query has to fail instead.
  Ncgen(R"(netcdf huge { dimensions: y = 70000 ; x = 70000 ;
          variables: short v(y, x) ; v:_ChunkSizes = 1000, 1000 ; })",
        dir / "huge.nc");
  // Checks the premise of the test: written out in full, the shorts would take 9.8 GB, so a file
  // below 1 MiB shows that the chunks were left unwritten.
  ASSERT_LT(fs::file_size(dir / "huge.nc"), 1u << 20);
  auto connection = Connected(dir / "huge.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  ULONG size = 99;
  EXPECT_EQ(ws->GetSize(Bstr(u"v").get(), &size), E_FAIL);
  EXPECT_EQ(size, 0u);
  // The limit concerns the product only; each dimension alone is still measured.
  EXPECT_EQ(ws->GetSize(Bstr(u"x").get(), &size), S_OK);
  EXPECT_EQ(size, 70000u);
  // Refused before anything is allocated for 4.9e9 values.
  ComPtr<IVariantArray> array;
  EXPECT_EQ(ws->GetVariableValues(Bstr(u"v").get(), array.put()), E_FAIL);
  EXPECT_FALSE(array);
  // One value far into the variable is still read (the fill value).
  qm::Variant value;
  // 2147483647 is the largest index a LONG can carry. With rows of 70000 it is row 30678, column
  // 23647, a place that was not written and so reads as the fill value of a short.
  EXPECT_EQ(ws->GetValue(std::numeric_limits<LONG>::max(), Bstr(u"v").get(), &value), S_OK);
  EXPECT_EQ(value.vt, VT_I2);
  EXPECT_EQ(value.iVal, NC_FILL_SHORT);
}

}  // namespace

namespace {
// 64-bit variables have no no-data pair: no stored value may be taken for one.
TEST(Queries, APacked64BitVariableScalesEveryValueZeroIncluded) {
  // Zero is the telling value: taken for a no-data value it would stay 0, but scaled it is 0 * 2 +
  // 1 = 1. The others give 5 * 2 + 1 = 11 and -3 * 2 + 1 = -5.
  TempDir dir;
  Ncgen(R"(netcdf p {
dimensions: x = 3 ;
variables:
  int64 counts(x) ; counts:scale_factor = 2. ; counts:add_offset = 1. ;
data:
  counts = 0, 5, -3 ;
}
)",
        dir / "p.nc");
  auto ws = Connected(dir / "p.nc");
  ComPtr<IVariantArray> values;
  ASSERT_EQ(QueryAs<INetCDFWorkspace>(ws.get())->GetVariableValues(Bstr(std::string("counts")).get(), values.put()),
            S_OK);
  const auto got = Values(values.get());
  ASSERT_EQ(got.size(), 3u);
  const double expected[] = {1.0, 11.0, -5.0};
  for (size_t i = 0; i < 3; ++i) {
    // The scale and offset are doubles, so the integers come back as VT_R8 and no longer as VT_I8.
    EXPECT_EQ(got[i].vt, VT_R8);
    EXPECT_EQ(AsDouble(got[i]), expected[i]) << i;
  }
  // The single-value query has to agree with the whole-variable one about the zero.
  qm::Variant first;
  ASSERT_EQ(QueryAs<INetCDFWorkspace>(ws.get())->GetValue(0, Bstr(std::string("counts")).get(), &first), S_OK);
  EXPECT_EQ(AsDouble(first), 1.0);
}
}  // namespace
