// The host's envelope: corners (NaN while empty), optional z and m ranges, a counted spatial
// reference; copies through IClone. Operations nothing calls answer E_NOTIMPL.
#include <algorithm>
#include <cmath>
#include <limits>

#include "com/object.h"
#include "host/features.h"
#include "host/geometry.h"
#include "host/persist.h"
#include "host/point_projection.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Load accepts exactly this number, so a change to the layout Save writes needs a new value and a
// matching branch in Load.
constexpr int16_t kEnvelopeContentVersion = 1;

// Emptiness is not a separate flag: an envelope is empty as soon as one corner is NaN. The Z and M
// ranges, the awareness flags and the spatial reference are independent of that and of each other,
// so a method that changes the corners must decide deliberately what happens to the rest.
class Envelope final
    : public platform::Object<IEnvelope, IClone, platform::PersistStreamOf<CLSID_Envelope>, IZAware, IMAware> {
 public:
  // IPersistStream: an int16 content version, an int16 empty flag (1 empty, 0 not) and the
  // four corners as little-endian doubles (NaN while empty). Ranges and reference stay out.
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    HRESULT hr = qm::QmStreamWrite(stream, kEnvelopeContentVersion);
    if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, static_cast<int16_t>(IsEmpty() ? 1 : 0));
    // The corners are written for an empty envelope too, which keeps the content at a fixed 36
    // bytes. After a failed write the remaining ones are skipped and the first error is returned.
    for (double corner : {xmin_, ymin_, xmax_, ymax_})
      if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream, corner);
    return hr;
  }
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    int16_t version = 0, empty = 0;
    // Everything is read into locals first, so a short stream or a wrong version leaves the
    // envelope as it was.
    double corners[4] = {};
    HRESULT hr = qm::QmStreamRead(stream, &version);
    if (FAILED(hr)) return hr;
    if (version != kEnvelopeContentVersion) return E_FAIL;
    if (FAILED(hr = qm::QmStreamRead(stream, &empty))) return hr;
    // Read even when the empty flag is set, so that the stream ends up just past this envelope's
    // content.
    for (double& corner : corners)
      if (FAILED(hr = qm::QmStreamRead(stream, &corner))) return hr;
    // The flag wins over the corner values. This path also clears the Z and M ranges, while
    // PutCoords below leaves them alone; both keep the reference and awareness flags.
    if (empty != 0) {
      SetEmpty();
      return S_OK;
    }
    return PutCoords(corners[0], corners[1], corners[2], corners[3]);
  }

  HRESULT get_GeometryType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Dimension(LONG*) override { return E_NOTIMPL; }
  // The caller receives its own counted reference, which it must release, or null with S_OK when
  // no reference is set.
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (!reference) return E_POINTER;
    *reference = ComPtr<ISpatialReference>(reference_).Detach();
    return S_OK;
  }
  // Only relabels the envelope: the corners keep their numbers. Project is the method that
  // converts them. Null removes the reference.
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    reference_ = ComPtr<ISpatialReference>(reference);
    return S_OK;
  }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override {
    if (!empty) return E_POINTER;
    *empty = IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Clears the Z and M ranges along with the corners, unlike EmptyXY; the reference and the
  // awareness flags stay.
  HRESULT SetEmpty() override {
    xmin_ = ymin_ = xmax_ = ymax_ = kNaN;
    zmin_ = zmax_ = mmin_ = mmax_ = kNaN;
    return S_OK;
  }
  // Hands over the corners only, not the ranges or the reference. An empty envelope passes its NaN
  // corners on.
  HRESULT QueryEnvelope(IEnvelope* into) override {
    if (!into) return E_POINTER;
    return into->PutCoords(xmin_, ymin_, xmax_, ymax_);
  }
  HRESULT get_Envelope(IEnvelope** copy) override {
    if (!copy) return E_POINTER;
    *copy = Copy().Detach();
    return *copy ? S_OK : E_OUTOFMEMORY;
  }
  /// Moves the envelope into `reference`, as the envelope of its projected edges; one without
  /// a system only takes the new one. E_FAIL where PROJ cannot project it.
  HRESULT Project(ISpatialReference* reference) override {
    if (!reference) return E_POINTER;
    // Projection is skipped when there is no current system, when both pointers are the same
    // object, or when there are no corners to convert. Two distinct objects describing the same
    // system still go through PointProjection.
    if (reference_ && reference_.get() != reference && !IsEmpty()) {
      platform::PointProjection projection;
      const HRESULT hr = projection.Open(reference_.get(), reference);
      if (FAILED(hr)) return hr;
      // Working on locals, and replacing the reference last, keeps corners and reference
      // consistent: on failure both stay in the old system.
      double xmin = xmin_, ymin = ymin_, xmax = xmax_, ymax = ymax_;
      if (!projection.ApplyBounds(xmin, ymin, xmax, ymax)) return E_FAIL;
      xmin_ = xmin;
      ymin_ = ymin;
      xmax_ = xmax;
      ymax_ = ymax;
    }
    reference_ = ComPtr<ISpatialReference>(reference);
    return S_OK;
  }
  HRESULT SnapToSpatialReference() override { return E_NOTIMPL; }
  HRESULT GeoNormalize() override { return E_NOTIMPL; }
  HRESULT GeoNormalizeFromLongitude(double) override { return E_NOTIMPL; }
  // An empty envelope yields NaN with S_OK, since NaN carries through the subtraction; callers
  // must test for it. Depth does the same when no Z range is set.
  HRESULT get_Width(double* width) override { return Out(width, xmax_ - xmin_); }
  HRESULT put_Width(double) override { return E_NOTIMPL; }
  HRESULT get_Height(double* height) override { return Out(height, ymax_ - ymin_); }
  HRESULT put_Height(double) override { return E_NOTIMPL; }
  HRESULT get_Depth(double* depth) override { return Out(depth, zmax_ - zmin_); }
  HRESULT put_Depth(double) override { return E_NOTIMPL; }
  HRESULT get_LowerLeft(IPoint**) override { return E_NOTIMPL; }
  HRESULT put_LowerLeft(IPoint*) override { return E_NOTIMPL; }
  HRESULT get_UpperLeft(IPoint**) override { return E_NOTIMPL; }
  HRESULT put_UpperLeft(IPoint*) override { return E_NOTIMPL; }
  HRESULT get_UpperRight(IPoint**) override { return E_NOTIMPL; }
  HRESULT put_UpperRight(IPoint*) override { return E_NOTIMPL; }
  HRESULT get_LowerRight(IPoint**) override { return E_NOTIMPL; }
  HRESULT put_LowerRight(IPoint*) override { return E_NOTIMPL; }
  HRESULT get_XMin(double* v) override { return Out(v, xmin_); }
  // Corners can be set one at a time, but a new envelope still counts as empty until all four hold
  // numbers.
  HRESULT put_XMin(double v) override { return In(xmin_, v); }
  HRESULT get_YMin(double* v) override { return Out(v, ymin_); }
  HRESULT put_YMin(double v) override { return In(ymin_, v); }
  HRESULT get_XMax(double* v) override { return Out(v, xmax_); }
  HRESULT put_XMax(double v) override { return In(xmax_, v); }
  HRESULT get_YMax(double* v) override { return Out(v, ymax_); }
  HRESULT put_YMax(double v) override { return In(ymax_, v); }
  HRESULT get_MMin(double* v) override { return Out(v, mmin_); }
  HRESULT put_MMin(double v) override { return In(mmin_, v); }
  HRESULT get_MMax(double* v) override { return Out(v, mmax_); }
  HRESULT put_MMax(double v) override { return In(mmax_, v); }
  HRESULT get_ZMin(double* v) override { return Out(v, zmin_); }
  HRESULT put_ZMin(double v) override { return In(zmin_, v); }
  HRESULT get_ZMax(double* v) override { return Out(v, zmax_); }
  HRESULT put_ZMax(double v) override { return In(zmax_, v); }
  /// Grows to cover `other` (an empty one changes nothing); Z and M ranges grow where the
  /// other has them.
  HRESULT Union(IEnvelope* other) override {
    if (!other) return E_POINTER;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    HRESULT hr = other->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    if (FAILED(hr)) return hr;
    // Leaving here means that an empty envelope's Z and M ranges are not merged either.
    if (std::isnan(xmin) || std::isnan(ymin) || std::isnan(xmax) || std::isnan(ymax)) return S_OK;
    // Taken once before the corners change, because writing one could make IsEmpty answer
    // differently halfway through. When empty, all four corners are replaced, including those
    // already set. Otherwise (0, 0, 2, 2) joined with (1, -1, 5, 1) gives (0, -1, 5, 2).
    const bool empty = IsEmpty();
    xmin_ = empty ? xmin : std::min(xmin_, xmin);
    ymin_ = empty ? ymin : std::min(ymin_, ymin);
    xmax_ = empty ? xmax : std::max(xmax_, xmax);
    ymax_ = empty ? ymax : std::max(ymax_, ymax);
    double low = kNaN, high = kNaN;
    // A range counts only if both getters succeed, so an object that does not support Z or M can
    // still be joined by its corners.
    if (SUCCEEDED(other->get_ZMin(&low)) && SUCCEEDED(other->get_ZMax(&high))) Grow(zmin_, zmax_, low, high);
    if (SUCCEEDED(other->get_MMin(&low)) && SUCCEEDED(other->get_MMax(&high))) Grow(mmin_, mmax_, low, high);
    return S_OK;
  }
  /// Shrinks to the part it shares with `other` (taken in this envelope's coordinates): empty
  /// when they do not meet or either is empty; envelopes that touch share a zero-wide edge.
  /// Z and M ranges are left as they are.
  HRESULT Intersect(IEnvelope* other) override {
    if (!other) return E_POINTER;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    const HRESULT hr = other->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    if (FAILED(hr)) return hr;
    // NaN has to be caught before the arithmetic: comparisons with it are false, so the test for
    // crossed corners below would not notice it. EmptyXY is used instead of SetEmpty to spare the
    // Z and M ranges.
    if (IsEmpty() || std::isnan(xmin) || std::isnan(ymin) || std::isnan(xmax) || std::isnan(ymax)) return EmptyXY();
    xmin = std::max(xmin_, xmin);
    ymin = std::max(ymin_, ymin);
    xmax = std::min(xmax_, xmax);
    ymax = std::min(ymax_, ymax);
    // The comparison is strict so that touching envelopes survive: (0, 0, 2, 2) with (2, 1, 5, 3)
    // gives (2, 1, 2, 2), of width 0. X ranges 0 to 2 and 3 to 5 give 3 > 2, hence empty.
    if (xmin > xmax || ymin > ymax) return EmptyXY();
    return PutCoords(xmin, ymin, xmax, ymax);
  }
  HRESULT Offset(double, double) override { return E_NOTIMPL; }
  HRESULT OffsetZ(double) override { return E_NOTIMPL; }
  HRESULT OffsetM(double) override { return E_NOTIMPL; }
  HRESULT Expand(double, double, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT ExpandZ(double, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT ExpandM(double, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DefineFromWKSPoints(LONG, void*) override { return E_NOTIMPL; }
  HRESULT DefineFromPoints(LONG, IPoint**) override { return E_NOTIMPL; }
  HRESULT QueryWKSCoords(WKSEnvelope* envelope) override {
    if (!envelope) return E_POINTER;
    *envelope = {xmin_, ymin_, xmax_, ymax_};
    return S_OK;
  }
  HRESULT PutWKSCoords(WKSEnvelope* envelope) override {
    if (!envelope) return E_POINTER;
    return PutCoords(envelope->XMin, envelope->YMin, envelope->XMax, envelope->YMax);
  }
  // Stores the corners exactly as given, without ordering them, so a minimum above its maximum
  // stays that way. A NaN in one argument makes the envelope empty. Load, Intersect and
  // PutWKSCoords end here.
  HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) override {
    xmin_ = xmin;
    ymin_ = ymin;
    xmax_ = xmax;
    ymax_ = ymax;
    return S_OK;
  }
  HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) override {
    // All four pointers are tested before the first write, so a failing call leaves the caller's
    // variables untouched.
    if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
    *xmin = xmin_;
    *ymin = ymin_;
    *xmax = xmax_;
    *ymax = ymax_;
    return S_OK;
  }
  HRESULT CenterAt(IPoint*) override { return E_NOTIMPL; }
  // Sets the range only; the Z awareness flag is separate and must be set through put_ZAware.
  HRESULT PutZCoords(double zmin, double zmax) override {
    zmin_ = zmin;
    zmax_ = zmax;
    return S_OK;
  }
  HRESULT PutMCoords(double mmin, double mmax) override {
    mmin_ = mmin;
    mmax_ = mmax;
    return S_OK;
  }

  HRESULT get_ZAware(VARIANT_BOOL* aware) override { return Flag(z_aware_, aware); }
  HRESULT put_ZAware(VARIANT_BOOL aware) override {
    // Any nonzero value counts as true and is read back as VARIANT_TRUE: 1 goes in, -1 comes out.
    z_aware_ = aware != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_MAware(VARIANT_BOOL* aware) override { return Flag(m_aware_, aware); }
  HRESULT put_MAware(VARIANT_BOOL aware) override {
    m_aware_ = aware != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT Clone(IClone** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    ComPtr<IEnvelope> envelope = Copy();
    if (!envelope) return E_OUTOFMEMORY;
    // The query takes the caller's reference; the local pointer then drops its own, leaving the
    // caller as the sole owner, or destroying the copy if the query failed.
    return envelope->QueryInterface(IClone::iid, reinterpret_cast<void**>(copy));
  }

 private:
  void* QueryOther(REFIID iid) override { return PersistOf(iid); }
  HRESULT EmptyXY() {
    xmin_ = ymin_ = xmax_ = ymax_ = kNaN;
    return S_OK;
  }
  // One NaN corner is enough, so a partly filled envelope is empty as well.
  bool IsEmpty() const { return std::isnan(xmin_) || std::isnan(ymin_) || std::isnan(xmax_) || std::isnan(ymax_); }
  static HRESULT Flag(bool value, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Widens a range in place. The other range must have both ends, while the own ends are tested
  // separately: an unset range grown by 3 to 8 becomes 3 to 8, and then by 1 to 5 becomes 1 to 8.
  static void Grow(double& low, double& high, double other_low, double other_high) {
    if (std::isnan(other_low) || std::isnan(other_high)) return;
    low = std::isnan(low) ? other_low : std::min(low, other_low);
    high = std::isnan(high) ? other_high : std::max(high, other_high);
  }
  static HRESULT Out(double* out, double value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  static HRESULT In(double& field, double value) {
    field = value;
    return S_OK;
  }
  // Copies member by member, so a new field must be added here or clones lose it. The spatial
  // reference object is shared, not duplicated. Returns null when allocation fails, which callers
  // report as E_OUTOFMEMORY.
  ComPtr<IEnvelope> Copy() const {
    ComPtr<IEnvelope> out = platform::MakeObject<IEnvelope, Envelope>();
    if (!out) return out;
    // The cast holds because MakeObject has just created an Envelope behind this interface
    // pointer.
    auto* copy = static_cast<Envelope*>(out.get());
    copy->xmin_ = xmin_;
    copy->ymin_ = ymin_;
    copy->xmax_ = xmax_;
    copy->ymax_ = ymax_;
    copy->zmin_ = zmin_;
    copy->zmax_ = zmax_;
    copy->mmin_ = mmin_;
    copy->mmax_ = mmax_;
    copy->reference_ = reference_;
    copy->z_aware_ = z_aware_;
    copy->m_aware_ = m_aware_;
    return out;
  }

  // NaN marks a value as unset, so a new envelope is empty and has no Z or M range.
  double xmin_ = kNaN, ymin_ = kNaN, xmax_ = kNaN, ymax_ = kNaN;
  double zmin_ = kNaN, zmax_ = kNaN, mmin_ = kNaN, mmax_ = kNaN;
  ComPtr<ISpatialReference> reference_;
  bool z_aware_ = false, m_aware_ = false;
};

HRESULT CreateEnvelope(REFIID iid, void** ppv) { return platform::CreateObject<Envelope>(iid, ppv); }
// Initialising this constant performs the registration, so no explicit call is needed to make the
// class creatable by its id.
const bool registered = qm::RegisterHostClass(CLSID_Envelope, CreateEnvelope);

}  // namespace
