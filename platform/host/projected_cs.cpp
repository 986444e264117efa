// Projected coordinate systems of the spatial-reference stand-in: created by class id,
// defined from a geographic system, a linear unit, a projection and its parameters, then
// adjusted through one setter per parameter.
#include <mutex>

#include "host/coordinate_system_objects.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace platform::crs {
namespace {

// One whole definition as Define or MakeProjected builds it. The projection is held twice:
// data.projection is the text that goes out through WriteWkt1, and projection_code is what
// get_Projection builds a new object from. The two must name the same projection, so they are set
// together.
struct Definition {
  ProjectedData data;
  LONG projection_code = 0;
  std::u16string alias, abbreviation, remarks, usage;  // kept, never written out
};

// Reads a unit through its interface into plain data, so the coordinate system keeps no reference
// to the caller's object and later changes to that unit do not reach it. A null unit, a getter
// that fails or data that IsValid rejects gives nothing, which Define reports as E_INVALIDARG.
std::optional<LinearUnitData> UnitDataOf(ILinearUnit* unit) {
  if (!unit) return std::nullopt;
  qm::BString name;
  LinearUnitData data;
  if (FAILED(unit->get_Name(name.put()))) return std::nullopt;
  data.name = std::u16string(name.view());
  if (FAILED(unit->get_MetersPerUnit(&data.meters_per_unit)) || !IsValid(data)) return std::nullopt;
  return data;
}

/// The name and code of one of the stand-in's projections; nothing for another object.
std::optional<std::pair<std::u16string, LONG>> ProjectionOf(IProjection* projection) {
  if (!projection) return std::nullopt;
  qm::BString name;
  LONG code = 0;
  if (FAILED(projection->get_Name(name.put()))) return std::nullopt;
  std::u16string text(name.view());
  // The name and the code must agree with the projection table: "Mercator" with 43004 passes,
  // "Mercator" with 43006 does not. A name the table lacks gives an empty optional, which is
  // unequal to every code, so it is refused by the same test.
  if (FAILED(projection->get_FactoryCode(&code)) || ProjectionCodeOf(text) != code) return std::nullopt;
  return std::make_pair(std::move(text), code);
}

// Reads parameters up to the first null slot or kProjectionParameterSlots, whichever comes first,
// so slots A, B, null, C give two parameters. A null array gives an empty list, which still has to
// pass AreValidParameters.
std::optional<std::vector<ParameterData>> ParametersOf(IProjectionParameter** slots) {
  std::vector<ParameterData> parameters;
  for (int i = 0; slots && i < kProjectionParameterSlots && slots[i]; ++i) {
    qm::BString name;
    ParameterData p;
    if (FAILED(slots[i]->get_Name(name.put()))) return std::nullopt;
    p.name = std::u16string(name.view());
    if (FAILED(slots[i]->get_Value(&p.value))) return std::nullopt;
    parameters.push_back(std::move(p));
  }
  if (!AreValidParameters(parameters)) return std::nullopt;
  return parameters;
}

// The object is either undefined or holds one whole definition. Created by class id it starts
// undefined, and its getters and setters answer E_FAIL until Define succeeds; created by
// MakeProjected it is defined from the start. Every access to definition_ is made under mutex_.
class ProjectedCs final
    : public SpatialReferenceObject<IProjectedCoordinateSystem, IProjectedCoordinateSystemEdit,
                                    IProjectedCoordinateSystemParameters, IProjectedCoordinateSystemHeight,
                                    IProjectedComparison> {
 public:
  ProjectedCs() = default;
  explicit ProjectedCs(Definition definition) : definition_(std::move(definition)) {}

  // ---- IProjectedComparison: a projected system of the same projection text ----
  HRESULT IsSameProjectedSystem(ISpatialReference* other, VARIANT_BOOL* same) override {
    if (!same) return E_POINTER;
    *same = VARIANT_FALSE;
    // The answer is already VARIANT_FALSE here, so a failure inside the guard leaves a definite
    // value. No lock is held around the comparison: Text() takes mutex_ itself, and one thread
    // must not lock a std::mutex twice.
    return platform::Guard([&]() -> HRESULT {
      if (SameKindAndText(other)) *same = VARIANT_TRUE;
      return S_OK;
    });
  }

  // ---- IProjectedCoordinateSystem ----
  HRESULT get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    std::lock_guard lock(mutex_);
    if (!definition_) return E_FAIL;
    return GiveText(definition_->data.name, name);
  }
  // Makes a new projection object from the stored code on each call; it is not the object that was
  // passed to Define. The stored code was matched against the table when the definition was built.
  HRESULT get_Projection(IProjection** projection) override {
    if (!projection) return E_POINTER;
    *projection = nullptr;
    std::lock_guard lock(mutex_);
    if (!definition_) return E_FAIL;
    *projection = MakeProjection(definition_->projection_code).Detach();
    return *projection ? S_OK : E_OUTOFMEMORY;
  }
  // The caller's array must have room for every parameter held. Slots past the last one are left
  // as they were, and no count is returned.
  HRESULT GetParameters(IProjectionParameter** slots) override {
    if (!slots) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (!definition_) return E_FAIL;
    return platform::Guard([&]() -> HRESULT {
      // All objects are made before the first slot is written. If one cannot be made, the ComPtrs
      // release the earlier ones and the caller's slots stay untouched.
      std::vector<ComPtr<IProjectionParameter>> made;
      for (const ParameterData& p : definition_->data.parameters) {
        made.push_back(MakeParameter(p));
        if (!made.back()) return E_OUTOFMEMORY;
      }
      // Detach passes each reference to the caller, who must release it.
      for (size_t i = 0; i < made.size(); ++i) slots[i] = made[i].Detach();
      return S_OK;
    });
  }
  HRESULT get_LinearUnit(ILinearUnit** unit) override {
    if (!unit) return E_POINTER;
    *unit = nullptr;
    std::lock_guard lock(mutex_);
    if (!definition_) return E_FAIL;
    *unit = MakeLinearUnit(definition_->data.unit).Detach();
    return *unit ? S_OK : E_OUTOFMEMORY;
  }

