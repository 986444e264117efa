// The pixel type, the no-data pair and the scale/offset triple of variables, on generated
// files and on files written by others.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include "nimbara/testing.h"
#include "support/dap_server.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// "R4 -999", "BSTR 1", "EMPTY": a VARIANT as one comparable text.
std::string Describe(const VARIANT& v) {
  // A type that is not in this table keeps its number as its name, so an unexpected type still
  // shows up in a failed comparison.
  static const std::pair<VARTYPE, const char*> kNames[] = {
      {VT_EMPTY, "EMPTY"}, {VT_NULL, "NULL"}, {VT_I1, "I1"},     {VT_UI1, "UI1"}, {VT_I2, "I2"},
      {VT_UI2, "UI2"},     {VT_I4, "I4"},     {VT_UI4, "UI4"},   {VT_I8, "I8"},   {VT_UI8, "UI8"},
      {VT_R4, "R4"},       {VT_R8, "R8"},     {VT_BSTR, "BSTR"},
  };
  std::string name = std::to_string(v.vt);
  for (const auto& [vt, text] : kNames) {
    if (vt == v.vt) name = text;
  }
  if (v.vt == VT_BSTR) return name + " " + Utf8(v.bstrVal);
  // A type without a numeric value, such as EMPTY, falls through and is described by its name
  // alone.
  if (const auto number = vexo::testing::NumericValue(v)) {
    char buffer[40];
    // Seventeen significant digits tell any two doubles apart, so a float's rounding stays
    // visible: 0.01f prints as 0.0099999997764825821, where the double 0.01 prints as 0.01.
    std::snprintf(buffer, sizeof buffer, " %.17g", *number);
    return name + buffer;
  }
  return name;
}

// No variable gets data, since these tests look only at types and attributes. The type of an
// attribute matters as much as its value: f_dmiss puts a double on a float variable, while f_text,
// f_badtext, f_textfill and i_huge carry their missing_value as text.
const char* kNoData = R"(netcdf nodata {
dimensions: n = 2 ; len = 3 ;
variables:
  float f_fill(n) ; f_fill:_FillValue = -999.f ;
  short s_none(n) ;
  ubyte ub_none(n) ;
  byte b_none(n) ;
  double d_none(n) ;
  int i_none(n) ;
  ushort us_none(n) ;
  uint ui_none(n) ;
  float f_none(n) ;
  char c_none(n, len) ;
  float f_text(n) ; f_text:missing_value = "-9999" ;
  float f_dmiss(n) ; f_dmiss:missing_value = -999.0 ;
  short s_both(n) ; s_both:missing_value = -1s ; s_both:_FillValue = -2s ;
  float f_badtext(n) ; f_badtext:missing_value = "none" ;
  float f_textfill(n) ; f_textfill:missing_value = "abc" ; f_textfill:_FillValue = -5.f ;
  int i_upper(n) ; i_upper:MISSING_VALUE = 7 ;
  int i_huge(n) ; i_huge:missing_value = " 1e20 " ;
  int64 i64(n) ;
  uint64 u64(n) ;
  string str(n) ;
  double scalar ; scalar:_FillValue = 9.5 ;
}
)";

// "missing | fill | flags" or the failure.
std::string MissingValuesOf(INetCDFWorkspaceImpl* impl, const char16_t* variable) {
  qm::Variant missing, fill;
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a 5 in the result means that the call
  // did not write the flag.
  VARIANT_BOOL missing_valid = 5, fill_valid = 5;
  auto name = Bstr(std::u16string_view(variable));
  const HRESULT hr = impl->GetMissingValues(name.get(), &missing, &fill, &missing_valid, &fill_valid);
  // The failure text includes one value and its flag, so a test can see that the failed call left
  // them as they were.
  if (hr != S_OK) return "hr " + std::to_string(hr) + " " + Describe(missing) + " " + std::to_string(missing_valid);
  return Describe(missing) + " | " + Describe(fill) + " | " + std::to_string(missing_valid) + " " +
         std::to_string(fill_valid);
}

