// The host's fields: a field (IField, IFieldEdit), a field collection (IFields, IFieldsEdit)
// and the owner of a collection (IClass, here an in-memory object for tests and tools).
#pragma once

#include "com/com_ptr.h"
#include "com/variant.h"

inline constexpr CLSID CLSID_Field = make_guid("{F94F7534-9FDF-11D0-BEC7-00805F7C4268}");
inline constexpr CLSID CLSID_Fields = make_guid("{F94F7535-9FDF-11D0-BEC7-00805F7C4268}");
inline constexpr CLSID CLSID_GeometryDef = make_guid("{439A0D52-3915-11D1-9CA7-0000F8780619}");

struct ISpatialReference;

/// What a geometry field describes. A new definition is of type 0, without M or Z, with the
/// numeric property 0 and no spatial reference.
struct IGeometryDef : IUnknown {
  static constexpr IID iid = make_guid("{6F1C2E5A-0B7D-4C39-9E84-2D5B7A13C6F0}");
  /// A new reference to the definition's spatial reference; null with S_OK when it has none.
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;  // 1
  virtual HRESULT get_GeometryType(LONG* type) = 0;                         // 2
  virtual HRESULT get_HasM(VARIANT_BOOL* has_m) = 0;                        // 3
  virtual HRESULT get_HasZ(VARIANT_BOOL* has_z) = 0;                        // 4
  virtual HRESULT get_GridCount(LONG* count) = 0;                           // 5

 protected:
  ~IGeometryDef() = default;
};

/// Sets a geometry definition; every setter answers S_OK (the count must not be negative:
/// E_INVALIDARG). Any VARIANT_BOOL other than 0 is true.
struct IGeometryDefEdit : IUnknown {
  static constexpr IID iid = make_guid("{439A0D51-3915-11D1-9CA7-0000F8780619}");
  virtual HRESULT put_GeometryType(LONG type) = 0;    // 1
  virtual HRESULT put_HasM(VARIANT_BOOL has_m) = 0;   // 2
  virtual HRESULT put_HasZ(VARIANT_BOOL has_z) = 0;   // 3
  virtual HRESULT put_GridCount(LONG count) = 0;      // 4
  /// The definition keeps a reference to `reference` (null for none).
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;  // 5

 protected:
  ~IGeometryDefEdit() = default;
};

namespace platform {
/// The host's field type codes (a field's get_Type). 8 to 12 are the host's other kinds.
enum FieldType : LONG {
  kFieldTypeSmallInteger = 0,
  kFieldTypeInteger = 1,
  kFieldTypeSingle = 2,
  kFieldTypeDouble = 3,
  kFieldTypeString = 4,
  kFieldTypeDate = 5,
  kFieldTypeObjectId = 6,
  kFieldTypeGeometry = 7,
  kFieldTypeBigInteger = 13,
};
}  // namespace platform

/// A field's description. Every get_ gives E_POINTER for a null out. A new field is nameless,
/// of type 0 (small integer), length, precision and scale 0, nullable, and its alias is its
/// name until one is set. Texts handed out are the caller's.
struct IField : IUnknown {
  static constexpr IID iid = make_guid("{FCB01CB3-9F0B-11D0-BEC7-00805F7C4268}");
  virtual HRESULT get_Name(BSTR* name) = 0;                    // 1
  virtual HRESULT get_Type(LONG* type) = 0;                    // 2
  virtual HRESULT get_Length(LONG* length) = 0;                // 3
  virtual HRESULT get_Precision(LONG* precision) = 0;          // 4
  virtual HRESULT get_Scale(LONG* scale) = 0;                  // 5
  virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;  // 6
  virtual HRESULT get_AliasName(BSTR* alias) = 0;              // 7
  /// A new reference to the field's geometry definition; null with S_OK when it has none.
  virtual HRESULT get_GeometryDef(IGeometryDef** definition) = 0;  // 8

 protected:
  ~IField() = default;
};

/// Sets a field's description. E_INVALIDARG (and no change) for an empty name, a type outside
/// 0-13, or a negative length, precision or scale; any VARIANT_BOOL other than 0 is true; an
/// empty alias returns the alias to the name.
struct IFieldEdit : IUnknown {
  static constexpr IID iid = make_guid("{300AA631-B207-11D0-BECA-00805F7C4268}");
  virtual HRESULT put_Name(BSTR name) = 0;                    // 1
  virtual HRESULT put_Type(LONG type) = 0;                    // 2
  virtual HRESULT put_Length(LONG length) = 0;                // 3
  virtual HRESULT put_Precision(LONG precision) = 0;          // 4
  virtual HRESULT put_Scale(LONG scale) = 0;                  // 5
  virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;  // 6
  virtual HRESULT put_AliasName(BSTR alias) = 0;              // 7
  /// Whether the field's values may be edited (a shape field's are); any value other than 0
  /// is true.
  virtual HRESULT put_IsEditable(VARIANT_BOOL editable) = 0;  // 8
  /// Whether every row must carry a value (the object-id field does); any value other than 0
  /// is true.
  virtual HRESULT put_IsRequired(VARIANT_BOOL required) = 0;  // 9
  /// The field keeps a reference to `definition` (null for none). S_OK.
  virtual HRESULT putref_GeometryDef(IGeometryDef* definition) = 0;  // 10

 protected:
  ~IFieldEdit() = default;
};

/// An ordered collection of fields.
struct IFields : IUnknown {
  static constexpr IID iid = make_guid("{6B2072E3-23F7-11D1-89D8-006097AFF44E}");
  virtual HRESULT get_FieldCount(LONG* count) = 0;  // 1
  /// A new reference to the field at `index`; E_INVALIDARG (null out) outside 0..count-1.
  virtual HRESULT get_Field(LONG index, IField** field) = 0;  // 2
  /// The index of the field named `name` without regard to case, -1 when there is none; S_OK.
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;  // 3

 protected:
  ~IFields() = default;
};

struct IFieldsEdit : IUnknown {
  static constexpr IID iid = make_guid("{6B2072E4-23F7-11D1-89D8-006097AFF44E}");
  /// Appends the field (the collection keeps a reference). E_POINTER for a null field,
  /// E_INVALIDARG for a nameless field or a name the collection already holds.
  virtual HRESULT AddField(IField* field) = 0;  // 1

 protected:
  ~IFieldsEdit() = default;
};

/// The owner of a field collection (a table or feature class of the host). The stand-in
/// declares its first two operations here; ITable (host/table.h) carries the rest.
struct IClass : IUnknown {
  static constexpr IID iid = make_guid("{1AFCDB32-AC09-11D2-8A1E-006097AFF44E}");
  /// As IFields::FindField on the owner's fields (-1 when it has none).
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;  // 1
  /// A new reference to the owner's fields; null with S_OK when it has none.
  virtual HRESULT get_Fields(IFields** fields) = 0;  // 2

 protected:
  ~IClass() = default;
};

namespace platform {
/// An in-memory owner answering IClass over `fields` (which may be null: an owner without a
/// field collection). Null only when memory runs out.
NIMBARA_PLATFORM_API ComPtr<IClass> MakeObjectClass(ComPtr<IFields> fields);
}  // namespace platform
