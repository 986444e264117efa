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

namespace {

using namespace vexo::testing;

struct NcTypeCase {
  LONG type_id;
  std::optional<LONG> pixel_type;
  VARTYPE vartype;
  LONG field_type;
  std::optional<VARTYPE> scale_offset;
};

TEST(TypeMaps, EveryNetCDFTypeIdMapsByItsRow) {
  const NcTypeCase cases[] = {
      {0, std::nullopt, VT_NULL, -1, std::nullopt},
      {NC_BYTE, 4, VT_I1, 0, VT_I1},
      {NC_CHAR, 4, VT_I1, 4, VT_BSTR},
      {NC_SHORT, 6, VT_I2, 0, VT_I2},
      {NC_INT, 8, VT_I4, 1, VT_I4},
      {NC_FLOAT, 9, VT_R4, 2, VT_R4},
      {NC_DOUBLE, 10, VT_R8, 3, VT_R8},
      {NC_UBYTE, 3, VT_UI1, 0, VT_UI1},
      {NC_USHORT, 5, VT_UI2, 1, VT_UI2},
      {NC_UINT, 7, VT_UI4, 1, VT_UI4},
      {NC_INT64, std::nullopt, VT_I8, 13, VT_I8},
      {NC_UINT64, std::nullopt, VT_UI8, 13, VT_UI8},
      {NC_STRING, std::nullopt, VT_NULL, 4, std::nullopt},
      {13, std::nullopt, VT_NULL, -1, std::nullopt},
      {-1, std::nullopt, VT_NULL, -1, std::nullopt},
      {32, std::nullopt, VT_NULL, -1, std::nullopt},  // a user-defined type
  };
  for (const NcTypeCase& c : cases) {
    SCOPED_TRACE(c.type_id);
    LONG pixel = -77;
    EXPECT_EQ(NcTypeToPixelType(c.type_id, &pixel), c.pixel_type.has_value());
    EXPECT_EQ(pixel, c.pixel_type.value_or(-77));  // untouched without a pixel type
    EXPECT_EQ(NcTypeToVariantType(c.type_id), c.vartype);
    EXPECT_EQ(NcTypeToFieldType(c.type_id), c.field_type);
    EXPECT_EQ(ScaleOffsetVariantType(c.type_id), c.scale_offset);
  }
}

struct PixelCase {
  LONG pixel_type;
  LONG type_id;
  VARTYPE vartype;
};

TEST(TypeMaps, EveryPixelTypeMapsToItsNetCDFTypeAndVartype) {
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
  EXPECT_EQ(float_bits, 0xFF7FFFFFu);
  EXPECT_EQ(double_bits, 0xFFEFFFFFFFFFFFFFull);
  const Case cases[] = {
      {0, VT_UI1, 255, 1},       {1, VT_UI1, 255, 1},       {2, VT_UI1, 255, 1},         {3, VT_UI1, 255, 1},
      {4, VT_I1, 127, 1},        {5, VT_UI2, 65535, 2},     {6, VT_I2, 32767, 2},        {7, VT_UI4, 4294967295u, 4},
      {8, VT_I4, 2147483647, 4}, {9, VT_R4, float_bits, 4}, {10, VT_R8, double_bits, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel_type);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(DefaultNoDataForPixelType(c.pixel_type, &v), S_OK);
    EXPECT_EQ(v.vt, c.vartype);
    uint64_t bits = 0;
    std::memcpy(&bits, &v.llVal, c.size);
    EXPECT_EQ(bits, c.bits);
  }
  // Outside 0-10 nothing is written, and what the VARIANT held stays.
  for (const LONG outside : {-1, 11, 1000}) {
    SCOPED_TRACE(outside);
    qm::Variant held = qm::Variant::Text(u"kept");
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
  native.vt = VT_UINT;
  EXPECT_EQ(VariantTypeToNcType(native), NC_UINT);
  native.vt = VT_INT;
  EXPECT_EQ(VariantTypeToNcType(native), NC_INT);

  qm::Variant text = qm::Variant::Text(u"left alone");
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
    EXPECT_EQ(ScaledTypeId(NC_SHORT, vartype), type_id);
  }
}

// Fields of a host table, as the exports find them.
class FieldTypes : public ::testing::Test {
 protected:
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
  const Case cases[] = {
      {u"small", NC_SHORT, 0},  {u"whole", NC_INT, 0},   {u"oid", NC_INT, 0},
      {u"single", NC_FLOAT, 0}, {u"real", NC_DOUBLE, 0}, {u"when", NC_DOUBLE, 1},
      {u"text", NC_CHAR, 0},    {u"shape", 0, 0},         // a geometry has no netCDF type
      {u"big", 0, 0},           {u"WHEN", NC_DOUBLE, 1},  // the host's search ignores case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
    LONG type = 0, date = 0;
    EXPECT_EQ(Map(owner_.get(), c.name, &type, &date), S_OK);
    EXPECT_EQ(type, c.type_id);
    EXPECT_EQ(date, c.date);
  }
}

// An owner whose search finds the field but that hands out no field collection.
class OwnerWithoutFields final : public platform::Object<IClass> {
 public:
  HRESULT FindField(BSTR, LONG* index) override {
    *index = 0;
    return S_OK;
  }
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
  EXPECT_EQ(FieldTypeToNcType(owner_.get(), small.get(), nullptr, &date), E_POINTER);

  ComPtr<IClass> bare = platform::MakeObject<IClass, OwnerWithoutFields>();
  EXPECT_EQ(Map(bare.get(), u"anything", &type, &date), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(date, 0);
}

}  // namespace
