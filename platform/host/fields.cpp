/*
 * Implements the host's fields, field collections, geometry definitions and in-memory collection
 * owner as COM objects. A static initializer registers three of the classes by CLSID, so other
 * code creates them by class id and fills them through the edit interface; the owner comes from
 * MakeObjectClass instead. Setters check their input before they store it, so a refused call
 * leaves the object as it was. Collections and owners hold references to shared objects, not
 * copies, so a change made to a field later shows through every collection that holds it.
 */
#include "host/fields.h"

#include <new>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/out_values.h"
#include "host/spatial_reference.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
using platform::GiveText;
using platform::GiveValue;

// Any VARIANT_BOOL other than 0 is true.
HRESULT PutFlag(VARIANT_BOOL& target, VARIANT_BOOL value) {
  // Stores one canonical value: an input of 1 is kept as VARIANT_TRUE, which is -1, so the flag
  // getters give back just the two standard values.
  target = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// A length, precision, scale or count: never negative.
HRESULT PutCount(LONG& target, LONG value) {
  // The test comes before the store, so put_Length(-1) on a field of length 50 fails and the
  // length stays 50.
  if (value < 0) return E_INVALIDARG;
  target = value;
  return S_OK;
}

class Field final : public platform::Object<IField, IFieldEdit> {
 public:
  HRESULT get_Name(BSTR* name) override { return GiveText(name_, name); }
  HRESULT get_Type(LONG* type) override { return GiveValue(type_, type); }
  HRESULT get_Length(LONG* length) override { return GiveValue(length_, length); }
  HRESULT get_Precision(LONG* precision) override { return GiveValue(precision_, precision); }
  HRESULT get_Scale(LONG* scale) override { return GiveValue(scale_, scale); }
  HRESULT get_IsNullable(VARIANT_BOOL* nullable) override { return GiveValue(nullable_, nullable); }
  // The fallback is worked out at each read and not stored. A field named "Depth" without an alias
  // answers "Depth", and after a rename to "Level" it answers "Level".
  HRESULT get_AliasName(BSTR* alias) override { return GiveText(alias_.empty() ? name_ : alias_, alias); }
  HRESULT get_GeometryDef(IGeometryDef** definition) override {
    if (definition == nullptr) return E_POINTER;
    return geometry_def_.CopyTo(definition);
  }

  HRESULT put_Name(BSTR name) override {
    // SysStringLen gives 0 for a null BSTR too, so null and empty names are both refused here.
    if (SysStringLen(name) == 0) return E_INVALIDARG;
    return Assign(name_, name);
  }
  HRESULT put_Type(LONG type) override {
    // The upper bound is kFieldTypeBigInteger, the highest code in FieldType; a new code above 13
    // needs this test widened.
    if (type < 0 || type > 13) return E_INVALIDARG;
    type_ = type;
    return S_OK;
  }
  HRESULT put_Length(LONG length) override { return PutCount(length_, length); }
  HRESULT put_Precision(LONG precision) override { return PutCount(precision_, precision); }
  HRESULT put_Scale(LONG scale) override { return PutCount(scale_, scale); }
  HRESULT put_IsNullable(VARIANT_BOOL nullable) override { return PutFlag(nullable_, nullable); }
  HRESULT put_AliasName(BSTR alias) override { return Assign(alias_, alias); }
  HRESULT put_IsEditable(VARIANT_BOOL editable) override { return PutFlag(editable_, editable); }
  HRESULT put_IsRequired(VARIANT_BOOL required) override { return PutFlag(required_, required); }
  HRESULT putref_GeometryDef(IGeometryDef* definition) override {
    // The field takes its own reference, so a caller may pass a pointer from a temporary;
    // assigning lets go of the previous definition, and null just clears it.
    geometry_def_ = ComPtr<IGeometryDef>(definition);
    return S_OK;
  }

 private:
  // Copying the text can throw when memory runs out, so it runs inside Guard to keep an exception
  // from crossing the COM method.
  static HRESULT Assign(std::u16string& target, BSTR text) {
    return platform::Guard([&]() -> HRESULT {
      target.assign(BstrView(text));
      return S_OK;
    });
  }

  std::u16string name_;
  std::u16string alias_;
  LONG type_ = platform::kFieldTypeSmallInteger;
  LONG length_ = 0;
  LONG precision_ = 0;
  LONG scale_ = 0;
  VARIANT_BOOL nullable_ = VARIANT_TRUE;
  VARIANT_BOOL editable_ = VARIANT_TRUE;
  VARIANT_BOOL required_ = VARIANT_FALSE;
  ComPtr<IGeometryDef> geometry_def_;
};

class GeometryDef final : public platform::Object<IGeometryDef, IGeometryDefEdit> {
 public:
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    return reference_.CopyTo(reference);
  }
  HRESULT get_GeometryType(LONG* type) override { return GiveValue(type_, type); }
  HRESULT get_HasM(VARIANT_BOOL* has_m) override { return GiveValue(has_m_, has_m); }
  HRESULT get_HasZ(VARIANT_BOOL* has_z) override { return GiveValue(has_z_, has_z); }
  HRESULT get_GridCount(LONG* count) override { return GiveValue(grid_count_, count); }

  HRESULT put_GeometryType(LONG type) override {
    // Any LONG is accepted here, unlike Field::put_Type, which checks its range.
    type_ = type;
    return S_OK;
  }
  HRESULT put_HasM(VARIANT_BOOL has_m) override { return PutFlag(has_m_, has_m); }
  HRESULT put_HasZ(VARIANT_BOOL has_z) override { return PutFlag(has_z_, has_z); }
  HRESULT put_GridCount(LONG count) override { return PutCount(grid_count_, count); }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    reference_ = ComPtr<ISpatialReference>(reference);
    return S_OK;
  }

 private:
  LONG type_ = 0;
  VARIANT_BOOL has_m_ = VARIANT_FALSE;
  VARIANT_BOOL has_z_ = VARIANT_FALSE;
  LONG grid_count_ = 0;
  ComPtr<ISpatialReference> reference_;
};

