// The spatial-reference stand-in: the factory's projections and geographic system, linear
// units, projected systems and their setters, the unknown system and the recorded domain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// NaN serves twice: as a bad input value, and in Take as the preset of an out parameter. It
// compares unequal to every number, itself included, so a getter that returned S_OK without
// writing would fail the later comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A gtest ASSERT macro cannot be used in a function that returns a value, so a failed creation is
// recorded by EXPECT and the pointer is returned as it is.
ComPtr<ISpatialReferenceFactory> Factory() {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  return factory;
}

/// The parameters in a parameter array, released as they are read.
std::vector<std::pair<std::u16string, double>> Take(IProjectionParameter** slots) {
  std::vector<std::pair<std::u16string, double>> out;
  // The loop passes over a null slot and goes on, so the result has the parameters in slot order
  // even if there is a gap between them. The tests compare that order.
  for (int i = 0; i < kProjectionParameterSlots; ++i) {
    if (!slots[i]) continue;
    // Attach takes over the reference the array already holds without adding one, so the parameter
    // is released at the end of this pass.
    const auto parameter = ComPtr<IProjectionParameter>::Attach(slots[i]);
    // The array no longer owns this parameter. Clearing the slot keeps a second read or release of
    // the same array from touching it again.
    slots[i] = nullptr;
    qm::BString name;
    double value = kNaN;
    EXPECT_EQ(parameter->get_Name(name.put()), S_OK);
    EXPECT_EQ(parameter->get_Value(&value), S_OK);
    // The name is copied out of the view because the string that owns it ends with this pass.
    out.emplace_back(std::u16string(name.view()), value);
  }
  return out;
}

// The order is kept, so comparing the result with a list of names checks the sequence as well as
// which names are there.
std::vector<std::u16string> NamesOf(const std::vector<std::pair<std::u16string, double>>& parameters) {
  std::vector<std::u16string> names;
  for (const auto& p : parameters) names.push_back(p.first);
  return names;
}

TEST(SpatialReferenceFactory, ProjectionsByCodeWithTheirDefaultParameters) {
  const std::u16string FE = u"False_Easting", FN = u"False_Northing", CM = u"Central_Meridian",
                       LO = u"Latitude_Of_Origin", SP1 = u"Standard_Parallel_1", SP2 = u"Standard_Parallel_2",
                       SF = u"Scale_Factor", LonC = u"Longitude_Of_Center", LatC = u"Latitude_Of_Center";
  // Each list is in slot order and must match exactly. The order is not uniform: 43041 puts the
  // longitude of center before the latitude, while 43049 puts the latitude first.
  const struct {
    LONG code;
    std::u16string name;
    std::vector<std::u16string> parameters;
  } rows[] = {
      {43007, u"Albers", {FE, FN, CM, LO, SP1, SP2}},
      {43032, u"Azimuthal_Equidistant", {FE, FN, CM, LO}},
      {43033, u"Lambert_Azimuthal_Equal_Area", {FE, FN, CM, LO}},
      {43020, u"Lambert_Conformal_Conic", {FE, FN, CM, LO, SP1, SP2}},
      {43050, u"Stereographic_North_Pole", {FE, FN, CM, LO, SP1}},
      {43051, u"Stereographic_South_Pole", {FE, FN, CM, LO, SP1}},
      {43026, u"Stereographic", {FE, FN, CM, LO, SF}},
      {43006, u"Transverse_Mercator", {FE, FN, CM, LO, SF}},
      {43041, u"Orthographic", {FE, FN, LonC, LatC}},
      {43049, u"Vertical_Near_Side_Perspective", {FE, FN, LatC, LonC, u"Height"}},
      {43034, u"Cylindrical_Equal_Area", {FE, FN, CM, SP1}},
      {43004, u"Mercator", {FE, FN, CM, SP1}},
  };
  const auto factory = Factory();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    ComPtr<IProjection> projection;
    // A failure has to end the test here, because the next lines call through the projection
    // pointer.
    ASSERT_EQ(factory->CreateProjection(row.code, projection.put()), S_OK);
    qm::BString name;
    // Zero is the code of no row, so a getter that writes nothing is caught by the comparison with
    // row.code.
    LONG code = 0;
    projection->get_Name(name.put());
    projection->get_FactoryCode(&code);
    EXPECT_EQ(name.view(), row.name);
    EXPECT_EQ(code, row.code);
    // Take reads all the slots, so those the call leaves unwritten must already be null. A
    // projection with four parameters fills just the first part of the array.
    IProjectionParameter* slots[kProjectionParameterSlots] = {};
    ASSERT_EQ(projection->GetDefaultParameters(slots), S_OK);
    const auto parameters = Take(slots);
    EXPECT_EQ(NamesOf(parameters), row.parameters);
    // Defaults are neutral: a scale factor of 1 and 0 for the rest, standard parallels and height
    // included. For 43026 the values are 0, 0, 0, 0, 1. They are compared exactly, as no
    // arithmetic is expected on them.
    for (const auto& [parameter, value] : parameters) EXPECT_EQ(value, parameter == SF ? 1.0 : 0.0);
  }
  ComPtr<IProjection> none;
  // An unlisted code is refused, and the out pointer must stay null so that a caller cannot
  // mistake the refusal for a projection.
  EXPECT_EQ(factory->CreateProjection(43999, none.put()), E_INVALIDARG);
  EXPECT_FALSE(none);
  // The code is a valid one, so the refusal can come only from the null out pointer.
  EXPECT_EQ(factory->CreateProjection(43004, nullptr), E_POINTER);
}

