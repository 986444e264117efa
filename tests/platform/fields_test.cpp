// The host's field, field collection and an in-memory owner of fields.
#include "host/fields.h"

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Drives a field, a field collection, an object class and a geometry definition through pairs of
// COM interfaces: values go in through the edit interface and are read back through the other
// interface of the same object. The object class answers lookups from the collection it is given,
// and a field hands out the geometry definition it holds. NewField supplies the later tests with a
// named, typed field. When creation fails it records the failure and returns a null pointer before
// a setter is called on it.
ComPtr<IFieldEdit> NewField(const char16_t* name, LONG type) {
  ComPtr<IFieldEdit> edit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Field, edit.put()), S_OK);
  if (!edit) return edit;
  EXPECT_EQ(edit->put_Name(qm::BString(name).get()), S_OK);
  EXPECT_EQ(edit->put_Type(type), S_OK);
  return edit;
}

// Both pointers reach one object, so a put through edit must show in the next get through field.
// The out variables start at values the checks do not expect, which exposes a getter that writes
// nothing.
TEST(Field, DescribesWhatItsEditInterfaceSet) {
  ComPtr<IFieldEdit> edit;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, edit.put()), S_OK);
  ComPtr<IField> field = edit.As<IField>();
  ASSERT_TRUE(field);

  // A new field.
  LONG type = -1, length = -1, precision = -1, scale = -1;
  VARIANT_BOOL nullable = VARIANT_FALSE;
  qm::BString name, alias;
  EXPECT_EQ(field->get_Name(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"");
  EXPECT_EQ(field->get_Type(&type), S_OK);
  EXPECT_EQ(type, platform::kFieldTypeSmallInteger);
  EXPECT_EQ(field->get_IsNullable(&nullable), S_OK);
  EXPECT_EQ(nullable, VARIANT_TRUE);

  // A date field set in the order the module sets one.
  EXPECT_EQ(edit->put_Name(qm::BString(u"time").get()), S_OK);
  EXPECT_EQ(edit->put_Type(platform::kFieldTypeDate), S_OK);
  EXPECT_EQ(edit->put_IsNullable(VARIANT_TRUE), S_OK);
  EXPECT_EQ(edit->put_Precision(8), S_OK);
  EXPECT_EQ(edit->put_Scale(0), S_OK);
  EXPECT_EQ(edit->put_Length(12), S_OK);
  field->get_Name(name.put());
  field->get_Type(&type);
  field->get_Length(&length);
  field->get_Precision(&precision);
  field->get_Scale(&scale);
  field->get_AliasName(alias.put());
  EXPECT_EQ(name.view(), u"time");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(precision, 8);
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(alias.view(), u"time");  // the alias is the name until one is set
  EXPECT_EQ(edit->put_AliasName(qm::BString(u"Time of day").get()), S_OK);
  field->get_AliasName(alias.put());
  EXPECT_EQ(alias.view(), u"Time of day");
  // VARIANT_TRUE is -1, so 1 is a true value in another form; the getter must still answer the
  // canonical -1.
  EXPECT_EQ(edit->put_IsNullable(1), S_OK);
  field->get_IsNullable(&nullable);
  EXPECT_EQ(nullable, VARIANT_TRUE);

  // Bad values change nothing.
  EXPECT_EQ(edit->put_Name(qm::BString(u"").get()), E_INVALIDARG);
  EXPECT_EQ(edit->put_Name(nullptr), E_INVALIDARG);
  EXPECT_EQ(edit->put_Type(-1), E_INVALIDARG);
  EXPECT_EQ(edit->put_Type(14), E_INVALIDARG);
  EXPECT_EQ(edit->put_Length(-1), E_INVALIDARG);
  EXPECT_EQ(edit->put_Precision(-1), E_INVALIDARG);
  EXPECT_EQ(edit->put_Scale(-1), E_INVALIDARG);
  // Reading back shows that the refused calls kept the earlier name, type 5 and length 12 rather
  // than storing a bad value or resetting them.
  field->get_Name(name.put());
  field->get_Type(&type);
  field->get_Length(&length);
  EXPECT_EQ(name.view(), u"time");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(length, 12);

  EXPECT_EQ(field->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(field->get_Type(nullptr), E_POINTER);
  EXPECT_EQ(field->get_IsNullable(nullptr), E_POINTER);
  EXPECT_EQ(field->get_AliasName(nullptr), E_POINTER);
}

// An index is the order of adding: OBJECTID is 0 and Temperature 1. Names must be unique without
// regard to case, since a lookup could otherwise match two fields.
TEST(Fields, FindFieldsWithoutRegardToCaseAndRefuseDuplicates) {
  ComPtr<IFieldsEdit> edit;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Fields, edit.put()), S_OK);
  ComPtr<IFields> fields = edit.As<IFields>();
  ASSERT_TRUE(fields);

  ComPtr<IFieldEdit> oid = NewField(u"OBJECTID", platform::kFieldTypeObjectId);
  ComPtr<IFieldEdit> temperature = NewField(u"Temperature", platform::kFieldTypeDouble);
  EXPECT_EQ(edit->AddField(oid.As<IField>().get()), S_OK);
  EXPECT_EQ(edit->AddField(temperature.As<IField>().get()), S_OK);
  // The name differs from Temperature only in the case of its first letter, which is enough for a
  // refusal.
  EXPECT_EQ(edit->AddField(NewField(u"temperature", 4).As<IField>().get()), E_INVALIDARG);
  // Without a put_Name this field keeps the empty name of a new one, which the collection does not
  // take.
  ComPtr<IFieldEdit> nameless;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, nameless.put()), S_OK);
  EXPECT_EQ(edit->AddField(nameless.As<IField>().get()), E_INVALIDARG);
  EXPECT_EQ(edit->AddField(nullptr), E_POINTER);

  LONG count = 0;
  EXPECT_EQ(fields->get_FieldCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  const struct {
    const char16_t* name;
    LONG index;
  } rows[] = {{u"OBJECTID", 0}, {u"temperature", 1}, {u"TEMPERATURE", 1}, {u"pressure", -1}, {u"", -1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::String(row.name).ToUtf8());
    // Starting at 99 tells a written -1 or 0 from an out value that was never touched.
    LONG index = 99;
    EXPECT_EQ(fields->FindField(qm::BString(row.name).get(), &index), S_OK);
    EXPECT_EQ(index, row.index);
  }
  // A null name is handled like a name no field has: success with -1. A null out pointer is what
  // fails.
  LONG index = 99;
  EXPECT_EQ(fields->FindField(nullptr, &index), S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(fields->FindField(nullptr, nullptr), E_POINTER);

  ComPtr<IField> second;
  ASSERT_EQ(fields->get_Field(1, second.put()), S_OK);
  LONG type = -1;
  second->get_Type(&type);
  EXPECT_EQ(type, platform::kFieldTypeDouble);
  // Two fields give the valid indexes 0 and 1, so 2 is the first past the end. The refusal must
  // leave second null, not the field it held before.
  EXPECT_EQ(fields->get_Field(2, second.put()), E_INVALIDARG);
  EXPECT_EQ(second.get(), nullptr);
  EXPECT_EQ(fields->get_Field(-1, second.put()), E_INVALIDARG);
}

// A lookup on the class ignores case as the collection does, so NAME finds index 0. A class built
// over null is still usable: it finds nothing and returns a null collection, both with S_OK, so
// callers must check the pointer and not just the result code.
TEST(ObjectClass, AnswersFromItsFieldsOrHasNone) {
  ComPtr<IFieldsEdit> edit;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Fields, edit.put()), S_OK);
  EXPECT_EQ(edit->AddField(NewField(u"name", platform::kFieldTypeString).As<IField>().get()), S_OK);
  ComPtr<IClass> owner = platform::MakeObjectClass(edit.As<IFields>());
  ASSERT_TRUE(owner);
  LONG index = 99;
  EXPECT_EQ(owner->FindField(qm::BString(u"NAME").get(), &index), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(owner->FindField(qm::BString(u"other").get(), &index), S_OK);
  EXPECT_EQ(index, -1);
  ComPtr<IFields> fields;
  EXPECT_EQ(owner->get_Fields(fields.put()), S_OK);
  EXPECT_TRUE(fields);

  ComPtr<IClass> bare = platform::MakeObjectClass(nullptr);
  ASSERT_TRUE(bare);
  index = 99;
  EXPECT_EQ(bare->FindField(qm::BString(u"name").get(), &index), S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(bare->get_Fields(fields.put()), S_OK);
  EXPECT_EQ(fields.get(), nullptr);
  EXPECT_EQ(bare->get_Fields(nullptr), E_POINTER);
}

}  // namespace

