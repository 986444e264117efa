// GetSpatialReference through the workspace: every projected row of the grid-mapping table
// from generated CF attributes, the projection text of a variable, geographic grids, the
// unknown system and the host's message for the mappings it cannot draw.
#include <gtest/gtest.h>

#include <cfloat>

#include "crs/crs_fixture.h"
#include "crs/projected_rows.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;
using Kind = SystemSummary::Kind;

// In the order in which GetDomain fills its four arguments, so that index i of the array read back
// matches index i here.
constexpr double kDomain[4] = {-1000000.0, 10000000.0, -1000000.0, 10000000.0};

// Checks the domain and the two setting pairs as one group: either all three getters answer S_OK,
// or all three answer S_FALSE because nothing was set. `applied` chooses which of the two is
// expected.
void ExpectFinalSettings(ISpatialReference* reference, bool applied) {
  double d[4] = {};
  EXPECT_EQ(reference->GetDomain(&d[0], &d[1], &d[2], &d[3]), applied ? S_OK : S_FALSE);
  double first = 0.0, second = 0.0;
  EXPECT_EQ(reference->GetSettingPair1(&first, &second), applied ? S_OK : S_FALSE);
  EXPECT_EQ(reference->GetSettingPair2(&first, &second), applied ? S_OK : S_FALSE);
  // With S_FALSE there are no values to compare.
  if (!applied) return;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], kDomain[i]) << i;
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(second, 1.0);
}

/// The system of "data" in a grid written from `grid`.
ComPtr<ISpatialReference> ReadGrid(const GridDefinition& grid, HRESULT* hr = nullptr, IAuxObject* aux = nullptr) {
  // The directory is local to this call, so the reference has to stay usable after it is gone.
  // Tests that read one file several times write it into a directory of their own instead.
  TempDir dir;
  WriteGrid(dir / "grid.nc", grid);
  return SpatialReferenceOf(dir / "grid.nc", "data", "x", "y", hr, aux);
}

// Sets units and nothing else, neither standard names nor a grid mapping, so the units alone have
// to lead to the geographic system.
GridDefinition GeographicGrid() {
  GridDefinition grid;
  grid.x_attributes = {{"units", std::string("degrees_east")}};
  grid.y_attributes = {{"units", std::string("degrees_north")}};
  return grid;
}

