// How the x and y coordinate variables of a data variable are classified: longitude and
// latitude units, projection standard names with a known grid mapping, or neither.
#include <gtest/gtest.h>

#include "nimbara/testing.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// One file for every case: coordinate variables by role, one grid-mapping variable per case
// and one data variable naming it.
const char* kCases = R"(netcdf classify {
dimensions:
  x = 2 ; y = 2 ;
variables:
  double e1(x) ; e1:units = "Degrees_east" ;
  double e2(x) ; e2:units = "degree_east" ;
  double e3(x) ; e3:units = "degree_E" ;
  double e4(x) ; e4:units = "degrees_E" ;
  double e5(x) ; e5:units = "degreeE" ;
  double e6(x) ; e6:units = "DEGREESE" ;
  double n1(y) ; n1:units = "degrees_north" ;
  double n2(y) ; n2:units = "degree_north" ;
  double n3(y) ; n3:units = "degree_N" ;
  double n4(y) ; n4:units = "degrees_N" ;
  double n5(y) ; n5:units = "degreeN" ;
  double n6(y) ; n6:units = "degreesN" ;
  double deg(y) ; deg:units = "degrees" ;
  double number_units(x) ; number_units:units = 1 ;
  double px(x) ; px:units = "m" ; px:standard_name = "projection_x_coordinate" ;
  double py(y) ; py:units = "m" ; py:standard_name = "projection_y_coordinate" ;
  double upper_px(x) ; upper_px:standard_name = "PROJECTION_X_COORDINATE" ;
  double upper_py(y) ; upper_py:standard_name = "Projection_Y_Coordinate" ;
  double empty_px(x) ; empty_px:units = "" ; empty_px:standard_name = "projection_x_coordinate" ;
  double empty_py(y) ; empty_py:units = "" ; empty_py:standard_name = "projection_y_coordinate" ;
  double gx(x) ; gx:units = "degrees" ; gx:standard_name = "grid_longitude" ;
  double gy(y) ; gy:units = "degrees" ; gy:standard_name = "grid_latitude" ;
  double numeric_px(x) ; numeric_px:standard_name = 1 ;
  int tm ; tm:grid_mapping_name = "transverse_mercator" ;
  int nogmn ; nogmn:false_easting = 0. ;
  int numeric_gmn ; numeric_gmn:grid_mapping_name = 4 ;
  int sinusoidal ; sinusoidal:grid_mapping_name = "sinusoidal" ;
  int rot ; rot:grid_mapping_name = "rotated_latitude_longitude" ;
  int ps_south ; ps_south:grid_mapping_name = "POLAR_STEREOGRAPHIC" ; ps_south:standard_parallel = -71. ; ps_south:latitude_of_projection_origin = -90. ;
  int ps_south_text ; ps_south_text:grid_mapping_name = "polar_stereographic" ; ps_south_text:standard_parallel = -71. ; ps_south_text:latitude_of_projection_origin = "-90" ;
  int ps_south_int64 ; ps_south_int64:grid_mapping_name = "polar_stereographic" ; ps_south_int64:standard_parallel = -71. ; ps_south_int64:latitude_of_projection_origin = -90LL ;
  int ps_north ; ps_north:grid_mapping_name = "polar_stereographic" ; ps_north:standard_parallel = 70. ; ps_north:latitude_of_projection_origin = 90. ;
  int ps_zero ; ps_zero:grid_mapping_name = "polar_stereographic" ; ps_zero:standard_parallel = 70. ; ps_zero:latitude_of_projection_origin = 0. ;
  int ps_nolat ; ps_nolat:grid_mapping_name = "polar_stereographic" ; ps_nolat:standard_parallel = 70. ;
  int ps_scale ; ps_scale:grid_mapping_name = "polar_stereographic" ; ps_scale:scale_factor_at_projection_origin = 0.994 ; ps_scale:latitude_of_projection_origin = -90. ;
  int ps_neither ; ps_neither:grid_mapping_name = "polar_stereographic" ;
  int merc_9996 ; merc_9996:grid_mapping_name = "mercator" ; merc_9996:scale_factor_at_projection_origin = 0.9996 ;
  int merc_1 ; merc_1:grid_mapping_name = "mercator" ; merc_1:scale_factor_at_projection_origin = 1. ;
  int merc_none ; merc_none:grid_mapping_name = "mercator" ; merc_none:standard_parallel = 10. ;
  int merc_text ; merc_text:grid_mapping_name = "mercator" ; merc_text:scale_factor_at_projection_origin = "one" ;
  int cea_05 ; cea_05:grid_mapping_name = "lambert_cylindrical_equal_area" ; cea_05:scale_factor_at_projection_origin = 0.5f ;
  float plain(y, x) ;
  float d_tm(y, x) ; d_tm:grid_mapping = "tm" ;
  float d_nogmn(y, x) ; d_nogmn:grid_mapping = "nogmn" ;
  float d_numeric_gmn(y, x) ; d_numeric_gmn:grid_mapping = "numeric_gmn" ;
  float d_sinusoidal(y, x) ; d_sinusoidal:grid_mapping = "sinusoidal" ;
  float d_rot(y, x) ; d_rot:grid_mapping = "rot" ;
  float d_ps_south(y, x) ; d_ps_south:grid_mapping = "ps_south" ;
  float d_ps_south_text(y, x) ; d_ps_south_text:grid_mapping = "ps_south_text" ;
  float d_ps_south_int64(y, x) ; d_ps_south_int64:grid_mapping = "ps_south_int64" ;
  float d_ps_north(y, x) ; d_ps_north:grid_mapping = "ps_north" ;
  float d_ps_zero(y, x) ; d_ps_zero:grid_mapping = "ps_zero" ;
  float d_ps_nolat(y, x) ; d_ps_nolat:grid_mapping = "ps_nolat" ;
  float d_ps_scale(y, x) ; d_ps_scale:grid_mapping = "ps_scale" ;
  float d_ps_neither(y, x) ; d_ps_neither:grid_mapping = "ps_neither" ;
  float d_merc_9996(y, x) ; d_merc_9996:grid_mapping = "merc_9996" ;
  float d_merc_1(y, x) ; d_merc_1:grid_mapping = "merc_1" ;
  float d_merc_none(y, x) ; d_merc_none:grid_mapping = "merc_none" ;
  float d_merc_text(y, x) ; d_merc_text:grid_mapping = "merc_text" ;
  float d_cea_05(y, x) ; d_cea_05:grid_mapping = "cea_05" ;
  float d_gm_number(y, x) ; d_gm_number:grid_mapping = 7 ;
  float d_gm_empty(y, x) ; d_gm_empty:grid_mapping = "" ;
  float d_gm_extended(y, x) ; d_gm_extended:grid_mapping = "tm: px py" ;

