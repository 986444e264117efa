// Projections of the spatial-reference stand-in by host factory code, each with its default
// parameter list (false easting and northing first), and the parameter objects they hand out.
#include <map>
#include <mutex>

#include "host/coordinate_system_objects.h"

namespace platform::crs {
namespace {

// These spellings are shared by text, not by symbol: the setters of the projected coordinate
// system look for the same literals in a definition's parameters. Changing one here without the
// other makes that setter answer E_INVALIDARG.
constexpr const char16_t* kFalseEasting = u"False_Easting";
constexpr const char16_t* kFalseNorthing = u"False_Northing";
constexpr const char16_t* kCentralMeridian = u"Central_Meridian";
constexpr const char16_t* kLatitudeOfOrigin = u"Latitude_Of_Origin";
constexpr const char16_t* kStandardParallel1 = u"Standard_Parallel_1";
constexpr const char16_t* kStandardParallel2 = u"Standard_Parallel_2";
constexpr const char16_t* kScaleFactor = u"Scale_Factor";
constexpr const char16_t* kLongitudeOfCenter = u"Longitude_Of_Center";
constexpr const char16_t* kLatitudeOfCenter = u"Latitude_Of_Center";
constexpr const char16_t* kHeight = u"Height";

// One row of the projection table. The pointers refer to string literals, which live as long as
// the program.
struct ProjectionDefinition {
  LONG code;
  const char16_t* name;
  // The order here is the order in which GetDefaultParameters fills the slots, unless
  // SetProjectionParameterOrder has replaced it.
  std::vector<const char16_t*> parameters;
};

// The table is built on first use and is neither changed nor deleted afterwards. Projection
// objects keep references to its rows, so rows must not move, and lookups need no lock.
const std::vector<ProjectionDefinition>& Projections() {
  static const auto* table = new std::vector<ProjectionDefinition>{
      {43007,
       u"Albers",
       {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kStandardParallel1, kStandardParallel2}},
      {43032, u"Azimuthal_Equidistant", {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin}},
      {43033, u"Lambert_Azimuthal_Equal_Area", {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin}},
      {43020,
       u"Lambert_Conformal_Conic",
       {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kStandardParallel1, kStandardParallel2}},
      {43050,
       u"Stereographic_North_Pole",
       {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kStandardParallel1}},
      {43051,
       u"Stereographic_South_Pole",
       {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kStandardParallel1}},
      {43026, u"Stereographic", {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kScaleFactor}},
      {43006,
       u"Transverse_Mercator",
       {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin, kScaleFactor}},
      {43041, u"Orthographic", {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter}},
      {43049,
       u"Vertical_Near_Side_Perspective",
       {kFalseEasting, kFalseNorthing, kLatitudeOfCenter, kLongitudeOfCenter, kHeight}},
      {43034, u"Cylindrical_Equal_Area", {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1}},
      {43004, u"Mercator", {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1}},
  };
  return *table;
}

const ProjectionDefinition* FindProjection(LONG code) {
  for (const ProjectionDefinition& p : Projections())
    if (p.code == code) return &p;
  return nullptr;
}

/// A scale factor starts at 1, every other parameter at 0.
double DefaultValue(std::u16string_view name) { return name == kScaleFactor ? 1.0 : 0.0; }

// Parameter lists that replace the table's own, by projection code. The mutex guards the map,
// which may be changed while projections are being read on other threads.
struct ParameterOrders {
  std::mutex mutex;
  std::map<LONG, std::vector<std::u16string>> by_code;
};
// Allocated once and not deleted, so it can still be used while other static objects are being
// destroyed.
ParameterOrders& Orders() {
  static auto* orders = new ParameterOrders;
  return *orders;
}

// Gives the replacement list for this code if there is one, else the table's list. A replacement
// counts as a whole; it is not merged with the table.
std::vector<std::u16string> DefaultParameterNames(const ProjectionDefinition& p) {
  {
    // The names are returned as a copy made under the lock, because SetProjectionParameterOrder
    // may replace or erase the map entry as soon as the lock is released.
    std::lock_guard lock(Orders().mutex);
    if (auto it = Orders().by_code.find(p.code); it != Orders().by_code.end()) return it->second;
  }
  return {p.parameters.begin(), p.parameters.end()};
}

// A name and value fixed at construction. With nothing to change, it needs no lock, and a new
// value takes a new object.
class Parameter final : public platform::Object<IProjectionParameter> {
 public:
  explicit Parameter(ParameterData data) : data_(std::move(data)) {}
  HRESULT get_Name(BSTR* name) override { return GiveText(data_.name, name); }
  HRESULT get_Value(double* value) override {
    if (!value) return E_POINTER;
    *value = data_.value;
    return S_OK;
  }

 private:
  const ParameterData data_;
};

// Holds a reference to its table row instead of a copy, which relies on the table outliving every
// projection.
class Projection final : public platform::Object<IProjection> {
 public:
  explicit Projection(const ProjectionDefinition& definition) : definition_(definition) {}
  HRESULT get_Name(BSTR* name) override { return GiveText(definition_.name, name); }
  HRESULT get_FactoryCode(LONG* code) override {
    if (!code) return E_POINTER;
    *code = definition_.code;
    return S_OK;
  }
  HRESULT GetDefaultParameters(IProjectionParameter** slots) override {
    if (!slots) return E_POINTER;
    return platform::Guard([&]() -> HRESULT {
      const std::vector<std::u16string> names = DefaultParameterNames(definition_);
      std::vector<ComPtr<IProjectionParameter>> made;
      for (const std::u16string& name : names) {
        // A replacement list can be longer than the caller's slot array, so names beyond
        // kProjectionParameterSlots are dropped.
        if (made.size() == static_cast<size_t>(kProjectionParameterSlots)) break;
        // For Transverse_Mercator with its own list this gives four parameters of 0 and then
        // Scale_Factor of 1.
        made.push_back(MakeParameter({name, DefaultValue(name)}));
        if (!made.back()) return E_OUTOFMEMORY;
      }
      // Slots are filled only once every object exists, so a failure on the way hands out nothing.
      // Slots past the last parameter are not written.
      for (size_t i = 0; i < made.size(); ++i) slots[i] = made[i].Detach();
      return S_OK;
    });
  }

 private:
  const ProjectionDefinition& definition_;
};

}  // namespace

ComPtr<IProjectionParameter> MakeParameter(ParameterData data) {
  return platform::MakeObject<IProjectionParameter, Parameter>(std::move(data));
}

// Null means either that the code is not in the table or that the object could not be made.
ComPtr<IProjection> MakeProjection(LONG code) {
  const ProjectionDefinition* definition = FindProjection(code);
  if (!definition) return nullptr;
  return platform::MakeObject<IProjection, Projection>(*definition);
}

// The reverse of the lookup by code. The whole name must match, case included: "Stereographic"
// gives 43026 although two other names begin with it.
std::optional<LONG> ProjectionCodeOf(std::u16string_view name) {
  for (const ProjectionDefinition& p : Projections())
    if (name == p.name) return p.code;
  return std::nullopt;
}

}  // namespace platform::crs

namespace platform {
// Replaces the default parameter list of one projection; an empty list brings the table's own
// back. It takes effect at the next GetDefaultParameters, also on projection objects that already
// exist, while parameters already handed out keep their values.
void SetProjectionParameterOrder(LONG code, std::vector<std::u16string> names) {
  std::lock_guard lock(crs::Orders().mutex);
  if (names.empty())
    crs::Orders().by_code.erase(code);
  else
    crs::Orders().by_code[code] = std::move(names);
}
}  // namespace platform
