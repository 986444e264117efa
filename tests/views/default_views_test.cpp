// The workspace's default views on generated files: which variable suits each view kind, which
// names are a variable's x and y, how many slices or rows a view has, and the text that names a
// view (for files and for addresses with a constraint).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/test_profiles.h"
#include "com/object.h"
#include "units/netcdf_util.h"
#include "view_fixture.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Checks the four questions behind a default view: FindXYCoordinates, FindDefaultVariable,
// GetSliceCount and BuildViewName. The DefaultViews tests share one generated file, written once
// for the suite and opened anew for each test. The DefaultVariables tests generate files of their
// own, because the answer depends on which variables a file holds and on the order of their names.
// AddressViewNames swaps the file opener, so that web addresses lead to a local file. Cases are
// mostly tables of rows, and a row's label appears in the trace of a failure.
constexpr LONG kRaster = 1, kFeatures = 2, kTable = 3;

// The sizes are part of the expected counts: time 3 by depth 2 gives 6 slices, time 3 by lat 4
// gives 12 rows, ten by twenty gives 200. No variable uses big_a or big_b, so their 100000 entries
// take no room in the file. The "nowhere" that ghost lists is deliberately absent from the file,
// and plain_xy differs from proj in having no grid_mapping.
constexpr char kViewsCdl[] = R"(netcdf views {
dimensions:
  time = 3 ; depth = 2 ; lat = 4 ; lon = 5 ; y = 4 ; x = 5 ; rows = 2 ; cols = 3 ; station = 2 ;
  latlon = 2 ; xi = 3 ; lat_i = 2 ; point = 2 ; big_a = 100000 ; big_b = 100000 ; ten = 10 ; twenty = 20 ;
variables:
  float time(time) ;
  float depth(depth) ;
  float lat(lat) ;
  float lon(lon) ;
  float sst(time, lat, lon) ;
  float sst4(time, depth, lat, lon) ;
  double x(x) ; x:standard_name = "projection_x_coordinate" ;
  double y(y) ; y:standard_name = "projection_y_coordinate" ;
  float proj(y, x) ; proj:grid_mapping = "crs" ;
  float plain_xy(y, x) ;
  int crs ;
  float grid(rows, cols) ;
  float grid3(time, rows, cols) ;
  float gridded(rows, cols) ; gridded:coordinates = "time" ; gridded:grid_mapping = "crs" ;
  float both(latlon, depth) ;
  float swapped(xi, lat_i) ; swapped:grid_mapping = "crs" ;
  float obs(station) ; obs:coordinates = "station_lat station_lon" ;
  float station_lat(station) ;
  float station_lon(station) ;
  float pt(point) ; pt:coordinates = "la lo" ;
  float la(point) ; la:standard_name = "latitude" ;
  float lo(point) ; lo:standard_name = "longitude" ;
  float aux(time, y, x) ; aux:coordinates = "lat2d lon2d" ;
  float lat2d(y, x) ;
  float lon2d(y, x) ;
  float ghost(time, lat, lon) ; ghost:coordinates = "nowhere" ;
data:
  time = 0, 1, 2 ; depth = 0, 10 ; lat = 0, 1, 2, 3 ; lon = 0, 1, 2, 3, 4 ;
}
)";

