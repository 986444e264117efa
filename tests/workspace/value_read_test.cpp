// One stored value as a VARIANT, unpacked in the type of the unpacked values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <netcdf>

#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "support/test_support.h"
#include "values/unpack.h"

namespace {

using namespace nimbara::test;
using namespace vexo::testing;
using vexo::CriticalSectionLock;
using vexo::UnpackParameters;

// Checks ReadValueAsVariant, which reads one cell and hands it out in a given effective type, and
// the two helpers that produce the kinds of argument it takes. The fixture generates a small file
// and opens it through the netCDF C++ API, so no workspace stands between the tests and the
// function. EffectiveTypeId picks the type from the scale's VARTYPE, and UnpackParametersOf turns
// VARIANTs into doubles. The reads use hand-made parameters instead, so each stage is tested by
// itself.
const char* kValues = R"(netcdf values {
dimensions: n = 3 ; len = 4 ;
variables:
  short s(n) ;
  byte b(n) ;
  ubyte ub(n) ;
  char c(n, len) ;
  int64 i64(n) ;
  uint64 u64(n) ;
  float f(n) ;
  string str(n) ;
  double scalar ;
data:
  s = 125, -32767, 12000 ;
  b = -3, 127, -128 ;
  ub = 200, 0, 255 ;
  c = "ABCD", "efgh", "" ;
  i64 = 9007199254740993, -1, 0 ;
  u64 = 18446744073709551615, 1, 0 ;
  f = NaNf, 1.5f, -2.f ;
  str = "x", "y", "z" ;
  scalar = 2.5 ;
}
)";

class ValueRead : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kValues, dir_ / "values.nc");
    file_ = std::make_unique<netCDF::NcFile>((dir_ / "values.nc").string(), netCDF::NcFile::read);
  }

  // One value, read as the workspace's GetValue reads it: under NetCDFAccessLock.
  HRESULT Read(const char* name, std::vector<size_t> index, const UnpackParameters& unpack, LONG effective,
               qm::Variant& out) {
    CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
    // getVar is a netCDF call too, so it belongs inside the scope of the lock.
    return ReadValueAsVariant(file_->getVar(name), index, unpack, effective, &out);
  }

  // Both no-data values default to the same number, which is how a single one fills the pair.
  static UnpackParameters Packed(double scale, double offset, double first = -32767, double second = -32767) {
    return UnpackParameters{first, second, scale, offset, true};
  }

  TempDir dir_;
  // Declared after dir_, so it is destroyed first and the file is closed before dir_ goes.
  std::unique_ptr<netCDF::NcFile> file_;
};