// global attributes:
  :grid_mapping_name = "transverse_mercator" ;
}
)";

// The tests read one generated file and never write to it, so it is built once per suite rather
// than once per test. A new case needs its variables added to the CDL text and a row in one of the
// tables. The data variables follow a pattern: d_tm points at the grid mapping tm, while plain has
// no grid_mapping attribute at all.
class Classify : public ::testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the suite. It creates a new fixture
  // object for every test, so anything set here has to be static to reach the test bodies.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The directory must exist before the file is generated into it. The tests open the file under
    // this same name, so the two have to change together.
    Ncgen(kCases, *dir_ / "classify.nc");
  }
  // Runs after the last test, when each test's local ws has already gone out of scope.
  static void TearDownTestSuite() {
    delete dir_;
    // Leaves no dangling pointer between runs; with --gtest_repeat the set-up runs again and
    // allocates a new directory.
    dir_ = nullptr;
  }
  // A pointer rather than an object, so that the directory is created and removed by the suite's
  // set-up and tear-down and not during static initialisation and program exit.
  static TempDir* dir_;
};
TempDir* Classify::dir_ = nullptr;

// Rows fill this aggregate by position. Six neighbouring members share one string type, so
// swapping two of them still compiles and only shows up as a wrong expectation.
struct Case {
  const char* label;
  // The inputs: the data variable, then the names passed as its x and y coordinate variables. They
  // need not fit their role or even exist, as the rows with swapped axes and with "nosuch" show.
  std::u16string variable, x, y;
  // The expected result: 2 for an east and north pair of units, 1 for projection standard names
  // with a usable grid mapping, 3 for neither.
  int32_t kind;
  // Expected texts, empty where classification stopped before reaching them. The first is the
  // grid_mapping attribute as written, so "tm: px py" stays whole; the second keeps the file's
  // spelling, capitals included; the third is the projection chosen from them.
  std::u16string grid_mapping_variable, grid_mapping_name, projection_name;
};

