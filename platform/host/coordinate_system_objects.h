// Inside the spatial-reference stand-in: what each object holds, how the files make each
// other's objects, the rules every definition meets, and the WKT1 writer and reader.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/coordinate_systems.h"
#include "host/out_values.h"
#include "host/spatial_reference_settings.h"
#include "host/transformation_query.h"

namespace platform::crs {

struct AngularUnitData {
  std::u16string name;
  double radians_per_unit = 0.0;
};

struct LinearUnitData {
  std::u16string name;
  double meters_per_unit = 0.0;
};

struct GeographicData {
  std::u16string name;
  std::u16string datum;
  std::u16string spheroid;
  double semi_major_axis = 0.0;
  double inverse_flattening = 0.0;  // 0 for a sphere
  std::u16string prime_meridian;
  double prime_meridian_longitude = 0.0;
  AngularUnitData unit;
};

struct ParameterData {
  std::u16string name;
  double value = 0.0;
};

struct ProjectedData {
  std::u16string name;
  GeographicData geographic;
  std::u16string projection;
  std::vector<ParameterData> parameters;
  LinearUnitData unit;
};

// ---- the rules every definition meets (the reader refuses what breaks them) ----
inline bool IsValidName(std::u16string_view name) { return name.size() <= kMaxSpatialReferenceName; }
inline bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }
inline bool IsValid(const AngularUnitData& unit) {
  return IsValidName(unit.name) && IsPositiveFinite(unit.radians_per_unit);
}
inline bool IsValid(const LinearUnitData& unit) {
  return IsValidName(unit.name) && IsPositiveFinite(unit.meters_per_unit);
}
inline bool IsValid(const GeographicData& g) {
  return IsValidName(g.name) && IsValidName(g.datum) && IsValidName(g.spheroid) &&
         IsPositiveFinite(g.semi_major_axis) && std::isfinite(g.inverse_flattening) && g.inverse_flattening >= 0.0 &&
         IsValidName(g.prime_meridian) && std::isfinite(g.prime_meridian_longitude) && IsValid(g.unit);
}
/// Named within the limit, finite, no name twice, at most kProjectionParameterSlots.
bool AreValidParameters(const std::vector<ParameterData>& parameters);

// ---- objects (each made by the file that defines its class) ----
ComPtr<IProjectionParameter> MakeParameter(ParameterData data);
/// A projection of a host factory code; null for a code the stand-in does not know.
ComPtr<IProjection> MakeProjection(LONG code);
/// The factory code of a projection name (exact spelling); nothing for an unknown name.
std::optional<LONG> ProjectionCodeOf(std::u16string_view name);
ComPtr<ILinearUnit> MakeLinearUnit(LinearUnitData data);
ComPtr<IAngularUnit> MakeAngularUnit(AngularUnitData data);
/// The geographic system of code 4326.
GeographicData Wgs84();
ComPtr<IGeographicCoordinateSystem> MakeGeographic(GeographicData data);
/// What a geographic system of the stand-in holds; nothing for another object.
std::optional<GeographicData> GeographicDataOf(IGeographicCoordinateSystem* geographic);
/// A defined projected system (the data must be valid and name a known projection).
ComPtr<ISpatialReference> MakeProjected(const ProjectedData& data);

// ---- WKT1 ----
std::u16string WriteWkt1(const GeographicData& data);
std::u16string WriteWkt1(const ProjectedData& data);
using Wkt1Definition = std::variant<GeographicData, ProjectedData>;
/// Reads one PROJCS or GEOGCS as the writer writes it (no blanks, these keywords only, every
/// number present and finite, names within the limit and the rules above); nothing for any
/// other text, a trailing character included.
std::optional<Wkt1Definition> ReadWkt1(std::u16string_view text);

/// The text of a BSTR that may be null.
inline std::u16string TextOf(BSTR text) { return std::u16string(BstrView(text)); }

/// The settings calls a system received, in order (see RecordedSettings).
class SettingsRecorder {
 public:
  std::vector<std::string> Calls() {
    std::lock_guard lock(calls_mutex_);
    return calls_;
  }

 protected:
  virtual ~SettingsRecorder() = default;
  HRESULT Note(std::string call, std::initializer_list<double> values = {}) {
    for (double value : values) {
      char buffer[32];
      std::snprintf(buffer, sizeof(buffer), " %.17g", value);
      call += buffer;
    }
    std::lock_guard lock(calls_mutex_);
    calls_.push_back(std::move(call));
    return S_OK;
  }