// The file and the workspace are made anew for each test, so each one starts unconnected.
class NoDataPair : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kNoData, dir_ / "nodata.nc");
    ws_ = NewWorkspace(dir_ / "nodata.nc");  // not connected: the operations connect first
    impl_ = QueryAs<INetCDFWorkspaceImpl>(ws_.get());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use impl_
    // without checking it.
    ASSERT_TRUE(impl_);
  }

  std::string MissingValues(const char16_t* variable) { return MissingValuesOf(impl_.get(), variable); }

  // Members are destroyed in reverse order, so with the directory declared first, both interfaces
  // are released before it goes.
  TempDir dir_;
  ComPtr<IWorkspaceConnection> ws_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};

TEST_F(NoDataPair, AttributesFillInEachOtherAndDefaultsFollowThePixelType) {
  // A lone attribute serves as both values: f_fill has only _FillValue, yet missing is -999 too.
  // With no attribute, integers get the largest value of their type and floating types the lowest.
  // Both flags are VARIANT_TRUE even when the values are defaults.
  const std::pair<const char16_t*, std::string> cases[] = {
      {u"f_fill", "R4 -999 | R4 -999 | -1 -1"},
      {u"s_none", "I2 32767 | I2 32767 | -1 -1"},
      {u"ub_none", "UI1 255 | UI1 255 | -1 -1"},
      {u"b_none", "I1 127 | I1 127 | -1 -1"},
      {u"c_none", "I1 127 | I1 127 | -1 -1"},
      {u"d_none", "R8 -1.7976931348623157e+308 | R8 -1.7976931348623157e+308 | -1 -1"},
      {u"f_none", "R4 -3.4028234663852886e+38 | R4 -3.4028234663852886e+38 | -1 -1"},
      {u"i_none", "I4 2147483647 | I4 2147483647 | -1 -1"},
      {u"us_none", "UI2 65535 | UI2 65535 | -1 -1"},
      {u"ui_none", "UI4 4294967295 | UI4 4294967295 | -1 -1"},
      {u"scalar", "R8 9.5 | R8 9.5 | -1 -1"},
      // A text no-data value becomes a number of the variable's type.
      {u"f_text", "R4 -9999 | R4 -9999 | -1 -1"},
      // A numeric attribute keeps its own type.
      {u"f_dmiss", "R8 -999 | R8 -999 | -1 -1"},
      {u"s_both", "I2 -1 | I2 -2 | -1 -1"},
      // A text that is no number is no value: the default, or the other attribute, stands in.
      {u"f_badtext", "R4 -3.4028234663852886e+38 | R4 -3.4028234663852886e+38 | -1 -1"},
      {u"f_textfill", "R4 -5 | R4 -5 | -1 -1"},
      // The attribute is found without regard to case.
      {u"i_upper", "I4 7 | I4 7 | -1 -1"},
      // A number the variable's type cannot hold stays a double.
      {u"i_huge", "R8 1e+20 | R8 1e+20 | -1 -1"},
  };
  for (const auto& [variable, expected] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    EXPECT_EQ(MissingValues(variable), expected);
  }
}

TEST_F(NoDataPair, VariablesWithoutAPixelTypeHaveNoPairAndWriteNothing) {
  // The 64-bit integers and the string exist in the file, while the last two names do not; all
  // five must give the same answer.
  for (const char16_t* variable : {u"i64", u"u64", u"str", u"absent", u""}) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    // EMPTY and 5 are the values MissingValuesOf starts with, so this text proves that nothing was
    // written.
    EXPECT_EQ(MissingValues(variable), "hr " + std::to_string(E_FAIL) + " EMPTY 5");
  }
  qm::Variant missing, fill;
  VARIANT_BOOL a = 0, b = 0;
  auto name = Bstr(u"f_fill");
  // f_fill has a valid pair, so only the null pointer can be the reason for the failure. The first
  // and the last output are tried.
  EXPECT_EQ(impl_->GetMissingValues(name.get(), nullptr, &fill, &a, &b), E_POINTER);
  EXPECT_EQ(impl_->GetMissingValues(name.get(), &missing, &fill, &a, nullptr), E_POINTER);
}

