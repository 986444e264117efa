// ReadValuesToArray on generated files: every element type, fill, missing and NaN values,
// with and without packing, index ranges and failures.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "support/test_support.h"

namespace {

using nimbara::test::Ncgen;
using nimbara::test::TempDir;
using vexo::testing::ReadValuesToArray;
using vexo::testing::ReadValuesToArrayByType;

// Generates a netCDF file from CDL text, reads its variables through ReadValuesToArray or its
// by-type dispatcher, and compares the returned arrays as tagged text. The fixture creates a fresh
// file for each test and opens it read-only. ReadWhole derives the hyperslab from the variable's
// dimensions and lets a test vary the index range, the no-data pair, the packing and the result
// type. Contents and Describe turn the array into strings in which both type and value count.
// Tests of hyperslabs and failures call the entries directly, to pass arguments that ReadWhole
// would not produce.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An underscore in the data stands for the fill value: the declared one, or the type's default
// where none is declared, such as -32767 for short and 65535 for ushort. The extremes are there to
// provoke wrapping and rounding; 9007199254740993 is 2^53 + 1, which a double cannot hold.
const char kCdl[] = R"(netcdf values {
dimensions:
  n = 4 ;
  y = 2 ;
  x = 3 ;
variables:
  byte b(n) ;
    b:_FillValue = -127b ;
  ubyte ub(n) ;
  short s(n) ;
    s:missing_value = -999s ;
  ushort us(n) ;
  int i(n) ;
  uint ui(n) ;
  int64 i64(n) ;
  uint64 u64(n) ;
  float f(n) ;
    f:_FillValue = -9999.f ;
  double d(n) ;
  char c(n) ;
  string str(n) ;
  int grid(y, x) ;
  int scalar ;
data:
  b = -3, 127, -128, _ ;
  ub = 200, 0, 255, 7 ;
  s = 125, _, 32767, -999 ;
  us = _, 1000, 0, 3 ;
  i = 2147483647, -2147483647, 10, -9999 ;
  ui = 4294967295, 0, 7, 4294967294 ;
  i64 = 9007199254740993, -9223372036854775808, 5, -1 ;
  u64 = 18446744073709551615, 9223372036854775808, 1, 0 ;
  f = 1.5, NaN, _, 3.25 ;
  d = 2.5, NaN, -9999, 0.1 ;
  c = "abcd" ;
  str = "a", "b", "c", "d" ;
  grid = 0, 1, 2, 3, 4, 5 ;
  scalar = 42 ;
}
)";

// A returned value as "VT:value", the value written exactly (shortest round trip for reals).
std::string Describe(const VARIANT& v) {
  // Generic so that a float is printed as a float: its shortest text is shorter than that of the
  // same value widened to double. NaN is handled first to get one spelling whatever its sign.
  auto real = [](auto x) {
    if (std::isnan(x)) return std::string("nan");
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the returned end.
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    return std::string(text, end);
  };
  // The tag picks the union member to read and goes into the text, so the right number in the
  // wrong type still fails a comparison.
  switch (v.vt) {
    case VT_I4:
      return "I4:" + std::to_string(v.lVal);
    case VT_UI1:
      return "UI1:" + std::to_string(v.bVal);
    case VT_I2:
      return "I2:" + std::to_string(v.iVal);
    case VT_UI2:
      return "UI2:" + std::to_string(v.uiVal);
    case VT_UI4:
      return "UI4:" + std::to_string(v.ulVal);
    case VT_I8:
      return "I8:" + std::to_string(v.llVal);
    case VT_UI8:
      return "UI8:" + std::to_string(v.ullVal);
    case VT_R4:
      return "R4:" + real(v.fltVal);
    case VT_R8:
      return "R8:" + real(v.dblVal);
    default:
      // An unexpected type is reported by its number, without reading a payload.
      return "vt " + std::to_string(v.vt);
  }
}

std::vector<std::string> Contents(IVariantArray* array) {
  std::vector<std::string> out;
  // Stays -1 if get_Count fails without setting it, so the loop is skipped.
  LONG count = -1;
  EXPECT_EQ(array->get_Count(&count), S_OK);
  for (LONG k = 0; k < count; ++k) {
    qm::Variant v;
    EXPECT_EQ(array->get_Element(k, &v), S_OK);
    out.push_back(Describe(v));
  }
  return out;
}

class ReadValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file must be generated before the next line can open it.
    Ncgen(kCdl, dir_ / "values.nc");
    file_ = std::make_unique<netCDF::NcFile>((dir_ / "values.nc").string(), netCDF::NcFile::read);
  }
  // Injected creation failures outlast the call they were meant for; clearing them here keeps one
  // test from breaking the next.
  void TearDown() override { qm::ClearInjectedFailures(); }
  netCDF::NcVar Var(const std::string& name) const { return file_->getVar(name); }

  // The whole variable, as GetVariableValues asks for it, through the dispatcher entry.
  // `effective` 0 unpacks into the stored type.
  HRESULT ReadWhole(const std::string& name, int32_t first, int32_t last, double nodata1, double nodata2, double scale,
                    double offset, bool apply, ComPtr<IVariantArray>& out, int effective = 0) const {
    const netCDF::NcVar var = Var(name);
    std::vector<size_t> start;
    std::vector<size_t> count;
    for (const netCDF::NcDim& dim : var.getDims()) {
      start.push_back(0);
      count.push_back(dim.getSize());
    }
    // Starting from 1 gives a scalar, which has no dimensions and so empty start and count
    // vectors, its single value.
    size_t values = 1;
    for (const size_t c : count) values *= c;
    const auto n = static_cast<int32_t>(values);
    const int stored = var.getType().getId();
    // The stored type selects how the variable is read, the effective type what the array holds.
    // Passing the same id twice leaves the type unchanged apart from the element type's own
    // mapping.
    return ReadValuesToArrayByType(stored, effective != 0 ? effective : stored, var, start, count, n, first, last,
                                   nodata1, nodata2, scale, offset, apply, out.put());
  }

  // Declared before file_, so the file is closed before the directory is destroyed.
  TempDir dir_;
  std::unique_ptr<netCDF::NcFile> file_;
};

// The no-data values, scale and offset are passed as arguments, so a case can use values that the
// variable's attributes do not declare.
struct Case {
  const char* label;
  const char* variable;
  double nodata1;
  double nodata2;
  double scale;
  double offset;
  bool apply;
  // Its length also sets the last index that is requested.
  std::vector<std::string> expected;
};

