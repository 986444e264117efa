// Dimension selections of a view over both storages: the raster name's exact keys and the list
// of the feature-class and table names: replace-or-append, case rules,
// clamping (an unknown size and a size of 0 included), selection by value, the value, name and
// index lists, free dimensions, clearing, and what a view without a workspace answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/dates.h"
#include "host/workspace_factory.h"
#include "units/netcdf_util.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;

// The shapes cover the cases the tests need. time, depth, lat and lon have a coordinate variable
// of their own name, bare has none, and empty is an unlimited dimension without records, so its
// size is 0. temp holds 5 * 3 * 4 * 6 = 360 values. The expected indices and values below are
// worked out from these numbers, so a change here moves them.
constexpr char kSelectionCdl[] = R"(netcdf selections {
dimensions:
  time = 5 ; depth = 3 ; lat = 4 ; lon = 6 ; bare = 9 ; empty = UNLIMITED ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ; time:calendar = "standard" ;
  float depth(depth) ;
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  float temp(time, depth, lat, lon) ;
  float record(empty) ;
data:
  time = 0, 1, 2, 3, 4 ;
  depth = 0, 10, 20 ;
  lat = -30, -10, 10, 30 ;
  lon = 0, 60, 120, 180, 240, 300 ;
}
)";

// The two kinds of view object differ in how they match a dimension's name: the raster name
// compares spellings exactly, the list ignores case. Tests whose answers should agree loop over
// both kinds and put Label in the trace, so that a failure tells which one it was.
enum class Storage { kRasterMap, kList };
const char* Label(Storage storage) { return storage == Storage::kRasterMap ? "raster name" : "list"; }

class DimensionSelections : public ::testing::Test {
 protected:
  // ncgen runs once for the whole suite. The tests share the generated file and just open it,
  // which keeps them independent of their order. The directory is held by pointer so that
  // TearDownTestSuite decides when it goes, not the destruction of statics at exit.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    Ncgen(kSelectionCdl, *dir_ / "selections.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Each test opens the file anew into its own file_. A fatal failure here makes gtest skip the
  // test body, so the tests use file_.name without checking it again.
  void SetUp() override {
    file_ = OpenThroughFactory(*dir_ / "selections.nc");
    ASSERT_TRUE(file_.name);
  }

  // Both branches end in the same interface, which lets one test body drive either object. The
  // raster name comes with a variable and its x and y; the list view is a bare table name (kind 3;
  // kind 2 is the feature class) without variables, so a test that needs those must set them
  // itself.
  ComPtr<IMDDatasetView> View(Storage storage, IWorkspaceName* workspace) {
    if (storage == Storage::kList) return ListView(3, workspace);
    return RasterName(workspace, u"temp", u"lon", u"lat").As<IMDDatasetView>();
  }
  ComPtr<IMDDatasetView> View(Storage storage) { return View(storage, file_.name.get()); }

  // GetSelectedIndex answers S_OK with -1 for a dimension that is not selected, so the result code
  // alone does not tell. The start value 77 is expected by no test: an out value that was never
  // written shows up as a mismatch.
  static LONG Selected(IMDDatasetView* view, std::u16string_view dimension) {
    LONG index = 77;
    EXPECT_EQ(view->GetSelectedIndex(Bstr(dimension).get(), &index), S_OK);
    return index;
  }

  static TempDir* dir_;
  OpenedFile file_;
};
TempDir* DimensionSelections::dir_ = nullptr;

constexpr Storage kStorages[] = {Storage::kRasterMap, Storage::kList};