TEST(SpatialReferenceFactory, AParameterOrderSetByATestHoldsUntilRestored) {
  const auto factory = Factory();
  // A new projection is made at each call, so the names show the order in force at that moment and
  // not one that an earlier object might have kept.
  const auto defaults = [&] {
    ComPtr<IProjection> projection;
    factory->CreateProjection(43004, projection.put());
    IProjectionParameter* slots[kProjectionParameterSlots] = {};
    projection->GetDefaultParameters(slots);
    return NamesOf(Take(slots));
  };
  // These are the four parameters of 43004 in exactly the reverse of their default order, so no
  // position happens to match.
  const std::vector<std::u16string> reordered = {u"Standard_Parallel_1", u"Central_Meridian", u"False_Northing",
                                                 u"False_Easting"};
  platform::SetProjectionParameterOrder(43004, reordered);
  EXPECT_EQ(defaults(), reordered);
  // An empty list restores the default order. The setting belongs to the code and not to a factory
  // object, so leaving it in place would break other tests in the process that expect
  // False_Easting first for 43004.
  platform::SetProjectionParameterOrder(43004, {});
  // The first name is enough to tell the two orders apart, since the reordered list has
  // False_Easting last.
  EXPECT_EQ(defaults().front(), u"False_Easting");
}

TEST(SpatialReferenceFactory, TheGeographicSystemOfCode4326) {
  const auto factory = Factory();
  ComPtr<IGeographicCoordinateSystem> geographic;
  ASSERT_EQ(factory->CreateGeographicCoordinateSystem(4326, geographic.put()), S_OK);
  qm::BString name, unit_name;
  geographic->get_Name(name.put());
  EXPECT_EQ(name.view(), u"GCS_WGS_1984");
  ComPtr<IAngularUnit> unit;
  ASSERT_EQ(geographic->get_AngularUnit(unit.put()), S_OK);
  unit->get_Name(unit_name.put());
  double radians = 0.0;
  unit->get_RadiansPerUnit(&radians);
  EXPECT_EQ(unit_name.view(), u"Degree");
  // The arc cosine of -1 is pi, so a degree is about 0.01745329 radians. EXPECT_DOUBLE_EQ allows a
  // difference of a few units in the last place, which the division may bring.
  EXPECT_DOUBLE_EQ(radians, std::acos(-1.0) / 180.0);
  // Asking for another interface gives an empty pointer when the object does not answer it. That
  // is how the kind of a system is told here.
  EXPECT_TRUE(geographic.As<ISpatialReference>());
  EXPECT_FALSE(geographic.As<IProjectedCoordinateSystem>());

  ComPtr<IGeographicCoordinateSystem> other;
  EXPECT_EQ(factory->CreateGeographicCoordinateSystem(4269, other.put()), E_INVALIDARG);
  EXPECT_FALSE(other);
}