void Check(IUnknown* workspace, const Case& c) {
  // All rows of a table fail at the same source lines below, so the label in the trace is what
  // tells which row a failure belongs to.
  SCOPED_TRACE(c.label);
  const vexo::testing::CoordinateClassification got =
      vexo::testing::ClassifyCoordinateVariables(workspace, c.variable, c.x, c.y);
  // EXPECT rather than ASSERT: one wrong field does not hide the others, and the calling loop goes
  // on to the next row.
  EXPECT_EQ(got.kind, c.kind);
  // The texts are compared for kind 3 as well, so a rejected grid must also report exactly how far
  // the lookup got. Both sides are converted to UTF-8 so that a failure prints readable text.
  EXPECT_EQ(qm::Utf16ToUtf8(got.grid_mapping_variable), qm::Utf16ToUtf8(c.grid_mapping_variable));
  EXPECT_EQ(qm::Utf16ToUtf8(got.grid_mapping_name), qm::Utf16ToUtf8(c.grid_mapping_name));
  EXPECT_EQ(qm::Utf16ToUtf8(got.projection_name), qm::Utf16ToUtf8(c.projection_name));
}

// Units are decided before any grid mapping is considered: the first row uses d_tm, which names
// tm, yet expects kind 2 and three empty texts. Spelling is matched without regard to case, but
// the axis matters: x must be east and y north.
TEST_F(Classify, LongitudeAndLatitudeUnits) {
  auto ws = Connected(*dir_ / "classify.nc");
  // One matching axis is not enough. With e1 and deg, x is east but "degrees" is no north
  // spelling, and neither variable has a standard name, so the result is 3 with empty texts
  // although d_tm names a mapping. In the last row the units are empty and the standard names
  // decide, which gives 1.
  const Case cases[] = {
      {"degrees_east with a capital, degrees_north", u"d_tm", u"e1", u"n1", 2, u"", u"", u""},
      {"degree_east, degree_north", u"plain", u"e2", u"n2", 2, u"", u"", u""},
      {"degree_E, degree_N", u"plain", u"e3", u"n3", 2, u"", u"", u""},
      {"degrees_E, degrees_N", u"plain", u"e4", u"n4", 2, u"", u"", u""},
      {"degreeE, degreeN", u"plain", u"e5", u"n5", 2, u"", u"", u""},
      {"degreesE in capitals, degreesN", u"plain", u"e6", u"n6", 2, u"", u"", u""},
      {"any east spelling with any north spelling", u"plain", u"e6", u"n1", 2, u"", u"", u""},
      {"east and north swapped", u"plain", u"n1", u"e1", 3, u"", u"", u""},
      {"plain degrees for y, no standard name", u"d_tm", u"e1", u"deg", 3, u"", u"", u""},
      {"a units number is no spelling", u"plain", u"number_units", u"n1", 3, u"", u"", u""},
      {"an absent x variable", u"plain", u"nosuch", u"n1", 3, u"", u"", u""},
      {"empty units go on to the standard names", u"d_tm", u"empty_px", u"empty_py", 1, u"tm", u"transverse_mercator",
       u"Transverse_Mercator"},
  };
  for (const Case& c : cases) Check(ws.get(), c);
}

// The steps run from standard names on both axes to the grid_mapping attribute, its
// grid_mapping_name and then the projection. A failing step gives kind 3 and keeps what was read
// before it: d_nogmn yields "nogmn" and two empty texts, d_sinusoidal yields both names but no
// projection.
TEST_F(Classify, StandardNamesAndGridMappings) {
  auto ws = Connected(*dir_ / "classify.nc");
  // A filled projection name does not imply kind 1: gx and gy on d_tm give Transverse_Mercator
  // with kind 3, so the kind must be tested first. The global grid_mapping_name in the file makes
  // a lookup with an empty variable name visible, because "transverse_mercator" would then appear
  // where the last two rows expect an empty text.
  const Case cases[] = {
      {"a projected grid", u"d_tm", u"px", u"py", 1, u"tm", u"transverse_mercator", u"Transverse_Mercator"},
      {"standard names compared without regard to case", u"d_tm", u"upper_px", u"upper_py", 1, u"tm",
       u"transverse_mercator", u"Transverse_Mercator"},
      {"no standard name on y", u"d_tm", u"px", u"deg", 3, u"", u"", u""},
      {"no grid_mapping on the data variable", u"plain", u"px", u"py", 3, u"", u"", u""},
      {"no grid_mapping_name", u"d_nogmn", u"px", u"py", 3, u"nogmn", u"", u""},
      {"a grid_mapping_name that is no text", u"d_numeric_gmn", u"px", u"py", 3, u"numeric_gmn", u"", u""},
      {"a grid mapping no row knows", u"d_sinusoidal", u"px", u"py", 3, u"sinusoidal", u"sinusoidal", u""},
      {"the rotated pole has no projection", u"d_rot", u"gx", u"gy", 3, u"rot", u"rotated_latitude_longitude", u""},
      {"other standard names keep the projection name", u"d_tm", u"gx", u"gy", 3, u"tm", u"transverse_mercator",
       u"Transverse_Mercator"},
      {"a standard name that is no text", u"d_tm", u"numeric_px", u"py", 3, u"tm", u"transverse_mercator",
       u"Transverse_Mercator"},
      // The variable name is cut at its first blank: "tm:" names no variable.
      {"an extended grid_mapping text", u"d_gm_extended", u"px", u"py", 3, u"tm: px py", u"", u""},
      // An empty name would read the file's global attributes as a grid mapping.
      {"a grid_mapping that is no text", u"d_gm_number", u"px", u"py", 3, u"", u"", u""},
      {"an empty grid_mapping", u"d_gm_empty", u"px", u"py", 3, u"", u"", u""},
  };
  for (const Case& c : cases) Check(ws.get(), c);
}