  // ---- IProjectedCoordinateSystemEdit ----
  HRESULT Define(BSTR name, BSTR alias, BSTR abbreviation, BSTR remarks, BSTR usage,
                 IGeographicCoordinateSystem* geographic, ILinearUnit* unit, IProjection* projection,
                 IProjectionParameter** parameters) override {
    return platform::Guard([&]() -> HRESULT {
      // The new definition is built in a local and moved in at the end, so a refused or failed
      // Define leaves the earlier one in force. It also means the caller's objects are queried
      // without mutex_ held.
      Definition d;
      d.data.name = TextOf(name);
      std::optional<GeographicData> geographic_data = GeographicDataOf(geographic);
      std::optional<LinearUnitData> unit_data = UnitDataOf(unit);
      auto projection_data = ProjectionOf(projection);
      auto parameter_data = ParametersOf(parameters);
      // The order of the tests matters: geographic_data must be known to hold a value before it is
      // dereferenced for IsValid. One bad part refuses the whole definition.
      if (!IsValidName(d.data.name) || !geographic_data || !IsValid(*geographic_data) || !unit_data ||
          !projection_data || !parameter_data)
        return E_INVALIDARG;
      d.data.geographic = std::move(*geographic_data);
      d.data.unit = std::move(*unit_data);
      d.data.projection = std::move(projection_data->first);
      d.projection_code = projection_data->second;
      d.data.parameters = std::move(*parameter_data);
      d.alias = TextOf(alias);
      d.abbreviation = TextOf(abbreviation);
      d.remarks = TextOf(remarks);
      d.usage = TextOf(usage);
      // The lock covers just the replacement, so another thread sees either the old definition or
      // the new one, with no mixture of the two.
      std::lock_guard lock(mutex_);
      definition_ = std::move(d);
      return S_OK;
    });
  }

  // ---- IProjectedCoordinateSystemParameters ----
  HRESULT put_CentralMeridian(VARIANT_BOOL, double value) override { return Set(u"Central_Meridian", value); }
  // A setter works only if the projection's parameter list holds its name. With the default list
  // of Mercator, which has no Scale_Factor, put_ScaleFactor answers E_INVALIDARG and changes
  // nothing.
  HRESULT put_LatitudeOfOrigin(double value) override { return Set(u"Latitude_Of_Origin", value); }
  HRESULT put_FalseEasting(double value) override { return Set(u"False_Easting", value); }
  HRESULT put_FalseNorthing(double value) override { return Set(u"False_Northing", value); }
  HRESULT put_StandardParallel1(double value) override { return Set(u"Standard_Parallel_1", value); }
  HRESULT put_StandardParallel2(double value) override { return Set(u"Standard_Parallel_2", value); }
  HRESULT put_ScaleFactor(double value) override { return Set(u"Scale_Factor", value); }
  HRESULT put_LongitudeOfCenter(double value) override { return Set(u"Longitude_Of_Center", value); }
  HRESULT put_LatitudeOfCenter(double value) override { return Set(u"Latitude_Of_Center", value); }

  // ---- IProjectedCoordinateSystemHeight ----
  HRESULT put_Height(double value) override { return Set(u"Height", value); }

 protected:
  // Gives the WKT text of the current definition, or nothing while the object is undefined. It
  // takes mutex_, so it must not be called from code that already holds it.
  std::optional<std::u16string> Text() override {
    std::lock_guard lock(mutex_);
    if (!definition_) return std::nullopt;
    return WriteWkt1(definition_->data);
  }

 private:
  // Changes the value of a parameter that is already in the definition and does not add one. Names
  // are compared exactly, case included, so the literals in the setters must match the spelling
  // used in the projection table. An undefined object answers E_FAIL before the value is looked
  // at.
  HRESULT Set(std::u16string_view parameter, double value) {
    std::lock_guard lock(mutex_);
    if (!definition_) return E_FAIL;
    // NaN and the infinities are refused before the search, so the stored value stays as it was.
    if (!std::isfinite(value)) return E_INVALIDARG;
    for (ParameterData& p : definition_->data.parameters) {
      if (p.name == parameter) {
        p.value = value;
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

  std::mutex mutex_;
  std::optional<Definition> definition_;
};

HRESULT CreateProjectedCs(REFIID iid, void** ppv) { return platform::CreateObject<ProjectedCs>(iid, ppv); }
// The initializer runs during static initialization and ties the class id to the creator; the
// variable exists to make that call happen.
const bool registered = qm::RegisterHostClass(CLSID_ProjectedCoordinateSystem, CreateProjectedCs);

}  // namespace

// Builds a system that is defined from the start, without going through Define. Of the data, only
// the projection name is checked here: one the table lacks gives null, as the code for
// get_Projection could not be found. The rest is copied as given.
ComPtr<ISpatialReference> MakeProjected(const ProjectedData& data) {
  Definition d;
  d.data = data;
  const std::optional<LONG> code = ProjectionCodeOf(data.projection);
  if (!code) return nullptr;
  d.projection_code = *code;
  return platform::MakeObject<ISpatialReference, ProjectedCs>(std::move(d));
}

}  // namespace platform::crs