TEST_F(NoDataPair, PixelTypesFollowTheStoredType) {
  // Each row gives the pixel type and then the stored netCDF type. b_none and c_none share pixel
  // type 4, so only the stored type tells a byte from a char.
  const std::tuple<const char16_t*, LONG, LONG> cases[] = {
      {u"b_none", 4, NC_BYTE},  {u"c_none", 4, NC_CHAR},    {u"s_none", 6, NC_SHORT},  {u"i_none", 8, NC_INT},
      {u"f_none", 9, NC_FLOAT}, {u"d_none", 10, NC_DOUBLE}, {u"ub_none", 3, NC_UBYTE}, {u"us_none", 5, NC_USHORT},
      {u"ui_none", 7, NC_UINT}, {u"scalar", 10, NC_DOUBLE},
  };
  for (const auto& [variable, pixel, type] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    // No row expects -1, so an output that was not written can't pass for a result.
    LONG p = -1, t = -1;
    auto name = Bstr(std::u16string_view(variable));
    EXPECT_EQ(impl_->GetPixelType(name.get(), &p, &t), S_OK);
    EXPECT_EQ(p, pixel);
    EXPECT_EQ(t, type);
  }
  for (const char16_t* variable : {u"i64", u"u64", u"str", u"absent"}) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    LONG p = -1, t = -1;
    auto name = Bstr(std::u16string_view(variable));
    EXPECT_EQ(impl_->GetPixelType(name.get(), &p, &t), E_FAIL);
    EXPECT_EQ(p, -1);  // both untouched
    EXPECT_EQ(t, -1);
  }
  LONG p = 0;
  auto name = Bstr(u"f_none");
  EXPECT_EQ(impl_->GetPixelType(name.get(), &p, nullptr), E_POINTER);
}

TEST(NoDataConnect, AWorkspaceThatCannotConnectAnswersTheConnectsFailure) {
  TempDir dir;
  // Making the workspace and querying its interface work without the file; the failure appears
  // with the first operation that has to connect.
  auto ws = NewWorkspace(dir / "missing.nc");
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  LONG p = -1, t = -1;
  auto name = Bstr(u"x");
  EXPECT_EQ(impl->GetPixelType(name.get(), &p, &t), E_FAIL);
  qm::Variant scale, offset;
  // Starts as true so that the check below proves a write: GetScaleOffset clears the flag even
  // when it fails, whereas GetMissingValues leaves its flags alone.
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(impl->GetScaleOffset(name.get(), &scale, &offset, &has), E_FAIL);
  EXPECT_EQ(has, VARIANT_FALSE);
}

// The suffix of a number sets the attribute's type (f float, s short, b byte, UB unsigned byte, LL
// 64-bit), and a number with a point and no suffix is a double. The expected types of the pair
// depend on this, so a changed suffix changes the results.
const char* kPacking = R"(netcdf packing {
dimensions: n = 2 ; len = 3 ;
variables:
  short s_sf_ao(n) ; s_sf_ao:scale_factor = 0.01f ; s_sf_ao:add_offset = 273.15 ;
  short s_sf2(n) ; s_sf2:scale_factor = 2.0 ;
  short s_ao10(n) ; s_ao10:add_offset = 10s ;
  int i_none(n) ;
  float f_none(n) ;
  char c_none(n, len) ;
  string str(n) ;
  byte b_sf(n) ; b_sf:scale_factor = 2b ;
  ubyte ub_sf(n) ; ub_sf:scale_factor = 3UB ;
  int64 i64_sf(n) ; i64_sf:scale_factor = 5LL ;
  short s_tsf(n) ; s_tsf:scale_factor = "0.005" ;
  short s_badsf(n) ; s_badsf:scale_factor = "abc" ;
  short s_bothtext(n) ; s_bothtext:scale_factor = " 0.5" ; s_bothtext:add_offset = "-1.e+34f" ;
  short s_tsf_ao(n) ; s_tsf_ao:scale_factor = "0.5" ; s_tsf_ao:add_offset = 1.f ;
  short s_case(n) ; s_case:Scale_Factor = 2.f ;
  double scalar ; scalar:add_offset = 1.5 ;
}
)";

// Nothing here calls Connect, so the first GetScaleOffset of each test makes the connection
// itself.
class ScaleOffset : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kPacking, dir_ / "packing.nc");
    ws_ = NewWorkspace(dir_ / "packing.nc");
    impl_ = QueryAs<INetCDFWorkspaceImpl>(ws_.get());
    ASSERT_TRUE(impl_);
  }

  TempDir dir_;
  ComPtr<IWorkspaceConnection> ws_;
  ComPtr<INetCDFWorkspaceImpl> impl_;
};

