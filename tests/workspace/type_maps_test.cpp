// The maps between netCDF types, pixel types, VARTYPEs and field types, read as tables.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cfloat>
#include <cstring>
#include <optional>

#include "com/object.h"
#include "host/fields.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "workspace_fixture.h"

namespace {

using namespace vexo::testing;

// One variable of every netCDF type, without attributes, seen through the workspace: its
// pixel type, field type, default no-data pair, default scale and offset and the VARTYPE of a
// value.
const char kOneOfEachType[] = R"(netcdf types {
types: byte enum flag_t { off = 0, on = 1 } ;
dimensions: n = 1 ; len = 2 ;
variables:
  byte v_byte(n) ; char v_char(n, len) ; short v_short(n) ; int v_int(n) ; float v_float(n) ;
  double v_double(n) ; ubyte v_ubyte(n) ; ushort v_ushort(n) ; uint v_uint(n) ; int64 v_int64(n) ;
  uint64 v_uint64(n) ; string v_string(n) ; flag_t v_enum(n) ;
data:
  v_byte = 1 ; v_char = "ab" ; v_short = 1 ; v_int = 1 ; v_float = 1 ; v_double = 1 ; v_ubyte = 1 ;
  v_ushort = 1 ; v_uint = 1 ; v_int64 = 1 ; v_uint64 = 1 ; v_string = "a" ; v_enum = on ;
}
)";

// Pins the conversions between netCDF type ids, pixel types, VARTYPEs and host field types to
// tables of expected results. The first test reads them through a connected workspace, as a caller
// would see them; the others call the map functions directly, and the field tests look names up in
// a field collection built by their fixture. Many outputs are preset to values that no map yields,
// such as -77, so that an output left alone can be told from one that was written.
struct TypeRow {
  const char* variable;
  std::optional<LONG> pixel_type;  // none: GetPixelType and GetMissingValues fail
  LONG type_id;
  LONG field_type;
  VARTYPE no_data_type;  // both values of the default no-data pair
  double no_data;
  VARTYPE scale_type;  // the default scale 1 and offset 0
  VARTYPE value_type;  // GetValue of the first value
};

