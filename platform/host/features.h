// The host's point features: the geometry of a point (with its Z and M awareness), feature
// classes, their buffers, features and cursors (a shape field's geometry definition is with the
// fields, the object-class and table interfaces with the tables).
// Operation positions follow the host's callers; those the module never calls are declared
// so that later ones keep their places.
#pragma once

#include "com/variant.h"
#include "host/fields.h"
#include "host/geometry.h"
#include "host/spatial_reference.h"
#include "host/table.h"

// The stand-in's own class of the point geometry (the module creates it by class id).
inline constexpr CLSID CLSID_Point = make_guid("{5B0F2C61-7E34-4A8D-9C15-3D2E8A47B190}");

namespace platform {
inline constexpr LONG kGeometryPoint = 1;
inline constexpr LONG kGeometryEnvelope = 3;
}  // namespace platform

/// What every geometry answers (an envelope answers the same first nine operations through
/// IEnvelope).
struct IGeometry : IUnknown {
  static constexpr IID iid = make_guid("{8E2A5D10-3C47-4B9E-A1F6-7D2C90B3E514}");
  virtual HRESULT get_GeometryType(LONG* type) = 0;                           // 1
  virtual HRESULT get_Dimension(LONG* dimension) = 0;                         // 2
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;    // 3
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;  // 4
  virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;                       // 5
  virtual HRESULT SetEmpty() = 0;                                             // 6
  /// Writes the geometry's envelope into `into` (empty for an empty geometry).
  virtual HRESULT QueryEnvelope(IEnvelope* into) = 0;  // 7
  virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;  // 8
  /// Moves the geometry into `reference`: S_OK unchanged between equal systems; E_FAIL where
  /// the projection cannot be made.
  virtual HRESULT Project(ISpatialReference* reference) = 0;  // 9

 protected:
  ~IGeometry() = default;
};

/// A point: x and y, with z and m. A new point is empty (NaN coordinates) until set.
struct IPoint : IGeometry {
  static constexpr IID iid = make_guid("{C4B0D8E1-62A9-4F35-8B07-1E93A5C62D48}");
  virtual HRESULT QueryCoords(double* x, double* y) = 0;  // 10
  virtual HRESULT PutCoords(double x, double y) = 0;      // 11
  virtual HRESULT get_X(double* x) = 0;                   // 12
  virtual HRESULT put_X(double x) = 0;                    // 13
  virtual HRESULT get_Y(double* y) = 0;                   // 14
  virtual HRESULT put_Y(double y) = 0;                    // 15
  virtual HRESULT get_Z(double* z) = 0;                   // 16
  virtual HRESULT put_Z(double z) = 0;                    // 17
  virtual HRESULT get_M(double* m) = 0;                   // 18
  virtual HRESULT put_M(double m) = 0;                    // 19

 protected:
  ~IPoint() = default;
};

/// Whether a geometry carries Z values.
struct IZAware : IUnknown {
  static constexpr IID iid = make_guid("{EFEEB8B3-DC23-11D2-9F2E-00C04F6BDF0D}");
  virtual HRESULT get_ZAware(VARIANT_BOOL* aware) = 0;  // 1
  virtual HRESULT put_ZAware(VARIANT_BOOL aware) = 0;   // 2

 protected:
  ~IZAware() = default;
};

/// Whether a geometry carries M values.
struct IMAware : IUnknown {
  static constexpr IID iid = make_guid("{52C59396-D744-11D2-9F34-00C04F6BDF06}");
  virtual HRESULT get_MAware(VARIANT_BOOL* aware) = 0;  // 1
  virtual HRESULT put_MAware(VARIANT_BOOL aware) = 0;   // 2

 protected:
  ~IMAware() = default;
};

/// Values of a feature being written: a row buffer with a shape.
struct IFeatureBuffer : IRowBuffer {
  static constexpr IID iid = make_guid("{D4803EEA-79F4-11D0-97FC-0080C7F79481}");
  /// A new reference to the shape (null with S_OK when none is set).
  virtual HRESULT get_Shape(IGeometry** shape) = 0;  // 4
  /// Keeps a copy of the shape's coordinates (a null shape clears it). E_INVALIDARG for a
  /// geometry that is no point.
  virtual HRESULT putref_Shape(IGeometry* shape) = 0;  // 5

