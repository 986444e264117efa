// The default feature-class and table views: OpenDefaultView fills the name of its kind from the
// default variable and hands it to OpenView, which names the view before it answers; the name
// it opens is compared with one filled by hand from FindDefaultVariable's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/table.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;

// Opens default views by kind and compares the name the workspace then reports with one built by
// hand. ExpectedViewName takes the variable, roles and others from FindDefaultVariable, fills a
// view of the same kind and has BuildViewName turn it into text. ViewNameOf reads the workspace's
// current name, so it has to follow the OpenDefaultView call it checks. Generated files pin down
// exact names and failures; the real files check that opening and finding agree.
constexpr LONG kFeatureView = 2;
constexpr LONG kTableView = 3;

// The lower-cased view-name text of the view the default view of `kind` is: the name of the
// kind with the default variable, its roles and index 0 of each of the others.
std::u16string ExpectedViewName(const OpenedFile& file, LONG kind) {
  qm::BString variable;
  ComPtr<IStringArray> roles, others;
  // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not compile in
  // a function that returns one.
  EXPECT_EQ(file.impl->FindDefaultVariable(kind, variable.put(), roles.put(), others.put()), S_OK);
  auto view = ListView(kind, file.name.get());
  const auto variables = StringList({std::u16string(variable.view())});
  if (kind == kFeatureView) {
    auto features = view.As<IMDFeatureClassView>();
    const std::vector<std::string> xy = Names(roles.get());
    // A wrong count does not stop the function; at() below then throws instead of reading past the
    // end.
    EXPECT_EQ(xy.size(), 2u);
    features->put_Variables(variables.get());
    features->put_XName(Bstr(xy.at(0)).get());
    features->put_YName(Bstr(xy.at(1)).get());
  } else {
    view.As<IMDTableView>()->put_Variables(variables.get());
    view.As<IMDTableView>()->put_RowDimensions(roles.get());
    EXPECT_EQ(others.get(), nullptr) << "a table view has no others";
  }
  // A table leaves others null, which Names gives back as an empty list, so nothing is selected
  // for it.
  for (const std::string& other : Names(others.get()))
    EXPECT_EQ(view->SelectDimensionIndex(Bstr(other).get(), 0), S_OK);
  qm::BString text;
  EXPECT_EQ(file.impl->BuildViewName(view.get(), Bstr(std::u16string(variable.view()) + u"_View").get(), text.put()),
            S_OK);
  // Just this side is lower-cased: the workspace's name is compared as it comes, so it must
  // already be in lower case.
  return qm::ToLowerAscii(text.view());
}

std::u16string ViewNameOf(const OpenedFile& file) {
  qm::BString name;
  EXPECT_EQ(file.impl->get_ViewName(name.put()), S_OK);
  return std::u16string(name.view());
}

TEST(DefaultNamedViews, FeatureClassAndTableViewsOfAGriddedFile) {
  TempDir dir;
  Ncgen(R"(netcdf grid {
dimensions: time = 2 ; lat = 3 ; lon = 4 ;
variables:
  float time(time) ; float lat(lat) ; float lon(lon) ; float sst(time, lat, lon) ;
data: time = 0, 1 ; lat = 0, 1, 2 ; lon = 0, 1, 2, 3 ;
}
)",
        dir / "grid.nc");
  OpenedFile file = OpenThroughFactory(dir / "grid.nc");
  ASSERT_TRUE(file.impl);
  const struct {
    LONG kind;
    const char* label;
    std::u16string expected;
  } rows[] = {
      {kFeatureView, "points of sst at X lon, Y lat, each coordinate variable at index 0",
       ExpectedViewName(file, kFeatureView)},
      {kTableView, "a table of the first variable with dimensions", ExpectedViewName(file, kTableView)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IDataset> dataset;
    EXPECT_EQ(file.impl->OpenDefaultView(row.kind, dataset.put()), S_OK) << "OpenView's answer";
    EXPECT_NE(dataset.get(), nullptr);
    if (row.kind == kTableView) {
      EXPECT_TRUE(dataset.As<ITable>());
    }
    EXPECT_EQ(ViewNameOf(file), row.expected);
  }
  // The view name lists the name, the roles, the variables and the selections.
  EXPECT_EQ(rows[0].expected, u"sst_view_lon_lat_sst_time_0_lat_0_lon_0");
  // "lat_View" in lower case, then the variable lat, then its row dimension lat; no selections
  // follow.
  EXPECT_EQ(rows[1].expected, u"lat_view_lat_lat") << "the first variable in the workspace's order of names";

  // Kinds 0 and 4 lie just outside the known 1 to 3; raster, kind 1, has a default too and is not
  // tried here.
  for (LONG kind : {0, 4, -1}) {
    SCOPED_TRACE(kind);
    ComPtr<IDataset> dataset;
    EXPECT_EQ(file.impl->OpenDefaultView(kind, dataset.put()), E_FAIL);
  }
  EXPECT_EQ(file.impl->OpenDefaultView(kFeatureView, nullptr), E_POINTER);
}