// One grid_mapping_name leads to three projections. With a standard parallel, latitude -90 selects
// the south pole, while 90, 0 or no latitude selects the north. With only a scale factor the
// result is plain Stereographic, even at latitude -90 as in ps_scale. With neither attribute it is
// the north pole again.
TEST_F(Classify, PolarStereographicVariants) {
  auto ws = Connected(*dir_ / "classify.nc");
  // The latitude is taken by value and not by stored type: the double -90., the text "-90" and the
  // 64-bit -90LL all lead to Stereographic_South_Pole.
  const Case cases[] = {
      {"capitals, a standard parallel and latitude -90", u"d_ps_south", u"px", u"py", 1, u"ps_south",
       u"POLAR_STEREOGRAPHIC", u"Stereographic_South_Pole"},
      {"latitude -90 as text", u"d_ps_south_text", u"px", u"py", 1, u"ps_south_text", u"polar_stereographic",
       u"Stereographic_South_Pole"},
      {"latitude -90 as a 64-bit integer", u"d_ps_south_int64", u"px", u"py", 1, u"ps_south_int64",
       u"polar_stereographic", u"Stereographic_South_Pole"},
      {"latitude 90", u"d_ps_north", u"px", u"py", 1, u"ps_north", u"polar_stereographic", u"Stereographic_North_Pole"},
      {"latitude 0", u"d_ps_zero", u"px", u"py", 1, u"ps_zero", u"polar_stereographic", u"Stereographic_North_Pole"},
      {"no latitude", u"d_ps_nolat", u"px", u"py", 1, u"ps_nolat", u"polar_stereographic", u"Stereographic_North_Pole"},
      {"a scale factor and no standard parallel, whatever the latitude", u"d_ps_scale", u"px", u"py", 1, u"ps_scale",
       u"polar_stereographic", u"Stereographic"},
      {"neither", u"d_ps_neither", u"px", u"py", 1, u"ps_neither", u"polar_stereographic", u"Stereographic_North_Pole"},
  };
  for (const Case& c : cases) Check(ws.get(), c);
}

// Here a scale factor can rule a projection out, whereas for polar stereographic it selects one.
// An absent factor is accepted like 1, but one that is present and not a number is refused.
TEST_F(Classify, CylindricalProjectionsNeedAUnitScaleFactor) {
  auto ws = Connected(*dir_ / "classify.nc");
  // A refused row still reports the mapping it found: merc_9996 has 0.9996, so it expects kind 3
  // with "mercator" as the name and an empty projection, while merc_1 differs only in its factor
  // and gets kind 1 with Mercator.
  const Case cases[] = {
      {"mercator at 0.9996", u"d_merc_9996", u"px", u"py", 3, u"merc_9996", u"mercator", u""},
      {"mercator at 1", u"d_merc_1", u"px", u"py", 1, u"merc_1", u"mercator", u"Mercator"},
      {"mercator without a scale factor", u"d_merc_none", u"px", u"py", 1, u"merc_none", u"mercator", u"Mercator"},
      {"a scale factor that is no number", u"d_merc_text", u"px", u"py", 3, u"merc_text", u"mercator", u""},
      {"cylindrical equal area at 0.5", u"d_cea_05", u"px", u"py", 3, u"cea_05", u"lambert_cylindrical_equal_area",
       u""},
  };
  for (const Case& c : cases) Check(ws.get(), c);
}

}  // namespace