TEST(TypeMaps, EachNetCDFTypeReachesTheHostThroughItsRow) {
  nimbara::test::TempDir dir;
  nimbara::test::Ncgen(kOneOfEachType, dir / "types.nc");
  auto connection = nimbara::test::Connected(dir / "types.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  // The maps are independent, so a type may be missing from one and present in another: v_int64
  // has no pixel type, yet it has field type 13 and a VT_I8 scale and value. v_byte and v_char
  // share pixel type 4 and so the no-data value 127, but differ in field type and scale type.
  const TypeRow rows[] = {
      {"v_byte", 4, NC_BYTE, 0, VT_I1, 127, VT_I1, VT_I1},
      {"v_char", 4, NC_CHAR, 4, VT_I1, 127, VT_BSTR, VT_I1},
      {"v_short", 6, NC_SHORT, 0, VT_I2, 32767, VT_I2, VT_I2},
      {"v_int", 8, NC_INT, 1, VT_I4, 2147483647, VT_I4, VT_I4},
      {"v_float", 9, NC_FLOAT, 2, VT_R4, -FLT_MAX, VT_R4, VT_R4},
      {"v_double", 10, NC_DOUBLE, 3, VT_R8, -DBL_MAX, VT_R8, VT_R8},
      {"v_ubyte", 3, NC_UBYTE, 0, VT_UI1, 255, VT_UI1, VT_UI1},
      {"v_ushort", 5, NC_USHORT, 1, VT_UI2, 65535, VT_UI2, VT_UI2},
      {"v_uint", 7, NC_UINT, 1, VT_UI4, 4294967295.0, VT_UI4, VT_UI4},
      {"v_int64", std::nullopt, NC_INT64, 13, VT_EMPTY, 0, VT_I8, VT_I8},
      {"v_uint64", std::nullopt, NC_UINT64, 13, VT_EMPTY, 0, VT_UI8, VT_UI8},
      // Text has no default scale type: the pair stays VT_R4; a string value is no VARIANT.
      {"v_string", std::nullopt, NC_STRING, 4, VT_EMPTY, 0, VT_R4, VT_EMPTY},
      // A user-defined type maps like every id without a row.
      {"v_enum", std::nullopt, -1, -1, VT_EMPTY, 0, VT_R4, VT_EMPTY},
  };
  for (const TypeRow& row : rows) {
    SCOPED_TRACE(row.variable);
    auto name = nimbara::test::Bstr(std::string(row.variable));
    LONG pixel = -77, type = -77;
    // A failure must leave both outputs alone: v_int64 keeps -77 twice, while v_short gives 6 and
    // NC_SHORT.
    EXPECT_EQ(impl->GetPixelType(name.get(), &pixel, &type), row.pixel_type ? S_OK : E_FAIL);
    EXPECT_EQ(pixel, row.pixel_type.value_or(-77));  // untouched without a pixel type
    EXPECT_EQ(type, row.pixel_type ? row.type_id : -77);
    LONG stored = -1;
    // This succeeds for every row, also where GetPixelType fails, because the stored id needs no
    // pixel type.
    EXPECT_EQ(impl->GetVariableType(name.get(), &stored), S_OK);
    if (row.type_id > 0) {
      EXPECT_EQ(stored, row.type_id);
    } else {
      // netCDF numbers user-defined types from 32 upward, so only a lower bound can be checked;
      // the -1 in the row merely marks such a type.
      EXPECT_GE(stored, 32);  // the file's own type id
    }

    LONG field = -77;
    // For v_enum the -1 is an answer written over the preset, not a failure: the call still
    // returns S_OK.
    EXPECT_EQ(ws->GetFieldType(name.get(), &field), S_OK);
    EXPECT_EQ(field, row.field_type);

    qm::Variant missing, fill;
    VARIANT_BOOL missing_valid = 0, fill_valid = 0;
    EXPECT_EQ(impl->GetMissingValues(name.get(), &missing, &fill, &missing_valid, &fill_valid),
              row.pixel_type ? S_OK : E_FAIL);
    // These two checks run for failed calls as well, where both VARIANTs must still be VT_EMPTY.
    EXPECT_EQ(missing.vt, row.no_data_type);
    EXPECT_EQ(fill.vt, row.no_data_type);
    if (row.pixel_type) {
      EXPECT_EQ(NumericValue(missing), row.no_data);
      EXPECT_EQ(NumericValue(fill), row.no_data);
      // The variables carry no attributes, yet both flags are set, so a set flag does not mean
      // that the file itself defines a no-data value.
      EXPECT_EQ(missing_valid, VARIANT_TRUE);
      EXPECT_EQ(fill_valid, VARIANT_TRUE);
    }

    qm::Variant scale, offset;
    // Preset to true, so that the VARIANT_FALSE expected below can only come from the call. The
    // defaults are typed even though the flag is false.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(impl->GetScaleOffset(name.get(), &scale, &offset, &has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    EXPECT_EQ(scale.vt, row.scale_type);
    EXPECT_EQ(offset.vt, row.scale_type);

    qm::Variant value;
    // S_OK does not promise a value: v_string and v_enum succeed and leave VT_EMPTY, so a caller
    // has to look at vt.
    EXPECT_EQ(ws->GetValue(0, name.get(), &value), S_OK);
    EXPECT_EQ(value.vt, row.value_type);
  }
}

// A pixel type without a mapping is written as type id 0, which is NC_NAT and no real type,
// together with VT_NULL.
struct PixelCase {
  LONG pixel_type;
  LONG type_id;
  VARTYPE vartype;
};

TEST(TypeMaps, EveryPixelTypeMapsToItsNetCDFTypeAndVartype) {
  // -1 and 11 lie just outside the range 0 to 10 and test both edges. Pixel types 0, 1 and 2 map
  // one way only: they give NC_UBYTE, which itself maps to 3.
  const PixelCase cases[] = {
      {-1, 0, VT_NULL},     {0, NC_UBYTE, VT_UI1},  {1, NC_UBYTE, VT_UI1}, {2, NC_UBYTE, VT_UI1}, {3, NC_UBYTE, VT_UI1},
      {4, NC_BYTE, VT_I1},  {5, NC_USHORT, VT_UI2}, {6, NC_SHORT, VT_I2},  {7, NC_UINT, VT_UI4},  {8, NC_INT, VT_I4},
      {9, NC_FLOAT, VT_R4}, {10, NC_DOUBLE, VT_R8}, {11, 0, VT_NULL},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.pixel_type);
    EXPECT_EQ(PixelTypeToNcType(c.pixel_type), c.type_id);
    EXPECT_EQ(PixelTypeToVariantType(c.pixel_type), c.vartype);
  }
  // Every netCDF type with a pixel type comes back to itself, but for NC_CHAR (a signed byte).
  for (LONG id = NC_BYTE; id <= NC_UINT; ++id) {
    // The loop relies on these ids being consecutive, 1 to 9. NC_INT64 and NC_UINT64 follow them
    // and have no pixel type.
    SCOPED_TRACE(id);
    LONG pixel = -1;
    ASSERT_TRUE(NcTypeToPixelType(id, &pixel));
    EXPECT_EQ(PixelTypeToNcType(pixel), id == NC_CHAR ? NC_BYTE : id);
  }
}