TEST(LinearUnit, DefineRefusesWhatCannotBeAUnit) {
  // The rows pin both limits. A name may be empty or exactly kMaxSpatialReferenceName characters
  // long, but not one more, and the meters must be finite and greater than zero.
  const struct {
    const char* label;
    std::u16string name;
    double meters;
    HRESULT expected;
  } rows[] = {
      {"meters", u"m", 1.0, S_OK},
      {"an empty name", u"", 0.3048, S_OK},
      {"the longest name", std::u16string(kMaxSpatialReferenceName, u'f'), 2.0, S_OK},
      {"a name one longer", std::u16string(kMaxSpatialReferenceName + 1, u'f'), 2.0, E_INVALIDARG},
      {"zero meters", u"m", 0.0, E_INVALIDARG},
      {"negative meters", u"m", -1.0, E_INVALIDARG},
      {"NaN meters", u"m", kNaN, E_INVALIDARG},
      {"infinite meters", u"m", kInf, E_INVALIDARG},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Every row gets a new unit, so what is read after a refusal is the state of a unit that was
    // never defined, not what an earlier row left.
    ComPtr<ILinearUnitEdit> edit;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_LinearUnit, edit.put()), S_OK);
    EXPECT_EQ(edit->Define(qm::BString(row.name).get(), nullptr, nullptr, nullptr, row.meters), row.expected);
    const auto unit = edit.As<ILinearUnit>();
    qm::BString name;
    // The preset of -1 is expected by no row, so a getter that leaves it untouched is noticed.
    double meters = -1.0;
    unit->get_Name(name.put());
    unit->get_MetersPerUnit(&meters);
    // A refusal must record nothing, not even the arguments that were good. The over-long name
    // comes with a valid 2.0 meters, yet the unit still reads as an empty name and 0.
    EXPECT_EQ(name.view(), row.expected == S_OK ? row.name : u"");
    EXPECT_EQ(meters, row.expected == S_OK ? row.meters : 0.0);
  }
}

/// The parts of a projected system, made by the factory.
struct Parts {
  // These members own their references. The raw pointers that the tests pass to Define stay valid
  // as long as the Parts object lives.
  ComPtr<IGeographicCoordinateSystem> geographic;
  ComPtr<ILinearUnit> unit;
  ComPtr<IProjection> projection;
};

// Results are not checked here. An unknown projection code leaves that member empty, and a refused
// meters value leaves the unit undefined; a projected system's Define turns down both with
// E_INVALIDARG.
Parts PartsOf(LONG code, double meters = 1.0) {
  Parts parts;
  const auto factory = Factory();
  factory->CreateGeographicCoordinateSystem(4326, parts.geographic.put());
  factory->CreateProjection(code, parts.projection.put());
  ComPtr<ILinearUnitEdit> edit;
  qm::QmCreateInstance(CLSID_LinearUnit, edit.put());
  edit->Define(qm::BString(u"m").get(), nullptr, nullptr, nullptr, meters);
  // This is a second interface on the same object, and its reference keeps the unit alive after
  // the local edit pointer goes.
  parts.unit = edit.As<ILinearUnit>();
  return parts;
}

// The new system has no parts yet. Until Define succeeds, its getters, setters and text export
// answer E_FAIL.
ComPtr<IProjectedCoordinateSystemEdit> NewProjected() {
  ComPtr<IProjectedCoordinateSystemEdit> edit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_ProjectedCoordinateSystem, edit.put()), S_OK);
  return edit;
}

/// A parameter array holding `parameters` (each made by a projection of the stand-in).
class Slots {
 public:
  explicit Slots(IProjection* projection) { projection->GetDefaultParameters(slots_); }
  // The references that GetDefaultParameters put in the array are given back here. Null slots take
  // the same path and have nothing to release.
  ~Slots() {
    for (IProjectionParameter* slot : slots_) ComPtr<IProjectionParameter>::Attach(slot).reset();
  }
  // The caller borrows the array and must not release the parameters in it, for example by passing
  // it to Take while relying on a copy of its pointers.
  IProjectionParameter** get() { return slots_; }

 private:
  // The destructor treats a slot as either null or owned, so the array must start as nulls in case
  // the projection fills only some of it or none.
  IProjectionParameter* slots_[kProjectionParameterSlots] = {};
};