// The stored index is read back through GetSelectedIndex. For a known size n the upper bound is n
// - 1: time has 5 values, so 7 becomes 4 and -3 becomes 0. The two extreme LONG values guard
// against a clamp that wraps around in 32 bits.
TEST_F(DimensionSelections, IndicesAreClampedIntoTheDimensionIn64BitArithmetic) {
  // With size 0 the upper bound is -1, below the lower bound 0, and here the storages part: for
  // index -1 the raster name stores -1 and the list stores 0, while 0 and 5 end at -1 in both.
  // temp is a variable, not a dimension; its 360 values give the bound 359. The smallest LONG is
  // written as a subtraction because 2147483648 does not fit a 32-bit int.
  const struct {
    const char* label;
    const char16_t* dimension;
    LONG index;
    LONG raster;  // what the raster name stores
    LONG list;    // what the feature-class and table names store
  } rows[] = {
      {"inside", u"time", 2, 2, 2},
      {"past the end", u"time", 7, 4, 4},
      {"negative", u"time", -3, 0, 0},
      {"largest index", u"time", 2147483647, 4, 4},
      {"smallest index", u"time", -2147483647 - 1, 0, 0},
      {"a variable's number of values", u"temp", 1000, 359, 359},
      {"a dimension without values, negative", u"empty", -1, -1, 0},
      {"a dimension without values, zero", u"empty", 0, -1, -1},
      {"a dimension without values, positive", u"empty", 5, -1, -1},
      {"unknown size: clamped at 0 only", u"nosuch", 7, 7, 7},
      {"unknown size, negative", u"nosuch", -2, 0, 0},
  };
  for (const Storage storage : kStorages) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(Label(storage)) + ": " + row.label);
      // A fresh view for each row keeps an earlier selection of the same dimension from hiding a
      // setter that stored nothing.
      auto view = View(storage);
      ASSERT_EQ(view->SelectDimensionIndex(Bstr(row.dimension).get(), row.index), S_OK);
      EXPECT_EQ(Selected(view.get(), row.dimension), storage == Storage::kRasterMap ? row.raster : row.list);
    }
  }
}

TEST_F(DimensionSelections, SettersReplaceOrAppendByTheirStoragesCaseRules) {
  // The same four calls lead to different lists. By exact spelling, time, Time and TIME are three
  // keys, so four entries remain in the order of the calls. Without regard to case, Time=2 and
  // then TIME=3 overwrite the entry made by time=1, which ends as time=3 ahead of depth=0.
  const struct {
    Storage storage;
    std::vector<std::string> selections;  // after time=1, Time=2, depth=0, TIME=3
    LONG lower, mixed, upper;             // GetSelectedIndex of time, Time, TIME
  } rows[] = {
      {Storage::kRasterMap, {"time=1", "Time=2", "depth=0", "TIME=3"}, 1, 2, 3},
      {Storage::kList, {"time=3", "depth=0"}, 3, 3, 3},  // one entry, the first spelling kept
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Label(row.storage));
    auto view = View(row.storage);
    // Time and TIME are no names of the file: their indices are not clamped above.
    for (const auto& [name, index] : {std::pair{u"time", 1}, {u"Time", 2}, {u"depth", 0}, {u"TIME", 3}})
      ASSERT_EQ(view->SelectDimensionIndex(Bstr(std::u16string_view(name)).get(), index), S_OK);
    EXPECT_EQ(Selections(view.get()), row.selections);
    EXPECT_EQ(Selected(view.get(), u"time"), row.lower);
    EXPECT_EQ(Selected(view.get(), u"Time"), row.mixed);
    EXPECT_EQ(Selected(view.get(), u"TIME"), row.upper);
    EXPECT_EQ(Selected(view.get(), u"lat"), -1) << "no selection";

    // Selecting again replaces in place: the order stays.
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 4), S_OK);
    // time was selected first, so it must still be at the front with its new index. A setter that
    // removed the entry and appended it again would leave another name there.
    EXPECT_EQ(Selections(view.get()).front(), "time=4");
    EXPECT_EQ(view->SelectDimensionIndex(Bstr(u"").get(), 1), E_FAIL) << "an empty name changes nothing";
    EXPECT_EQ(Selections(view.get()).front(), "time=4");
  }
}