 protected:
  ~IFeatureBuffer() = default;
};

/// A stored feature.
struct IFeature : IRow {
  static constexpr IID iid = make_guid("{D4803EE9-79F4-11D0-97FC-0080C7F79481}");
  /// A new point with the feature's coordinates (its own copy); null when it has none.
  virtual HRESULT get_Shape(IGeometry** shape) = 0;  // 6
  virtual HRESULT putref_Shape(IGeometry* shape) = 0;  // 7
  /// A new envelope around the shape (empty when it has none).
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;  // 8

 protected:
  ~IFeature() = default;
};

/// Features of a search, or the way in of an insert.
struct IFeatureCursor : IUnknown {
  static constexpr IID iid = make_guid("{D4803EF8-79F4-11D0-97FC-0080C7F79481}");
  virtual HRESULT get_Fields(IFields** fields) = 0;          // 1
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;     // 2
  /// The next feature; S_FALSE and null after the last.
  virtual HRESULT NextFeature(IFeature** feature) = 0;       // 3
  virtual HRESULT UpdateFeature(IFeature* feature) = 0;      // 4
  virtual HRESULT DeleteFeature() = 0;                       // 5
  /// Stores the buffer's values and shape as a new feature and gives its object id.
  virtual HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* oid) = 0;  // 6
  virtual HRESULT Flush() = 0;                                              // 7

 protected:
  ~IFeatureCursor() = default;
};

struct IFeatureClass : IObjectClass {
  static constexpr IID iid = make_guid("{D4803EE6-79F4-11D0-97FC-0080C7F79481}");
  virtual HRESULT get_ShapeType(LONG* type) = 0;                                 // 17
  virtual HRESULT get_FeatureType(LONG* type) = 0;                               // 18
  virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;                            // 19
  virtual HRESULT get_AreaField(IField** field) = 0;                             // 20
  virtual HRESULT get_LengthField(IField** field) = 0;                           // 21
  virtual HRESULT get_FeatureDataset(IUnknown** dataset) = 0;                    // 22
  virtual HRESULT CreateFeature(IFeature** feature) = 0;                         // 23
  virtual HRESULT GetFeature(LONGLONG oid, IFeature** feature) = 0;              // 24
  virtual HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;  // 25
  virtual HRESULT get_FeatureClassID(LONG* id) = 0;                              // 26
  virtual HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) = 0;              // 27
  virtual HRESULT FeatureCount(IQueryFilter* filter, LONGLONG* count) = 0;       // 28
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;  // 29
  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;  // 30
  virtual HRESULT Insert(VARIANT_BOOL use_buffering, IFeatureCursor** cursor) = 0;                   // 31
  virtual HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                         ISelectionSet** selection) = 0;                                            // 32

 protected:
  ~IFeatureClass() = default;
};

/// The spatial part of a query filter: a geometry (a point or an envelope) the rows' shapes
/// must meet, its relation, the geometry field, and the spatial reference a search hands the
/// shapes of a field out in.
struct ISpatialFilterGeometry : IUnknown {
  static constexpr IID iid = make_guid("{7C31E0A9-4B62-4D8F-95E3-A0B6C2F17D84}");
  /// Keeps the geometry (an IPoint or an IEnvelope; null removes it). E_INVALIDARG otherwise.
  virtual HRESULT putref_Geometry(IUnknown* geometry) = 0;  // 1
  virtual HRESULT get_Geometry(IUnknown** geometry) = 0;    // 2
  /// 1 (intersects) only; others E_NOTIMPL.
  virtual HRESULT put_SpatialRel(LONG relation) = 0;        // 3
  virtual HRESULT get_SpatialRel(LONG* relation) = 0;       // 4
  virtual HRESULT put_GeometryField(BSTR name) = 0;         // 5
  virtual HRESULT get_GeometryField(BSTR* name) = 0;        // 6
  /// The spatial reference the shapes of `field` are handed out in (null: as stored).
  virtual HRESULT putref_OutputSpatialReference(BSTR field, ISpatialReference* reference) = 0;  // 7
  virtual HRESULT get_OutputSpatialReference(BSTR field, ISpatialReference** reference) = 0;    // 8