// The directory and its file belong to the suite, the open workspace to a single test. The tests
// only read the file, so one ncgen run serves them; a test that wrote to it would change what
// later tests see.
class DefaultViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that it is created and destroyed with the suite, not during the program's
    // static initialization and exit.
    dir_ = new TempDir;
    Ncgen(kViewsCdl, *dir_ / "views.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    file_ = OpenThroughFactory(*dir_ / "views.nc");
    // A fatal failure in SetUp keeps the test body from running, so the tests use file_.impl
    // without checking it again.
    ASSERT_TRUE(file_.impl);
  }

  // The answer as UTF-8 text, with "(null)" for a null string, so that a cleared output differs
  // from an empty one.
  struct XY {
    HRESULT hr;
    std::string x, y;
  };
  // Null names pass a null list, which is a different case from an empty list. The outputs start
  // as "stale", a text that no row expects, and the failing rows expect null.
  XY FindXY(const std::u16string& variable, const std::vector<std::u16string>* names, LONG kind) {
    qm::BString x(u"stale"), y(u"stale");
    ComPtr<IStringArray> list = names ? StringList(*names) : nullptr;
    XY result;
    result.hr = file_.impl->FindXYCoordinates(Bstr(variable).get(), list.get(), kind, x.put(), y.put());
    result.x = x.get() ? x.ToUtf8() : "(null)";
    result.y = y.get() ? y.ToUtf8() : "(null)";
    return result;
  }

  std::string ViewName(IMDDatasetView* view, std::u16string_view name) {
    qm::BString text;
    EXPECT_EQ(file_.impl->BuildViewName(view, Bstr(name).get(), text.put()), S_OK);
    return text.ToUtf8();
  }

  // The count starts at -1, which is never a right answer; a failing call that is expected to give
  // 0 must therefore have written it.
  LONG SliceCount(IMDDatasetView* view, HRESULT expected = S_OK) {
    LONG count = -1;
    EXPECT_EQ(file_.impl->GetSliceCount(view, &count), expected);
    return count;
  }

  static TempDir* dir_;
  OpenedFile file_;
};
TempDir* DefaultViews::dir_ = nullptr;