// The order of the calls fixes the order of both arrays: lat, empty, bare, depth. Since empty has
// an index but no value, the arrays differ in length, and position 1 means bare among the values
// but empty among the indices. Code that pairs the two arrays by position would go wrong.
TEST_F(DimensionSelections, SelectedValuesSkipSelectionsWithoutAValueWhileIndicesKeepThem) {
  for (const Storage storage : kStorages) {
    SCOPED_TRACE(Label(storage));
    auto view = View(storage);
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"lat").get(), 1), S_OK);
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"empty").get(), 3), S_OK);  // index -1: no value
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"bare").get(), 4), S_OK);   // its own index
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"depth").get(), 2), S_OK);

    ComPtr<IVariantArray> values;
    ASSERT_EQ(view->GetSelectedValues(values.put()), S_OK);
    LONG count = 0;
    values->get_Count(&count);
    ASSERT_EQ(count, 3);
    // The type tells where a value came from. lat[1] = -10 and depth[2] = 20 are read from float
    // variables and arrive as VT_R4; bare has no coordinate variable, so its index 4 stands in as
    // VT_I4. The count is asserted before the loop so that it cannot run past these three rows.
    const struct {
      VARTYPE vt;
      double value;
    } expected[] = {{VT_R4, -10.0}, {VT_I4, 4.0}, {VT_R4, 20.0}};
    for (LONG i = 0; i < count; ++i) {
      qm::Variant v;
      values->get_Element(i, &v);
      EXPECT_EQ(v.vt, expected[i].vt) << i;
      EXPECT_EQ(v.vt == VT_R4 ? v.fltVal : v.lVal, expected[i].value) << i;
    }
    ComPtr<ILongArray> indices;
    ASSERT_EQ(view->GetSelectedIndices(indices.put()), S_OK);
    EXPECT_EQ(Longs(indices.get()), (std::vector<LONG>{1, -1, 4, 2}));

    qm::Variant one;
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"lat").get(), &one), S_OK);
    EXPECT_EQ(one.vt, VT_R4);
    EXPECT_EQ(one.fltVal, -10.0f);
    // An unselected dimension is a failure here, whereas GetSelectedIndex answers it with S_OK and
    // -1.
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"lon").get(), &one), E_FAIL) << "not selected";
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"empty").get(), &one), E_FAIL) << "no index to read";
  }
}

TEST_F(DimensionSelections, SelectionByValueLooksTheValueUp) {
  // Without a coordinate variable the number itself is the index: 4.7 is cut to 4, not rounded to
  // 5, and 20 is clamped to 9 - 1 = 8. An unknown name fails and stores nothing, unlike
  // SelectDimensionIndex, which accepts nosuch and keeps its index.
  const struct {
    const char* label;
    const char16_t* dimension;
    qm::Variant value;
    HRESULT hr;
    LONG index;  // selected afterwards (-1: nothing)
  } rows[] = {
      {"a bare dimension takes the number", u"bare", qm::Variant::R8(4.7), S_OK, 4},
      {"a bare dimension clamps it", u"bare", qm::Variant::I4(20), S_OK, 8},
      {"a value beyond the axis takes its last cell", u"lat", qm::Variant::R8(999.0), S_OK, 3},
      {"a name the file lacks", u"nosuch", qm::Variant::R8(1.0), E_FAIL, -1},
  };
  for (const Storage storage : kStorages) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(Label(storage)) + ": " + row.label);
      auto view = View(storage);
      EXPECT_EQ(view->SelectDimensionValue(Bstr(row.dimension).get(), row.value), row.hr);
      EXPECT_EQ(Selected(view.get(), row.dimension), row.index);
    }
  }
  // The caller's VARIANT stays as it was.
  auto view = View(Storage::kRasterMap);
  // The text has to be converted to the number 3 before it can serve as an index. The last two
  // checks make sure that this conversion works on a copy: the argument must still be a BSTR
  // holding the same text.
  qm::Variant text = qm::Variant::Text(u"3");
  EXPECT_EQ(view->SelectDimensionValue(Bstr(u"bare").get(), text), S_OK);
  EXPECT_EQ(Selected(view.get(), u"bare"), 3);
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(BstrView(text.bstrVal), u"3");
}

TEST_F(DimensionSelections, SelectionByValueOnCoordinateVariables) {
  // A DATE counts days from 1899-12-30, the axis counts days since 2000-01-01, so the lookup has
  // to convert between them. January 3 lies two days after the axis origin, which is the value 2
  // at index 2. The latitude 10 is the third of -30, -10, 10, 30 and so has index 2 as well.
  const DATE day = static_cast<DATE>(platform::OleDayFromCivil(2000, 1, 3));
  const struct {
    const char* label;
    const char16_t* dimension;
    qm::Variant value;
    LONG index;
  } rows[] = {
      {"a latitude", u"lat", qm::Variant::R8(10.0), 2},
      {"a date of the time axis", u"time", qm::Variant::Date(day), 2},
  };
  for (const Storage storage : kStorages) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(Label(storage)) + ": " + row.label);
      auto view = View(storage);
      EXPECT_EQ(view->SelectDimensionValue(Bstr(row.dimension).get(), row.value), S_OK);
      EXPECT_EQ(Selected(view.get(), row.dimension), row.index);
    }
  }
}

