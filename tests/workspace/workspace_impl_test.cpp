// The workspace's internal working operations on generated files: every netCDF type, scalars,
// unlimited dimensions, text variables, names with blanks and non-ASCII letters, an address
// whose second file is read first, and a variable too large for a 32-bit count.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <atomic>
#include <filesystem>
#include <netcdf>
#include <string>
#include <vector>

#include "com/object.h"
#include "host/arrays.h"
#include "host/fields.h"
#include "host/messages.h"
#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// The data of temp is built as "0, 1, ..., 59", which fills time x y x x = 3 x 4 x 5. The length 3
// appears in no dimension line: time is unlimited and gets its length from the three time values.
// A backslash before a blank is CDL's escape, so the stored names are "wide dim" and "wind speed".
// Changing a length or an attribute here changes the numbers expected in the tests below.
std::string ImplCdl() {
  std::string temp;
  for (int i = 0; i < 60; ++i) temp += (i ? ", " : "") + std::to_string(i);
  return R"(netcdf impl {
types:
  ubyte enum cloud_t {Clear = 0, Cloudy = 1} ;
dimensions:
  time = UNLIMITED ; y = 4 ; x = 5 ; station = 3 ; name_len = 12 ; wide\ dim = 2 ; höhe = 2 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  float temp(time, y, x) ; temp:coordinates = "lat lon TIME" ;
  float lat(y, x) ;
  float lon(y, x) ;
  double y(y) ;
  double x(x) ;
  float obs(time, station) ; obs:coordinates = "lat  lon TIME" ;
  char label(station, name_len) ;
  char flag(station) ;
  string names(station) ; names:comment = "strings" ;
  byte v_byte(station) ;
  ubyte v_ubyte(station) ;
  short v_short(station) ;
  ushort v_ushort(station) ;
  int v_int(station) ;
  uint v_uint(station) ;
  int64 v_int64(station) ;
  uint64 v_uint64(station) ;
  float v_float(station) ;
  double v_double(station) ;
  short packed(station) ; packed:scale_factor = 0.5f ;
  short packed_d(station) ; packed_d:scale_factor = 0.5 ; packed_d:add_offset = 1. ;
  short offset_only(station) ; offset_only:add_offset = 10s ;
  double scalar ;
  cloud_t cloud(station) ;
  float température(höhe) ;
  float wind\ speed(wide\ dim) ;

// global attributes:
  :title = "impl" ;
  :count = 3 ;
data:
  time = 1, 2, 3 ;
  temp = )" +
         temp + R"( ;
  lat = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 ;
  lon = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 ;
  y = 0, 1, 2, 3 ;
  x = 0, 1, 2, 3, 4 ;
  obs = 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  label = "first", "second", "third" ;
  flag = "abc" ;
  names = "a", "b", "c" ;
  v_byte = -1, 0, 1 ;
  v_ubyte = 1, 2, 255 ;
  v_short = 1, 2, 3 ;
  v_ushort = 1, 2, 3 ;
  v_int = 1, 2, 3 ;
  v_uint = 1, 2, 3 ;
  v_int64 = 1, 2, 3 ;
  v_uint64 = 1, 2, 18446744073709551615 ;
  v_float = 1, 2, 3 ;
  v_double = 1, 2, 3 ;
  packed = 1, 2, 3 ;
  packed_d = 1, 2, 3 ;
  offset_only = 1, 2, 3 ;
  scalar = 7 ;
  cloud = Clear, Cloudy, Clear ;
  température = 1, 2 ;
  wind\ speed = 1, 2 ;
}
)";
}

// Copies the list into a plain vector that EXPECT_EQ can compare and print. A null list gives an
// empty vector, so a call that failed and handed out nothing compares equal to an expected {}.
std::vector<std::u16string> Names(IStringArray* list) {
  std::vector<std::u16string> out;
  if (!list) return out;
  LONG n = 0;
  list->get_Count(&n);
  for (LONG i = 0; i < n; ++i) {
    // A new string for each element; its text is copied into the vector before the string goes out
    // of scope at the end of the turn.
    qm::BString item;
    list->get_Element(i, item.put());
    out.emplace_back(item.view());
  }
  return out;
}

// Creates the list by class id, as a host would. The creation is checked with EXPECT because
// googletest's ASSERT macros return without a value and so do not compile in a function that
// returns one.
ComPtr<IStringArray> List(const std::vector<std::u16string>& names) {
  ComPtr<IStringArray> list;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, list.put()), S_OK);
  for (const auto& name : names) {
    auto text = Bstr(std::u16string_view(name));
    list->Add(text.get());
  }
  return list;
}

// The counterpart of List for indices: the slice tests pair its entries by position with the names
// of a List.
ComPtr<ILongArray> Longs(const std::vector<LONG>& values) {
  ComPtr<ILongArray> list;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_LongArray, list.put()), S_OK);
  for (const LONG v : values) list->Add(v);
  return list;
}

// The tests of this suite share one generated file, which they only read, while each test gets a
// workspace of its own. A connection or setting made in one test therefore cannot reach another.
class WorkspaceImpl : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so ncgen is not started again for each test.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen(ImplCdl(), *dir_ / "impl.nc");
  }
  // The pointer is cleared after the delete, so nothing dangling is left if the suite is set up
  // again in the same process.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ws_ = NewWorkspace(*dir_ / "impl.nc");  // not connected: the operations connect first
    // The same object is asked for its second interface: ws_ connects it and impl_ runs the
    // operations under test. If the query fails, the fatal assertion in SetUp keeps the test body
    // from running on a null pointer.
    impl_ = QueryAs<INetCDFWorkspaceImpl>(ws_.get());
    ASSERT_TRUE(impl_);
  }

  // The type starts at -1, so the 0 expected for a failed lookup proves that the call wrote it.
  // The HRESULT goes out through a pointer because many callers compare the type and the result
  // separately.
  LONG Type(std::u16string_view variable, HRESULT* hr = nullptr) {
    LONG type = -1;
    auto name = Bstr(variable);
    const HRESULT result = impl_->GetVariableType(name.get(), &type);
    if (hr) *hr = result;
    return type;
  }

  // Static because SetUpTestSuite runs without a fixture instance; it is created and deleted by
  // hand for the same reason.
  static TempDir* dir_;
  ComPtr<IWorkspaceConnection> ws_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};