class Fields final : public platform::Object<IFields, IFieldsEdit> {
 public:
  HRESULT get_FieldCount(LONG* count) override { return GiveValue(static_cast<LONG>(fields_.size()), count); }

  HRESULT get_Field(LONG index, IField** field) override {
    if (field == nullptr) return E_POINTER;
    *field = nullptr;
    // With three fields, 0 to 2 pass, while -1 and 3 are refused with the out pointer already
    // null.
    if (index < 0 || static_cast<size_t>(index) >= fields_.size()) return E_INVALIDARG;
    return fields_[static_cast<size_t>(index)].CopyTo(field);
  }

  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    const std::u16string_view wanted = BstrView(name);
    // An empty name is an ordinary miss: S_OK with -1.
    if (wanted.empty()) return S_OK;
    for (size_t i = 0; i < fields_.size(); ++i) {
      qm::BString field_name;
      // Names are read from the field objects during each search, so a renamed field is found
      // under its new name. A field whose name can't be read is skipped, and the lowest matching
      // index wins.
      if (SUCCEEDED(fields_[i]->get_Name(field_name.put())) && qm::EqualsNoCase(field_name.view(), wanted)) {
        *index = static_cast<LONG>(i);
        break;
      }
    }
    return S_OK;
  }

  HRESULT AddField(IField* field) override {
    if (field == nullptr) return E_POINTER;
    qm::BString name;
    HRESULT hr = field->get_Name(name.put());
    if (FAILED(hr)) return hr;
    if (name.IsEmpty()) return E_INVALIDARG;
    LONG existing = -1;
    // The result needs no check: with a non-null index each path of FindField returns S_OK, and
    // `existing` carries the answer. If "Shape" is at 0, adding "SHAPE" sets it to 0 and is
    // refused.
    FindField(name.get(), &existing);
    if (existing >= 0) return E_INVALIDARG;
    return platform::Guard([&]() -> HRESULT {
      fields_.emplace_back(field);
      return S_OK;
    });
  }

 private:
  std::vector<ComPtr<IField>> fields_;
};

class ObjectClass final : public platform::Object<IClass> {
 public:
  explicit ObjectClass(ComPtr<IFields> fields) : fields_(std::move(fields)) {}

  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    // An owner without a collection reports a miss, not an error.
    return fields_ ? fields_->FindField(name, index) : S_OK;
  }
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return fields_.CopyTo(fields);
  }

 private:
  ComPtr<IFields> fields_;
};

HRESULT CreateField(REFIID iid, void** ppv) { return platform::CreateObject<Field>(iid, ppv); }
HRESULT CreateFields(REFIID iid, void** ppv) { return platform::CreateObject<Fields>(iid, ppv); }
HRESULT CreateGeometryDef(REFIID iid, void** ppv) { return platform::CreateObject<GeometryDef>(iid, ppv); }
// Runs during static initialization. The && chain stops at the first registration that fails,
// leaving the later classes unregistered. Initialization order between source files isn't fixed,
// so another file's static initializer can't count on these classes.
const bool registered = qm::RegisterHostClass(CLSID_Field, CreateField) &&
                        qm::RegisterHostClass(CLSID_Fields, CreateFields) &&
                        qm::RegisterHostClass(CLSID_GeometryDef, CreateGeometryDef);
}  // namespace

namespace platform {
ComPtr<IClass> MakeObjectClass(ComPtr<IFields> fields) { return MakeObject<IClass, ObjectClass>(std::move(fields)); }
}  // namespace platform
