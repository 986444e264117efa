// The grid-mapping table's lookups: one row as a string array, a host projection back to its
// CF name, and the release of a parameter array.
#include <gtest/gtest.h>

#include <atomic>

#include "com/object.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"
#include "win/heap.h"
#include "workspace/list_helpers.h"

namespace {

using namespace nimbara::test;

// Names yields UTF-8 strings; they are converted back so that they compare directly with the u""
// literals of the tables.
std::vector<std::u16string> Elements(IStringArray* array) {
  std::vector<std::u16string> out;
  for (const std::string& text : Names(array)) out.push_back(qm::Utf8ToUtf16(text));
  return out;
}

// A row comes back flat: CF name, projection name and code at 0 to 2, then triples of CF
// attribute, host parameter and default. Triple k starts at 3 + 3k, so index 8 is the default of
// the second triple, and five triples make 18 elements. The capitals case shows that the answer
// carries the table's spelling, not the caller's.
TEST(GetProjectionRow, FindsTheFirstMatchingRowWithoutRegardToCase) {
  const struct {
    const char* label;
    std::u16string grid_mapping_name, projection;
    size_t elements;
    // Holds just the elements that tell this row from similar ones; the others are not compared.
    std::vector<std::pair<size_t, std::u16string>> expected;  // element index -> text
  } rows[] = {
      {"row 5 in capitals",
       u"POLAR_STEREOGRAPHIC",
       u"STEREOGRAPHIC_SOUTH_POLE",
       18,
       {{0, u"polar_stereographic"},
        {1, u"Stereographic_South_Pole"},
        {2, u"43051"},
        {3, u"straight_vertical_longitude_from_pole"},
        {4, u"Central_Meridian"},
        {5, u"0.0"}}},
      {"row 5 in small letters",
       u"polar_stereographic",
       u"stereographic_south_pole",
       18,
       {{0, u"polar_stereographic"}, {1, u"Stereographic_South_Pole"}, {2, u"43051"}}},
      {"stereographic finds row 7, not row 6",
       u"stereographic",
       u"Stereographic",
       18,
       {{0, u"stereographic"}, {2, u"43026"}, {3, u"longitude_of_projection_origin"}, {8, u"0.0"}}},
      {"polar stereographic with Stereographic is row 6",
       u"polar_stereographic",
       u"Stereographic",
       18,
       {{3, u"straight_vertical_longitude_from_pole"},
        {6, u"latitude_of_projection_origin"},
        {8, u"90.0"},
        {9, u"scale_factor_at_projection_origin"},
        {11, u"1.0"}}},
      {"albers: two standard parallels",
       u"albers_conical_equal_area",
       u"Albers",
       21,
       {{2, u"43007"},
        {15, u"standard_parallel"},
        {16, u"Standard_Parallel_1"},
        {18, u"standard_parallel"},
        {19, u"Standard_Parallel_2"}}},
      {"vertical perspective: latitude first, then the height",
       u"vertical_perspective",
       u"Vertical_Near_Side_Perspective",
       18,
       {{2, u"43049"},
        {3, u"latitude_of_projection_origin"},
        {4, u"Latitude_Of_Center"},
        {9, u"perspective_point_height"},
        {10, u"Height"}}},
      {"transverse mercator: the central meridian's scale factor",
       u"transverse_mercator",
       u"Transverse_Mercator",
       18,
       {{2, u"43006"}, {9, u"scale_factor_at_central_meridian"}, {10, u"Scale_Factor"}, {11, u"1.0"}}},
      {"mercator", u"mercator", u"Mercator", 15, {{2, u"43004"}, {6, u"standard_parallel"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IStringArray> array;
    ASSERT_EQ(vexo::testing::GetProjectionRow(row.grid_mapping_name, row.projection, array.put()), S_OK);
    ASSERT_TRUE(array);
    const std::vector<std::u16string> elements = Elements(array.get());
    // Fatal, since the loop below indexes the elements without a bounds check.
    ASSERT_EQ(elements.size(), row.elements);
    for (const auto& [index, text] : row.expected) EXPECT_EQ(elements[index], text) << index;
  }
}

// The queries use the table's own spelling here, so the first two elements must equal them
// exactly. The three stereographic codes show that both names together select a row:
// polar_stereographic gives 43050, 43051 or 43026 depending on the projection.
TEST(GetProjectionRow, EveryRowWithAProjectionHasItsTriples) {
  const struct {
    std::u16string grid_mapping_name, projection, code;
    size_t triples;
  } rows[] = {
      {u"albers_conical_equal_area", u"Albers", u"43007", 6},
      {u"azimuthal_equidistant", u"Azimuthal_Equidistant", u"43032", 4},
      {u"lambert_azimuthal_equal_area", u"Lambert_Azimuthal_Equal_Area", u"43033", 4},
      {u"lambert_conformal_conic", u"Lambert_Conformal_Conic", u"43020", 6},
      {u"polar_stereographic", u"Stereographic_North_Pole", u"43050", 5},
      {u"polar_stereographic", u"Stereographic_South_Pole", u"43051", 5},
      {u"polar_stereographic", u"Stereographic", u"43026", 5},
      {u"stereographic", u"Stereographic", u"43026", 5},
      {u"transverse_mercator", u"Transverse_Mercator", u"43006", 5},
      {u"orthographic", u"Orthographic", u"43041", 4},
      {u"vertical_perspective", u"Vertical_Near_Side_Perspective", u"43049", 5},
      {u"lambert_cylindrical_equal_area", u"Cylindrical_Equal_Area", u"43034", 4},
      {u"mercator", u"Mercator", u"43004", 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.projection));
    ComPtr<IStringArray> array;
    ASSERT_EQ(vexo::testing::GetProjectionRow(row.grid_mapping_name, row.projection, array.put()), S_OK);
    const std::vector<std::u16string> elements = Elements(array.get());
    // Three leading elements plus three per triple: 6 triples give 21, 4 give 15. This also keeps
    // the indices below in range, as with 5 triples the last one read is 5 + 3 * 4 = 17 of 18.
    ASSERT_EQ(elements.size(), 3 + 3 * row.triples);
    EXPECT_EQ(elements[0], row.grid_mapping_name);
    EXPECT_EQ(elements[1], row.projection);
    EXPECT_EQ(elements[2], row.code);
    // Every triple names a CF attribute, a host parameter and a number as its default.
    for (size_t k = 0; k < row.triples; ++k) {
      EXPECT_FALSE(elements[3 + 3 * k].empty());
      EXPECT_FALSE(elements[4 + 3 * k].empty());
      // Defaults are compared as text, so "0" or "90" would not pass for "0.0" or "90.0".
      EXPECT_TRUE(elements[5 + 3 * k] == u"0.0" || elements[5 + 3 * k] == u"1.0" || elements[5 + 3 * k] == u"90.0");
    }
  }
}

// Two different answers come without an array: E_FAIL when no row matches the pair, and S_OK for
// one-letter names and the rotated pole. A caller therefore has to test the array as well as the
// result code.
TEST(GetProjectionRow, NamesItCannotUseGiveNoArray) {
  const struct {
    const char* label;
    std::u16string grid_mapping_name, projection;
    HRESULT expected;
  } rows[] = {
      {"a row of another projection", u"mercator", u"Transverse_Mercator", E_FAIL},
      {"an unknown grid mapping", u"sinusoidal", u"Sinusoidal", E_FAIL},
      {"a one-letter grid mapping name", u"m", u"Mercator", S_OK},
      {"a one-letter projection name", u"mercator", u"M", S_OK},
      {"the rotated pole is never handed out", u"rotated_latitude_longitude", u"", S_OK},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IStringArray> array;
    EXPECT_EQ(vexo::testing::GetProjectionRow(row.grid_mapping_name, row.projection, array.put()), row.expected);
    EXPECT_FALSE(array);
  }
  // The names are valid here, so the null output pointer alone causes the answer.
  EXPECT_EQ(vexo::testing::GetProjectionRow(u"mercator", u"Mercator", nullptr), E_POINTER);
}

TEST(GetProjectionRow, AStringArrayThatCannotBeMadeGivesItsFailure) {
  // Makes creation of the string array fail, which must reach the caller unchanged and leave the
  // output empty.
  qm::InjectCreateFailure(CLSID_StringArray, E_OUTOFMEMORY);
  ComPtr<IStringArray> array;
  EXPECT_EQ(vexo::testing::GetProjectionRow(u"mercator", u"Mercator", array.put()), E_OUTOFMEMORY);
  EXPECT_FALSE(array);
  // The injected failure stays in force until cleared and would affect later tests. The checks
  // above are non-fatal so that this line is reached even when they fail.
  qm::ClearInjectedFailures();
}

/// A projected system of the stand-in on code 43026 whose Latitude_Of_Origin is `latitude`.
ComPtr<IProjectedCoordinateSystem> StereographicSystem(double latitude) {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  ComPtr<IProjection> projection;
  ComPtr<IGeographicCoordinateSystem> geographic;
  factory->CreateProjection(43026, projection.put());
  factory->CreateGeographicCoordinateSystem(4326, geographic.put());
  ComPtr<ILinearUnitEdit> unit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_LinearUnit, unit.put()), S_OK);
  // One unit is 1.0 meter.
  unit->Define(Bstr(std::string("m")).get(), nullptr, nullptr, nullptr, 1.0);
  IProjectionParameter* slots[kProjectionParameterSlots] = {};
  // Fills the slots with the projection's default parameters; the references are released below,
  // after Define has used them.
  projection->GetDefaultParameters(slots);
  ComPtr<IProjectedCoordinateSystemEdit> edit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_ProjectedCoordinateSystem, edit.put()), S_OK);
  EXPECT_EQ(edit->Define(Bstr(std::string("Stereographic")).get(), nullptr, nullptr, nullptr, nullptr, geographic.get(),
                         unit.As<ILinearUnit>().get(), projection.get(), slots),
            S_OK);
  for (IProjectionParameter* slot : slots) ComPtr<IProjectionParameter>::Attach(slot).reset();
  // Set after Define, since the slots passed there carry the default latitude and this replaces
  // it.
  EXPECT_EQ(edit.As<IProjectedCoordinateSystemParameters>()->put_LatitudeOfOrigin(latitude), S_OK);
  return edit.As<IProjectedCoordinateSystem>();
}