TEST_F(DimensionSelections, FreeDimensionsAreTheVariablesDimensionsWithoutARole) {
  // temp is declared as (time, depth, lat, lon), and the answer keeps that order after the x, y
  // and band names are taken out. The roles match without regard to case, although the raster
  // name's own selections compare exactly.
  const struct {
    const char* label;
    const char16_t* variable;
    const char16_t *x, *y, *band;
    std::vector<std::string> free;
  } rows[] = {
      {"x, y and band", u"temp", u"lon", u"lat", u"depth", {"time"}},
      {"no band", u"temp", u"lon", u"lat", u"", {"time", "depth"}},
      {"roles in another case", u"temp", u"LON", u"Lat", u"DEPTH", {"time"}},
      {"a variable text with its extent mode", u"temp = 1", u"lon", u"lat", u"", {"time", "depth"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    auto raster = RasterName(file_.name.get(), row.variable, row.x, row.y, row.band);
    auto view = raster.As<IMDDatasetView>();
    view->SelectDimensionIndex(Bstr(u"time").get(), 1);  // a selected dimension stays free
    ComPtr<IStringArray> free;
    ASSERT_EQ(view->GetFreeDimensions(free.put()), S_OK);
    EXPECT_EQ(Names(free.get()), row.free);
  }
  // With an empty variable name there are no dimensions to start from, so the query fails and
  // leaves the out pointer null instead of answering an empty array.
  auto no_variable = RasterName(file_.name.get(), u"", u"lon", u"lat").As<IMDDatasetView>();
  ComPtr<IStringArray> none;
  EXPECT_EQ(no_variable->GetFreeDimensions(none.put()), E_FAIL);
  EXPECT_EQ(none.get(), nullptr);
}

TEST_F(DimensionSelections, FreeDimensionsOfListViewsLeaveOutRowDimensionsAndCoordinates) {
  auto features = ListView(2, file_.name.get());
  auto feature_view = features.As<IMDFeatureClassView>();
  ASSERT_TRUE(feature_view);
  // Of temp's four dimensions, lon and lat go as coordinates, although the latter is given as LAT,
  // and time goes as a row dimension. That leaves depth.
  feature_view->put_Variables(StringList({u"temp"}).get());
  feature_view->put_XName(Bstr(u"lon").get());
  feature_view->put_YName(Bstr(u"LAT").get());
  feature_view->put_RowDimensions(StringList({u"time"}).get());
  ComPtr<IStringArray> free;
  ASSERT_EQ(features->GetFreeDimensions(free.put()), S_OK);
  EXPECT_EQ(Names(free.get()), (std::vector<std::string>{"depth"}));

  auto table = ListView(3, file_.name.get());
  auto table_view = table.As<IMDTableView>();
  ASSERT_TRUE(table_view);
  // A table has no coordinate names, so just its row dimensions are taken away, again in any case.
  // lat belongs to both variables and is still listed once.
  table_view->put_Variables(StringList({u"temp", u"lat"}).get());
  table_view->put_RowDimensions(StringList({u"TIME", u"depth"}).get());
  ASSERT_EQ(table->GetFreeDimensions(free.put()), S_OK);
  EXPECT_EQ(Names(free.get()), (std::vector<std::string>{"lat", "lon"}));
  ASSERT_EQ(ListView(3, file_.name.get())->GetFreeDimensions(free.put()), E_FAIL) << "no variables";
}

TEST_F(DimensionSelections, ClearingEmptiesTheSelectionsAndLeavesTheViewUsable) {
  for (const Storage storage : kStorages) {
    SCOPED_TRACE(Label(storage));
    auto view = View(storage);
    EXPECT_EQ(view->ClearSelections(), S_OK) << "an empty view";
    // The file has none of the names dim0 to dim19, so no index is clamped and each call adds an
    // entry of its own. Twenty entries make the index list grow, and clearing must then empty the
    // grown list too.
    for (int i = 0; i < 20; ++i)
      view->SelectDimensionIndex(Bstr(u"dim" + qm::Utf8ToUtf16(std::to_string(i))).get(), i);
    EXPECT_EQ(Selections(view.get()).size(), 20u) << "past the index list's first room";
    EXPECT_EQ(view->ClearSelections(), S_OK);
    EXPECT_TRUE(Selections(view.get()).empty());
    EXPECT_EQ(Selected(view.get(), u"dim3"), -1);
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 2), S_OK);
    EXPECT_EQ(Selections(view.get()), (std::vector<std::string>{"time=2"}));
  }
}