TEST(TypeMaps, DefaultNoDataIsTheExtremeOfEachPixelType) {
  struct Case {
    LONG pixel_type;
    VARTYPE vartype;
    uint64_t bits;  // the value's bytes, little end first
    size_t size;
  };
  const float lowest_float = -FLT_MAX;
  const double lowest_double = -DBL_MAX;
  uint32_t float_bits = 0;
  uint64_t double_bits = 0;
  std::memcpy(&float_bits, &lowest_float, 4);
  std::memcpy(&double_bits, &lowest_double, 8);
  // Confirms the IEEE 754 layout before these bits serve as expected values: sign bit set, largest
  // finite exponent, mantissa all ones.
  EXPECT_EQ(float_bits, 0xFF7FFFFFu);
  EXPECT_EQ(double_bits, 0xFFEFFFFFFFFFFFFFull);
  const Case cases[] = {
      {0, VT_UI1, 255, 1},       {1, VT_UI1, 255, 1},       {2, VT_UI1, 255, 1},         {3, VT_UI1, 255, 1},
      {4, VT_I1, 127, 1},        {5, VT_UI2, 65535, 2},     {6, VT_I2, 32767, 2},        {7, VT_UI4, 4294967295u, 4},
      {8, VT_I4, 2147483647, 4}, {9, VT_R4, float_bits, 4}, {10, VT_R8, double_bits, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel_type);
    // A plain VARIANT is enough, since the expected results are numbers that own no memory and
    // need no VariantClear.
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(DefaultNoDataForPixelType(c.pixel_type, &v), S_OK);
    EXPECT_EQ(v.vt, c.vartype);
    uint64_t bits = 0;
    // The value members of a VARIANT share one address, so llVal reaches each of them. Only c.size
    // bytes go into a zeroed word, which keeps leftover bytes of the union out of the comparison:
    // for pixel type 6 the bytes FF 7F read as 0x7FFF, or 32767.
    std::memcpy(&bits, &v.llVal, c.size);
    EXPECT_EQ(bits, c.bits);
  }
  // Outside 0-10 nothing is written, and what the VARIANT held stays.
  for (const LONG outside : {-1, 11, 1000}) {
    SCOPED_TRACE(outside);
    qm::Variant held = qm::Variant::Text(u"kept");
    // The result is S_OK although nothing was written, so a caller cannot detect a bad pixel type
    // from the HRESULT.
    EXPECT_EQ(DefaultNoDataForPixelType(outside, &held), S_OK);
    ASSERT_EQ(held.vt, VT_BSTR);
    EXPECT_EQ(BstrView(held.bstrVal), u"kept");
  }
}