namespace {

// A geometry field's definition carries its spatial reference; a field holds the definition it
// was given, and none until then.
TEST(GeometryDef, AFieldKeepsItsDefinitionAndTheDefinitionItsReference) {
  // The reference passes through two holders: the definition keeps it, the field keeps the
  // definition, and both are read back in turn.
  ComPtr<IFieldEdit> edit = NewField(u"Raster", platform::kFieldTypeGeometry);
  ComPtr<IField> field = edit.As<IField>();
  ComPtr<IGeometryDef> none;
  EXPECT_EQ(field->get_GeometryDef(none.put()), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(field->get_GeometryDef(nullptr), E_POINTER);

  ComPtr<IGeometryDefEdit> definition;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_GeometryDef, definition.put()), S_OK);
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, reference.put()), S_OK);
  EXPECT_EQ(definition->putref_SpatialReference(reference.get()), S_OK);
  EXPECT_EQ(edit->putref_GeometryDef(definition.As<IGeometryDef>().get()), S_OK);

  ComPtr<IGeometryDef> held;
  ASSERT_EQ(field->get_GeometryDef(held.put()), S_OK);
  ComPtr<ISpatialReference> back;
  ASSERT_EQ(held->get_SpatialReference(back.put()), S_OK);
  // Comparing addresses shows that the same reference object comes back, not an equal copy.
  EXPECT_EQ(back.get(), reference.get());
}