// "scale | offset | flag | answer".
std::string Packing(INetCDFWorkspaceImpl* impl, std::u16string_view variable) {
  qm::Variant scale, offset;
  // As in MissingValuesOf, 5 is no VARIANT_BOOL value and would reveal a flag that was not
  // written.
  VARIANT_BOOL has = 5;
  auto name = Bstr(variable);
  const HRESULT hr = impl->GetScaleOffset(name.get(), &scale, &offset, &has);
  return Describe(scale) + " | " + Describe(offset) + " | " + std::to_string(has) + " | " + std::to_string(hr);
}

// A missing half becomes scale 1 or offset 0 in the type of the half that is there: the short
// offset 10 of s_ao10 gets a short 1. With neither half, the variable's type decides, where a char
// gives texts and a string gives floats. The flag is true as soon as one attribute counts.
TEST_F(ScaleOffset, ThePairCompletesItselfInTheTypeOfWhatIsThere) {
  // The last number is the HRESULT. S_FALSE (1) goes with the pairs whose two halves both come
  // from attributes, S_OK (0) with those where at least one half was filled in. s_bothtext gives 0
  // because "-1.e+34f" is not a number, which leaves only its scale; the leading blank in " 0.5"
  // does no harm.
  const std::pair<const char16_t*, std::string> cases[] = {
      {u"s_sf_ao", "R4 0.0099999997764825821 | R8 273.14999999999998 | -1 | 1"},
      {u"s_sf2", "R8 2 | R8 0 | -1 | 0"},
      {u"s_ao10", "I2 1 | I2 10 | -1 | 0"},
      {u"i_none", "I4 1 | I4 0 | 0 | 0"},
      {u"f_none", "R4 1 | R4 0 | 0 | 0"},
      {u"c_none", "BSTR 1 | BSTR 0 | 0 | 0"},
      {u"str", "R4 1 | R4 0 | 0 | 0"},
      {u"b_sf", "I1 2 | I1 0 | -1 | 0"},
      {u"ub_sf", "UI1 3 | UI1 0 | -1 | 0"},
      {u"i64_sf", "I8 5 | I8 0 | -1 | 0"},
      {u"scalar", "R8 1 | R8 1.5 | -1 | 0"},
      // Text attributes count only as one decimal number, read as a double.
      {u"s_tsf", "R8 0.0050000000000000001 | R8 0 | -1 | 0"},
      {u"s_badsf", "I2 1 | I2 0 | 0 | 0"},
      {u"s_bothtext", "R8 0.5 | R8 0 | -1 | 0"},
      {u"s_tsf_ao", "R8 0.5 | R4 1 | -1 | 1"},
      // The attribute's name must match exactly.
      {u"s_case", "I2 1 | I2 0 | 0 | 0"},
  };
  for (const auto& [variable, expected] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(variable));
    EXPECT_EQ(Packing(impl_.get(), variable), expected);
  }
}

TEST_F(ScaleOffset, AnUnknownVariableLeavesThePairAloneAndNullPointersFail) {
  qm::Variant scale, offset;
  VARIANT_BOOL has = VARIANT_TRUE;
  auto name = Bstr(u"absent");
  // S_FALSE passes a SUCCEEDED check and is also the answer for a complete pair, so a caller must
  // look at the flag, which is cleared here, to tell the two apart.
  EXPECT_EQ(impl_->GetScaleOffset(name.get(), &scale, &offset, &has), S_FALSE);
  EXPECT_EQ(scale.vt, VT_EMPTY);
  EXPECT_EQ(offset.vt, VT_EMPTY);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(impl_->GetScaleOffset(name.get(), nullptr, &offset, &has), E_POINTER);
  EXPECT_EQ(impl_->GetScaleOffset(name.get(), &scale, &offset, nullptr), E_POINTER);
}

// Files written by others: the pixel type, the no-data pair, scale and offset and the
// effective type of one variable of each.
struct PackedFileRow {
  // Becomes part of the test's name, so it must be unique among the rows and made of letters,
  // digits or underscores.
  const char* label;
  const char* file;  // in the shared test data; "dap2:NAME" for NAME on a loopback DAP server
  const char16_t* variable;
  LONG pixel_type;
  LONG type_id;
  const char* no_data;  // "missing | fill | flags", as MissingValuesOf gives them
  const char* packing;  // "scale | offset | flag | answer", as Packing gives them
  // The netCDF type of the values once scale and offset are applied; without packing attributes it
  // equals type_id.
  LONG effective_type;
};