TEST(TypeMaps, AValueChoosesTheNetCDFTypeByItsVartype) {
  struct Case {
    qm::Variant value;
    LONG type_id;
  };
  // Text, dates, booleans, empty and null all share the fallback NC_INT, so that result does not
  // prove that the VARIANT held an integer.
  const Case cases[] = {
      {qm::Variant::I1(-1), NC_BYTE},    {qm::Variant::UI1(1), NC_UBYTE},   {qm::Variant::I2(1), NC_SHORT},
      {qm::Variant::UI2(1), NC_USHORT},  {qm::Variant::I4(1), NC_INT},      {qm::Variant::UI4(1), NC_UINT},
      {qm::Variant::I8(1), NC_INT64},    {qm::Variant::UI8(1), NC_UINT64},  {qm::Variant::R4(1), NC_FLOAT},
      {qm::Variant::R8(1), NC_DOUBLE},   {qm::Variant::Text(u"7"), NC_INT}, {qm::Variant::Date(1.0), NC_INT},
      {qm::Variant::Bool(true), NC_INT}, {qm::Variant(), NC_INT},           {qm::Variant::Null(), NC_INT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.vt);
    EXPECT_EQ(VariantTypeToNcType(c.value), c.type_id);
  }
  VARIANT native;
  VariantInit(&native);
  // VT_UINT and VT_INT count as 32-bit integers here, whereas ScaledTypeId ignores them and keeps
  // the variable's own type.
  native.vt = VT_UINT;
  EXPECT_EQ(VariantTypeToNcType(native), NC_UINT);
  native.vt = VT_INT;
  EXPECT_EQ(VariantTypeToNcType(native), NC_INT);

  qm::Variant text = qm::Variant::Text(u"left alone");
  // The result is dropped on purpose: the point is that the argument is not converted in place.
  VariantTypeToNcType(text);
  EXPECT_EQ(BstrView(text.bstrVal), u"left alone");
}

TEST(TypeMaps, AScaleChoosesTheUnpackedTypeOnlyThroughTheSizedVartypes) {
  const std::pair<VARTYPE, LONG> cases[] = {
      {VT_I1, NC_BYTE},
      {VT_UI1, NC_UBYTE},
      {VT_I2, NC_SHORT},
      {VT_UI2, NC_USHORT},
      {VT_I4, NC_INT},
      {VT_UI4, NC_UINT},
      {VT_I8, NC_INT64},
      {VT_UI8, NC_UINT64},
      {VT_R4, NC_FLOAT},
      {VT_R8, NC_DOUBLE},
      // These keep the variable's own type.
      {VT_INT, NC_SHORT},
      {VT_UINT, NC_SHORT},
      {VT_BSTR, NC_SHORT},
      {VT_EMPTY, NC_SHORT},
      {VT_DATE, NC_SHORT},
  };
  for (const auto& [vartype, type_id] : cases) {
    SCOPED_TRACE(vartype);
    // The variable's own type is NC_SHORT in each call, so NC_SHORT in any row but VT_I2 marks the
    // fallback.
    EXPECT_EQ(ScaledTypeId(NC_SHORT, vartype), type_id);
  }
}