// A new definition describes nothing; what is set is read back, a negative count is refused and
// leaves the count it had, and any true flag reads as VARIANT_TRUE.
TEST(GeometryDef, ADefinitionKeepsItsTypeFlagsAndCount) {
  ComPtr<IGeometryDefEdit> edit;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_GeometryDef, edit.put()), S_OK);
  const ComPtr<IGeometryDef> definition = edit.As<IGeometryDef>();
  ASSERT_TRUE(definition);
  LONG type = -1, count = -1;
  // The flags start true and the numbers at -1, the reverse of what a new definition answers, so
  // the checks need real writes.
  VARIANT_BOOL has_m = VARIANT_TRUE, has_z = VARIANT_TRUE;
  EXPECT_EQ(definition->get_GeometryType(&type), S_OK);
  EXPECT_EQ(definition->get_HasM(&has_m), S_OK);
  EXPECT_EQ(definition->get_HasZ(&has_z), S_OK);
  EXPECT_EQ(definition->get_GridCount(&count), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(has_m, VARIANT_FALSE);
  EXPECT_EQ(has_z, VARIANT_FALSE);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(edit->put_GeometryType(1), S_OK);
  EXPECT_EQ(edit->put_HasM(VARIANT_BOOL{1}), S_OK);
  EXPECT_EQ(edit->put_HasZ(VARIANT_FALSE), S_OK);
  EXPECT_EQ(edit->put_GridCount(1), S_OK);
  EXPECT_EQ(edit->put_GridCount(-1), E_INVALIDARG);
  definition->get_GeometryType(&type);
  definition->get_HasM(&has_m);
  definition->get_HasZ(&has_z);
  definition->get_GridCount(&count);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(has_m, VARIANT_TRUE);
  EXPECT_EQ(has_z, VARIANT_FALSE);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(definition->get_GridCount(nullptr), E_POINTER);
}

}  // namespace