TEST(ProjectedCoordinateSystem, DefinedThenAdjustedThroughItsSetters) {
  // This projection carries both center parameters and a height but no central meridian or scale
  // factor, so one system can show setters that work and setters that are refused.
  Parts parts = PartsOf(43049);
  const auto edit = NewProjected();
  Slots defaults(parts.projection.get());
  ASSERT_EQ(edit->Define(qm::BString(u"Vertical_Near_Side_Perspective").get(), nullptr, nullptr, nullptr, nullptr,
                         parts.geographic.get(), parts.unit.get(), parts.projection.get(), defaults.get()),
            S_OK);
  // The common setters and the height setter are on separate interfaces of one object, so changes
  // made through either show up in the same GetParameters call below.
  const auto setters = edit.As<IProjectedCoordinateSystemParameters>();
  const auto height = edit.As<IProjectedCoordinateSystemHeight>();
  EXPECT_EQ(setters->put_FalseEasting(1.5), S_OK);
  EXPECT_EQ(setters->put_LatitudeOfCenter(45.0), S_OK);
  EXPECT_EQ(setters->put_LongitudeOfCenter(-75.0), S_OK);
  EXPECT_EQ(height->put_Height(35786000.0), S_OK);
  // Parameters the system does not carry, and values that are no number, change nothing.
  EXPECT_EQ(setters->put_CentralMeridian(VARIANT_FALSE, 9.0), E_INVALIDARG);
  EXPECT_EQ(setters->put_ScaleFactor(0.5), E_INVALIDARG);
  // The system does carry False_Northing, so it is the NaN that is refused. The expected list
  // below still has 0.0 for it.
  EXPECT_EQ(setters->put_FalseNorthing(kNaN), E_INVALIDARG);
  EXPECT_EQ(height->put_Height(kInf), E_INVALIDARG);

  const auto projected = edit.As<IProjectedCoordinateSystem>();
  IProjectionParameter* slots[kProjectionParameterSlots] = {};
  ASSERT_EQ(projected->GetParameters(slots), S_OK);
  // The parameters stay in the slot order of the array given to Define, and the setters change
  // values in place. The order in which the setters are called plays no part.
  const std::vector<std::pair<std::u16string, double>> expected = {{u"False_Easting", 1.5},
                                                                   {u"False_Northing", 0.0},
                                                                   {u"Latitude_Of_Center", 45.0},
                                                                   {u"Longitude_Of_Center", -75.0},
                                                                   {u"Height", 35786000.0}};
  EXPECT_EQ(Take(slots), expected);

  qm::BString name;
  projected->get_Name(name.put());
  EXPECT_EQ(name.view(), u"Vertical_Near_Side_Perspective");
  ComPtr<IProjection> projection;
  ASSERT_EQ(projected->get_Projection(projection.put()), S_OK);
  LONG code = 0;
  projection->get_FactoryCode(&code);
  EXPECT_EQ(code, 43049);
  ComPtr<ILinearUnit> unit;
  ASSERT_EQ(projected->get_LinearUnit(unit.put()), S_OK);
  EXPECT_FALSE(edit.As<IUnknownCoordinateSystem>());
  EXPECT_FALSE(edit.As<IGeographicCoordinateSystem>());
}

TEST(ProjectedCoordinateSystem, BeforeDefineItAnswersEFail) {
  const auto edit = NewProjected();
  const auto projected = edit.As<IProjectedCoordinateSystem>();
  IProjectionParameter* slots[kProjectionParameterSlots] = {};
  EXPECT_EQ(projected->GetParameters(slots), E_FAIL);
  ComPtr<IProjection> projection;
  EXPECT_EQ(projected->get_Projection(projection.put()), E_FAIL);
  // The answer is E_FAIL and not the E_INVALIDARG that a defined system gives for a parameter it
  // lacks, so the two states can be told apart.
  EXPECT_EQ(edit.As<IProjectedCoordinateSystemParameters>()->put_FalseEasting(1.0), E_FAIL);
  qm::BString text;
  EXPECT_EQ(edit.As<IProjectionTextExport>()->ExportToText(text.put(), nullptr), E_FAIL);
  // A failed export leaves a null string, unlike the unknown system, whose successful export gives
  // a string that is empty but not null.
  EXPECT_EQ(text.get(), nullptr);
}