TEST(SpatialReference, EveryProjectedRowFromItsCfAttributes) {
  for (const ProjectedRow& row : ProjectedRows()) {
    SCOPED_TRACE(row.label);
    HRESULT hr = E_FAIL;
    const auto reference = ReadGrid(ProjectedGrid(row.grid_mapping_name, row.attributes), &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(reference);
    const SystemSummary s = Summarize(reference.get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    EXPECT_EQ(s.name, row.projection);
    EXPECT_EQ(s.projection, row.projection);
    EXPECT_EQ(s.factory_code, row.factory_code);
    // Compares the whole list, so a missing, additional or reordered parameter fails as well as a
    // wrong value.
    EXPECT_EQ(s.parameters, row.parameters);
    EXPECT_EQ(s.unit, u"m");
    EXPECT_EQ(s.unit_factor, 1.0);
    // Every projected system sits on the geographic system of code 4326.
    EXPECT_NE(s.text.find(u"GEOGCS[\"GCS_WGS_1984\""), std::u16string::npos);
    // A system built from the attributes carries the domain and both pairs, unlike one taken from
    // a stored projection text.
    ExpectFinalSettings(reference.get(), true);
  }
}

TEST(SpatialReference, LinearUnitFromMetersPerUnit) {
  GridDefinition grid = ProjectedGrid("transverse_mercator", {});
  // The tests change these attributes by position: ProjectedGrid puts the units first among the x
  // attributes and meters_per_unit second among those of the mapping. A change of that order in
  // the fixture would make them overwrite something else.
  grid.x_attributes[0].value = std::string("US survey foot");
  grid.mapping_attributes[1].value = 0.30480060960121924;
  const SystemSummary s = Summarize(ReadGrid(grid).get());
  ASSERT_EQ(s.kind, Kind::kProjected);
  EXPECT_EQ(s.unit, u"US survey foot");
  // The factor is stored as a double and must come back unchanged, hence the exact comparison.
  EXPECT_EQ(s.unit_factor, 0.30480060960121924);
}

TEST(SpatialReference, MetersPerUnitOfTheVariableNamedLikeTheGridMapping) {
  // The grid-mapping variable is "crs"; meters_per_unit is read of "transverse_mercator".
  GridDefinition grid = ProjectedGrid("transverse_mercator", {});
  grid.mapping_variable = "crs";
  grid.mapping_attributes.erase(grid.mapping_attributes.begin() + 1);
  grid.x_attributes[0].value = std::string("km");
  grid.other_variables["transverse_mercator"] = {{"meters_per_unit", 1000.0}};
  const SystemSummary s = Summarize(ReadGrid(grid).get());
  ASSERT_EQ(s.kind, Kind::kProjected);
  EXPECT_EQ(s.unit, u"km");
  EXPECT_EQ(s.unit_factor, 1000.0);
}

TEST(SpatialReference, MetersPerUnitFromTheUnitsText) {
  // Without meters_per_unit the factor is derived from the units text. "Meter" gives 1.0 just as
  // "m" does, so the spelling may vary.
  const struct {
    const char* units;
    double meters;
  } rows[] = {{"m", 1.0}, {"Meter", 1.0}, {"km", 1000.0}, {"ft", 0.3048}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.units);
    GridDefinition grid = ProjectedGrid("transverse_mercator", {});
    grid.mapping_attributes.erase(grid.mapping_attributes.begin() + 1);  // no meters_per_unit
    grid.x_attributes[0].value = std::string(row.units);
    const SystemSummary s = Summarize(ReadGrid(grid).get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    // The unit keeps the text as the file has it: "Meter" stays "Meter" although its factor is
    // that of "m".
    EXPECT_EQ(s.unit, qm::Utf8ToUtf16(row.units));
    EXPECT_DOUBLE_EQ(s.unit_factor, row.meters);
  }
}

TEST(SpatialReference, ParameterValuesOfEveryAttributeType) {
  // false_easting as the grid-mapping variable holds it: numbers of every width convert, a
  // text that is one number converts, anything else leaves the row's default.
  const struct {
    const char* label;
    AttributeValue value;
    // The 64-bit row shows the rounding: 9007199254740993 is 2^53 + 1, which no double can hold,
    // so it becomes 9007199254740992. Among the texts, blanks around the number are accepted, but
    // "500000 m" has something left after the number and so gives the default 0.0.
    double expected;
  } rows[] = {
      {"double", 500000.5, 500000.5},
      {"float", 0.25f, 0.25},
      {"int", -7, -7.0},
      {"64-bit integer", 9007199254740993LL, 9007199254740992.0},
      {"text of one number", std::string(" 500000 "), 500000.0},
      {"text of an exponent", std::string("5e5"), 500000.0},
      {"text that is no number", std::string("500000 m"), 0.0},
      {"empty text", std::string(""), 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const SystemSummary s =
        Summarize(ReadGrid(ProjectedGrid("transverse_mercator", {{"false_easting", row.value}})).get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    // Exact comparison is possible because every expected value is itself representable: 0.25f,
    // for instance, widens to exactly 0.25.
    EXPECT_EQ(ParameterOf(s, u"False_Easting"), row.expected);
    EXPECT_EQ(ParameterOf(s, u"Scale_Factor"), 1.0);  // the default text of its triple
  }
}

TEST(SpatialReference, MetersPerUnitOfEveryAttributeType) {
  // meters_per_unit converts as a parameter does; a value that is no number falls back to the
  // canonical form of the x units ("km": 1000).
  const struct {
    const char* label;
    AttributeValue value;
    double expected;
  } rows[] = {
      {"double", 0.3048, 0.3048},
      {"64-bit integer", 1000LL, 1000.0},
      {"text of one number", std::string("0.5"), 0.5},
      {"text that is no number", std::string("one metre"), 1000.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    GridDefinition grid = ProjectedGrid("transverse_mercator", {});
    grid.mapping_attributes[1].value = row.value;
    // The units stay "km" in every row, so the result shows which source was used: the text "0.5"
    // converts and gives 0.5, while "one metre" does not and leaves the 1000 of the units.
    grid.x_attributes[0].value = std::string("km");
    const SystemSummary s = Summarize(ReadGrid(grid).get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    EXPECT_EQ(s.unit_factor, row.expected);
  }
}

TEST(SpatialReference, StandardParallels) {
  const struct {
    const char* label;
    std::string grid_mapping_name;
    // The attribute may be a scalar, a vector or a text. A single value in any of these forms
    // fills both parallels, so 33.0 gives 33 and 33; two values are assigned in order, so {33.0,
    // 45.0} gives 33 and 45.
    AttributeValue parallels;
    double first, second;
  } rows[] = {
      {"conic with one value", "lambert_conformal_conic", 33.0, 33.0, 33.0},
      {"conic with two values", "lambert_conformal_conic", std::vector<double>{33.0, 45.0}, 33.0, 45.0},
      {"albers with one value", "albers_conical_equal_area", std::vector<double>{29.5}, 29.5, 29.5},
      {"conic with a text value", "lambert_conformal_conic", std::string("25"), 25.0, 25.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const SystemSummary s =
        Summarize(ReadGrid(ProjectedGrid(row.grid_mapping_name, {{"standard_parallel", row.parallels}})).get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    EXPECT_EQ(ParameterOf(s, u"Standard_Parallel_1"), row.first);
    EXPECT_EQ(ParameterOf(s, u"Standard_Parallel_2"), row.second);
  }
}

TEST(SpatialReference, ASingleParallelServesBothWhateverTheParameterOrder) {
  // The host lists the second parallel before the first: the second still takes the first's value.
  platform::SetProjectionParameterOrder(43020, {u"Standard_Parallel_2", u"Standard_Parallel_1", u"False_Easting",
                                                u"False_Northing", u"Central_Meridian", u"Latitude_Of_Origin"});
  const SystemSummary one =
      Summarize(ReadGrid(ProjectedGrid("lambert_conformal_conic", {{"standard_parallel", 33.0}})).get());
  const SystemSummary none = Summarize(ReadGrid(ProjectedGrid("lambert_conformal_conic", {})).get());
  // The order is set on the host and outlives this test, so it is put back before the first
  // ASSERT. An assertion failing earlier would return from the test and leave the changed order to
  // the tests that follow.
  platform::SetProjectionParameterOrder(43020, {});
  ASSERT_EQ(one.kind, Kind::kProjected);
  // Proves that the changed order was in force when the system was built; without this the checks
  // below could pass on the usual order.
  EXPECT_EQ(one.parameters.front().first, u"Standard_Parallel_2");
  EXPECT_EQ(ParameterOf(one, u"Standard_Parallel_1"), 33.0);
  EXPECT_EQ(ParameterOf(one, u"Standard_Parallel_2"), 33.0);
  // Without the attribute both take the first parallel's default.
  EXPECT_EQ(ParameterOf(none, u"Standard_Parallel_1"), 0.0);
  EXPECT_EQ(ParameterOf(none, u"Standard_Parallel_2"), 0.0);
}

TEST(SpatialReference, PolarCentralMeridianFallsBackToTheLongitudeOfOrigin) {
  const struct {
    const char* label;
    std::vector<Attribute> attributes;
    // The straight vertical longitude is preferred, then the longitude of origin, then 0.0: with
    // 20.0 and -45.0 both present the result is 20.0, and with -45.0 alone it is -45.0.
    double central_meridian;
  } rows[] = {
      {"only the longitude of origin", {{"standard_parallel", 70.0}, {"longitude_of_projection_origin", -45.0}}, -45.0},
      {"the straight vertical longitude wins",
       {{"standard_parallel", 70.0},
        {"straight_vertical_longitude_from_pole", 20.0},
        {"longitude_of_projection_origin", -45.0}},
       20.0},
      {"neither", {{"standard_parallel", 70.0}}, 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const SystemSummary s = Summarize(ReadGrid(ProjectedGrid("polar_stereographic", row.attributes)).get());
    ASSERT_EQ(s.kind, Kind::kProjected);
    // The rows give a standard parallel of 70 and no latitude of origin, and that is enough to
    // choose the northern projection.
    EXPECT_EQ(s.projection, u"Stereographic_North_Pole");
    EXPECT_EQ(ParameterOf(s, u"Central_Meridian"), row.central_meridian);
  }
}

TEST(SpatialReference, LongitudeAndLatitudeGiveTheGeographicSystem) {
  HRESULT hr = E_FAIL;
  const auto reference = ReadGrid(GeographicGrid(), &hr);
  EXPECT_EQ(hr, S_OK);
  const SystemSummary s = Summarize(reference.get());
  ASSERT_EQ(s.kind, Kind::kGeographic);
  EXPECT_EQ(s.name, u"GCS_WGS_1984");
  EXPECT_EQ(s.unit, u"Degree");
  // For a geographic system the factor is radians per unit, not meters: one degree is pi / 180,
  // about 0.01745. The comparison allows for the last bits of that division.
  EXPECT_DOUBLE_EQ(s.unit_factor, 3.14159265358979323846 / 180.0);
  ExpectFinalSettings(reference.get(), true);
}

TEST(SpatialReference, TheUnknownSystemWhenNothingBetterCanBeMade) {
  // Meters on both axes and no grid mapping set, so neither the geographic nor the projected
  // branch has anything to work with.
  const auto geographic_units = [] {
    GridDefinition grid;
    grid.x_attributes = {{"units", std::string("m")}};
    grid.y_attributes = {{"units", std::string("m")}};
    return grid;
  };
  // Takes the grid by value and removes the attribute by name, from x only; y keeps its own.
  const auto without = [](GridDefinition grid, const std::string& attribute) {
    std::erase_if(grid.x_attributes, [&](const Attribute& a) { return a.name == attribute; });
    return grid;
  };
  // Replaces the units, which come first among the x attributes. The value may be of any attribute
  // type, so a row can store a number where a text belongs.
  const auto with_x_units = [](GridDefinition grid, AttributeValue units) {
    grid.x_attributes[0].value = std::move(units);
    return grid;
  };
  // Overwrites meters_per_unit, the second mapping attribute. Zero and negative factors make no
  // linear unit.
  const auto bad_unit = [](GridDefinition grid, double meters) {
    grid.mapping_attributes[1].value = meters;
    return grid;
  };
  const struct {
    const char* label;
    GridDefinition grid;
    // Tells the two ways to the unknown system apart. It gets the domain and pairs when no branch
    // took the grid, as for "sinusoidal", and goes without them when the projected branch took the
    // grid and then had to give up, as for a unit of zero meters.
    bool settings;
  } rows[] = {
      {"no grid mapping and no geographic units", geographic_units(), true},
      {"a grid mapping no row knows", ProjectedGrid("sinusoidal", {}), true},
      {"projection coordinates of another kind",
       [] {
         GridDefinition s = ProjectedGrid("transverse_mercator", {});
         s.x_attributes[1].value = std::string("grid_longitude");
         return s;
       }(),
       true},
      // Every ending of the projected branch leaves the unknown system as it was made.
      {"an x variable without units", without(ProjectedGrid("transverse_mercator", {}), "units"), false},
      {"units that are no text", with_x_units(ProjectedGrid("transverse_mercator", {}), 1.0), false},
      {"a linear unit of zero meters", bad_unit(ProjectedGrid("transverse_mercator", {}), 0.0), false},
      {"a linear unit of negative meters", bad_unit(ProjectedGrid("transverse_mercator", {}), -1.0), false},
      {"an over-long units text", with_x_units(ProjectedGrid("transverse_mercator", {}), std::string(300, 'm')), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = E_FAIL;
    const auto reference = ReadGrid(row.grid, &hr);
    // An unusable grid is no error to the caller: the call succeeds and hands out a reference.
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(reference);
    const SystemSummary s = Summarize(reference.get());
    EXPECT_EQ(s.kind, Kind::kUnknown);
    EXPECT_TRUE(s.text.empty());
    ExpectFinalSettings(reference.get(), row.settings);
  }
}

TEST(SpatialReference, ProjectionTextOfTheVariableWins) {
  // Systems' own texts, stored with a variable whose grid mapping says otherwise.
  const std::u16string projected =
      Summarize(ReadGrid(ProjectedGrid("lambert_conformal_conic", {{"standard_parallel", 33.0}})).get()).text;
  const std::u16string geographic = Summarize(ReadGrid(GeographicGrid()).get()).text;
  // Empty texts would send the first two rows down the fallback path, and the test would no longer
  // show that a stored text is preferred.
  ASSERT_FALSE(projected.empty());
  ASSERT_FALSE(geographic.empty());

  const struct {
    const char* label;
    std::u16string stored;
    Kind kind;
    std::u16string projection;
    // False where the stored text made the system, true where the text was unusable and the grid
    // mapping made it.
    bool settings;
  } rows[] = {
      // Taken as it is: no domain is set on it.
      {"a projected system's text", projected, Kind::kProjected, u"Lambert_Conformal_Conic", false},
      {"the geographic system's text", geographic, Kind::kGeographic, u"", false},
      {"one character", u"P", Kind::kProjected, u"Transverse_Mercator", true},
      {"a text the factory refuses", u"PROJCS[\"broken\"", Kind::kProjected, u"Transverse_Mercator", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The mapping says transverse_mercator in every row, so the projection name shows which source
    // was used: Lambert_Conformal_Conic can come only from the stored text, Transverse_Mercator
    // only from the mapping.
    GridDefinition grid = ProjectedGrid("transverse_mercator", {});
    // The text is an attribute of the data variable, not of the grid-mapping variable.
    grid.data_attributes = {{"vexo_pe_string", qm::Utf16ToUtf8(row.stored)}};
    HRESULT hr = E_FAIL;
    const auto reference = ReadGrid(grid, &hr);
    EXPECT_EQ(hr, S_OK);
    const SystemSummary s = Summarize(reference.get());
    EXPECT_EQ(s.kind, row.kind);
    EXPECT_EQ(s.projection, row.projection);
    ExpectFinalSettings(reference.get(), row.settings);
    if (!row.settings) {
      // A system made from a text must give back the same text, character for character.
      EXPECT_EQ(s.text, row.stored);
    }
  }
}

TEST(SpatialReference, UnsupportedMappingsAddOneMessage) {
  // The scale factor decides: at 0.5 mercator ends as the unknown system with a message, while
  // SupportedMappingsAddNoMessage uses 1.0 and expects none.
  const auto mercator_at = [](double scale, std::vector<Attribute> data) {
    GridDefinition grid = ProjectedGrid("mercator", {{"scale_factor_at_projection_origin", scale}});
    grid.data_attributes = std::move(data);
    return grid;
  };
  const auto rotated = [](std::vector<Attribute> data) {
    GridDefinition grid = ProjectedGrid("rotated_latitude_longitude", {{"grid_north_pole_latitude", 39.25}});
    // Replaces the attributes that ProjectedGrid gave x and y, since a rotated pole has its own
    // standard names and units in degrees.
    grid.x_attributes = {{"units", std::string("degrees")}, {"standard_name", std::string("grid_longitude")}};
    grid.y_attributes = {{"units", std::string("degrees")}, {"standard_name", std::string("grid_latitude")}};
    grid.data_attributes = std::move(data);
    return grid;
  };
  const struct {
    const char* label;
    GridDefinition grid;
    // The first text is the grid mapping name. The second is the units of the data variable, or
    // "Unknown" if they are absent or not a text, as with the number 3.0.
    std::u16string first_text, second_text;
  } rows[] = {
      {"mercator at 0.5, data without units", mercator_at(0.5, {}), u"mercator", u"Unknown"},
      {"mercator with units that are no text", mercator_at(0.5, {{"units", 3.0}}), u"mercator", u"Unknown"},
      {"cylindrical equal area at 2",
       [] {
         GridDefinition s =
             ProjectedGrid("lambert_cylindrical_equal_area", {{"scale_factor_at_projection_origin", 2.0}});
         s.data_attributes = {{"units", std::string("mm")}};
         return s;
       }(),
       u"lambert_cylindrical_equal_area", u"mm"},
      {"rotated pole, data in K", rotated({{"units", std::string("K")}}), u"rotated_latitude_longitude", u"K"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    WriteGrid(dir / "grid.nc", row.grid);
    // Made once for both calls of the loop below, because the second call has to meet the entry
    // left by the first.
    ComPtr<IAuxObject> aux;
    ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
    for (int call = 0; call < 2; ++call) {
      SCOPED_TRACE(call);
      HRESULT hr = E_FAIL;
      const auto reference = SpatialReferenceOf(dir / "grid.nc", "data", "x", "y", &hr, aux.get());
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(Summarize(reference.get()).kind, Kind::kUnknown);
      ExpectFinalSettings(reference.get(), true);
      // A second call finds the entry and adds none.
      const std::vector<AuxEntry> entries = EntriesOf(aux.get());
      // Asserted because the next lines read element 0.
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].code, 1391);
      EXPECT_EQ(entries[0].text, row.first_text);
      EXPECT_EQ(entries[0].second_text, row.second_text);
    }
  }
}

TEST(SpatialReference, TheMessageGoesToTheServiceWithoutAnAuxiliaryObject) {
  // The record is shared by all tests in the process, so messages left by earlier ones must go
  // before the count below.
  platform::ClearRecordedMessages();
  HRESULT hr = E_FAIL;
  // No auxiliary object is passed, which leaves the message service as the place for the message.
  const auto reference = ReadGrid(ProjectedGrid("mercator", {{"scale_factor_at_projection_origin", 0.5}}), &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(Summarize(reference.get()).kind, Kind::kUnknown);
  const auto messages = platform::RecordedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].category, 50);
  EXPECT_EQ(messages[0].code, 1391);
  EXPECT_EQ(messages[0].text, u"mercator");
  EXPECT_EQ(messages[0].second_text, u"Unknown");
  // Leaves an empty record for the tests that follow.
  platform::ClearRecordedMessages();
}

TEST(SpatialReference, SupportedMappingsAddNoMessage) {
  // Both calls below share this object, so a message from either would show in the one check at
  // the end.
  ComPtr<IAuxObject> aux;
  ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
  ReadGrid(ProjectedGrid("mercator", {{"scale_factor_at_projection_origin", 1.0}}), nullptr, aux.get());
  ReadGrid(ProjectedGrid("transverse_mercator", {}), nullptr, aux.get());
  EXPECT_TRUE(EntriesOf(aux.get()).empty());
}

TEST(SpatialReference, Failures) {
  TempDir dir;
  WriteGrid(dir / "grid.nc", ProjectedGrid("transverse_mercator", {}));
  // One workspace serves the calls on the existing file, so each failure below must leave it able
  // to answer the next call.
  auto workspace = NewWorkspace(dir / "grid.nc").As<INetCDFWorkspace>();
  // A null result pointer is refused with E_POINTER.
  EXPECT_EQ(workspace->GetSpatialReference(Bstr(std::string("data")).get(), Bstr(std::string("x")).get(),
                                           Bstr(std::string("y")).get(), nullptr),
            E_POINTER);

  // The unknown system that every answer falls back on cannot be made.
  qm::InjectCreateFailure(CLSID_UnknownCoordinateSystem, E_OUTOFMEMORY);
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(workspace->GetSpatialReference(Bstr(std::string("data")).get(), Bstr(std::string("x")).get(),
                                           Bstr(std::string("y")).get(), reference.put()),
            E_OUTOFMEMORY);
  // After a failed call the caller's pointer stays empty.
  EXPECT_FALSE(reference);
  // Injected failures last until they are cleared. With this one still active, the calls below
  // could not make the unknown system they expect.
  qm::ClearInjectedFailures();

  // A host object of the projected branch that cannot be made ends it with the unknown system.
  for (const CLSID& clsid : {CLSID_ProjectedCoordinateSystem, CLSID_LinearUnit, CLSID_SpatialReferenceFactory}) {
    // One class fails at a time and is cleared at the end of the round, so each of the three is
    // shown to be enough to end the branch.
    qm::InjectCreateFailure(clsid, E_OUTOFMEMORY);
    // These failures are absorbed: the call returns S_OK, whereas a failure to make the unknown
    // system itself is passed on as E_OUTOFMEMORY.
    EXPECT_EQ(workspace->GetSpatialReference(Bstr(std::string("data")).get(), Bstr(std::string("x")).get(),
                                             Bstr(std::string("y")).get(), reference.put()),
              S_OK);
    EXPECT_EQ(Summarize(reference.get()).kind, Kind::kUnknown);
    qm::ClearInjectedFailures();
  }

  // A file that cannot be opened gives nothing to read: the unknown system.
  auto missing = NewWorkspace(dir / "missing.nc").As<INetCDFWorkspace>();
  EXPECT_EQ(missing->GetSpatialReference(Bstr(std::string("data")).get(), Bstr(std::string("x")).get(),
                                         Bstr(std::string("y")).get(), reference.put()),
            S_OK);
  EXPECT_EQ(Summarize(reference.get()).kind, Kind::kUnknown);
}

TEST(SpatialReference, EmptyNamesReadNoGlobalAttributes) {
  // Global attributes that look like a coordinate variable's are not read for an empty name.
  TempDir dir;
  // The stored text describes a geographic system, so reading the global attributes for the empty
  // variable name would give kGeographic. In the raw string the backslashes reach ncgen untouched,
  // and it is ncgen that turns each escaped quote into a plain one.
  Ncgen(R"(netcdf g {
dimensions: x = 2 ;
variables:
  float data(x) ;
// global attributes:
  :units = "degrees_east" ;
  :vexo_pe_string = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]" ;
}
)",
        dir / "g.nc");
  EXPECT_EQ(Summarize(SpatialReferenceOf(dir / "g.nc", "", "", "").get()).kind, Kind::kUnknown);
}

}  // namespace