// The table kind is the telling one: the variables have one dimension, which rules out x and y for
// a feature class whatever their names.
TEST(DefaultNamedViews, AFileOfOnlyDateVariablesHasNone) {
  TempDir dir;
  Ncgen("netcdf only { dimensions: Date = 3 ; variables: double Date(Date) ; double DATE(Date) ; }", dir / "only.nc");
  OpenedFile file = OpenThroughFactory(dir / "only.nc");
  ASSERT_TRUE(file.impl);
  for (LONG kind : {kFeatureView, kTableView}) {
    SCOPED_TRACE(kind);
    ComPtr<IDataset> dataset;
    EXPECT_EQ(file.impl->OpenDefaultView(kind, dataset.put()), E_FAIL);
  }
}

TEST(DefaultNamedViews, RealFiles) {
  NIMBARA_REQUIRE_TESTDATA(folder, "");
  // Counts views, not files. Absent files are skipped below, so without this count the test could
  // pass having compared nothing.
  int opened = 0;
  for (const char* relative :
       {"projections/laea_euro_air_temp.nc", "projections/lcc_test.nc", "projections/rotated_pole_land_fraction.nc",
        "projections/polar_stereographic_toa.nc", "packing/ubyte.nc", "packing/issue671.nc"}) {
    const fs::path path = TestDataFile(relative);
    if (path.empty()) continue;
    SCOPED_TRACE(relative);
    OpenedFile file = OpenThroughFactory(path);
    ASSERT_TRUE(file.impl);
    for (LONG kind : {kFeatureView, kTableView}) {
      SCOPED_TRACE(kind);
      qm::BString variable;
      ComPtr<IStringArray> roles, others;
      const bool has_default =
          SUCCEEDED(file.impl->FindDefaultVariable(kind, variable.put(), roles.put(), others.put()));
      ComPtr<IDataset> dataset;
      const HRESULT hr = file.impl->OpenDefaultView(kind, dataset.put());
      if (!has_default) {
        EXPECT_EQ(hr, E_FAIL);
        continue;
      }
      if (kind == kFeatureView) {
        // Points open where the file holds both coordinates the default view names.
        bool located = true;
        // The size itself is not used; a failed GetSize shows that the file lacks a dimension or
        // variable of that name.
        for (const std::string& role : Names(roles.get())) {
          ULONG size = 0;
          located = located && SUCCEEDED(file.queries->GetSize(Bstr(qm::Utf8ToUtf16(role)).get(), &size));
        }
        EXPECT_EQ(hr, located ? S_OK : E_FAIL);
      } else {
        EXPECT_EQ(hr, S_OK);
      }
      // Compared after a failed open as well, since the view is named before OpenDefaultView
      // answers.
      EXPECT_EQ(ViewNameOf(file), ExpectedViewName(file, kind));
      ++opened;
    }
  }
  EXPECT_GT(opened, 0) << "some real file has a default feature or table view";
}

}  // namespace