TEST_F(ValueRead, PackedValuesComeOutInTheEffectiveType) {
  struct Case {
    const char* label;
    const char* variable;
    size_t index;
    UnpackParameters unpack;
    LONG effective;
    VARTYPE vartype;
    double value;
  };
  const UnpackParameters none{-32767, -32767, 1, 0, false};
  // No-data values are compared with the stored number, so 125 stays 125 when it is the second of
  // the pair. Otherwise 125 * 0.1 = 12.5 becomes 12 as a short, 12000 * 3 = 36000 wraps by 65536
  // to -29536, and 200 * 2 = 400 wraps by 256 to 144.
  const Case cases[] = {
      {"float scale keeps the fraction", "s", 0, Packed(0.1, 0), NC_FLOAT, VT_R4, static_cast<float>(12.5)},
      {"double scale", "s", 0, Packed(0.1, 0), NC_DOUBLE, VT_R8, 125 * 0.1},
      {"offset", "s", 0, Packed(0.5, 273.15), NC_DOUBLE, VT_R8, 125 * 0.5 + 273.15},
      {"a no-data value stays unscaled", "s", 1, Packed(0.1, 0), NC_FLOAT, VT_R4, -32767.0},
      {"the second no-data value too", "s", 0, Packed(0.1, 0, -1, 125), NC_FLOAT, VT_R4, 125.0},
      {"an integer scale truncates in the stored type", "s", 0, Packed(0.1, 0), NC_SHORT, VT_I2, 12.0},
      {"and wraps", "s", 2, Packed(3, 0), NC_SHORT, VT_I2, -29536.0},
      {"unsigned bytes wrap", "ub", 0, Packed(2, 0), NC_UBYTE, VT_UI1, 144.0},
      {"not applied", "s", 0, none, NC_SHORT, VT_I2, 125.0},
      {"not applied, wider type", "s", 2, none, NC_FLOAT, VT_R4, 12000.0},
      {"signed bytes", "b", 0, none, NC_BYTE, VT_I1, -3.0},
      {"signed bytes scaled", "b", 2, Packed(0.5, 0), NC_FLOAT, VT_R4, -64.0},
      {"text characters", "c", 1, none, NC_CHAR, VT_I1, 'e'},
      // The no-data pair is not applied to a NaN: it is handed out as stored, packed or not.
      {"a stored NaN stays NaN", "f", 0, UnpackParameters{-9999, -1, 1, 0, false}, NC_FLOAT, VT_R4, std::nan("")},
      {"also when scaled", "f", 0, Packed(2, 1, -9999, -1), NC_DOUBLE, VT_R8, std::nan("")},
      {"floats", "f", 1, Packed(2, 1), NC_FLOAT, VT_R4, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts as text, so each read also has to replace a string already held.
    qm::Variant out = qm::Variant::Text(u"replaced");
    std::vector<size_t> index{c.index};
    // c has two dimensions, so it needs a second index: {1, 0} is the first character of "efgh".
    if (std::string(c.variable) == "c") index.push_back(0);
    ASSERT_EQ(Read(c.variable, index, c.unpack, c.effective, out), S_OK);
    EXPECT_EQ(out.vt, c.vartype);
    // NaN never equals itself, so it needs its own branch; there a result without a number turns
    // into 0.0 and fails.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(NumericValue(out).value_or(0.0)));
    else
      EXPECT_EQ(NumericValue(out), c.value);
  }
}

TEST_F(ValueRead, SixtyFourBitValuesAreExactWithoutScale) {
  const UnpackParameters none{0, 0, 1, 0, false};
  qm::Variant out;
  ASSERT_EQ(Read("i64", {0}, none, NC_INT64, out), S_OK);
  ASSERT_EQ(out.vt, VT_I8);
  // This is 2^53 + 1, the first positive integer a double cannot hold; a detour through double
  // would give 9007199254740992.
  EXPECT_EQ(out.llVal, 9007199254740993LL);
  ASSERT_EQ(Read("u64", {0}, none, NC_UINT64, out), S_OK);
  ASSERT_EQ(out.vt, VT_UI8);
  EXPECT_EQ(out.ullVal, ~uint64_t{0});
  // A scalar has no dimensions, so an empty index is right here, while for s it is an error.
  ASSERT_EQ(Read("scalar", {}, none, NC_DOUBLE, out), S_OK);
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(out.dblVal, 2.5);
  // An effective type without values reads in the stored type.
  ASSERT_EQ(Read("s", {0}, none, NC_STRING, out), S_OK);
  EXPECT_EQ(out.vt, VT_I2);
}

TEST_F(ValueRead, StringsGiveNothingAndBadIndicesFail) {
  const UnpackParameters none{0, 0, 1, 0, false};
  qm::Variant out = qm::Variant::I4(5);
  EXPECT_EQ(Read("str", {0}, none, NC_STRING, out), S_OK);
  // The 5 held before is gone: a string clears the output and still returns S_OK.
  EXPECT_EQ(out.vt, VT_EMPTY);
  // s has three values, so index 3 is one past the end. The next two calls pass too many indices
  // and too few.
  EXPECT_EQ(Read("s", {3}, none, NC_SHORT, out), E_FAIL);
  EXPECT_EQ(Read("s", {0, 0}, none, NC_SHORT, out), E_FAIL);
  EXPECT_EQ(Read("s", {}, none, NC_SHORT, out), E_FAIL);
  EXPECT_EQ(Read("c", {0}, none, NC_CHAR, out), E_FAIL);  // the character dimension is an index too
  // Read cannot pass a null output, so the test takes the lock itself for this call.
  CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  EXPECT_EQ(ReadValueAsVariant(file_->getVar("s"), {0}, none, NC_SHORT, nullptr), E_POINTER);
}

TEST(EffectiveType, TheScalesVartypeChoosesTheTypeOnlyWhenScaleAndOffsetApply) {
  EXPECT_EQ(EffectiveTypeId(NC_SHORT, qm::Variant::R4(0.1f), true), NC_FLOAT);
  EXPECT_EQ(EffectiveTypeId(NC_SHORT, qm::Variant::R8(0.1), true), NC_DOUBLE);
  EXPECT_EQ(EffectiveTypeId(NC_SHORT, qm::Variant::I4(2), true), NC_INT);
  EXPECT_EQ(EffectiveTypeId(NC_SHORT, qm::Variant::R4(0.1f), false), NC_SHORT);
  // A text scale names no numeric type, so the variable's own type stays even though the flag is
  // true.
  EXPECT_EQ(EffectiveTypeId(NC_CHAR, qm::Variant::Text(u"1"), true), NC_CHAR);

  const UnpackParameters p = UnpackParametersOf(qm::Variant::I2(-1), qm::Variant::R8(-9999), qm::Variant::R4(0.5f),
                                                qm::Variant::Text(u"3"), VARIANT_TRUE);
  EXPECT_EQ(p.first_nodata, -1.0);
  EXPECT_EQ(p.second_nodata, -9999.0);
  EXPECT_EQ(p.scale, 0.5);
  EXPECT_EQ(p.offset, 0.0);  // not a number
  EXPECT_TRUE(p.apply);
  // The flag here is 1, whereas VARIANT_TRUE is -1; with empty VARIANTs and this flag, apply is
  // false.
  EXPECT_FALSE(UnpackParametersOf(qm::Variant(), qm::Variant(), qm::Variant(), qm::Variant(), 1).apply);
}

}  // namespace