 private:
  std::mutex calls_mutex_;
  std::vector<std::string> calls_;
};

/// The part every coordinate system shares: the recorded domain and two settings, the
/// recorded settings calls, the projection-text export of the text the subclass writes, and
/// the transformation query.
template <class... Extra>
class SpatialReferenceObject
    : public platform::Object<ISpatialReference, IProjectionTextExport, ISpatialReferenceSwitches,
                              ISpatialReferenceXYDefaults, ISpatialReferenceZMDefaults, ITransformationQuery, Extra...>,
      public SettingsRecorder {
 public:
  HRESULT SetDomain(double xmin, double xmax, double ymin, double ymax) override {
    (void)Note("domain", {xmin, xmax, ymin, ymax});
    std::lock_guard lock(mutex_);
    domain_ = {xmin, xmax, ymin, ymax};
    return S_OK;
  }
  HRESULT ReservedSwitch1() override { return E_NOTIMPL; }
  HRESULT SetSwitch2(VARIANT_BOOL value) override { return Note("switch2", {static_cast<double>(value)}); }
  HRESULT ReservedSwitch3() override { return E_NOTIMPL; }
  HRESULT SetSwitch4(VARIANT_BOOL value) override { return Note("switch4", {static_cast<double>(value)}); }
  HRESULT SetXYDefaults() override { return Note("xy"); }
  HRESULT SetAllDefaults() override { return Note("all"); }
  HRESULT ReservedDefaults2() override { return E_NOTIMPL; }
  HRESULT ReservedDefaults3() override { return E_NOTIMPL; }
  HRESULT ReservedDefaults4() override { return E_NOTIMPL; }
  HRESULT SetZDefaults() override { return Note("z"); }
  HRESULT ReservedDefaults6() override { return E_NOTIMPL; }
  HRESULT ReservedDefaults7() override { return E_NOTIMPL; }
  HRESULT ReservedDefaults8() override { return E_NOTIMPL; }
  HRESULT SetMDefaults() override { return Note("m"); }
  HRESULT SetSettingPair1(double first, double second) override { return Record(pair1_, first, second); }
  HRESULT SetSettingPair2(double first, double second) override { return Record(pair2_, first, second); }
  HRESULT GetDomain(double* xmin, double* xmax, double* ymin, double* ymax) override {
    if (!xmin || !xmax || !ymin || !ymax) return E_POINTER;
    std::lock_guard lock(mutex_);
    const Domain d = domain_.value_or(Domain{kNaN, kNaN, kNaN, kNaN});
    *xmin = d.xmin;
    *xmax = d.xmax;
    *ymin = d.ymin;
    *ymax = d.ymax;
    return domain_ ? S_OK : S_FALSE;
  }
  HRESULT GetSettingPair1(double* first, double* second) override { return Recorded(pair1_, first, second); }
  HRESULT GetSettingPair2(double* first, double* second) override { return Recorded(pair2_, first, second); }
  HRESULT QueryTransformationKind(IEnvelope*, ISpatialReference* other, LONG* kind) override {
    return TransformationKind(static_cast<ISpatialReference*>(this), other, kind);
  }

  HRESULT ExportToText(BSTR* text, LONG* length) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (length) *length = 0;
    return platform::Guard([&]() -> HRESULT {
      const std::optional<std::u16string> written = Text();
      if (!written) return E_FAIL;
      const HRESULT hr = GiveText(*written, text);
      if (SUCCEEDED(hr) && length) *length = static_cast<LONG>(written->size());
      return hr;
    });
  }

 protected:
  /// The projection text; nothing while the system cannot be written.
  virtual std::optional<std::u16string> Text() = 0;

 private:
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Domain {
    double xmin, xmax, ymin, ymax;
  };
  using Pair = std::optional<std::pair<double, double>>;
  HRESULT Record(Pair& pair, double first, double second) {
    std::lock_guard lock(mutex_);
    pair = std::make_pair(first, second);
    return S_OK;
  }
  HRESULT Recorded(const Pair& pair, double* first, double* second) {
    if (!first || !second) return E_POINTER;
    std::lock_guard lock(mutex_);
    *first = pair ? pair->first : kNaN;
    *second = pair ? pair->second : kNaN;
    return pair ? S_OK : S_FALSE;
  }

  std::mutex mutex_;
  std::optional<Domain> domain_;
  Pair pair1_;
  Pair pair2_;
};

}  // namespace platform::crs
