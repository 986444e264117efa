// Inside the spatial-reference stand-in: what each object holds, how the files make each
// other's objects, the rules every definition meets, and the WKT1 writer and reader.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/coordinate_systems.h"
#include "host/out_values.h"
#include "host/property_set.h"
#include "host/spatial_reference_comparison.h"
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

/// What every system of the stand-in holds besides its definition: the settings and the
/// settings calls it received, in order (see RecordedSettings).
class ReferenceRecord {
 public:
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  /// The settings as one value, for the equality of two systems.
  struct Settings {
    std::optional<std::array<double, 4>> domain;
    std::optional<std::array<double, 2>> pair1, pair2;
    std::array<double, 3> xy_origin{0.0, 0.0, 1.0};
    std::array<double, 2> z{0.0, 1.0}, m{0.0, 1.0};
    bool operator==(const Settings&) const = default;
  };
  Settings Snapshot() {
    std::lock_guard lock(mutex_);
    return settings_;
  }

  /// The projection text; nothing while the system cannot be written.
  virtual std::optional<std::u16string> Text() = 0;

  /// Whether `other` is a system of the stand-in of the same kind (class) and projection text;
  /// the settings are left out.
  bool SameKindAndText(IUnknown* other) {
    auto* record = dynamic_cast<ReferenceRecord*>(other);
    if (record == this) return true;
    if (record == nullptr || typeid(*record) != typeid(*this)) return false;
    const std::optional<std::u16string> mine = Text(), theirs = record->Text();
    return mine && theirs && *mine == *theirs;
  }

 protected:
  virtual ~ReferenceRecord() = default;

  /// Notes a call with its arguments and, through `apply`, changes the settings in the same step.
  template <class Apply>
  HRESULT Note(std::string call, std::initializer_list<double> values, Apply&& apply) {
    for (double value : values) {
      char buffer[32];
      std::snprintf(buffer, sizeof(buffer), " %.17g", value);
      call += buffer;
    }
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    apply(settings_);
    return S_OK;
  }
  HRESULT Note(std::string call, std::initializer_list<double> values = {}) {
    return Note(std::move(call), values, [](Settings&) {});
  }
  template <size_t N>
  HRESULT Give(const std::optional<std::array<double, N>> Settings::*member, std::array<double*, N> out) {
    for (double* o : out)
      if (o == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    const auto& held = settings_.*member;
    for (size_t i = 0; i < N; ++i) *out[i] = held ? (*held)[i] : std::numeric_limits<double>::quiet_NaN();
    return held ? S_OK : S_FALSE;
  }
  template <size_t N>
  HRESULT Give(const std::array<double, N> Settings::*member, std::array<double*, N> out) {
    for (double* o : out)
      if (o == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < N; ++i) *out[i] = (settings_.*member)[i];
    return S_OK;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
  Settings settings_;
};

/// The part every coordinate system shares: the settings and their recorded calls, equality
/// (same kind, text and settings), the projection-text export of the text the subclass
/// writes, and the transformation query.
template <class... Extra>
class SpatialReferenceObject
    : public platform::Object<ISpatialReference, IProjectionTextExport, ISpatialReferenceSwitches,
                              ISpatialReferenceXYDefaults, ISpatialReferenceZMDefaults, IClone, ITransformationQuery,
                              ISpatialReferenceComparison, Extra...>,
      public ReferenceRecord {
 public:
  using Settings = ReferenceRecord::Settings;

  HRESULT GetDomain(double* xmin, double* xmax, double* ymin, double* ymax) override {
    return Give(&Settings::domain, std::array<double*, 4>{xmin, xmax, ymin, ymax});
  }
  HRESULT SetSettingPair1(double first, double second) override {
    return Note("pair1", {first, second}, [&](Settings& s) { s.pair1 = {first, second}; });
  }
  HRESULT SetSettingPair2(double first, double second) override {
    return Note("pair2", {first, second}, [&](Settings& s) { s.pair2 = {first, second}; });
  }
  HRESULT GetSettingPair1(double* first, double* second) override {
    return Give(&Settings::pair1, std::array<double*, 2>{first, second});
  }
  HRESULT GetSettingPair2(double* first, double* second) override {
    return Give(&Settings::pair2, std::array<double*, 2>{first, second});
  }
  HRESULT GetXYOrigin(double* x_origin, double* y_origin, double* third) override {
    return Give(&Settings::xy_origin, std::array<double*, 3>{x_origin, y_origin, third});
  }
  HRESULT SetXYOrigin(double x_origin, double y_origin, double third) override {
    return Note("xyorigin", {x_origin, y_origin, third},
                [&](Settings& s) { s.xy_origin = {x_origin, y_origin, third}; });
  }
  HRESULT GetZSettings(double* first, double* second) override {
    return Give(&Settings::z, std::array<double*, 2>{first, second});
  }
  HRESULT SetZSettings(double first, double second) override {
    return Note("zsettings", {first, second}, [&](Settings& s) { s.z = {first, second}; });
  }
  HRESULT GetMSettings(double* first, double* second) override {
    return Give(&Settings::m, std::array<double*, 2>{first, second});
  }
  HRESULT SetMSettings(double first, double second) override {
    return Note("msettings", {first, second}, [&](Settings& s) { s.m = {first, second}; });
  }
  HRESULT SetDomain(double xmin, double xmax, double ymin, double ymax) override {
    return Note("domain", {xmin, xmax, ymin, ymax}, [&](Settings& s) { s.domain = {xmin, xmax, ymin, ymax}; });
  }

  HRESULT SetSwitch2(VARIANT_BOOL value) override { return Note("switch2", {static_cast<double>(value)}); }
  HRESULT SetSwitch4(VARIANT_BOOL value) override { return Note("switch4", {static_cast<double>(value)}); }
  HRESULT SetXYDefaults() override { return Note("xy"); }
  HRESULT SetAllDefaults() override { return Note("all"); }
  HRESULT SetZDefaults() override { return Note("z"); }
  HRESULT SetMDefaults() override { return Note("m"); }

  // IClone: equal when of the same kind (the same class of the stand-in), with the same
  // projection text and the same settings. Nothing copies a spatial reference.
  HRESULT Clone(IClone** copy) override {
    if (copy) *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Equals(IClone* other, VARIANT_BOOL* equal) override {
    if (equal == nullptr) return E_POINTER;
    *equal = VARIANT_FALSE;
    return platform::Guard([&]() -> HRESULT {
      if (SameKindAndText(other) && Snapshot() == dynamic_cast<ReferenceRecord*>(other)->Snapshot())
        *equal = VARIANT_TRUE;
      return S_OK;
    });
  }
  // ISpatialReferenceComparison: the same kind and projection text, whatever the settings.
  HRESULT IsSameSystem(ISpatialReference* other, LONG, VARIANT_BOOL* same) override {
    if (same == nullptr) return E_POINTER;
    *same = VARIANT_FALSE;
    return platform::Guard([&]() -> HRESULT {
      if (SameKindAndText(other)) *same = VARIANT_TRUE;
      return S_OK;
    });
  }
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
      const HRESULT hr = platform::GiveText(*written, text);
      if (SUCCEEDED(hr) && length) *length = static_cast<LONG>(written->size());
      return hr;
    });
  }
};

}  // namespace platform::crs