TEST_F(ReadValues, EveryElementTypeWithAndWithoutPacking) {
  // Packed results are value * scale + offset, truncated and wrapped into the type. For byte with
  // 2 and 1, 127 gives 255, stored as -1, and -128 gives -255, stored as 1. For ushort with 100
  // and 5, 1000 gives 100005 - 65536 = 34469. A value equal to either no-data value skips this.
  // With NaN as no-data, -9999 no longer matches and is scaled to -19998. The double rows use two
  // different no-data values to show that a NaN takes the first.
  const Case cases[] = {
      // Member 1 hands bytes out as VT_I4, sign-extended.
      {"byte", "b", -127, -127, 1, 0, false, {"I4:-3", "I4:127", "I4:-128", "I4:-127"}},
      {"byte packed", "b", -127, -127, 2, 1, true, {"I4:-5", "I4:-1", "I4:1", "I4:-127"}},
      {"ubyte", "ub", 255, 255, 2, 0, false, {"UI1:200", "UI1:0", "UI1:255", "UI1:7"}},
      {"ubyte packed wraps", "ub", 255, 255, 2, 0, true, {"UI1:144", "UI1:0", "UI1:255", "UI1:14"}},
      {"short", "s", -32767, -999, 0.1, 0, false, {"I2:125", "I2:-32767", "I2:32767", "I2:-999"}},
      // Fill and missing values stay unscaled; 12.5 truncates to 12.
      {"short packed", "s", -32767, -999, 0.1, 0, true, {"I2:12", "I2:-32767", "I2:3276", "I2:-999"}},
      {"ushort packed", "us", 65535, 65535, 100, 5, true, {"UI2:65535", "UI2:34469", "UI2:5", "UI2:305"}},
      {"int packed", "i", -9999, -9999, 1, 1, true, {"I4:-2147483648", "I4:-2147483646", "I4:11", "I4:-9999"}},
      {"uint", "ui", 4294967294.0, 4294967294.0, -1, 0, false, {"UI4:4294967295", "UI4:0", "UI4:7", "UI4:4294967294"}},
      {"uint packed",
       "ui",
       4294967294.0,
       4294967294.0,
       -1,
       0,
       true,
       {"UI4:1", "UI4:0", "UI4:4294967289", "UI4:4294967294"}},
      // Unpacked 64-bit values pass through a double; stored ones are handed out exactly.
      {"int64", "i64", -1, -1, 1, 0, false, {"I8:9007199254740993", "I8:-9223372036854775808", "I8:5", "I8:-1"}},
      {"int64 packed", "i64", -1, -1, 1, 0, true, {"I8:9007199254740992", "I8:-9223372036854775808", "I8:5", "I8:-1"}},
      {"uint64", "u64", 0, 0, 1, 0, false, {"UI8:18446744073709551615", "UI8:9223372036854775808", "UI8:1", "UI8:0"}},
      {"uint64 packed reaches 2^64", "u64", 0, 0, 1, 0, true, {"UI8:0", "UI8:9223372036854775808", "UI8:1", "UI8:0"}},
      // A NaN becomes the first no-data value, with or without packing.
      {"float", "f", -9999, -9999, 2, 0.5, false, {"R4:1.5", "R4:-9999", "R4:-9999", "R4:3.25"}},
      {"float packed", "f", -9999, -9999, 2, 0.5, true, {"R4:3.5", "R4:-9999", "R4:-9999", "R4:7"}},
      {"float, NaN no-data", "f", kNaN, kNaN, 2, 0, true, {"R4:3", "R4:nan", "R4:-19998", "R4:6.5"}},
      {"double", "d", 1e20, -9999, 10, 1, false, {"R8:2.5", "R8:1e+20", "R8:-9999", "R8:0.1"}},
      {"double packed", "d", 1e20, -9999, 10, 1, true, {"R8:26", "R8:1e+20", "R8:-9999", "R8:2"}},
      {"scalar", "scalar", 0, 0, 1, 0, false, {"I4:42"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IVariantArray> array;
    // The range is inclusive, so the last index is one less than the number of expected values.
    ASSERT_EQ(ReadWhole(c.variable, 0, static_cast<int32_t>(c.expected.size()) - 1, c.nodata1, c.nodata2, c.scale,
                        c.offset, c.apply, array),
              S_OK);
    // Stops here on a null array, because Contents dereferences it.
    ASSERT_TRUE(array);
    EXPECT_EQ(Contents(array.get()), c.expected);
  }
}

// The stored type is read and compared with the no-data values; the effective type only
// receives the result, so the library never converts (rounds, truncates, refuses) first.
TEST_F(ReadValues, StoredValuesUnpackIntoTheEffectiveType) {
  struct EffectiveCase {
    const char* label;
    const char* variable;
    // A netCDF type id; it differs from the stored type in every case here.
    int effective;
    double nodata1;
    double nodata2;
    double scale;
    double offset;
    std::vector<std::string> expected;
  };
  // In the first case 2147483647 * 0.5 = 1073741823.5 rounds to 1073741824 as a float. In the
  // third, 1.5 * 2 = 3, whereas truncating before scaling would give 2, and a NaN narrowed to
  // short gives 0. In the last, 127 * 2 = 254 fits a short but would have wrapped in a byte.
  const EffectiveCase cases[] = {
      // -2147483647 read as float would be -2147483648 and miss its fill.
      {"int fill under a float scale", "i", NC_FLOAT, -2147483647.0, -2147483647.0, 0.5, 0,
       {"R4:1073741824", "R4:-2147483648", "R4:5", "R4:-4999.5"}},
      // A NaN becomes the first no-data value, narrowed like every other result.
      {"float into an integer scale's type", "f", NC_INT, -9999, -9999, 1, 0,
       {"I4:1", "I4:-9999", "I4:-9999", "I4:3"}},
      {"short product computed in double, truncated once", "f", NC_SHORT, kNaN, kNaN, 2, 0,
       {"I2:3", "I2:0", "I2:-19998", "I2:6"}},
      {"byte into a short scale's type", "b", NC_SHORT, -127, -127, 2, 0,
       {"I2:-6", "I2:254", "I2:-256", "I2:-127"}},
  };
  for (const EffectiveCase& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IVariantArray> array;
    // Packing is applied in every case; the index range takes in the whole variable.
    ASSERT_EQ(ReadWhole(c.variable, 0, 3, c.nodata1, c.nodata2, c.scale, c.offset, true, array, c.effective), S_OK);
    EXPECT_EQ(Contents(array.get()), c.expected);
  }
}

TEST_F(ReadValues, IndexRangeSelectsInRowMajorOrder) {
  // Each grid cell holds its own row-major index, row * 3 + column, so the expected values are the
  // selected indexes. Both ends are inclusive and are clipped to 0..5.
  const struct {
    const char* label;
    int32_t first;
    int32_t last;
    std::vector<std::string> expected;
  } rows[] = {
      {"all", 0, 5, {"I4:0", "I4:1", "I4:2", "I4:3", "I4:4", "I4:5"}},
      {"inner", 1, 4, {"I4:1", "I4:2", "I4:3", "I4:4"}},
      {"clipped", -5, 100, {"I4:0", "I4:1", "I4:2", "I4:3", "I4:4", "I4:5"}},
      {"one", 3, 3, {"I4:3"}},
      {"first after last", 4, 3, {}},
      {"first at n", 6, 9, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IVariantArray> array;
    ASSERT_EQ(ReadWhole("grid", row.first, row.last, 0, 0, 1, 0, false, array), S_OK);
    // An empty range still succeeds and yields an array with no elements, not a null pointer.
    ASSERT_TRUE(array);
    EXPECT_EQ(Contents(array.get()), row.expected);
  }
}

TEST_F(ReadValues, MemberReadsAHyperslabIntoTheCallersBuffer) {
  // Longer than needed and filled with -1, to show that the call resizes the buffer and leaves no
  // old contents behind.
  std::vector<int32_t> buffer(17, -1);
  ComPtr<IVariantArray> array;
  // Start {0, 1} with count {2, 2} takes columns 1 and 2 of both rows: 1, 2 from the first and 4,
  // 5 from the second.
  ASSERT_EQ(ReadValuesToArray<int32_t>(Var("grid"), {0, 1}, {2, 2}, buffer, 4, 0, 3, 0, 0, 1, 0, false, array.put()),
            S_OK);
  EXPECT_EQ(buffer, (std::vector<int32_t>{1, 2, 4, 5}));
  EXPECT_EQ(Contents(array.get()), (std::vector<std::string>{"I4:1", "I4:2", "I4:4", "I4:5"}));
}

TEST_F(ReadValues, FailuresLeaveTheResultNull) {
  // A non-null marker that must not be dereferenced. Finding null afterwards proves that the call
  // itself cleared the result.
  IVariantArray* const kStale = reinterpret_cast<IVariantArray*>(0x1);
  const netCDF::NcVar grid = Var("grid");
  const struct {
    const char* label;
    // Passed as both the stored and the effective type, and not necessarily the variable's real
    // type.
    int type_id;
    const char* variable;
    std::vector<size_t> start;
    std::vector<size_t> count;
    // Must equal the product of the counts: 7 and 5 are both refused for the 2 by 3 hyperslab.
    int32_t n;
  } rows[] = {
      {"text through the signed 8-bit read", NC_CHAR, "c", {0}, {4}, 4},
      {"string: no member", NC_STRING, "str", {0}, {4}, 4},
      {"user-defined id: no member", 32, "grid", {0, 0}, {2, 3}, 6},
      {"hyperslab beyond the variable", NC_INT, "grid", {1, 0}, {2, 3}, 6},
      {"count of the wrong rank", NC_INT, "grid", {0}, {6}, 6},
      {"n larger than the hyperslab", NC_INT, "grid", {0, 0}, {2, 3}, 7},
      {"n smaller than the hyperslab", NC_INT, "grid", {0, 0}, {2, 3}, 5},
      {"negative n", NC_INT, "grid", {0, 0}, {2, 3}, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    IVariantArray* result = kStale;
    // The last index follows n, so the negative case asks for 0 to -2 and is still a failure,
    // unlike an empty range with a valid n.
    EXPECT_EQ(ReadValuesToArrayByType(row.type_id, row.type_id, Var(row.variable), row.start, row.count, row.n, 0,
                                      row.n - 1, 0, 0, 1, 0, false, &result),
              E_FAIL);
    EXPECT_EQ(result, nullptr);
  }

  std::vector<int8_t> buffer;
  IVariantArray* result = kStale;
  // Calls the signed 8-bit member without the dispatcher: the text variable is refused there as
  // well.
  EXPECT_EQ(ReadValuesToArray<int8_t>(Var("c"), {0}, {4}, buffer, 4, 0, 3, 0, 0, 1, 0, false, &result), E_FAIL);
  EXPECT_EQ(result, nullptr);

  // The other arguments are valid, so the missing result pointer is the reason for E_POINTER; the
  // direct call below expects the same.
  EXPECT_EQ(ReadValuesToArrayByType(NC_INT, NC_INT, grid, {0, 0}, {2, 3}, 6, 0, 5, 0, 0, 1, 0, false, nullptr),
            E_POINTER);
  std::vector<int32_t> ints;
  EXPECT_EQ(ReadValuesToArray<int32_t>(grid, {0, 0}, {2, 3}, ints, 6, 0, 5, 0, 0, 1, 0, false, nullptr), E_POINTER);
}

TEST_F(ReadValues, AnArrayThatCannotBeCreatedGivesTheCreationsAnswer) {
  // The injected code differs from the E_FAIL of the other failures, so the check shows that it is
  // passed on unchanged. TearDown removes the injection.
  qm::InjectCreateFailure(CLSID_VariantArray, E_OUTOFMEMORY);
  IVariantArray* result = reinterpret_cast<IVariantArray*>(0x1);
  EXPECT_EQ(ReadValuesToArrayByType(NC_INT, NC_INT, Var("grid"), {0, 0}, {2, 3}, 6, 0, 5, 0, 0, 1, 0, false, &result),
            E_OUTOFMEMORY);
  EXPECT_EQ(result, nullptr);
}

}  // namespace
