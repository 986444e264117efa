// The host's coordinate systems beside ISpatialReference: the factory, projections and
// their parameters, linear and angular units, projected, geographic and unknown systems,
// and the projection text (WKT1) they export and the factory reads back.
#pragma once

#include <string>
#include <vector>

#include "com/variant.h"
#include "host/spatial_reference.h"

inline constexpr CLSID CLSID_SpatialReferenceFactory = make_guid("{7B5B7020-C4F6-11D1-BC92-0000F875BCCE}");
inline constexpr CLSID CLSID_LinearUnit = make_guid("{DE162780-1DD1-11B2-BF4F-08002022F573}");
inline constexpr CLSID CLSID_ProjectedCoordinateSystem = make_guid("{2A626700-1DD2-11B2-BF51-08002022F573}");
inline constexpr CLSID CLSID_UnknownCoordinateSystem = make_guid("{B286C06B-0879-11D2-AACA-00C04FA33C20}");

/// Slots of a parameter array: whoever asks for parameters hands in this many zeroed slots;
/// the list ends at the first null slot. The asker owns every reference put into a slot.
inline constexpr int kProjectionParameterSlots = 24;
/// The longest name (in UTF-16 units) a coordinate system, unit, projection or parameter may have.
inline constexpr size_t kMaxSpatialReferenceName = 255;

/// One named parameter of a projection.
struct IProjectionParameter : IUnknown {
  static constexpr IID iid = make_guid("{C2D4FCB9-AA63-4054-9110-5BA330D75A47}");
  virtual HRESULT get_Name(BSTR* name) = 0;      // 1
  virtual HRESULT get_Value(double* value) = 0;  // 2

 protected:
  ~IProjectionParameter() = default;
};

/// A projection as the factory makes it from its code.
struct IProjection : IUnknown {
  static constexpr IID iid = make_guid("{E904B9AC-DCC8-4F30-BE53-3D38DC77781B}");
  virtual HRESULT get_Name(BSTR* name) = 0;         // 1
  virtual HRESULT get_FactoryCode(LONG* code) = 0;  // 2
  /// Puts a new parameter with its default value into the first slots of a parameter
  /// array, one per parameter of the projection. E_POINTER.
  virtual HRESULT GetDefaultParameters(IProjectionParameter** slots) = 0;  // 3

 protected:
  ~IProjection() = default;
};

struct ILinearUnit : IUnknown {
  static constexpr IID iid = make_guid("{74AD43F1-D31C-11D1-BC9B-0000F875BCCE}");
  virtual HRESULT get_Name(BSTR* name) = 0;               // 1
  virtual HRESULT get_MetersPerUnit(double* meters) = 0;  // 2

 protected:
  ~ILinearUnit() = default;
};

struct ILinearUnitEdit : IUnknown {
  static constexpr IID iid = make_guid("{3B219F23-D3FF-11D1-BC9B-0000F875BCCE}");
  /// Defines the unit. E_INVALIDARG (the unit unchanged) for a name longer than
  /// kMaxSpatialReferenceName or a meters-per-unit value that is not finite and positive.
  /// Alias, abbreviation and remarks may be null; they are kept and not written out.
  virtual HRESULT Define(BSTR name, BSTR alias, BSTR abbreviation, BSTR remarks, double meters_per_unit) = 0;  // 1

 protected:
  ~ILinearUnitEdit() = default;
};

struct IAngularUnit : IUnknown {
  static constexpr IID iid = make_guid("{4C260E2E-7EF9-494B-B0DD-5D89E9B7FF24}");
  virtual HRESULT get_Name(BSTR* name) = 0;                 // 1
  virtual HRESULT get_RadiansPerUnit(double* radians) = 0;  // 2

 protected:
  ~IAngularUnit() = default;
};

struct IGeographicCoordinateSystem : IUnknown {
  static constexpr IID iid = make_guid("{40870D80-1DD2-11B2-BF4C-08002022F573}");
  virtual HRESULT get_Name(BSTR* name) = 0;                  // 1
  virtual HRESULT get_AngularUnit(IAngularUnit** unit) = 0;  // 2

 protected:
  ~IGeographicCoordinateSystem() = default;
};

struct IProjectedCoordinateSystem : IUnknown {
  static constexpr IID iid = make_guid("{F94E4C00-1DD1-11B2-BF4E-08002022F573}");
  virtual HRESULT get_Name(BSTR* name) = 0;                      // 1
  virtual HRESULT get_Projection(IProjection** projection) = 0;  // 2
  /// Puts a new parameter (name and current value) into the first slots of a parameter
  /// array, in the system's order. E_POINTER; E_FAIL before the system is defined.
  virtual HRESULT GetParameters(IProjectionParameter** slots) = 0;  // 3
  virtual HRESULT get_LinearUnit(ILinearUnit** unit) = 0;           // 4

