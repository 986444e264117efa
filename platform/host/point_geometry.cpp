// The host's point geometry.
#include <cmath>
#include <limits>

#include "com/object.h"
#include "host/features.h"
#include "host/out_values.h"
#include "host/point_projection.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"

namespace {

// Marks a coordinate as not set. It has to be tested with isnan, since NaN compares unequal even
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A point starts empty, with all four values NaN and neither z nor m aware. The awareness flags
// are independent of the values: z and m can be set and read while their flag is off, and the
// flags decide what an envelope receives.
class Point final : public platform::Object<IPoint, IZAware, IMAware, IClone> {
 public:
  // IGeometry
  HRESULT get_GeometryType(LONG* type) override { return platform::GiveValue(platform::kGeometryPoint, type); }
  HRESULT get_Dimension(LONG* dimension) override { return platform::GiveValue(LONG{0}, dimension); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (!reference) return E_POINTER;
    return reference_.CopyTo(reference);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    reference_ = ComPtr<ISpatialReference>(reference);
    return S_OK;
  }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override {
    return platform::GiveValue(static_cast<VARIANT_BOOL>(IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE), empty);
  }
  // The spatial reference and the awareness flags survive.
  HRESULT SetEmpty() override {
    x_ = y_ = z_ = m_ = kNaN;
    return S_OK;
  }
  // Fills an envelope the caller already has, so it must also overwrite what an earlier use left
  // there. The reference goes in first, so that an empty point passes on its system too.
  HRESULT QueryEnvelope(IEnvelope* into) override {
    if (!into) return E_POINTER;
    (void)into->putref_SpatialReference(reference_.get());
    if (IsEmpty()) return into->SetEmpty();
    // The envelope has no extent: the point (3, 4) gives 3, 4, 3, 4. The first failing step stops
    // the ones after it.
    HRESULT hr = into->PutCoords(x_, y_, x_, y_);
    if (SUCCEEDED(hr) && z_aware_) hr = into->PutZCoords(z_, z_);
    if (SUCCEEDED(hr) && m_aware_) hr = into->PutMCoords(m_, m_);
    if (SUCCEEDED(hr)) {
      // The flags are written when false as well, so a reused envelope does not stay z or m aware.
      // An envelope without these interfaces is left as it is.
      if (const auto z = QueryAs<IZAware>(into)) (void)z->put_ZAware(z_aware_ ? VARIANT_TRUE : VARIANT_FALSE);
      if (const auto m = QueryAs<IMAware>(into)) (void)m->put_MAware(m_aware_ ? VARIANT_TRUE : VARIANT_FALSE);
    }
    return hr;
  }
  HRESULT get_Envelope(IEnvelope** envelope) override {
    if (!envelope) return E_POINTER;
    *envelope = nullptr;
    // Holds the new envelope until it is filled; on a failure it is released and the caller's out
    // stays null.
    ComPtr<IEnvelope> made;
    HRESULT hr = qm::QmCreateInstance(CLSID_Envelope, made.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = QueryEnvelope(made.get()))) return hr;
    *envelope = made.Detach();
    return S_OK;
  }
  /// A point without a system only takes the new one; E_FAIL where PROJ cannot place it.
  HRESULT Project(ISpatialReference* reference) override {
    if (!reference) return E_POINTER;
    // An empty point must skip the projection: its NaN coordinates would come out as not finite
    // and turn the call into E_FAIL.
    if (reference_ && reference != reference_.get() && !IsEmpty()) {
      platform::PointProjection projection;
      const HRESULT hr = projection.Open(reference_.get(), reference);
      if (FAILED(hr)) return hr;
      // Copies are projected, so a failure leaves both the coordinates and the old reference in
      // place. The values of z and m are not transformed.
      double x = x_, y = y_;
      if (!projection.Apply(x, y)) return E_FAIL;
      x_ = x;
      y_ = y;
    }
    reference_ = ComPtr<ISpatialReference>(reference);
    return S_OK;
  }

  // IPoint
  HRESULT QueryCoords(double* x, double* y) override {
    if (!x || !y) return E_POINTER;
    *x = x_;
    *y = y_;
    return S_OK;
  }
  // Leaves z and m alone. A NaN in either argument makes the point empty.
  HRESULT PutCoords(double x, double y) override {
    x_ = x;
    y_ = y;
    return S_OK;
  }
  HRESULT get_X(double* v) override { return platform::GiveValue(x_, v); }
  HRESULT put_X(double v) override { return Set(x_, v); }
  HRESULT get_Y(double* v) override { return platform::GiveValue(y_, v); }
  HRESULT put_Y(double v) override { return Set(y_, v); }
  HRESULT get_Z(double* v) override { return platform::GiveValue(z_, v); }
  HRESULT put_Z(double v) override { return Set(z_, v); }
  HRESULT get_M(double* v) override { return platform::GiveValue(m_, v); }
  HRESULT put_M(double v) override { return Set(m_, v); }

  // IZAware, IMAware
  HRESULT get_ZAware(VARIANT_BOOL* aware) override { return Flag(z_aware_, aware); }
  // Any nonzero value counts as true. Switching the flag off keeps the stored z, which is back in
  // use when the flag returns.
  HRESULT put_ZAware(VARIANT_BOOL aware) override { return Set(z_aware_, aware != VARIANT_FALSE); }
  HRESULT get_MAware(VARIANT_BOOL* aware) override { return Flag(m_aware_, aware); }
  HRESULT put_MAware(VARIANT_BOOL aware) override { return Set(m_aware_, aware != VARIANT_FALSE); }

  // IClone
  HRESULT Clone(IClone** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    ComPtr<IPoint> made = platform::MakeObject<IPoint, Point>();
    if (!made) return E_OUTOFMEMORY;
    // The cast is valid because MakeObject was asked for a Point just above. The fields are copied
    // directly, so an empty point gives an empty copy.
    auto* point = static_cast<Point*>(made.get());
    point->x_ = x_;
    point->y_ = y_;
    point->z_ = z_;
    point->m_ = m_;
    point->z_aware_ = z_aware_;
    point->m_aware_ = m_aware_;
    // The copy shares the reference object with this point; the system itself is not cloned.
    point->reference_ = reference_;
    // Gives the caller a reference of its own, since `made` drops its one on return.
    return made->QueryInterface(IClone::iid, reinterpret_cast<void**>(copy));
  }

 private:
  void* QueryOther(REFIID iid) override {
    return iid == IGeometry::iid ? static_cast<IGeometry*>(static_cast<IPoint*>(this)) : nullptr;
  }
  // One missing coordinate is enough; z and m play no part.
  bool IsEmpty() const { return std::isnan(x_) || std::isnan(y_); }
  // Both arguments must have the same type T, which is why the awareness setters pass a comparison
  // and not the raw VARIANT_BOOL.
  template <class T>
  static HRESULT Set(T& field, T value) {
    field = value;
    return S_OK;
  }
  static HRESULT Flag(bool value, VARIANT_BOOL* out) {
    return platform::GiveValue(static_cast<VARIANT_BOOL>(value ? VARIANT_TRUE : VARIANT_FALSE), out);
  }

  double x_ = kNaN, y_ = kNaN, z_ = kNaN, m_ = kNaN;
  bool z_aware_ = false, m_aware_ = false;
  ComPtr<ISpatialReference> reference_;
};

HRESULT CreatePoint(REFIID iid, void** ppv) { return platform::CreateObject<Point>(iid, ppv); }
const bool point_registered = qm::RegisterHostClass(CLSID_Point, CreatePoint);

}  // namespace