TempDir* WorkspaceImpl::dir_ = nullptr;

// The expected ids are those stored in the file, without regard to scaling: packed has a float
// scale_factor but is still NC_SHORT here. The effective type is a separate operation with its own
// test.
TEST_F(WorkspaceImpl, VariableTypesAreTheStoredTypeIds) {
  const std::pair<const char16_t*, LONG> cases[] = {
      {u"v_byte", NC_BYTE},       {u"flag", NC_CHAR},
      {u"v_short", NC_SHORT},     {u"v_int", NC_INT},
      {u"v_float", NC_FLOAT},     {u"v_double", NC_DOUBLE},
      {u"v_ubyte", NC_UBYTE},     {u"v_ushort", NC_USHORT},
      {u"v_uint", NC_UINT},       {u"v_int64", NC_INT64},
      {u"v_uint64", NC_UINT64},   {u"names", NC_STRING},
      {u"scalar", NC_DOUBLE},     {u"packed", NC_SHORT},
      {u"température", NC_FLOAT}, {u"temp = air temperature", NC_FLOAT},  // a view's variable text names its variable
  };
  for (const auto& [variable, type] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Type(variable, &hr), type);
    EXPECT_EQ(hr, S_OK);
  }
  HRESULT hr = S_OK;
  // The netCDF library assigns the id of a user-defined type when the file is defined or read, so
  // the test fixes only the lower bound and not a number.
  EXPECT_GE(Type(u"cloud", &hr), NC_FIRSTUSERTYPEID);  // a user-defined type keeps its own id
  EXPECT_EQ(hr, S_OK);
  // Lookups are exact and cut at the first blank: "wind speed" is looked up as "wind".
  for (const char16_t* absent : {u"TEMP", u"nosuch", u"", u"wind speed", u"TEMPÉRATURE"}) {
    SCOPED_TRACE(qm::Utf16ToUtf8(absent));
    // A failed lookup writes 0, which is NC_NAT, netCDF's id for "no type". "TEMP" fails because
    // case counts, and "wind speed" fails because the file has no variable "wind".
    EXPECT_EQ(Type(absent, &hr), 0);
    EXPECT_EQ(hr, E_FAIL);
  }
}

// Absence uses the same lookup as the type: a tab cuts the text as a blank does, so
// "temp\tdescription" finds temp, and "Temp" is absent because case counts. "station" is absent
// although it is a dimension, since no variable has that name; "time" is both and is found.
TEST_F(WorkspaceImpl, AbsenceFollowsTheLookup) {
  const std::pair<const char16_t*, VARIANT_BOOL> cases[] = {
      {u"temp", VARIANT_FALSE},   {u"temp\tdescription", VARIANT_FALSE},
      {u"scalar", VARIANT_FALSE}, {u"température", VARIANT_FALSE},
      {u"nosuch", VARIANT_TRUE},  {u"", VARIANT_TRUE},
      {u"Temp", VARIANT_TRUE},    {u"time", VARIANT_FALSE},
      {u"station", VARIANT_TRUE},
  };
  for (const auto& [variable, absent] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer that was never written
    // fails the comparison.
    VARIANT_BOOL answer = 5;
    auto name = Bstr(std::u16string_view(variable));
    // An absent name is an answer and not an error: the call returns S_OK for both outcomes.
    EXPECT_EQ(impl_->IsVariableAbsent(name.get(), &answer), S_OK);
    EXPECT_EQ(answer, absent);
  }
}

// Only A to Z are folded. "HöHE" matches "höhe" because just H and E differ, while "HÖHE" does
// not, since Ö and ö stay different. Unlike a variable lookup, the whole text is compared and not
// cut at a blank: "wide dim" is found and "wide" is not.
TEST_F(WorkspaceImpl, DimensionNamesAreFoundWithoutRegardToAsciiCase) {
  const std::pair<const char16_t*, VARIANT_BOOL> cases[] = {
      {u"time", VARIANT_TRUE},     {u"TIME", VARIANT_TRUE},  {u"name_len", VARIANT_TRUE}, {u"wide dim", VARIANT_TRUE},
      {u"WIDE DIM", VARIANT_TRUE}, {u"höhe", VARIANT_TRUE},  {u"HöHE", VARIANT_TRUE},     {u"HÖHE", VARIANT_FALSE},
      {u"temp", VARIANT_FALSE},    {u"wide", VARIANT_FALSE}, {u"", VARIANT_FALSE},
  };
  for (const auto& [dimension, expected] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(dimension));
    VARIANT_BOOL answer = 5;
    auto name = Bstr(std::u16string_view(dimension));
    EXPECT_EQ(impl_->IsDimensionName(name.get(), &answer), S_OK);
    EXPECT_EQ(answer, expected);
  }
}