// Stereographic appears in two table rows, for polar_stereographic and stereographic, so the name
// alone does not settle the answer. Given a system, its latitude of origin decides: 90 gives
// polar_stereographic, while -90 and 45 give stereographic. For Transverse_Mercator the same north
// system makes no difference.
TEST(ProjectionToGridMapping, GivesTheCfNameOfAProjection) {
  const auto north = StereographicSystem(90.0);
  const auto south = StereographicSystem(-90.0);
  const auto oblique = StereographicSystem(45.0);
  const struct {
    const char* label;
    // Borrowed pointer; the three systems above stay alive for the whole test.
    IProjectedCoordinateSystem* system;
    std::u16string projection;
    std::u16string grid_mapping_name;
    int32_t found;
  } rows[] = {
      {"north pole projection without a system", nullptr, u"Stereographic_North_Pole", u"polar_stereographic", 1},
      {"Stereographic without a system finds row 6", nullptr, u"Stereographic", u"polar_stereographic", 1},
      {"a system at latitude 90", north.get(), u"STEREOGRAPHIC", u"polar_stereographic", 1},
      {"a system at latitude -90", south.get(), u"Stereographic", u"stereographic", 1},
      {"a system at latitude 45", oblique.get(), u"stereographic", u"stereographic", 1},
      {"another projection with a system", north.get(), u"Transverse_Mercator", u"transverse_mercator", 1},
      {"a name no row holds", nullptr, u"Sinusoidal", u"", 0},
      // An empty name is no projection: it does not find the rotated-pole row.
      {"an empty projection name", nullptr, u"", u"", 0},
      {"an empty projection name with a system", north.get(), u"", u"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts at -1, a value no row expects, so the call must write the flag itself, also when
    // nothing is found.
    int32_t found = -1;
    EXPECT_EQ(vexo::testing::ProjectionToGridMapping(row.system, row.projection, &found), row.grid_mapping_name);
    EXPECT_EQ(found, row.found);
  }
}

// Counts destroyed parameters across the whole test program, so a test using it has to reset it
// first.
std::atomic<int> released_parameters{0};

// A minimal parameter whose name and value are fixed; what matters is its destructor, which runs
// when the last reference is released and so makes releases visible.
class CountedParameter final : public platform::Object<IProjectionParameter> {
 public:
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"Central_Meridian");
    return S_OK;
  }
  HRESULT get_Value(double* value) override {
    *value = 0.0;
    return S_OK;
  }
  ~CountedParameter() override { ++released_parameters; }
};

// The filled slots have gaps between them: 0 and 1, then 5, then 23. A release loop that stopped
// at the first null, slot 2, would destroy two objects instead of four.
TEST(ReleaseParameterArray, ReleasesEverySlotNotOnlyThoseBeforeTheFirstNull) {
  released_parameters = 0;
  // Allocated zeroed on the process heap, so slots not filled below are null. The test does not
  // touch the array again after handing it over.
  auto** slots = static_cast<IProjectionParameter**>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(IProjectionParameter*) * kProjectionParameterSlots));
  ASSERT_NE(slots, nullptr);
  // Detach leaves the object's only reference in the slot, so a single release destroys it and
  // raises the count by one.
  for (const int slot : {0, 1, 5, 23})
    slots[slot] = platform::MakeObject<IProjectionParameter, CountedParameter>().Detach();
  EXPECT_EQ(vexo::testing::ReleaseParameterArray(slots), 0);
  EXPECT_EQ(released_parameters, 4);
}

}  // namespace
