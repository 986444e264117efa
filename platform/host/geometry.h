// The host's envelope: an axis-aligned rectangle (with optional z and m ranges) in a
// spatial reference. Operations the module calls by position keep their positions.
#pragma once

#include "com/variant.h"
#include "host/property_set.h"
#include "host/spatial_reference.h"

inline constexpr CLSID CLSID_Envelope = make_guid("{30707212-52D5-11D0-A8F2-00608C85EDE5}");

// A forward declaration is enough because the methods below pass points by pointer; code that
// calls a point's own methods needs the full definition.
struct IPoint;

/// The host's plain rectangle record.
struct WKSEnvelope {
  // The four doubles have no initializers, so a local record holds indeterminate values until it
  // is filled. Set all four before passing it to a reader such as SetUsedExtent.
  double XMin;
  double YMin;
  double XMax;
  double YMax;
};

// The trailing numbers are positions after IUnknown's three methods, so position n is zero-based
// vtable slot n + 2: PutCoords, at 55, is slot 57. Callers are bound to the slot and not to the
// name, so inserting, removing or reordering a method shifts every later one. A new operation
// belongs after the last one.
struct IEnvelope : IUnknown {
  static constexpr IID iid = make_guid("{1B077914-38C5-11D0-92D2-00805F7C28B0}");
  virtual HRESULT get_GeometryType(LONG* type) = 0;                                   // 1
  virtual HRESULT get_Dimension(LONG* dimension) = 0;                                 // 2
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;            // 3
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;          // 4
  // VARIANT_TRUE is -1, so compare the answer with 0 or VARIANT_FALSE, never with 1.
  virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;                               // 5
  virtual HRESULT SetEmpty() = 0;                                                     // 6
  // Takes an envelope the caller already has, hence the single pointer. get_Envelope below hands
  // out an object through a double pointer instead, and by COM's rules the caller releases it.
  virtual HRESULT QueryEnvelope(IEnvelope* into) = 0;                                 // 7
  virtual HRESULT get_Envelope(IEnvelope** copy) = 0;                                 // 8
  virtual HRESULT Project(ISpatialReference* reference) = 0;                          // 9
  virtual HRESULT SnapToSpatialReference() = 0;                                       // 10
  virtual HRESULT GeoNormalize() = 0;                                                 // 11
  virtual HRESULT GeoNormalizeFromLongitude(double longitude) = 0;                    // 12
  virtual HRESULT get_Width(double* width) = 0;                                       // 13
  virtual HRESULT put_Width(double width) = 0;                                        // 14
  virtual HRESULT get_Height(double* height) = 0;                                     // 15
  virtual HRESULT put_Height(double height) = 0;                                      // 16
  virtual HRESULT get_Depth(double* depth) = 0;                                       // 17
  virtual HRESULT put_Depth(double depth) = 0;                                        // 18
  // The corners run clockwise from the lower left: lower left, upper left, upper right, lower
  // right. Each has its getter directly before its setter.
  virtual HRESULT get_LowerLeft(IPoint** point) = 0;                                  // 19
  virtual HRESULT put_LowerLeft(IPoint* point) = 0;                                   // 20
  virtual HRESULT get_UpperLeft(IPoint** point) = 0;                                  // 21
  virtual HRESULT put_UpperLeft(IPoint* point) = 0;                                   // 22
  virtual HRESULT get_UpperRight(IPoint** point) = 0;                                 // 23
  virtual HRESULT put_UpperRight(IPoint* point) = 0;                                  // 24
  virtual HRESULT get_LowerRight(IPoint** point) = 0;                                 // 25
  virtual HRESULT put_LowerRight(IPoint* point) = 0;                                  // 26
  // The positions alternate between the axes, XMin, YMin, XMax, YMax, which is also the order of
  // the WKSEnvelope members and of the PutCoords arguments.
  virtual HRESULT get_XMin(double* value) = 0;                                        // 27
  virtual HRESULT put_XMin(double value) = 0;                                         // 28
  virtual HRESULT get_YMin(double* value) = 0;                                        // 29
  virtual HRESULT put_YMin(double value) = 0;                                         // 30
  virtual HRESULT get_XMax(double* value) = 0;                                        // 31
  virtual HRESULT put_XMax(double value) = 0;                                         // 32
  virtual HRESULT get_YMax(double* value) = 0;                                        // 33
  virtual HRESULT put_YMax(double value) = 0;                                         // 34
  // M and Z are grouped by axis instead, minimum then maximum, with M ahead of Z. The range
  // setters at the end go the other way round, PutZCoords before PutMCoords.
  virtual HRESULT get_MMin(double* value) = 0;                                        // 35
  virtual HRESULT put_MMin(double value) = 0;                                         // 36
  virtual HRESULT get_MMax(double* value) = 0;                                        // 37
  virtual HRESULT put_MMax(double value) = 0;                                         // 38
  virtual HRESULT get_ZMin(double* value) = 0;                                        // 39
  virtual HRESULT put_ZMin(double value) = 0;                                         // 40
  virtual HRESULT get_ZMax(double* value) = 0;                                        // 41
  virtual HRESULT put_ZMax(double value) = 0;                                         // 42
  virtual HRESULT Union(IEnvelope* other) = 0;                                        // 43
  virtual HRESULT Intersect(IEnvelope* other) = 0;                                    // 44
  virtual HRESULT Offset(double dx, double dy) = 0;                                   // 45
  virtual HRESULT OffsetZ(double dz) = 0;                                             // 46
  virtual HRESULT OffsetM(double dm) = 0;                                             // 47
  virtual HRESULT Expand(double dx, double dy, VARIANT_BOOL as_ratio) = 0;            // 48
  virtual HRESULT ExpandZ(double dz, VARIANT_BOOL as_ratio) = 0;                      // 49
  virtual HRESULT ExpandM(double dm, VARIANT_BOOL as_ratio) = 0;                      // 50
  // The untyped pointer keeps the compiler from checking the element type or the length, so the
  // caller must make sure that `points` really holds `count` records.
  virtual HRESULT DefineFromWKSPoints(LONG count, void* points) = 0;                  // 51
  virtual HRESULT DefineFromPoints(LONG count, IPoint** points) = 0;                  // 52
  virtual HRESULT QueryWKSCoords(WKSEnvelope* envelope) = 0;                          // 53
  virtual HRESULT PutWKSCoords(WKSEnvelope* envelope) = 0;                            // 54
  virtual HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) = 0;  // 55
  // The out pointers follow the argument order of PutCoords. All four have the same type, so
  // swapped arguments compile without complaint.
  virtual HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) = 0;  // 56
  virtual HRESULT CenterAt(IPoint* point) = 0;                                        // 57
  /// Sets the z range (the host's z-aware form of PutCoords).
  virtual HRESULT PutZCoords(double zmin, double zmax) = 0;                           // 58
  /// Sets the m range.
  virtual HRESULT PutMCoords(double mmin, double mmax) = 0;                           // 59

 protected:
  // Protected and non-virtual: deleting through an IEnvelope pointer doesn't compile, so lifetime
  // goes through Release, and the destructor takes no vtable slot that would move the positions
  // above.
  ~IEnvelope() = default;
};