TEST_F(WorkspaceImpl, DimensionLengthsAndSizesCountEveryDimension) {
  struct Case {
    const char16_t* variable;
    std::vector<LONG> lengths;
    LONG size;
  };
  const Case cases[] = {
      {u"temp", {3, 4, 5}, 60},  // the unlimited dimension at its current length
      {u"label", {3, 12}, 36},   // a text variable's characters are a dimension too
      {u"names", {3}, 3},       {u"scalar", {}, 1}, {u"température", {2}, 2},
  };
  ASSERT_EQ(ws_->Connect(), S_OK);  // the size does not connect
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.variable));
    auto name = Bstr(std::u16string_view(c.variable));
    std::vector<LONG> lengths(c.lengths.size() + 1, -7);
    EXPECT_EQ(impl_->GetDimensionLengths(name.get(), lengths.data()), S_OK);
    EXPECT_EQ(lengths.back(), -7);  // exactly one long per dimension is written
    lengths.pop_back();
    EXPECT_EQ(lengths, c.lengths);
    LONG size = -1;
    EXPECT_EQ(impl_->GetVariableSize(name.get(), &size), S_OK);
    EXPECT_EQ(size, c.size);

    std::vector<size_t> sized{99};
    EXPECT_EQ(vexo::testing::GetDimensionLengths(ws_.get(), c.variable, sized), S_OK);
    EXPECT_EQ(sized.size(), c.lengths.size());
  }
  auto unknown = Bstr(u"nosuch");
  LONG lengths[3] = {-7, -7, -7};
  EXPECT_EQ(impl_->GetDimensionLengths(unknown.get(), lengths), E_FAIL);
  EXPECT_EQ(lengths[0], -7);
  LONG size = -1;
  EXPECT_EQ(impl_->GetVariableSize(unknown.get(), &size), E_FAIL);
  EXPECT_EQ(size, 0);
}

// Relies on SetUp leaving the workspace unconnected. The same call for the same variable fails
// before Connect and gives 60 after it, so the missing connection is the only difference.
TEST_F(WorkspaceImpl, TheSizeDoesNotConnect) {
  LONG size = -1;
  auto name = Bstr(u"temp");
  EXPECT_EQ(impl_->GetVariableSize(name.get(), &size), E_FAIL);
  ASSERT_EQ(ws_->Connect(), S_OK);
  EXPECT_EQ(impl_->GetVariableSize(name.get(), &size), S_OK);
  EXPECT_EQ(size, 60);
}

// The entries of names and indices belong together by position. The entries of start and count
// follow the variable's own dimensions, in their stored order.
struct SliceCase {
  const char* label;
  const char16_t* variable;
  std::vector<std::u16string> names;
  std::vector<LONG> indices;
  std::vector<LONG> start;
  std::vector<LONG> count;
};

// A selected dimension gets its index as start and 1 as count; the others get 0 and their full
// length. Selecting TIME = 1 and X = 4 of temp(3, 4, 5) gives start {1, 0, 4} and count {1, 4, 1}.
// The two kinds of bad index differ: -2 still selects record 0, while y = 4, one past the last
// index 3, is dropped and keeps all of y.
TEST_F(WorkspaceImpl, SlicesFixTheSelectedDimensionsAndKeepTheOthersWhole) {
  const SliceCase cases[] = {
      {"no selection", u"temp", {}, {}, {0, 0, 0}, {3, 4, 5}},
      {"one record", u"temp", {u"time"}, {2}, {2, 0, 0}, {1, 4, 5}},
      {"case ignored", u"temp", {u"TIME", u"X"}, {1, 4}, {1, 0, 4}, {1, 4, 1}},
      {"negative counts as 0", u"temp", {u"time"}, {-2}, {0, 0, 0}, {1, 4, 5}},
      {"beyond the dimension", u"temp", {u"y"}, {4}, {0, 0, 0}, {3, 4, 5}},
      {"a dimension the variable lacks", u"temp", {u"station"}, {1}, {0, 0, 0}, {3, 4, 5}},
      {"a name without its index", u"temp", {u"time", u"y"}, {1}, {1, 0, 0}, {1, 4, 5}},
      {"text keeps its characters whole", u"label", {u"station"}, {1}, {1, 0}, {1, 12}},
      {"a scalar", u"scalar", {u"time"}, {0}, {}, {}},
      {"a name with non-ASCII letters", u"température", {u"HöHE"}, {1}, {1}, {1}},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto names = List(c.names);
    auto indices = Longs(c.indices);
    auto name = Bstr(std::u16string_view(c.variable));
    // The spare -7 at the end shows a write past the last dimension. It also keeps the vectors for
    // the scalar from being empty: an empty vector's data() may be null, and the operation refuses
    // null pointers.
    std::vector<LONG> start(c.start.size() + 1, -7), count(c.count.size() + 1, -7);
    ASSERT_EQ(impl_->GetSliceStartCount(names.get(), indices.get(), name.get(), start.data(), count.data()), S_OK);
    EXPECT_EQ(start.back(), -7);
    EXPECT_EQ(count.back(), -7);
    start.pop_back();
    count.pop_back();
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(count, c.count);
  }
  // Null selection lists select nothing.
  auto name = Bstr(u"temp");
  LONG start[3] = {-7, -7, -7}, count[3] = {-7, -7, -7};
  ASSERT_EQ(impl_->GetSliceStartCount(nullptr, nullptr, name.get(), start, count), S_OK);
  EXPECT_EQ(std::vector<LONG>(count, count + 3), (std::vector<LONG>{3, 4, 5}));
  // Without a selection the variable must still exist: an unknown name fails before there are any
  // dimensions to describe.
  auto unknown = Bstr(u"nosuch");
  EXPECT_EQ(impl_->GetSliceStartCount(nullptr, nullptr, unknown.get(), start, count), E_FAIL);
}

// label(station, name_len) holds 12 characters per text. flag has only one dimension, so each
// station has a single character and the length is 1. names holds netCDF strings, which are not
// character arrays, and so fails like the numeric v_float. The failures also write 1, so the
// length alone does not tell them from flag.
TEST_F(WorkspaceImpl, CharLengthsAreTheSecondDimensionOfTextVariables) {
  const std::tuple<const char16_t*, HRESULT, LONG> cases[] = {
      {u"label", S_OK, 12}, {u"flag", S_OK, 1}, {u"v_float", E_FAIL, 1}, {u"names", E_FAIL, 1}, {u"nosuch", E_FAIL, 1},
  };
  for (const auto& [variable, hr, length] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    LONG answer = -1;
    auto name = Bstr(std::u16string_view(variable));
    EXPECT_EQ(impl_->GetCharLength(name.get(), &answer), hr);
    EXPECT_EQ(answer, length);
  }
}