 protected:
  ~IProjectedCoordinateSystem() = default;
};

struct IProjectedCoordinateSystemEdit : IUnknown {
  static constexpr IID iid = make_guid("{228D7220-D335-11D1-BC9B-0000F875BCCE}");
  /// Defines the system. The geographic system, the unit and the projection must be the
  /// stand-in's own; the parameters are copied from the slots up to the first null one (at
  /// most kProjectionParameterSlots; null for none). E_INVALIDARG, the system unchanged, for
  /// a missing or foreign object, a name over kMaxSpatialReferenceName, an unnamed, duplicate
  /// or non-finite parameter. Alias, remarks and usage are kept, not written out.
  virtual HRESULT Define(BSTR name, BSTR alias, BSTR abbreviation, BSTR remarks, BSTR usage,
                         IGeographicCoordinateSystem* geographic, ILinearUnit* unit, IProjection* projection,
                         IProjectionParameter** parameters) = 0;  // 1

 protected:
  ~IProjectedCoordinateSystemEdit() = default;
};

/// One setter per projection parameter. Each answers S_OK; E_INVALIDARG, nothing changed, for
/// a value that is not finite or a parameter the system does not carry; E_FAIL before Define.
struct IProjectedCoordinateSystemParameters : IUnknown {
  static constexpr IID iid = make_guid("{A690307D-6C11-43A1-966A-9E8DB0672033}");
  /// `flag` is the host's option of this setter; the stand-in gives it no meaning.
  virtual HRESULT put_CentralMeridian(VARIANT_BOOL flag, double value) = 0;  // 1
  virtual HRESULT put_LatitudeOfOrigin(double value) = 0;                    // 2
  virtual HRESULT put_FalseEasting(double value) = 0;                        // 3
  virtual HRESULT put_FalseNorthing(double value) = 0;                       // 4
  virtual HRESULT put_StandardParallel1(double value) = 0;                   // 5
  virtual HRESULT put_StandardParallel2(double value) = 0;                   // 6
  virtual HRESULT put_ScaleFactor(double value) = 0;                         // 7
  virtual HRESULT put_LongitudeOfCenter(double value) = 0;                   // 8
  virtual HRESULT put_LatitudeOfCenter(double value) = 0;                    // 9

 protected:
  ~IProjectedCoordinateSystemParameters() = default;
};

/// The height setter (same rules as the other setters).
struct IProjectedCoordinateSystemHeight : IUnknown {
  static constexpr IID iid = make_guid("{D9B13C10-5C5E-11D5-9FEE-00C04F6BDD7F}");
  virtual HRESULT put_Height(double value) = 0;  // 1

 protected:
  ~IProjectedCoordinateSystemHeight() = default;
};

/// Answered only by the unknown coordinate system.
struct IUnknownCoordinateSystem : IUnknown {
  static constexpr IID iid = make_guid("{B6EA1E3B-15E5-11D2-AACD-00C04FA33C20}");

 protected:
  ~IUnknownCoordinateSystem() = default;
};

/// The projection text (WKT1) of a coordinate system.
struct IProjectionTextExport : IUnknown {
  static constexpr IID iid = make_guid("{F90E304C-A0F7-4A7D-9F62-25FD2A5C96AF}");
  /// A new text the caller owns and its length (`length` may be null). The unknown system
  /// gives an empty text. E_POINTER; E_FAIL for a projected system not yet defined.
  virtual HRESULT ExportToText(BSTR* text, LONG* length) = 0;  // 1

 protected:
  ~IProjectionTextExport() = default;
};

struct ISpatialReferenceFactory : IUnknown {
  static constexpr IID iid = make_guid("{6CD10B60-C4F6-11D1-BC92-0000F875BCCE}");
  /// A new coordinate system read from a projection text the stand-in wrote: exactly one
  /// PROJCS or GEOGCS with nothing after it. `characters_read` (may be null) gets the length
  /// read. E_POINTER for a null out; E_INVALIDARG, no object, for any other text.
  virtual HRESULT CreateFromText(BSTR text, ISpatialReference** reference, LONG* characters_read) = 0;  // 1
  /// A new projection of the host factory code. E_INVALIDARG, no object, for an unknown code.
  virtual HRESULT CreateProjection(LONG code, IProjection** projection) = 0;  // 2
  /// A new geographic coordinate system; only code 4326 is known (E_INVALIDARG otherwise).
  virtual HRESULT CreateGeographicCoordinateSystem(LONG code, IGeographicCoordinateSystem** geographic) = 0;  // 3

 protected:
  ~ISpatialReferenceFactory() = default;
};

namespace platform {
/// Tests: projections of `code` made from now on list their default parameters as `names`,
/// in that order; an empty list restores the projection's own list.
void SetProjectionParameterOrder(LONG code, std::vector<std::u16string> names);
}  // namespace platform