// Fields of a host table, as the exports find them.
class FieldTypes : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use owner_
  // without checking it.
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_Fields, fields_.put()), S_OK);
    const std::pair<const char16_t*, LONG> columns[] = {
        {u"small", 0}, {u"whole", 1}, {u"single", 2}, {u"real", 3}, {u"text", 4},
        {u"when", 5},  {u"oid", 6},   {u"shape", 7},  {u"big", 13},
    };
    for (const auto& [name, type] : columns) {
      ComPtr<IFieldEdit> edit;
      ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, edit.put()), S_OK);
      qm::BString text(name);
      ASSERT_EQ(edit->put_Name(text.get()), S_OK);
      ASSERT_EQ(edit->put_Type(type), S_OK);
      ASSERT_EQ(fields_->AddField(QueryAs<IField>(edit.get()).get()), S_OK);
    }
    owner_ = platform::MakeObjectClass(QueryAs<IFields>(fields_.get()));
    ASSERT_TRUE(owner_);
  }

  // Presets both outputs to -5, so that a zero after a failed call proves that FieldTypeToNcType
  // cleared them.
  HRESULT Map(IClass* owner, const char16_t* name, LONG* type, LONG* date) {
    qm::BString text(name);
    *type = -5;
    *date = -5;
    return FieldTypeToNcType(owner, text.get(), type, date);
  }

  ComPtr<IFieldsEdit> fields_;
  ComPtr<IClass> owner_;
};

TEST_F(FieldTypes, EachFieldTypeGivesItsNetCDFTypeAndDatesAreFlagged) {
  struct Case {
    const char16_t* name;
    LONG type_id;
    LONG date;
  };
  // The map is not the reverse of GetFieldType: NC_INT64 gives field type 13, but the field of
  // type 13, big, gives no netCDF type.
  const Case cases[] = {
      {u"small", NC_SHORT, 0},  {u"whole", NC_INT, 0},   {u"oid", NC_INT, 0},
      {u"single", NC_FLOAT, 0}, {u"real", NC_DOUBLE, 0}, {u"when", NC_DOUBLE, 1},
      {u"text", NC_CHAR, 0},    {u"shape", 0, 0},         // a geometry has no netCDF type
      {u"big", 0, 0},           {u"WHEN", NC_DOUBLE, 1},  // the host's search ignores case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
    LONG type = 0, date = 0;
    // S_OK with type id 0 means that the field exists but has no netCDF type; E_FAIL is kept for a
    // missing owner or field.
    EXPECT_EQ(Map(owner_.get(), c.name, &type, &date), S_OK);
    EXPECT_EQ(type, c.type_id);
    EXPECT_EQ(date, c.date);
  }
}

// An owner whose search finds the field but that hands out no field collection.
class OwnerWithoutFields final : public platform::Object<IClass> {
 public:
  // Accepts whatever name it is given, so the mapping gets past the search and has to ask for the
  // collection.
  HRESULT FindField(BSTR, LONG* index) override {
    *index = 0;
    return S_OK;
  }
  // Success with a null pointer: the code under test must check the pointer, not just the HRESULT.
  HRESULT get_Fields(IFields** fields) override {
    *fields = nullptr;
    return S_OK;
  }
};

TEST_F(FieldTypes, AMissingOwnerOrFieldFailsAndAnOwnerWithoutFieldsHasNoType) {
  LONG type = 0, date = 0;
  EXPECT_EQ(Map(nullptr, u"small", &type, &date), E_FAIL);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(Map(owner_.get(), u"absent", &type, &date), E_FAIL);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(Map(owner_.get(), u"", &type, &date), E_FAIL);
  qm::BString small(u"small");
  // Called directly because Map writes through type before the call and so cannot pass null.
  EXPECT_EQ(FieldTypeToNcType(owner_.get(), small.get(), nullptr, &date), E_POINTER);

  ComPtr<IClass> bare = platform::MakeObject<IClass, OwnerWithoutFields>();
  // The search succeeded, so this counts as a field without a netCDF type, like shape, and not as
  // a missing one.
  EXPECT_EQ(Map(bare.get(), u"anything", &type, &date), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(date, 0);
}

}  // namespace