// The effective type is the one values have after scaling. packed is stored as short, but its
// scale_factor 0.5f makes it float; packed_d has a double scale and becomes double. offset_only
// has just a short add_offset: it remains short and still counts as scaled. An unknown variable
// answers S_FALSE with NC_INT, which SUCCEEDED() accepts, so callers must compare with S_OK.
TEST_F(WorkspaceImpl, EffectiveTypesFollowTheScale) {
  const std::tuple<const char16_t*, HRESULT, LONG, VARIANT_BOOL> cases[] = {
      {u"v_short", S_OK, NC_SHORT, VARIANT_FALSE},  {u"packed", S_OK, NC_FLOAT, VARIANT_TRUE},
      {u"packed_d", S_OK, NC_DOUBLE, VARIANT_TRUE}, {u"offset_only", S_OK, NC_SHORT, VARIANT_TRUE},
      {u"names", S_OK, NC_STRING, VARIANT_FALSE},   {u"flag", S_OK, NC_CHAR, VARIANT_FALSE},
      {u"nosuch", S_FALSE, NC_INT, VARIANT_FALSE},
  };
  for (const auto& [variable, hr, type, scaled] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    LONG answer = -1;
    // Declared inside the loop, so that the VT_EMPTY check for the unknown variable cannot see a
    // scale left by an earlier case.
    qm::Variant scale, offset;
    VARIANT_BOOL has = 5;
    auto name = Bstr(std::u16string_view(variable));
    EXPECT_EQ(impl_->GetEffectiveType(name.get(), &answer, &scale, &offset, &has), hr);
    EXPECT_EQ(answer, type);
    EXPECT_EQ(has, scaled);
    if (hr == S_FALSE) {
      EXPECT_EQ(scale.vt, VT_EMPTY);  // not touched
    }
  }
}

// The variable's own dimensions come first, in stored order, followed by the names of its
// coordinates attribute that are not there yet. For obs that is time and station, then lat and
// lon; TIME is recognized as time without regard to case. label lists only station, as its
// character dimension is no coordinate. A scalar has nothing to list and fails.
TEST_F(WorkspaceImpl, CoordinateVariablesAppendTheListedNamesOnce) {
  const std::tuple<const char16_t*, HRESULT, std::vector<std::u16string>> cases[] = {
      {u"obs", S_OK, {u"time", u"station", u"lat", u"lon"}},  // TIME is already there, doubled blanks name nothing
      {u"temp", S_OK, {u"time", u"y", u"x", u"lat", u"lon"}},
      {u"label", S_OK, {u"station"}},
      {u"nosuch", S_OK, {u"nosuch"}},  // a name that is no variable is its own dimension
      {u"scalar", E_FAIL, {}},
      {u"", E_FAIL, {}},
  };
  for (const auto& [variable, hr, names] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    ComPtr<IStringArray> list;
    auto name = Bstr(std::u16string_view(variable));
    EXPECT_EQ(impl_->GetCoordinateVariables(name.get(), list.put()), hr);
    // For the two failing cases this also proves that no names were handed out, since Names turns
    // a null list into an empty vector.
    EXPECT_EQ(Names(list.get()), names);
  }
}

// temp lies on time, y, x, lat and lon. lat lies on y and x, which are among them, and is kept;
// label and names lie on station, which is not. The second temp adds nothing, and the order is
// that of the input.
TEST_F(WorkspaceImpl, VariablesOnCoordinatesKeepTheInputOrderOnce) {
  auto input = List({u"temp", u"label", u"lat", u"nosuch", u"TEMP", u"temp", u"names"});
  auto name = Bstr(u"temp");
  ComPtr<IStringArray> result;
  ASSERT_EQ(impl_->GetVariablesOnCoordinates(input.get(), name.get(), result.put()), S_OK);
  // "TEMP" is no variable: its own name is its dimension, and no coordinate is named so.
  EXPECT_EQ(Names(result.get()), (std::vector<std::u16string>{u"temp", u"lat"}));
  // A null input list is taken as an empty one: the call succeeds and hands out an empty list.
  ASSERT_EQ(impl_->GetVariablesOnCoordinates(nullptr, name.get(), result.put()), S_OK);
  EXPECT_TRUE(Names(result.get()).empty());
  auto scalar = Bstr(u"scalar");
  // Without coordinates to compare with, the call fails. result is null afterwards, although the
  // call before had filled it.
  EXPECT_EQ(impl_->GetVariablesOnCoordinates(input.get(), scalar.get(), result.put()), E_FAIL);
  EXPECT_FALSE(result);
}

