// PutFieldValues: every VARTYPE into every member, read back by netCDF4-python; the whole
// variable and the hyperslab from the origin; what is refused writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "nimbara/testing.h"
#include "qmbase/string.h"
#include "support/test_support.h"
#include "values/written_file.h"

namespace {

using namespace nimbara::test;
using vexo::testing::PutFieldValues;

// Writes variants through PutFieldValues into a new netCDF-4 file, closes it and compares what a
// separate reader finds with numbers worked out by hand. The fixture owns the directory and the
// open file: a test adds variables, writes them and then calls Reopened, after which nothing more
// can be written. Rows supplies one table of inputs with an expected result for seven member
// types, so a single pass covers conversion, wrapping and fill. The remaining tests use small
// inputs and look at the buffer, the count argument and the returned HRESULT.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr uint64_t kTop = uint64_t{1} << 63;
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a variant by setting the tag and the 64-bit payload directly, whatever the tag. Narrower
// types see just the low bytes: bits = -1 sets every bit, so a VT_INT reads -1 from it.
qm::Variant Typed(VARTYPE vt, int64_t bits = 0) {
  qm::Variant v;
  v.vt = vt;
  v.llVal = bits;
  return v;
}

// The export's fill: -9999 narrowed to each member's type.
struct Row {
  const char* label;
  qm::Variant value;
  Num ushrt, int32, uint32, int64, uint64, flt, dbl;
};

// A row has one input and seven expected results. Integers narrow by keeping the low bits, reals
// truncate toward zero first, and types that are not converted give the fill.
std::vector<Row> Rows() {
  // The unsigned fills are -9999 modulo the type's range: 65536 - 9999 = 55537 and 4294967296 -
  // 9999 = 4294957297, likewise for 64 bits.
  const Num fu16 = U(55537), fi32 = I(-9999), fu32 = U(4294957297u), fi64 = I(-9999), fu64 = U(18446744073709541617u),
            ff = F(-9999.0), fd = F(-9999.0);
  const Row fill_row{"", {}, fu16, fi32, fu32, fi64, fu64, ff, fd};
  auto fill = [&](const char* label, qm::Variant v) {
    Row r = fill_row;
    r.label = label;
    r.value = std::move(v);
    return r;
  };
  // -1 has every bit set, so it becomes the largest value of an unsigned member and stays -1 in a
  // signed one.
  const Num m1[] = {U(65535), I(-1), U(4294967295u), I(-1), U(kMax64), F(-1.0), F(-1.0)};
  auto minus_one = [&](const char* label, qm::Variant v) {
    return Row{label, std::move(v), m1[0], m1[1], m1[2], m1[3], m1[4], m1[5], m1[6]};
  };
  // Floats near 2^60 are 2^37 apart, so 2^36 is exactly half a step and the extra 1 decides the
  // rounding upward. Doubles there are 256 apart and lose the 1, leaving a tie that goes to the
  // even neighbour, 2^60. The low 32 bits hold just the 1, hence the 1 expected in the narrow
  // integer members.
  const int64_t one_rounding = (int64_t{1} << 60) + (int64_t{1} << 36) + 1;
  std::vector<Row> rows;
  rows.push_back(fill("VT_EMPTY", qm::Variant()));
  rows.push_back(fill("VT_NULL", qm::Variant::Null()));
  rows.push_back(minus_one("VT_I1 -1", qm::Variant::I1(-1)));
  // Sign extension comes before the wrap: the uint result is 4294967296 - 32768 = 4294934528, not
  // 32768.
  rows.push_back({"VT_I2 -32768", qm::Variant::I2(-32768), U(32768), I(-32768), U(4294934528u), I(-32768),
                  U(18446744073709518848u), F(-32768), F(-32768)});
  rows.push_back(minus_one("VT_I4 -1", qm::Variant::I4(-1)));
  rows.push_back(minus_one("VT_INT -1", Typed(VT_INT, -1)));
  // One rounding into float gives 2^60 + 2^37; through a double it would give 2^60.
  rows.push_back({"VT_I8 2^60 + 2^36 + 1", qm::Variant::I8(one_rounding), U(1), I(1), U(1), I(one_rounding),
                  U(static_cast<uint64_t>(one_rounding)), F(1152921642045800448.0), F(1152921573326323712.0)});
  // The single set bit is bit 63, so the 16-bit and 32-bit members get 0 while uint64 keeps 2^63.
  rows.push_back({"VT_I8 -2^63", qm::Variant::I8(kMin64), U(0), I(0), U(0), I(kMin64), U(kTop),
                  F(-9223372036854775808.0), F(-9223372036854775808.0)});
  // 200 has its top bit set as a byte; a signed reading would give -56.
  rows.push_back({"VT_UI1 200", qm::Variant::UI1(200), U(200), I(200), U(200), I(200), U(200), F(200), F(200)});
  rows.push_back({"VT_UI2 65535", qm::Variant::UI2(65535), U(65535), I(65535), U(65535), I(65535), U(65535),
                  F(65535), F(65535)});
  // The value is widened without a sign, so int64 holds 4294967295 while int wraps to -1. A float
  // has 24 significant bits and rounds up to 2^32; a double holds the value exactly.
  const Row ui4{"VT_UI4 4294967295", qm::Variant::UI4(4294967295u), U(65535), I(-1), U(4294967295u),
                I(4294967295), U(4294967295u), F(4294967296.0), F(4294967295.0)};
  rows.push_back(ui4);
  Row uint_row = ui4;
  uint_row.label = "VT_UINT 4294967295";
  uint_row.value = Typed(VT_UINT, 4294967295);
  rows.push_back(uint_row);
  // Neither real type can hold 2^64 - 1; both round up to 2^64.
  rows.push_back({"VT_UI8 2^64 - 1", qm::Variant::UI8(kMax64), U(65535), I(-1), U(4294967295u), I(-1), U(kMax64),
                  F(18446744073709551616.0), F(18446744073709551616.0)});
  // Truncation gives -1, which then wraps like an integer -1. The real members expect the float
  // nearest to -1.9 widened to double, which differs from the double -1.9.
  rows.push_back({"VT_R4 -1.9", qm::Variant::R4(-1.9f), U(65535), I(-1), U(4294967295u), I(-1), U(kMax64),
                  F(static_cast<double>(-1.9f)), F(static_cast<double>(-1.9f))});
  // A NaN has no integer value, so this row pins the outcome for each member: 0 in ushort and
  // uint, the smallest value in the signed types, 2^63 in uint64.
  rows.push_back({"VT_R4 NaN", qm::Variant::R4(std::nanf("")), U(0), I(INT32_MIN), U(0), I(kMin64), U(kTop),
                  F(std::nan("")), F(std::nan(""))});
  rows.push_back({"VT_R8 2.9", qm::Variant::R8(2.9), U(2), I(2), U(2), I(2), U(2), F(static_cast<double>(2.9f)),
                  F(2.9)});
  rows.push_back({"VT_R8 300.5", qm::Variant::R8(300.5), U(300), I(300), U(300), I(300), U(300), F(300.5), F(300.5)});
  // Out of range on the positive side: uint64 gets 0 here, whereas the NaN and -inf rows expect
  // 2^63.
  rows.push_back({"VT_R8 1e20", qm::Variant::R8(1e20), U(0), I(INT32_MIN), U(0), I(kMin64), U(0),
                  F(static_cast<double>(1e20f)), F(1e20)});
  rows.push_back({"VT_R8 -inf", qm::Variant::R8(-kInf), U(0), I(INT32_MIN), U(0), I(kMin64), U(kTop), F(-kInf),
                  F(-kInf)});
  // A date is converted as its plain day number, so the time of day, .75, is cut off in integer
  // members.
  rows.push_back({"VT_DATE 2.75 (1900-01-01 18:00)", qm::Variant::Date(2.75), U(2), I(2), U(2), I(2), U(2), F(2.75),
                  F(2.75)});
  // Text is not parsed: "7" gives the fill, not 7. The same holds below for a true boolean and for
  // a currency, whose 70000 means 7.0 with its four implied decimals.
  rows.push_back(fill("VT_BSTR \"7\"", qm::Variant::Text(u"7")));
  rows.push_back(fill("VT_BOOL true", qm::Variant::Bool(true)));
  rows.push_back(fill("VT_CY", Typed(VT_CY, 70000)));
  rows.push_back(fill("VT_ERROR", Typed(VT_ERROR, 0)));
  return rows;
}

class FieldWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    // The classic netCDF format has no ushort, uint, int64 or uint64 variables, so the file must
    // be netCDF-4.
    file_ = std::make_unique<netCDF::NcFile>(path_.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  }
  // Resetting the pointer closes the file, which puts pending data on disk before DumpOf reads it.
  // file_ is null afterwards, so call this once, after the last write.
  Json Reopened() {
    file_.reset();
    return DumpOf(path_);
  }
  // The expected list is flat and in row-major order, also for a variable with two dimensions.
  void ExpectValues(const Json& dump, const std::string& name, const std::vector<Num>& expected) {
    const Json values = VariableOf(dump, name).value("values", Json());
    // A size mismatch leaves this helper before the loop could index past the shorter list; the
    // calling test carries on.
    ASSERT_EQ(values.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(Matches(values[i], expected[i])) << name << " value " << i << ": " << values[i] << ", expected "
                                                   << Text(expected[i]);
  }

  // Declaration order matters: path_ is built from dir_, and file_, declared last, is destroyed
  // first, so the file is closed before dir_ goes.
  TempDir dir_;
  fs::path path_ = dir_ / "fields.nc";
  std::unique_ptr<netCDF::NcFile> file_;
};

TEST_F(FieldWrites, EveryVartypeIntoEveryMember) {
  const std::vector<Row> rows = Rows();
  std::vector<qm::Variant> values;
  for (const Row& r : rows) values.push_back(r.value);
  // One element per row, in the same order, so index i of the stored variable belongs to rows[i].
  const netCDF::NcDim n = file_->addDim("n", values.size());
  // Ties a netCDF type to its column of Row through a pointer to member. The std::function hides
  // the element type, which differs from entry to entry.
  struct Member {
    const char* name;
    netCDF::NcType type;
    Num Row::*expected;
    std::function<HRESULT(const netCDF::NcVar&)> put;
  };
  // Returns a writer for one element type. It refers to values, which must outlive it, but copies
  // fill, a parameter that is gone once put returns. An empty count asks for the whole variable.
  auto put = [&]<class T>(T fill) {
    return [&values, fill](const netCDF::NcVar& var) {
      std::vector<T> buffer;
      return PutFieldValues<T>(values, buffer, var, {}, fill);
    };
  };
  const std::vector<Member> members = {
      {"ushort", netCDF::ncUshort, &Row::ushrt, put(uint16_t{55537})},
      {"int", netCDF::ncInt, &Row::int32, put(int32_t{-9999})},
      {"uint", netCDF::ncUint, &Row::uint32, put(uint32_t{4294957297u})},
      {"int64", netCDF::ncInt64, &Row::int64, put(int64_t{-9999})},
      {"uint64", netCDF::ncUint64, &Row::uint64, put(uint64_t{18446744073709541617u})},
      {"float", netCDF::ncFloat, &Row::flt, put(-9999.0f)},
      {"double", netCDF::ncDouble, &Row::dbl, put(-9999.0)},
  };
  // Every variable is written before the file is closed and dumped once.
  for (const Member& m : members) {
    const netCDF::NcVar var = file_->addVar(m.name, m.type, {n});
    EXPECT_EQ(m.put(var), S_OK) << m.name;
  }
  const Json dump = Reopened();
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    const Json got = VariableOf(dump, m.name);
    // The name doubles as the type name the dump reports, which is why the variables are named
    // after their types.
    EXPECT_EQ(got.value("type", ""), m.name);
    const Json stored = got.value("values", Json());
    // Guards the indexing below, and ends the test if the sizes differ.
    ASSERT_EQ(stored.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_TRUE(Matches(stored[i], rows[i].*(m.expected)))
          << rows[i].label << ": " << stored[i] << ", expected " << Text(rows[i].*(m.expected));
  }
}

TEST_F(FieldWrites, TheSpecifiedExample) {
  const netCDF::NcVar var = file_->addVar("v", netCDF::ncInt, {file_->addDim("n", 4)});
  std::vector<qm::Variant> values;
  values.push_back(qm::Variant());
  values.push_back(qm::Variant::I4(7));
  values.push_back(qm::Variant::Text(u"text"));
  values.push_back(qm::Variant::R8(2.9));
  std::vector<int32_t> buffer;
  // Empty and text inputs take the fill, 7 passes unchanged and 2.9 truncates to 2.
  EXPECT_EQ(PutFieldValues<int32_t>(values, buffer, var, {}, -9999), S_OK);
  // The caller's buffer is left holding the converted values, one per input.
  EXPECT_EQ(buffer, (std::vector<int32_t>{-9999, 7, -9999, 2}));
  ExpectValues(Reopened(), "v", {I(-9999), I(7), I(-9999), I(2)});
}

// An empty count writes the whole variable; a count writes from index 0 of every dimension;
// a record variable grows by the count.
TEST_F(FieldWrites, WholeVariableOrFromTheOrigin) {
  const netCDF::NcDim rows = file_->addDim("rows", 3);
  const netCDF::NcDim cols = file_->addDim("cols", 2);
  const netCDF::NcDim records = file_->addDim("records");
  const netCDF::NcVar whole = file_->addVar("whole", netCDF::ncDouble, {rows, cols});
  const netCDF::NcVar corner = file_->addVar("corner", netCDF::ncDouble, {rows, cols});
  const netCDF::NcVar record = file_->addVar("record", netCDF::ncDouble, {records});
  std::vector<qm::Variant> six, two, three;
  // The three inputs use different variant types, yet all go into double variables.
  for (int i = 1; i <= 6; ++i) six.push_back(qm::Variant::R8(i));
  for (int i = 1; i <= 2; ++i) two.push_back(qm::Variant::I4(10 * i));
  for (int i = 1; i <= 3; ++i) three.push_back(qm::Variant::I2(static_cast<int16_t>(i)));
  std::vector<double> buffer;
  EXPECT_EQ(PutFieldValues<double>(six, buffer, whole, {}, -9999.0), S_OK);
  buffer.clear();
  // Prefilling with -1 makes the cells outside the hyperslab recognisable after the write.
  const std::vector<double> minus(6, -1.0);
  corner.putVar(minus.data());
  // Two rows by one column from the origin: the values land in cells (0,0) and (1,0), flat
  // positions 0 and 2.
  EXPECT_EQ(PutFieldValues<double>(two, buffer, corner, {2, 1}, -9999.0), S_OK);
  buffer.clear();
  // The unlimited dimension still has length 0 here, so the count is what states the new length of
  // 3.
  EXPECT_EQ(PutFieldValues<double>(three, buffer, record, {3}, -9999.0), S_OK);
  const Json dump = Reopened();
  ExpectValues(dump, "whole", {F(1), F(2), F(3), F(4), F(5), F(6)});
  ExpectValues(dump, "corner", {F(10), F(-1), F(20), F(-1), F(-1), F(-1)});
  ExpectValues(dump, "record", {F(1), F(2), F(3)});
}

// Refusals answer E_FAIL before anything is converted or written; a write the library
// refuses (past a fixed dimension) passes its exception on.
TEST_F(FieldWrites, RefusalsWriteNothing) {
  const netCDF::NcDim four = file_->addDim("four", 4);
  const netCDF::NcDim two = file_->addDim("two", 2);
  const netCDF::NcVar ints = file_->addVar("ints", netCDF::ncInt, {four});
  const netCDF::NcVar grid = file_->addVar("grid", netCDF::ncInt, {two, two});
  const netCDF::NcVar shorts = file_->addVar("shorts", netCDF::ncShort, {four});
  // 7 does not occur among the inputs, which run from 0 to 4, so any value that got through would
  // show.
  const std::vector<int32_t> sevens = {7, 7, 7, 7};
  const std::vector<int16_t> short_sevens = {7, 7, 7, 7};
  ints.putVar(sevens.data());
  grid.putVar(sevens.data());
  shorts.putVar(short_sevens.data());
  std::vector<qm::Variant> three_values, four_values, five_values;
  for (int i = 0; i < 3; ++i) three_values.push_back(qm::Variant::I4(i));
  for (int i = 0; i < 4; ++i) four_values.push_back(qm::Variant::I4(i));
  for (int i = 0; i < 5; ++i) five_values.push_back(qm::Variant::I4(i));

  // The pointers refer to variables and vectors of the enclosing test, which must stay alive while
  // the cases run.
  struct Case {
    const char* label;
    const netCDF::NcVar* variable;
    const std::vector<qm::Variant>* values;
    std::vector<size_t> count;
  };
  // A default-constructed NcVar is null: it refers to no file and no variable.
  const netCDF::NcVar null_variable;
  // Each case breaks one condition. A count of {4} for grid has the right product but one
  // dimension instead of two; {3} for ints has the right rank but covers 3 of 4 values.
  const std::vector<Case> cases = {
      {"a null variable", &null_variable, &four_values, {}},
      {"more values than the variable holds", &ints, &five_values, {}},
      {"fewer values than the variable holds", &grid, &three_values, {}},
      {"a count of another rank", &grid, &four_values, {4}},
      {"a count whose product is not the number of values", &ints, &four_values, {3}},
  };
  for (const Case& c : cases) {
    // A fresh buffer per case, so that finding it empty proves nothing was converted during this
    // call.
    std::vector<int32_t> buffer;
    EXPECT_EQ(PutFieldValues<int32_t>(*c.values, buffer, *c.variable, c.count, -9999), E_FAIL) << c.label;
    EXPECT_TRUE(buffer.empty()) << c.label;
  }
  std::vector<int32_t> buffer;
  // netCDF itself could convert int to short on writing; PutFieldValues refuses the mismatch
  // instead.
  EXPECT_EQ(PutFieldValues<int32_t>(four_values, buffer, shorts, {}, -9999), E_FAIL) << "a variable of another type";
  // Rank and product agree with the five values, so the call gets as far as the library, which
  // rejects index 4 of a dimension of length 4.
  EXPECT_THROW((void)PutFieldValues<int32_t>(five_values, buffer, ints, {5}, -9999), netCDF::exceptions::NcException)
      << "past a fixed dimension";

  // Checked after the throwing call too, so ints also shows that the failed write stored nothing.
  const Json dump = Reopened();
  ExpectValues(dump, "ints", {I(7), I(7), I(7), I(7)});
  ExpectValues(dump, "grid", {I(7), I(7), I(7), I(7)});
  ExpectValues(dump, "shorts", {I(7), I(7), I(7), I(7)});
}

}  // namespace