TEST_F(DefaultViews, FindXYCoordinatesByNamesStandardNamesAndPositions) {
  using Names = std::vector<std::u16string>;
  // Lists hold a variable's dimensions in file order, so by position the last name is x and the
  // one before it y: rows, cols gives x = cols, y = rows. For xi, lat_i that would make lat_i the
  // x; because it holds "lat" the two change places. In latlon, depth the first name matches both
  // patterns, so it makes no pair and position decides: x = depth, y = latlon. "Lat" and "lat"
  // count as the same name and fail.
  const Names sst{u"time", u"lat", u"lon"}, proj{u"y", u"x"}, grid{u"rows", u"cols"},
      grid3{u"time", u"rows", u"cols"}, both{u"latlon", u"depth"}, swapped{u"xi", u"lat_i"}, station{u"station"},
      point{u"point"}, one{u"time"}, equal{u"Lat", u"lat"};
  // The names are what the caller offers, and may differ from the variable's own dimensions:
  // plain_xy, which has no grid_mapping, still finds x and y through the standard names of those
  // variables. The kind matters too: obs with the one name station fails as a raster but finds
  // station_lon and station_lat as a feature class, where its "coordinates" attribute counts.
  const struct {
    const char* label;
    std::u16string variable;
    const Names* names;
    LONG kind;
    XY expected;
  } rows[] = {
      {"geographic names", u"sst", &sst, kRaster, {S_OK, "lon", "lat"}},
      {"projection standard names with a grid_mapping", u"proj", &proj, kRaster, {S_OK, "x", "y"}},
      {"projection standard names, no names to go by", u"plain_xy", &proj, kRaster, {S_OK, "x", "y"}},
      {"no usable names: the last two dimensions", u"grid", &grid, kRaster, {S_OK, "cols", "rows"}},
      {"three dimensions: the last two, not time", u"grid3", &grid3, kRaster, {S_OK, "cols", "rows"}},
      {"coordinates after the dimensions are no position", u"gridded", &grid, kRaster, {S_OK, "cols", "rows"}},
      {"one name holding both patterns is no pair", u"both", &both, kRaster, {S_OK, "depth", "latlon"}},
      {"a position x holding lat is swapped", u"swapped", &swapped, kRaster, {S_OK, "xi", "lat_i"}},
      {"auxiliary coordinates by name", u"obs", &station, kFeatures, {S_OK, "station_lon", "station_lat"}},
      {"auxiliary coordinates by standard name", u"pt", &point, kFeatures, {S_OK, "lo", "la"}},
      {"a raster needs two names", u"time", &one, kRaster, {E_FAIL, "(null)", "(null)"}},
      {"a raster needs two names, the coordinates do not count", u"obs", &station, kRaster, {E_FAIL, "(null)", "(null)"}},
      {"two equal names", u"sst", &equal, kRaster, {E_FAIL, "(null)", "(null)"}},
      {"no names", u"grid", nullptr, kFeatures, {E_FAIL, "(null)", "(null)"}},
      {"an empty variable name", u"", &sst, kRaster, {E_FAIL, "(null)", "(null)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const XY got = FindXY(row.variable, row.names, row.kind);
    EXPECT_EQ(got.hr, row.expected.hr);
    EXPECT_EQ(got.x, row.expected.x);
    EXPECT_EQ(got.y, row.expected.y);
  }
  qm::BString x;
  auto list = StringList(sst);
  // The same arguments succeed in the first row above, so E_POINTER can come only from the null
  // output; x and y are tried in turn.
  EXPECT_EQ(file_.impl->FindXYCoordinates(Bstr(u"sst").get(), list.get(), kRaster, x.put(), nullptr), E_POINTER);
  EXPECT_EQ(file_.impl->FindXYCoordinates(Bstr(u"sst").get(), list.get(), kRaster, nullptr, x.put()), E_POINTER);
}

// What FindDefaultVariable answers, in comparable form. The roles depend on the kind: x, y and
// band for a raster, with an empty band when there is none; x and y for a feature class; the row
// dimensions for a table.
struct DefaultView {
  HRESULT hr;
  std::string variable;
  std::vector<std::string> roles;
  std::vector<std::string> others;
  // Kept apart from others because Names gives an empty vector both for a null list and for an
  // empty one. A table and a failure answer null, while a raster with no further dimension answers
  // an empty list.
  bool others_null;
};

DefaultView FindDefault(INetCDFWorkspaceImpl* impl, LONG kind) {
  qm::BString variable(u"stale");
  ComPtr<IStringArray> roles, others;
  DefaultView view;
  view.hr = impl->FindDefaultVariable(kind, variable.put(), roles.put(), others.put());
  view.variable = variable.get() ? variable.ToUtf8() : "(null)";
  view.roles = Names(roles.get());
  view.others = Names(others.get());
  view.others_null = others.get() == nullptr;
  return view;
}

// Candidates are tried in byte order of their names, so the leading ones are there to be refused.
// For a raster, a_text, b_wide and c_names fall out by type, lat and lon by having one dimension,
// which leaves sst. A feature class accepts the 64-bit b_wide, and a table accepts even the text
// a_text.
TEST(DefaultVariables, EachKindTakesTheFirstVariableThatSuitsIt) {
  TempDir dir;
  // In the byte order of names: DATE first, then lowercase names.
  Ncgen(R"(netcdf defaults {
dimensions: time = 3 ; lat = 4 ; lon = 5 ; n = 2 ; len = 4 ;
variables:
  float DATE(time) ;
  char a_text(lat, lon) ;
  int64 b_wide(lat, lon) ;
  string c_names(lat, lon) ;
  float lat(lat) ;
  float lon(lon) ;
  float sst(time, lat, lon) ;
  float time(time) ;
data:
  lat = 0, 1, 2, 3 ; lon = 10, 20, 30, 40, 50 ; time = 0, 1, 2 ;
}
)",
        dir / "defaults.nc");
  OpenedFile file = OpenThroughFactory(dir / "defaults.nc");
  ASSERT_TRUE(file.impl);
  // The order inside the lists counts. For b_wide(lat, lon) the roles are x then y, so lon, lat,
  // while the others follow the dimensions, so lat, lon. For a_text the table has the single role
  // lat, as the last dimension of a char variable runs along its characters.
  const struct {
    const char* label;
    LONG kind;
    DefaultView expected;
  } rows[] = {
      {"raster: text, 64-bit and string variables are passed over", kRaster,
       {S_OK, "sst", {"lon", "lat", ""}, {"time"}, false}},
      {"feature class: not DATE, not text; the coordinates are the others", kFeatures,
       {S_OK, "b_wide", {"lon", "lat"}, {"lat", "lon"}, false}},
      {"table: not DATE; the dimensions are the roles", kTable, {S_OK, "a_text", {"lat"}, {}, true}},
      {"another kind", 4, {E_FAIL, "(null)", {}, {}, true}},
      {"kind 0", 0, {E_FAIL, "(null)", {}, {}, true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const DefaultView got = FindDefault(file.impl.get(), row.kind);
    EXPECT_EQ(got.hr, row.expected.hr);
    EXPECT_EQ(got.variable, row.expected.variable);
    EXPECT_EQ(got.roles, row.expected.roles);
    EXPECT_EQ(got.others, row.expected.others);
    EXPECT_EQ(got.others_null, row.expected.others_null);
  }

  qm::BString variable;
  ComPtr<IStringArray> roles, others;
  // The three outputs are left null in turn, with a kind that has a default in this file.
  EXPECT_EQ(file.impl->FindDefaultVariable(kRaster, nullptr, roles.put(), others.put()), E_POINTER);
  EXPECT_EQ(file.impl->FindDefaultVariable(kRaster, variable.put(), nullptr, others.put()), E_POINTER);
  EXPECT_EQ(file.impl->FindDefaultVariable(kRaster, variable.put(), roles.put(), nullptr), E_POINTER);
}

TEST(DefaultVariables, NothingSuitsAndConnectFailures) {
  TempDir dir;
  Ncgen("netcdf lines { dimensions: n = 3 ; variables: float a(n) ; float Date(n) ; int scalar ; }",
        dir / "lines.nc");
  OpenedFile file = OpenThroughFactory(dir / "lines.nc");
  ASSERT_TRUE(file.impl);
  EXPECT_EQ(FindDefault(file.impl.get(), kRaster).hr, E_FAIL) << "one dimension is no raster";
  EXPECT_EQ(FindDefault(file.impl.get(), kFeatures).hr, E_FAIL) << "no x and y";
  // In byte order "Date" comes before "a", so an answer of "a" shows that Date was passed over and
  // not merely reached later.
  const DefaultView table = FindDefault(file.impl.get(), kTable);
  EXPECT_EQ(table.variable, "a") << "Date in any case is never a table; a scalar has no rows";

  // Nothing calls Connect here: FindDefaultVariable has to connect by itself, and the absent file
  // makes that fail. The table kind would need the least from a file, so the failure does not come
  // from a lack of suitable dimensions.
  auto missing = NewWorkspace(dir / "missing.nc");
  auto impl = missing.As<INetCDFWorkspaceImpl>();
  qm::BString variable;
  ComPtr<IStringArray> roles, others;
  EXPECT_EQ(impl->FindDefaultVariable(kTable, variable.put(), roles.put(), others.put()), E_FAIL)
      << "the failure of connecting";
  EXPECT_EQ(variable.get(), nullptr);
}

// The longitudes of a_uneven step by 10, 20 and 40, those of b_even by 10 throughout. By name
// a_uneven comes first and its shape suits a raster, so the spacing is what moves the choice on to
// b_even.
TEST(DefaultVariables, TheSpacingTestPassesUnevenRastersOver) {
  TempDir dir;
  Ncgen(R"(netcdf spacing {
dimensions: time = 2 ; lat = 4 ; lon = 4 ; ulon = 4 ;
variables:
  float lat(lat) ;
  float lon(lon) ;
  float ulon(ulon) ;
  float a_uneven(time, lat, ulon) ;
  float b_even(time, lat, lon) ;
data:
  lat = 0, 1, 2, 3 ; lon = 0, 10, 20, 30 ; ulon = 0, 10, 30, 70 ;
}
)",
        dir / "spacing.nc");
  OpenedFile file = OpenThroughFactory(dir / "spacing.nc");
  ASSERT_TRUE(file.impl);
  const DefaultView got = FindDefault(file.impl.get(), kRaster);
  EXPECT_EQ(got.variable, "b_even");
  EXPECT_EQ(got.roles, (std::vector<std::string>{"lon", "lat", ""}));
}