// lat and lon appear in coordinates attributes and are both stored as (y, x), so the last
// dimension gives the x name and the one before it the y name. In the other cases the given names
// come back unchanged. The HRESULT tells whether both names are listed, not whether dimensions
// were found: LON with lat gives S_OK, while lon with y gives S_FALSE because no attribute lists
// y.
TEST_F(WorkspaceImpl, XYDimensionsOfAuxiliaryCoordinatesAreTheirLastTwoDimensions) {
  struct Case {
    const char16_t* x;
    const char16_t* y;
    HRESULT hr;
    std::u16string x_dimension;
    std::u16string y_dimension;
  };
  const Case cases[] = {
      {u"lon", u"lat", S_OK, u"x", u"y"},
      {u"LON", u"lat", S_OK, u"LON", u"lat"},    // listed without regard to case, but no variable of that name
      {u"time", u"lat", S_OK, u"time", u"lat"},  // listed, but one-dimensional
      {u"x", u"y", S_FALSE, u"x", u"y"},
      {u"lon", u"y", S_FALSE, u"lon", u"y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.x));
    auto x = Bstr(std::u16string_view(c.x));
    auto y = Bstr(std::u16string_view(c.y));
    qm::BString xd, yd;
    EXPECT_EQ(impl_->GetXYDimensionNames(x.get(), y.get(), xd.put(), yd.put()), c.hr);
    EXPECT_EQ(xd.view(), c.x_dimension);
    EXPECT_EQ(yd.view(), c.y_dimension);
  }
}

// Covers the path from a stored type to a host field. Numeric types get length 0; v_uint becomes
// the plain integer field and v_int64 the big one. Text takes its length from the character
// dimension, 12 for label, and names, which has none, gets 10. time is stored as double but
// becomes a date field because of its "days since" units.
TEST_F(WorkspaceImpl, FieldsAreDescribedByTheVariablesType) {
  struct Case {
    const char16_t* variable;
    LONG type;
    LONG length;
    LONG precision;
  };
  const Case cases[] = {
      {u"v_float", platform::kFieldTypeSingle, 0, 0},
      {u"v_double", platform::kFieldTypeDouble, 0, 0},
      {u"v_short", platform::kFieldTypeSmallInteger, 0, 0},
      {u"v_uint", platform::kFieldTypeInteger, 0, 0},
      {u"v_int64", platform::kFieldTypeBigInteger, 0, 0},
      {u"packed", platform::kFieldTypeSingle, 0, 0},  // its effective type
      {u"label", platform::kFieldTypeString, 12, 0},
      {u"flag", platform::kFieldTypeString, 1, 0},
      {u"names", platform::kFieldTypeString, 10, 0},  // no character length
      {u"time", platform::kFieldTypeDate, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.variable));
    ComPtr<IField> field;
    auto name = Bstr(std::u16string_view(c.variable));
    ASSERT_EQ(impl_->CreateField(name.get(), field.put()), S_OK);
    ASSERT_TRUE(field);
    qm::BString field_name;
    field->get_Name(field_name.put());
    EXPECT_EQ(field_name.view(), c.variable);
    // Starting at -1 keeps an unwritten value from passing where 0 is expected. nullable starts at
    // 0 for the same reason, since VARIANT_TRUE is expected.
    LONG type = -1, length = -1, precision = -1, scale = -1;
    VARIANT_BOOL nullable = 0;
    field->get_Type(&type);
    field->get_Length(&length);
    field->get_Precision(&precision);
    field->get_Scale(&scale);
    field->get_IsNullable(&nullable);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(precision, c.precision);
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(nullable, VARIANT_TRUE);
  }
  ComPtr<IField> field;
  auto empty = Bstr(u"");
  EXPECT_EQ(impl_->CreateField(empty.get(), field.put()), E_FAIL);
  // A type the host has no field type for makes no field.
  auto cloud = Bstr(u"cloud");
  // Only the absence of success is fixed here, not a particular code, together with the field
  // pointer staying null.
  EXPECT_NE(impl_->CreateField(cloud.get(), field.put()), S_OK);
  EXPECT_FALSE(field);
}

TEST_F(WorkspaceImpl, TheFileHandleIsThePrimaryFileOfALocalPath) {
  VARIANT handle;
  VariantInit(&handle);
  ASSERT_EQ(impl_->GetFileHandle(&handle), S_OK);
  ASSERT_EQ(handle.vt, VT_BYREF);
  vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  EXPECT_EQ(handle.byref, vexo::testing::ListingFile(ws_.get()));
  EXPECT_FALSE(static_cast<netCDF::NcFile*>(handle.byref)->getVar("temp").isNull());
}