TEST_F(DimensionSelections, WithoutAWorkspaceNothingIsSelectedAndTheQueriesFail) {
  ComPtr<IWorkspaceNameSetup> missing;
  // Setup succeeds although the file does not exist: the workspace name merely holds the path, and
  // the failure shows when a view needs the file. The table below borrows its pointer, so missing
  // has to stay in scope until the loops are done.
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, missing.put()), S_OK);
  ASSERT_EQ(missing->Setup(Bstr((*dir_ / "missing.nc").string()).get(), nullptr, nullptr), S_OK);
  const struct {
    const char* label;
    IWorkspaceName* workspace;
  } workspaces[] = {{"no workspace name", nullptr}, {"a name of a missing file", missing.As<IWorkspaceName>().get()}};
  for (const Storage storage : kStorages) {
    for (const auto& w : workspaces) {
      SCOPED_TRACE(std::string(Label(storage)) + ": " + w.label);
      auto view = View(storage, w.workspace);
      EXPECT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 1), E_FAIL);
      EXPECT_EQ(view->SelectDimensionValue(Bstr(u"bare").get(), qm::Variant::I4(1)), E_FAIL);
      EXPECT_TRUE(Selections(view.get()).empty());
      // Reading an index needs no file, so this still answers S_OK with -1 after both setters have
      // failed. The value queries and GetFreeDimensions fail instead and leave their out pointers
      // null, even with nothing selected.
      EXPECT_EQ(Selected(view.get(), u"time"), -1);
      qm::Variant value;
      EXPECT_EQ(view->GetSelectedValue(Bstr(u"time").get(), &value), E_FAIL);
      ComPtr<IVariantArray> values;
      EXPECT_EQ(view->GetSelectedValues(values.put()), E_FAIL);
      EXPECT_EQ(values.get(), nullptr);
      ComPtr<IStringArray> free;
      EXPECT_EQ(view->GetFreeDimensions(free.put()), E_FAIL);
      EXPECT_EQ(free.get(), nullptr);
    }
  }
}

// The views have a working workspace and no selections, so nothing but the null argument can
// explain the result.
TEST_F(DimensionSelections, NullOutPointers) {
  for (const Storage storage : kStorages) {
    SCOPED_TRACE(Label(storage));
    auto view = View(storage);
    EXPECT_EQ(view->GetSelectedIndex(Bstr(u"time").get(), nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"time").get(), nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedDimensionNames(nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedValues(nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedIndices(nullptr), E_POINTER);
    EXPECT_EQ(view->GetFreeDimensions(nullptr), E_POINTER);
  }
}

TEST_F(DimensionSelections, NamesOfOneFileShareItsWorkspace) {
  // Counted after SetUp has opened the file, so its workspace is already included. Selecting makes
  // both views look up the size of time; a view that opened a second workspace for it would raise
  // the count.
  const size_t live = platform::LiveWorkspaceCount();
  auto first = View(Storage::kRasterMap);
  auto second = View(Storage::kList);
  ASSERT_EQ(first->SelectDimensionIndex(Bstr(u"time").get(), 1), S_OK);
  ASSERT_EQ(second->SelectDimensionIndex(Bstr(u"time").get(), 2), S_OK);
  EXPECT_EQ(platform::LiveWorkspaceCount(), live) << "both opened the workspace already open";
  EXPECT_EQ(Selected(first.get(), u"time"), 1);
  EXPECT_EQ(Selected(second.get(), u"time"), 2) << "each view keeps its own selections";
}

}  // namespace