TEST(ProjectedCoordinateSystem, DefineRefusesMissingOrBrokenParts) {
  const Parts good = PartsOf(43004);
  // This unit is created but not defined. It must outlive the table below, which holds a raw
  // pointer to it.
  ComPtr<ILinearUnitEdit> undefined_unit;
  qm::QmCreateInstance(CLSID_LinearUnit, undefined_unit.put());

  // Each row spoils one argument and keeps the rest good, so a refusal points to that argument.
  const struct {
    const char* label;
    IGeographicCoordinateSystem* geographic;
    ILinearUnit* unit;
    IProjection* projection;
    std::u16string name;
  } rows[] = {
      {"no geographic system", nullptr, good.unit.get(), good.projection.get(), u"p"},
      {"no unit", good.geographic.get(), nullptr, good.projection.get(), u"p"},
      {"an undefined unit", good.geographic.get(), undefined_unit.As<ILinearUnit>().get(), good.projection.get(), u"p"},
      {"no projection", good.geographic.get(), good.unit.get(), nullptr, u"p"},
      {"an over-long name", good.geographic.get(), good.unit.get(), good.projection.get(),
       std::u16string(kMaxSpatialReferenceName + 1, u'p')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto edit = NewProjected();
    // The null parameter array is not the reason for the refusal; the last case of this test
    // passes one too and succeeds.
    EXPECT_EQ(edit->Define(qm::BString(row.name).get(), nullptr, nullptr, nullptr, nullptr, row.geographic, row.unit,
                           row.projection, nullptr),
              E_INVALIDARG);
    qm::BString text;
    // A refused Define must leave the system as undefined as a new one, so the export still fails.
    EXPECT_EQ(edit.As<IProjectionTextExport>()->ExportToText(text.put(), nullptr), E_FAIL);
  }

  // Two parameters of one name.
  Slots first(good.projection.get()), second(good.projection.get());
  // Slot 0 of both arrays is False_Easting, held by two sets obtained separately, so it is the
  // repeated name that is refused. The pointers are borrowed: first and second release them, and
  // this array must not.
  IProjectionParameter* doubled[kProjectionParameterSlots] = {first.get()[0], second.get()[0]};
  EXPECT_EQ(NewProjected()->Define(qm::BString(u"p").get(), nullptr, nullptr, nullptr, nullptr, good.geographic.get(),
                                   good.unit.get(), good.projection.get(), doubled),
            E_INVALIDARG);
  // No parameters at all is a definition.
  EXPECT_EQ(NewProjected()->Define(qm::BString(u"p").get(), nullptr, nullptr, nullptr, nullptr, good.geographic.get(),
                                   good.unit.get(), good.projection.get(), nullptr),
            S_OK);
}

TEST(UnknownCoordinateSystem, ExportsAnEmptyTextAndRecordsItsSettings) {
  ComPtr<ISpatialReference> unknown;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown.put()), S_OK);
  EXPECT_TRUE(unknown.As<IUnknownCoordinateSystem>());
  EXPECT_FALSE(unknown.As<IProjectedCoordinateSystem>());
  qm::BString text;
  LONG length = -1;
  ASSERT_EQ(unknown.As<IProjectionTextExport>()->ExportToText(text.put(), &length), S_OK);
  // Null and empty differ here: the export hands out a real string of length 0.
  EXPECT_NE(text.get(), nullptr);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(length, 0);

  double d[4];
  // With no domain set the call answers S_FALSE, yet it still writes NaN. Callers have to look at
  // the result code, since a test for failure alone does not catch S_FALSE.
  EXPECT_EQ(unknown->GetDomain(&d[0], &d[1], &d[2], &d[3]), S_FALSE);
  EXPECT_TRUE(std::isnan(d[0]));
  // Recorded as given, not checked: a domain whose minimum exceeds its maximum is kept too.
  EXPECT_EQ(unknown->SetDomain(-1e6, 1e7, 5.0, -5.0), S_OK);
  EXPECT_EQ(unknown->SetSettingPair2(1.0, 2.0), S_OK);
  EXPECT_EQ(unknown->GetDomain(&d[0], &d[1], &d[2], &d[3]), S_OK);
  EXPECT_EQ(d[0], -1e6);
  EXPECT_EQ(d[1], 1e7);
  EXPECT_EQ(d[2], 5.0);
  EXPECT_EQ(d[3], -5.0);
  double first = 0.0, second = 0.0;
  // The two pairs are recorded separately. Setting the second leaves the first unset, so it still
  // answers S_FALSE.
  EXPECT_EQ(unknown->GetSettingPair1(&first, &second), S_FALSE);
  EXPECT_EQ(unknown->GetSettingPair2(&first, &second), S_OK);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(second, 2.0);
  EXPECT_EQ(unknown->GetDomain(nullptr, &d[1], &d[2], &d[3]), E_POINTER);

  ComPtr<ISpatialReference> read;
  // The empty text does not read back: the factory refuses what the unknown system exports and
  // leaves the out pointer null.
  EXPECT_EQ(Factory()->CreateFromText(text.get(), read.put(), nullptr), E_INVALIDARG);
  EXPECT_FALSE(read);
}

}  // namespace