TEST(WorkspaceImplSettings, TheSettingsAreKeptAcrossConnections) {
  TempDir dir;
  Ncgen("netcdf s { variables: int v ; data: v = 1 ; }", dir / "s.nc");
  auto ws = NewWorkspace(dir / "s.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  VARIANT_BOOL valid = 0;
  ASSERT_EQ(impl->get_IsValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);  // -1, not 1
  qm::BString view;
  ASSERT_EQ(impl->get_ViewName(view.put()), S_OK);
  ASSERT_NE(view.get(), nullptr);
  EXPECT_TRUE(view.IsEmpty());
  EXPECT_EQ(impl->put_CompressionLevel(12), S_OK);  // stored unchecked; the exports then do not compress
  EXPECT_EQ(vexo::testing::DeflateLevel(ws.get()), 12);
  ASSERT_EQ(ws->Connect(), S_OK);
  ASSERT_EQ(ws->Disconnect(), S_OK);
  ASSERT_EQ(ws->Connect(), S_OK);
  EXPECT_EQ(vexo::testing::DeflateLevel(ws.get()), 12);
  ASSERT_EQ(impl->get_IsValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
}

// A host progress-and-cancel object, counting its references.
struct ITrackCancelStandIn : IUnknown {
  // COM queries compare this id and not the C++ type, so an object of this test type can answer a
  // query for the host's interface.
  static constexpr IID iid = make_guid("{34C20005-4D3C-11D0-92D8-00805F7C28B0}");
  virtual HRESULT Continue(VARIANT_BOOL* go_on) = 0;

 protected:
  // Protected and not virtual: nobody can delete the object through the interface pointer, so its
  // life is governed by AddRef and Release.
  ~ITrackCancelStandIn() = default;
};

// Lets the test count the references the workspace holds on it.
class Tracker final : public platform::Object<ITrackCancelStandIn> {
 public:
  HRESULT Continue(VARIANT_BOOL* go_on) override {
    *go_on = VARIANT_TRUE;
    return S_OK;
  }
  // COM has no call that reads a count. AddRef followed by Release leaves the count as it was, and
  // Release returns it: 1 goes to 2 and back, and the answer is 1.
  ULONG References() {
    AddRef();
    return Release();
  }
};

// An object that answers neither the tracker nor the aux interface.
struct IOther : IUnknown {
  // An id of its own, which matches neither of the two interfaces the workspace is asked for in
  // the tests below.
  static constexpr IID iid = make_guid("{6C3A27C9-1C0B-4E59-9A55-3F2E0E3C1A01}");
};
class Other final : public platform::Object<IOther> {};

// The path names no file and the test never connects, because keeping a tracker needs no open
// file.
TEST(WorkspaceImplSettings, AProgressTrackerIsKeptAndHandedOutAsTheHostsInterface) {
  auto ws = NewWorkspace(std::u16string(u"/nowhere.nc"));
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  ComPtr<ITrackCancelStandIn> tracker = platform::MakeObject<ITrackCancelStandIn, Tracker>();
  auto* object = static_cast<Tracker*>(tracker.get());
  // The count is measured and not assumed to be 1, so the checks below depend only on the
  // difference the workspace makes.
  const ULONG base = object->References();

  EXPECT_EQ(impl->putref_ProgressTracker(tracker.get()), S_OK);
  EXPECT_EQ(object->References(), base + 1);
  // Setting the same object twice must still leave exactly one reference, or the later return to
  // base would fail.
  EXPECT_EQ(impl->putref_ProgressTracker(tracker.get()), S_OK);  // the same one again changes nothing
  EXPECT_EQ(object->References(), base + 1);
  ComPtr<IUnknown> out;
  ASSERT_EQ(impl->get_ProgressTracker(out.put()), S_OK);
  EXPECT_EQ(out.get(), static_cast<IUnknown*>(tracker.get()));
  // out holds a reference of its own. It is dropped here so that the later comparison with base
  // counts only what the workspace holds.
  out.reset();
  EXPECT_EQ(impl->get_ProgressTracker(nullptr), E_POINTER);

  ComPtr<IOther> other = platform::MakeObject<IOther, Other>();
  // The setter accepts an object that is no tracker. The count going back to base shows that the
  // earlier tracker was released when it was replaced.
  EXPECT_EQ(impl->putref_ProgressTracker(other.get()), S_OK);
  EXPECT_EQ(object->References(), base);
  ASSERT_EQ(impl->get_ProgressTracker(out.put()), S_OK);
  EXPECT_FALSE(out);  // the kept object is not a tracker
  // Null clears the tracker, in contrast to the aux object in the next test, where null keeps the
  // one already there.
  EXPECT_EQ(impl->putref_ProgressTracker(nullptr), S_OK);
  ASSERT_EQ(impl->get_ProgressTracker(out.put()), S_OK);
  EXPECT_FALSE(out);
}

// Follows the aux object from being kept to being used: null before it is set, unchanged by a
// null, filled by a failing lookup, and finally replaced by an object that lacks the interface.
TEST(WorkspaceImplSettings, TheAuxObjectKeepsItsEntryInterfaceForTheMessageService) {
  TempDir dir;
  Ncgen("netcdf s { variables: int v ; data: v = 1 ; }", dir / "s.nc");
  auto ws = NewWorkspace(dir / "s.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  ComPtr<IAuxObject> aux;
  ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);

  ComPtr<IUnknown> out;
  // An aux object that was never set is not an error: the getter returns S_OK with a null pointer.
  ASSERT_EQ(impl->get_AuxObject(out.put()), S_OK);
  EXPECT_FALSE(out);
  ASSERT_EQ(impl->putref_AuxObject(aux.get()), S_OK);
  ASSERT_EQ(impl->get_AuxObject(out.put()), S_OK);
  EXPECT_EQ(out.get(), static_cast<IUnknown*>(aux.get()));
  EXPECT_EQ(impl->putref_AuxObject(nullptr), S_OK);  // keeps the one there
  ASSERT_EQ(impl->get_AuxObject(out.put()), S_OK);
  EXPECT_EQ(out.get(), static_cast<IUnknown*>(aux.get()));

  // An unknown name is reported through the kept object.
  auto ns = QueryAs<INetCDFWorkspace>(ws.get());
  auto name = Bstr(u"nosuch");
  qm::Variant value = qm::Variant::R8(1.0);
  LONG index = 0;
  // The value and index do not matter here: the unknown variable name makes the call fail, and
  // that failure must leave an entry in aux.
  EXPECT_EQ(ns->GetValueIndex(name.get(), &value, &index), E_FAIL);
  LONG entries = 0;
  aux->get_EntryCount(&entries);
  // Fatal on purpose, as entry 0 is read next. Exactly one entry also shows that the calls before
  // reported nothing.
  ASSERT_EQ(entries, 1);
  LONG code = 0;
  qm::BString text;
  aux->GetEntry(0, &code, text.put());
  EXPECT_EQ(text.view(), u"nosuch");

  ComPtr<IOther> other = platform::MakeObject<IOther, Other>();
  // Unlike null, an object without the entry interface does displace the aux object kept before,
  // and the setter still returns S_OK.
  ASSERT_EQ(impl->putref_AuxObject(other.get()), S_OK);
  ASSERT_EQ(impl->get_AuxObject(out.put()), S_OK);
  EXPECT_FALSE(out);  // an object without the entry interface is kept as nothing
  EXPECT_EQ(impl->get_AuxObject(nullptr), E_POINTER);
}

// The scheme must be http or https in lower case, so HTTPS and ftp do not count, and neither does
// a local path that contains a question mark. Nothing needs to follow the mark: an address that
// merely ends in "?" already has a constraint.
TEST(WorkspaceImplSettings, AUrlConstraintIsALowerCaseSchemeWithAQuestionMark) {
  const std::pair<std::u16string, VARIANT_BOOL> cases[] = {
      {u"https://example.org/data.nc?sst[0:1:10]", VARIANT_TRUE},
      {u"http://example.org/data.nc?", VARIANT_TRUE},
      {u"https://example.org/data.nc", VARIANT_FALSE},
      {u"HTTPS://example.org/data.nc?sst", VARIANT_FALSE},
      {u"/tmp/odd?name.nc", VARIANT_FALSE},
      {u"ftp://example.org/data.nc?x", VARIANT_FALSE},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(path));
    auto ws = NewWorkspace(path);
    auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
    VARIANT_BOOL answer = 5;
    // As with absence, "no" is an answer: the call returns S_OK whatever the path looks like.
    EXPECT_EQ(impl->HasUrlConstraint(&answer), S_OK);
    EXPECT_EQ(answer, expected);
  }
}

// Every pointer out of these operations is checked.
TEST_F(WorkspaceImpl, NullOutPointersAreRefused) {
  auto v = Bstr(u"temp");
  LONG l = 0;
  VARIANT_BOOL b = 0;
  qm::Variant x, y;
  // A raw BSTR, so the test itself must free whatever a call might put there. SysFreeString
  // accepts null, which is what is left when the calls refuse.
  BSTR s = nullptr;
  EXPECT_EQ(impl_->GetFileHandle(nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetCoordinateVariables(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->CreateField(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetDimensionLengths(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetVariableType(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->IsDimensionName(v.get(), nullptr), E_POINTER);
  // One pointer is null at a time, so each check is proved separately. The checks must come before
  // any writing: temp has three dimensions, while the other pointer leads to a single long.
  EXPECT_EQ(impl_->GetSliceStartCount(nullptr, nullptr, v.get(), nullptr, &l), E_POINTER);
  EXPECT_EQ(impl_->GetSliceStartCount(nullptr, nullptr, v.get(), &l, nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetCharLength(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetEffectiveType(v.get(), nullptr, &x, &y, &b), E_POINTER);
  EXPECT_EQ(impl_->GetEffectiveType(v.get(), &l, &x, nullptr, &b), E_POINTER);
  EXPECT_EQ(impl_->GetXYDimensionNames(v.get(), v.get(), nullptr, &s), E_POINTER);
  EXPECT_EQ(impl_->GetXYDimensionNames(v.get(), v.get(), &s, nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetVariablesOnCoordinates(nullptr, v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->IsVariableAbsent(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->GetVariableSize(v.get(), nullptr), E_POINTER);
  EXPECT_EQ(impl_->HasUrlConstraint(nullptr), E_POINTER);
  EXPECT_EQ(impl_->get_ViewName(nullptr), E_POINTER);
  EXPECT_EQ(impl_->get_IsValid(nullptr), E_POINTER);
  SysFreeString(s);
}

// The file is never generated, so each connect attempt fails. The test fixes what the outputs hold
// then, because callers may read them without looking at the HRESULT.
TEST(WorkspaceImplConnect, OperationsThatConnectFirstAnswerTheConnectsFailure) {
  TempDir dir;
  auto ws = NewWorkspace(dir / "missing.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  auto v = Bstr(u"v");
  VARIANT handle;
  VariantInit(&handle);
  EXPECT_EQ(impl->GetFileHandle(&handle), E_FAIL);
  // The variant becomes VT_NULL and not VT_EMPTY, so a failed call can be told from a variant that
  // was only initialized.
  EXPECT_EQ(handle.vt, VT_NULL);
  LONG lengths[2] = {-7, -7};
  EXPECT_EQ(impl->GetDimensionLengths(v.get(), lengths), E_FAIL);
  LONG type = -1;
  EXPECT_EQ(impl->GetVariableType(v.get(), &type), E_FAIL);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(impl->GetSliceStartCount(nullptr, nullptr, v.get(), lengths, lengths), E_FAIL);
  LONG length = -1;
  EXPECT_EQ(impl->GetCharLength(v.get(), &length), E_FAIL);
  EXPECT_EQ(length, 1);
  VARIANT_BOOL absent = VARIANT_TRUE;
  EXPECT_EQ(impl->IsVariableAbsent(v.get(), &absent), E_FAIL);
  // A file that cannot be opened does not make the variable absent: the answer turns to false, and
  // only the HRESULT reports the failure.
  EXPECT_EQ(absent, VARIANT_FALSE);
  LONG effective = -1;
  qm::Variant scale, offset;
  VARIANT_BOOL has = 5;
  // A failed connection looks the same here as an unknown variable: S_FALSE with NC_INT.
  EXPECT_EQ(impl->GetEffectiveType(v.get(), &effective, &scale, &offset, &has), S_FALSE);
  EXPECT_EQ(effective, NC_INT);
  VARIANT_BOOL is_dimension = VARIANT_TRUE;
  EXPECT_EQ(impl->IsDimensionName(v.get(), &is_dimension), S_OK);  // always S_OK
  EXPECT_EQ(is_dimension, VARIANT_FALSE);
}

// An address opens two files: the cut address (the primary) and the whole one (the second),
// which single-name lookups and listings read first. The opener maps them to local files.
class ImplSecondFile : public ::testing::Test {
 protected:
  // both exists in the two files with different types and lengths, short(3) and float(5), so each
  // answer tells which file it came from. The other variables exist in one file only and show
  // whether the lookup goes on to the other.
  void SetUp() override {
    Ncgen(R"(netcdf primary {
dimensions: p = 2 ; shared = 3 ;
variables: int only_primary(p) ; short both(shared) ;
data: only_primary = 1, 2 ; both = 1, 2, 3 ;
})",
          dir_ / "primary.nc");
    Ncgen(R"(netcdf second {
dimensions: s = 4 ; shared = 5 ; len = 6 ;
variables: double only_second(s) ; float both(shared) ; char text(s, len) ;
data: only_second = 1, 2, 3, 4 ; both = 1, 2, 3, 4, 5 ;
})",
          dir_ / "second.nc");
    const std::string primary = (dir_ / "primary.nc").string(), second = (dir_ / "second.nc").string();
    vexo::testing::SetFileOpenerForTesting([primary, second](const std::string& path) {
      const std::string& local = path.ends_with("?") ? primary : second;
      return std::make_unique<netCDF::NcFile>(local, netCDF::NcFile::read);
    });
    ws_ = NewWorkspace(std::u16string(u"http://127.0.0.1:9/data.nc?both"));
    ASSERT_EQ(ws_->Connect(), S_OK);
    impl_ = QueryAs<INetCDFWorkspaceImpl>(ws_.get());
  }
  void TearDown() override { vexo::testing::SetFileOpenerForTesting(nullptr); }

  TempDir dir_;
  ComPtr<IWorkspaceConnection> ws_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};

// both is float with length 5, as in the second file. only_primary is not there and is found in
// the primary, with type int and size 2, so a single-name lookup falls through from the second
// file to the first.
TEST_F(ImplSecondFile, TheSecondFileIsReadFirst) {
  const std::pair<const char16_t*, LONG> types[] = {
      {u"both", NC_FLOAT}, {u"only_second", NC_DOUBLE}, {u"only_primary", NC_INT}};
  for (const auto& [variable, type] : types) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    auto name = Bstr(std::u16string_view(variable));
    LONG answer = 0;
    EXPECT_EQ(impl_->GetVariableType(name.get(), &answer), S_OK);
    EXPECT_EQ(answer, type);
  }
  auto both = Bstr(u"both");
  LONG lengths[1] = {0};
  ASSERT_EQ(impl_->GetDimensionLengths(both.get(), lengths), S_OK);
  EXPECT_EQ(lengths[0], 5);
  auto only_primary = Bstr(u"only_primary");
  LONG size = 0;
  ASSERT_EQ(impl_->GetVariableSize(only_primary.get(), &size), S_OK);
  EXPECT_EQ(size, 2);
  // Dimension names are listed from the second file only.
  VARIANT_BOOL answer = VARIANT_TRUE;
  // p exists only in the primary file and is not recognized, although the variable that lies on it
  // was found above. "S" matches the second file's s without regard to case.
  auto p = Bstr(u"p");
  EXPECT_EQ(impl_->IsDimensionName(p.get(), &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  auto s = Bstr(u"S");
  EXPECT_EQ(impl_->IsDimensionName(s.get(), &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_TRUE);
  auto text = Bstr(u"text");
  LONG chars = 0;
  EXPECT_EQ(impl_->GetCharLength(text.get(), &chars), S_OK);
  EXPECT_EQ(chars, 6);
  VARIANT_BOOL constrained = VARIANT_FALSE;
  EXPECT_EQ(impl_->HasUrlConstraint(&constrained), S_OK);
  EXPECT_EQ(constrained, VARIANT_TRUE);

  // For an address the handle leads to the second file, whereas for a local path it is the
  // primary. The two variables prove it: only_second is there and only_primary is not.
  VARIANT handle;
  VariantInit(&handle);
  ASSERT_EQ(impl_->GetFileHandle(&handle), S_OK);
  ASSERT_EQ(handle.vt, VT_BYREF);
  vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  auto* file = static_cast<netCDF::NcFile*>(handle.byref);
  EXPECT_FALSE(file->getVar("only_second").isNull());
  EXPECT_TRUE(file->getVar("only_primary").isNull());
}

// 70000 x 70000 values, chunked and never written: a small file whose variable holds more
// values than a 32-bit count.
TEST(WorkspaceImplSizes, AVariableBeyondA32BitCountFailsItsSizeButKeepsItsLengths) {
  TempDir dir;
  // big holds 70000 * 70000 = 4,900,000,000 values. square and largest sit on either side of the
  // limit 2,147,483,647: 46341 squared is just above it and 46340 squared just below. Chunked
  // storage matters here, since chunks that were never written take up no room in the file.
  Ncgen(R"(netcdf big {
dimensions: row = 70000 ; col = 70000 ; edge = 46341 ; fits = 46340 ;
variables:
  int big(row, col) ; big:_ChunkSizes = 1000, 1000 ;
  byte square(edge, edge) ; square:_ChunkSizes = 1000, 1000 ;
  byte largest(fits, fits) ; largest:_ChunkSizes = 1000, 1000 ;
}
)",
        dir / "big.nc");
  // Confirms that the file stayed below 1 MiB. Stored in full, big alone would take 19.6 GB.
  ASSERT_LT(std::filesystem::file_size(dir / "big.nc"), 1u << 20);
  auto ws = Connected(dir / "big.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  const std::tuple<const char16_t*, HRESULT, LONG, LONG> cases[] = {
      {u"big", E_FAIL, 0, 70000},
      {u"square", E_FAIL, 0, 46341},  // 2147488281 values, just above 2^31 - 1
      {u"largest", S_OK, 2147395600, 46340},
  };
  for (const auto& [variable, hr, size, edge] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    auto name = Bstr(std::u16string_view(variable));
    LONG answer = -1;
    EXPECT_EQ(impl->GetVariableSize(name.get(), &answer), hr);
    EXPECT_EQ(answer, size);
    // The lengths are never multiplied, so each fits a LONG even where the size had to fail.
    LONG lengths[2] = {0, 0};
    ASSERT_EQ(impl->GetDimensionLengths(name.get(), lengths), S_OK);
    EXPECT_EQ(lengths[0], edge);
    EXPECT_EQ(lengths[1], edge);
    // One selection serves all three variables, because names a variable lacks are ignored. Each
    // index is the last valid one, for example 46340 for edge = 46341. square and largest use the
    // same dimension twice, and only its first occurrence is fixed: start[0] is edge - 1 with
    // count 1, while the second dimension keeps its whole length.
    auto names = List({u"row", u"edge", u"fits"});
    auto indices = Longs({69999, 46340, 46339});
    LONG start[2] = {-1, -1}, count[2] = {-1, -1};
    ASSERT_EQ(impl->GetSliceStartCount(names.get(), indices.get(), name.get(), start, count), S_OK);
    EXPECT_EQ(start[0], edge - 1);
    EXPECT_EQ(count[0], 1);
    EXPECT_EQ(count[1], edge);
  }
}

}  // namespace