 protected:
  ~ISpatialFilterGeometry() = default;
};

/// Features with their shapes in another spatial reference.
struct IFeatureClassUtil : IUnknown {
  static constexpr IID iid = make_guid("{D3CB0FC2-8C02-11D3-9F91-00C04F6BDF0C}");
  virtual HRESULT GetFeatureProjected(LONGLONG oid, ISpatialReference* output, IFeature** feature) = 0;  // 1
  virtual HRESULT GetFeaturesProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* output,
                                       IFeatureCursor** cursor) = 0;  // 2

 protected:
  ~IFeatureClassUtil() = default;
};

/// A feature class's own working operations.
struct IFeatureClassImpl : IUnknown {
  static constexpr IID iid = make_guid("{E73D68E0-37A3-11D2-B28F-0000F878229E}");
  virtual HRESULT ReservedImpl1() = 0;                                        // 1
  virtual HRESULT ReservedImpl2() = 0;                                        // 2
  virtual HRESULT ReservedImpl3() = 0;                                        // 3
  /// The extent grows to cover the geometry (a null or empty one changes nothing).
  virtual HRESULT GrowExtent(IGeometry* geometry) = 0;                        // 4
  virtual HRESULT SetSpatialReference(ISpatialReference* reference) = 0;      // 5
  virtual HRESULT get_ShapeFieldIndex(LONG* index) = 0;                       // 6
  virtual HRESULT get_AreaFieldIndex(LONG* index) = 0;                        // 7
  virtual HRESULT get_LengthFieldIndex(LONG* index) = 0;                      // 8
  virtual HRESULT get_HasZ(VARIANT_BOOL* has_z) = 0;                          // 9
  virtual HRESULT get_HasM(VARIANT_BOOL* has_m) = 0;                          // 10
  virtual HRESULT ReservedImpl11() = 0;                                       // 11
  virtual HRESULT ReservedImpl12() = 0;                                       // 12

 protected:
  ~IFeatureClassImpl() = default;
};

/// The object the host draws a feature class with.
struct IFeatureClassDrawImpl : IUnknown {
  static constexpr IID iid = make_guid("{0817A846-CD02-11D2-9F32-00C04F6BDF0C}");
  virtual HRESULT putref_DrawObject(IUnknown* object) = 0;  // 1
  virtual HRESULT get_DrawObject(IUnknown** object) = 0;    // 2

 protected:
  ~IFeatureClassDrawImpl() = default;
};

/// Recomputing a feature class's extent from its features.
struct IFeatureClassManage : IUnknown {
  static constexpr IID iid = make_guid("{0FB7A29C-11AA-406B-8096-26AC8EA27BA6}");
  virtual HRESULT UpdateExtent() = 0;  // 1

 protected:
  ~IFeatureClassManage() = default;
};

/// The class operations the host's class helpers call.
struct IClassImpl : IUnknown {
  static constexpr IID iid = make_guid("{A88F2DD1-A371-11D1-885C-0000F877762D}");
  virtual HRESULT ReservedClass1() = 0;                     // 1
  virtual HRESULT ReservedClass2() = 0;                     // 2
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;    // 3
  virtual HRESULT ReservedClass4() = 0;                     // 4
  virtual HRESULT ReservedClass5() = 0;                     // 5
  virtual HRESULT ReservedClass6() = 0;                     // 6
  virtual HRESULT get_IsReserved(VARIANT_BOOL* answer) = 0;  // 7

 protected:
  ~IClassImpl() = default;
};

namespace platform::memory {
inline constexpr LONG kSpatialRelIntersects = 1;
}  // namespace platform::memory