// Coordinate and bounds variables are put off, not ruled out. In described.nc, lat_bnds comes
// before sst by name, yet sst wins for rasters and feature classes.
TEST(DefaultVariables, CoordinateAndBoundsVariablesComeLast) {
  TempDir dir;
  // lat_bnds would suit by position (x = nv, y = lat); lat names it in its "bounds".
  Ncgen(R"(netcdf described {
dimensions: lat = 3 ; lon = 4 ; nv = 2 ;
variables:
  float lat(lat) ; lat:bounds = "lat_bnds" ;
  float lat_bnds(lat, nv) ;
  float lon(lon) ;
  float sst(lat, lon) ;
data:
  lat = 0, 1, 2 ; lon = 0, 1, 2, 3 ;
}
)",
        dir / "described.nc");
  // With no other two-dimensional variable in the file, lat_bnds is taken after all: its last
  // dimension nv becomes x and lat becomes y.
  Ncgen(R"(netcdf bounds_only {
dimensions: lat = 3 ; nv = 2 ;
variables:
  float lat(lat) ; lat:bounds = "lat_bnds" ;
  float lat_bnds(lat, nv) ;
data:
  lat = 0, 1, 2 ;
}
)",
        dir / "bounds_only.nc");
  // Tables do not put such variables off, so the table row answers lat, the first name in the
  // file, although it is a coordinate variable.
  const struct {
    const char* label;
    const char* file;
    LONG kind;
    DefaultView expected;
  } rows[] = {
      {"raster: another variable suits", "described.nc", kRaster, {S_OK, "sst", {"lon", "lat", ""}, {}, false}},
      {"feature class: another variable suits",
       "described.nc",
       kFeatures,
       {S_OK, "sst", {"lon", "lat"}, {"lat", "lon"}, false}},
      {"table: every variable counts", "described.nc", kTable, {S_OK, "lat", {"lat"}, {}, true}},
      {"raster: nothing else suits", "bounds_only.nc", kRaster, {S_OK, "lat_bnds", {"nv", "lat", ""}, {}, false}},
      {"feature class: nothing else suits",
       "bounds_only.nc",
       kFeatures,
       {S_OK, "lat_bnds", {"nv", "lat"}, {"lat", "nv"}, false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    OpenedFile file = OpenThroughFactory(dir / row.file);
    ASSERT_TRUE(file.impl);
    const DefaultView got = FindDefault(file.impl.get(), row.kind);
    EXPECT_EQ(got.hr, row.expected.hr);
    EXPECT_EQ(got.variable, row.expected.variable);
    EXPECT_EQ(got.roles, row.expected.roles);
    EXPECT_EQ(got.others, row.expected.others);
    EXPECT_EQ(got.others_null, row.expected.others_null);
  }
}

// A raster view's count is the product of the sizes of the dimensions that have neither a role nor
// a selection. For sst4 on lon and lat that is time 3 times depth 2, so 6; selecting depth leaves
// 3. With nothing left over, the empty product is 1.
TEST_F(DefaultViews, SliceCountsOfRasterViews) {
  // Names match without regard to case, as TIME, LON and Lat show. For aux on lon2d and lat2d, the
  // dimensions y and x under them count as used, which leaves time with 3. For ghost the absent
  // "nowhere" brings a factor of 0, so 3 times 0 is 0, and that is an answer with S_OK, not a
  // failure.
  const struct {
    const char* label;
    std::u16string variable, x, y, band;
    std::vector<std::pair<std::u16string, LONG>> selections;
    LONG count;
  } rows[] = {
      {"the other dimension unselected", u"sst", u"lon", u"lat", u"", {}, 3},
      {"the other dimension selected", u"sst", u"lon", u"lat", u"", {{u"time", 1}}, 1},
      {"selected in another case", u"sst", u"lon", u"lat", u"", {{u"TIME", 1}}, 1},
      {"the band dimension has a role", u"sst", u"lon", u"lat", u"time", {}, 1},
      {"two other dimensions", u"sst4", u"lon", u"lat", u"", {}, 6},
      {"one of two selected", u"sst4", u"LON", u"Lat", u"", {{u"depth", 1}}, 3},
      {"listed coordinates on x and y are passed over", u"aux", u"x", u"y", u"", {}, 3},
      {"two-dimensional x and y stand for the dimensions they lie on", u"aux", u"lon2d", u"lat2d", u"", {}, 3},
      {"a listed name the file lacks counts its size 0", u"ghost", u"lon", u"lat", u"", {}, 0},
      {"a variable text with its extent mode", u"sst = 1", u"lon", u"lat", u"", {}, 3},
      {"an unknown variable has no slices", u"nosuch", u"lon", u"lat", u"", {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The selections vary by row, so a new view is made for each; a selection made for one row
    // cannot reach the next.
    auto view = RasterName(file_.name.get(), row.variable, row.x, row.y, row.band).As<IMDDatasetView>();
    for (const auto& [dimension, index] : row.selections)
      ASSERT_EQ(view->SelectDimensionIndex(Bstr(dimension).get(), index), S_OK);
    EXPECT_EQ(SliceCount(view.get()), row.count);
  }
}

// Feature and table views count rows, the product of their row dimensions: time 3 by lat 4 is 12,
// ten by twenty is 200, and no row dimensions give 1. Unlike in a raster view, selections take
// nothing away.
TEST_F(DefaultViews, RowCountsOfFeatureAndTableViewsAndOtherViews) {
  const struct {
    const char* label;
    LONG kind;
    std::vector<std::u16string> rows;
    LONG count;
  } rows[] = {
      {"feature view", kFeatures, {u"time", u"lat"}, 12},
      {"table view", kTable, {u"ten", u"twenty"}, 200},
      {"table view without row dimensions", kTable, {}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    auto view = ListView(row.kind, file_.name.get());
    ASSERT_TRUE(view);
    ComPtr<IStringArray> dimensions = StringList(row.rows);
    if (row.kind == kFeatures)
      view.As<IMDFeatureClassView>()->put_RowDimensions(dimensions.get());
    else
      view.As<IMDTableView>()->put_RowDimensions(dimensions.get());
    EXPECT_EQ(SliceCount(view.get()), row.count);
    // Between them the two selections hit a row dimension of both kinds: ten for the table, time
    // for the feature class. If they counted as they do for a raster, 200 would fall to 20 and 12
    // to 4.
    view->SelectDimensionIndex(Bstr(u"ten").get(), 3);
    view->SelectDimensionIndex(Bstr(u"time").get(), 1);
    EXPECT_EQ(SliceCount(view.get()), row.count) << "selections do not change the rows";
  }
  // This object goes in as a plain IMDDatasetView with a selection on time, but without a raster,
  // feature or table kind; it counts as one slice.
  auto bare =
      platform::MakeObject<IMDDatasetView, BareView>(std::vector<std::pair<std::u16string, LONG>>{{u"time", 2}});
  EXPECT_EQ(SliceCount(bare.get()), 1) << "a view of no kind";
  // No view is a failure, yet the count is still written, as 0 in place of the -1 it started with.
  EXPECT_EQ(SliceCount(nullptr, E_FAIL), 0);
  EXPECT_EQ(file_.impl->GetSliceCount(bare.get(), nullptr), E_POINTER);

  // 100000 x 100000 rows do not fit the count.
  auto huge = ListView(kTable, file_.name.get());
  // The product is 10,000,000,000, above the 2,147,483,647 a LONG can hold. The call has to fail
  // with 0 and not hand back a wrapped number.
  huge.As<IMDTableView>()->put_RowDimensions(StringList({u"big_a", u"big_b"}).get());
  EXPECT_EQ(SliceCount(huge.get(), E_FAIL), 0);
}

// The view itself is complete, so the failure comes from the workspace, which tries to connect to
// a file that does not exist. The count is set to 0 even then.
TEST_F(DefaultViews, SliceCountAnswersTheFailureOfConnecting) {
  auto missing = NewWorkspace(*dir_ / "missing.nc");
  LONG count = -1;
  auto view = RasterName(nullptr, u"sst", u"lon", u"lat").As<IMDDatasetView>();
  EXPECT_EQ(missing.As<INetCDFWorkspaceImpl>()->GetSliceCount(view.get(), &count), E_FAIL);
  EXPECT_EQ(count, 0);
}

// Parts are joined by underscores in a fixed order. A raster gives the variable, x, y and band; a
// feature class gives x, y and z, then variables and row dimensions; a table gives variables, then
// row dimensions. Selections close the name as pairs of dimension and index.
TEST_F(DefaultViews, ViewNamesOfFiles) {
  auto raster = RasterName(file_.name.get(), u"sst", u"lon", u"lat").As<IMDDatasetView>();
  ASSERT_EQ(raster->SelectDimensionIndex(Bstr(u"time").get(), 3), S_OK);  // clamped to 2
  // The text "sst = 1" adds just sst to the name, and the band dimension time follows y without an
  // index, since it is a role and not a selection.
  auto raster_mode = RasterName(file_.name.get(), u"sst = 1", u"lon", u"lat", u"time").As<IMDDatasetView>();
  auto features = ListView(kFeatures, file_.name.get());
  auto feature_view = features.As<IMDFeatureClassView>();
  feature_view->put_XName(Bstr(u"lon").get());
  feature_view->put_YName(Bstr(u"lat").get());
  feature_view->put_ZName(Bstr(u"depth").get());
  // The order set here is kept: sst4 stays ahead of sst in the name, so the variables are not
  // sorted.
  feature_view->put_Variables(StringList({u"sst4", u"sst"}).get());
  feature_view->put_RowDimensions(StringList({u"time"}).get());
  // Selected through features and not feature_view: both are interfaces of one object, so the
  // selection shows up in the same name.
  features->SelectDimensionIndex(Bstr(u"depth").get(), 1);
  auto table = ListView(kTable, file_.name.get());
  table.As<IMDTableView>()->put_Variables(StringList({u"obs"}).get());
  table.As<IMDTableView>()->put_RowDimensions(StringList({u"station"}).get());
  // Index 9 is the last of ten's 10 entries, so it stays as it is. The name lists ten before time,
  // the order in which they are selected here.
  table->SelectDimensionIndex(Bstr(u"ten").get(), 9);
  table->SelectDimensionIndex(Bstr(u"time").get(), 0);

  // The views are borrowed pointers; the ComPtr variables above keep the objects alive and must
  // outlast this table.
  const struct {
    const char* label;
    IMDDatasetView* view;
    const char16_t* name;
    const char* text;
  } rows[] = {
      {"raster view with a selection", raster.get(), u"view1", "view1_sst_lon_lat_time_2"},
      {"the variable of a variable text", raster_mode.get(), u"view2", "view2_sst_lon_lat_time"},
      {"feature view: coordinates, variables, rows, selections", features.get(), u"fc",
       "fc_lon_lat_depth_sst4_sst_time_depth_1"},
      {"table view", table.get(), u"t", "t_obs_station_ten_9_time_0"},
      {"no view: the name alone", nullptr, u"view1", "view1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ViewName(row.view, row.name), row.text);
  }
  EXPECT_EQ(file_.impl->BuildViewName(raster.get(), Bstr(u"x").get(), nullptr), E_POINTER);
}

// Indices have to read the same whatever the user's number format, or the same view would get
// different names on different machines.
TEST_F(DefaultViews, SelectedIndicesAreWrittenInDecimalDigits) {
  auto view = RasterName(file_.name.get(), u"v", u"x", u"y").As<IMDDatasetView>();
  // Names the file lacks keep their index: nothing clamps it above.
  view->SelectDimensionIndex(Bstr(u"a").get(), 12345678);
  // The largest LONG, which has to come out with all its ten digits.
  view->SelectDimensionIndex(Bstr(u"b").get(), 2147483647);
  view->SelectDimensionIndex(Bstr(u"c").get(), 0);
  const std::string expected = "n_v_x_y_a_12345678_b_2147483647_c_0";
  EXPECT_EQ(ViewName(view.get(), u"n"), expected);
  // German number format groups digits with dots, as in 12.345.678. The setting lasts until the
  // end of the scope, so the second call below runs under it while the first ran before it.
  test_profiles::ScopedUserLocale german(test_profiles::German());
  EXPECT_EQ(ViewName(view.get(), u"n"), expected) << "no separators of the user's profile";
}

// The address's files are the local file: netCDF-C's DAP client is not asked.
class AddressViewNames : public ::testing::Test {
 protected:
  // The dimensions have 10, 180 and 360 entries, so the ranges 0 to 9, 0 to 179 and 0 to 359 used
  // below cover them completely.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen("netcdf sst { dimensions: time = 10 ; lat = 180 ; lon = 360 ; variables: short sst(time, lat, lon) ; }",
          *dir_ / "sst.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // The address passed in is ignored and the local file opened in its place, so the host in the
    // addresses is never contacted. The lambda needs no capture because dir_ is static.
    vexo::testing::SetFileOpenerForTesting([](const std::string&) {
      return std::make_unique<netCDF::NcFile>((*dir_ / "sst.nc").string(), netCDF::NcFile::read);
    });
  }
  // The opener is not tied to this fixture object; left in place, it would keep sending later
  // tests in the same process to this file.
  void TearDown() override { vexo::testing::SetFileOpenerForTesting(nullptr); }

  static std::string ViewName(IWorkspaceConnection* workspace, IMDDatasetView* view) {
    qm::BString text;
    EXPECT_EQ(QueryAs<INetCDFWorkspaceImpl>(workspace)->BuildViewName(view, Bstr(u"view1").get(), text.put()), S_OK);
    return text.ToUtf8();
  }

  static TempDir* dir_;
};
TempDir* AddressViewNames::dir_ = nullptr;

// A group in brackets is start, stride, stop, and the name takes the first and the last number:
// [1:2:3] gives 1_3. Groups with fewer numbers add nothing. The dimension names do not appear in
// the address; they come from the file's sst variable. A bare question mark still counts as a
// constraint, so the view's own parts are left out and "view1" stands alone.
TEST_F(AddressViewNames, TheAddressGivesTheVariableItsDimensionsAndItsRanges) {
  const struct {
    const char* label;
    const char16_t* address;
    const char* text;
  } rows[] = {
      {"three complete groups", u"http://data.invalid/sst.nc?sst[0:1:9][0:1:179][0:1:359]",
       "view1_sst_time_lat_lon_0_9_0_179_0_359"},
      {"a group of two numbers is no range", u"https://data.invalid/sst.nc?sst[0:9]", "view1_sst_time_lat_lon"},
      {"complete groups only", u"http://data.invalid/sst.nc?sst[2:1:5][0:9]", "view1_sst_time_lat_lon_2_5"},
      {"empty tokens are dropped", u"http://data.invalid/sst.nc?sst[][1:2:3]", "view1_sst_time_lat_lon_1_3"},
      {"the variable alone", u"http://data.invalid/sst.nc?sst", "view1_sst_time_lat_lon"},
      {"nothing after the question mark", u"http://data.invalid/sst.nc?", "view1"},
      {"no constraint: the view's own parts", u"http://data.invalid/sst.nc", "view1_sst_lon_lat"},
  };
  // The name must not depend on whether Connect was called first, so the rows run once without it
  // and once with it.
  for (const bool connect : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (connect ? ", connected" : ", not connected"));
      auto workspace = NewWorkspace(std::u16string(row.address));
      if (connect) {
        ASSERT_EQ(workspace->Connect(), S_OK);
      }
      // Here x is lon and y is lat, the reverse of the file's dimension order. That tells the
      // sources apart: "lat_lon" comes from the address's variable, "lon_lat" from the view.
      auto view = RasterName(nullptr, u"sst", u"lon", u"lat").As<IMDDatasetView>();
      EXPECT_EQ(ViewName(workspace.get(), view.get()), row.text);
    }
  }
}

// The view names a variable and coordinates that sst.nc does not hold, so any trace of them in the
// text would show. Its selection is still appended, after the ranges: time_3, unclamped because
// time has 10 entries.
TEST_F(AddressViewNames, TheViewsSelectionsFollowTheAddressParts) {
  OpenedFile file = OpenThroughFactory(std::u16string(u"http://data.invalid/sst.nc?sst[0:1:9][0:1:179][0:1:359]"));
  ASSERT_TRUE(file.name);
  auto view = RasterName(file.name.get(), u"other", u"x", u"y").As<IMDDatasetView>();
  ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 3), S_OK);
  qm::BString text;
  ASSERT_EQ(file.impl->BuildViewName(view.get(), Bstr(u"view1").get(), text.put()), S_OK);
  EXPECT_EQ(text.ToUtf8(), "view1_sst_time_lat_lon_0_9_0_179_0_359_time_3") << "the view's own roles are not used";
}

}  // namespace