// The effective type follows the scale here: a short with a float scale becomes NC_FLOAT, and one
// whose text scale is read as a double becomes NC_DOUBLE. The two rows without packing keep their
// stored type.
const PackedFileRow kPackedFiles[] = {
    // netCDF4-python's short marked _Unsigned: the module reads it as signed.
    {"AShortWithAnUnsignedMarkIsReadAsSigned", "packing/issue671.nc", u"soil_moisture", 6, NC_SHORT,
     "I2 -1 | I2 -1 | -1 -1", "R4 0.0099999997764825821 | R4 0 | -1 | 0", NC_FLOAT},
    // A text missing_value with a type suffix is no number: the int's defaults stand in.
    {"ATextMissingValueWithATypeSuffixIsNoValue", "packing/issue1152.nc", u"v", 8, NC_INT,
     "I4 2147483647 | I4 2147483647 | -1 -1", "I4 1 | I4 0 | 0 | 0", NC_INT},
    {"BytesMarkedUnsignedKeepTheSignedByteDefaults", "packing/ubyte.nc", u"ub", 4, NC_BYTE,
     "I1 127 | I1 127 | -1 -1", "I1 1 | I1 0 | 0 | 0", NC_BYTE},
    // A DAP server sends fnoc1's scale_factor and missing_value as text.
    {"AServersTextScaleAndMissingValueAreNumbers", "dap2:fnoc1.nc", u"u", 6, NC_SHORT,
     "I2 -32767 | I2 -32767 | -1 -1", "R8 0.0050000000000000001 | R8 0 | -1 | 0", NC_DOUBLE},
};

class PackedFiles : public ::testing::TestWithParam<PackedFileRow> {};

TEST_P(PackedFiles, PixelTypeNoDataPairScaleOffsetAndEffectiveType) {
  const PackedFileRow& row = GetParam();
  // Declared before the workspace so that it is destroyed after it: the server must still be there
  // while the connection is in use.
  std::unique_ptr<StaticServer> server;
  ComPtr<IWorkspaceConnection> ws;
  if (const std::string_view source = row.file; source.starts_with("dap2:")) {
    std::string why;
    server = StaticServer::ForDap2(why);
    if (!server) NIMBARA_SKIP_OR_FAIL(why);
    // Dropping the five characters of "dap2:" leaves the name to ask the server for, such as
    // fnoc1.nc.
    ws = NewWorkspace(server->Url(std::string(source.substr(5))));
  } else {
    NIMBARA_REQUIRE_TESTDATA(file, row.file);
    ws = NewWorkspace(file);
  }
  // The operations would connect by themselves, but an explicit call reports a file that can't be
  // opened as just that, not as a wrong pixel type.
  ASSERT_EQ(ws->Connect(), S_OK);
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  auto name = Bstr(std::u16string_view(row.variable));
  LONG pixel = -1, type = -1;
  ASSERT_EQ(impl->GetPixelType(name.get(), &pixel, &type), S_OK);
  EXPECT_EQ(pixel, row.pixel_type);
  EXPECT_EQ(type, row.type_id);
  EXPECT_EQ(MissingValuesOf(impl.get(), row.variable), row.no_data);
  EXPECT_EQ(Packing(impl.get(), row.variable), row.packing);
  // Only the type is compared. The call also needs places for the pair and its flag, which the
  // Packing line above has already checked through GetScaleOffset.
  LONG effective = -1;
  qm::Variant scale, offset;
  VARIANT_BOOL has = 0;
  ASSERT_EQ(impl->GetEffectiveType(name.get(), &effective, &scale, &offset, &has), S_OK);
  EXPECT_EQ(effective, row.effective_type);
}

// The function names each test after its row's label instead of its index, so adding or moving
// rows does not rename the others.
INSTANTIATE_TEST_SUITE_P(SharedTestData, PackedFiles, ::testing::ValuesIn(kPackedFiles),
                         [](const ::testing::TestParamInfo<PackedFileRow>& info) { return std::string(info.param.label); });

}  // namespace
