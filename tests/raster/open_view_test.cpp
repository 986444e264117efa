// OpenView of raster views: geometry, extent by extent mode, pixel type, no-data value, bands and
// spatial reference of the dataset it builds; the view cache; the failures; OpenDefaultView.
#include <gtest/gtest.h>
#include <ncFile.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "com/object.h"
#include "host/table.h"
#include "host/coordinate_systems.h"
#include "raster_fixture.h"

namespace {

using namespace nimbara::test;

// Values are given for the coordinate variables alone, since these tests look at geometry and
// properties, not cells. lat steps by 10 and lon by 1, so swapped axes show up; y and x have no
// variable of their own. OpenDefaultViewOfARaster relies on bands coming first by name, so a new
// raster variable that sorts before it changes that test.
constexpr const char* kKinds = R"(netcdf kinds {
dimensions: time = 2 ; lat = 3 ; lon = 4 ; band = 3 ; y = 2 ; x = 3 ; empty = 0 ;
variables:
  double time(time) ;
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  float sst(time, lat, lon) ; sst:_FillValue = -999.f ;
  short packed(time, lat, lon) ; packed:scale_factor = 0.5f ; packed:add_offset = 10.f ; packed:_FillValue = -1s ;
  byte bands(band, lat, lon) ;
  double grid(y, x) ;
  int64 big(lat, lon) ;
  float none(empty, lat, lon) ;
data:
  time = 0, 1 ; lat = -10, 0, 10 ; lon = 0, 1, 2, 3 ;
}
)";

class OpenViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kKinds, dir_ / "kinds.nc");
    file_ = OpenThroughFactory(dir_ / "kinds.nc");
    ASSERT_TRUE(file_.workspace);
  }
  std::u16string ViewName() { return ViewName(file_); }
  // The workspace holds one view name, written by its latest view set-up. Tests read it after an
  // open to tell a set-up from a cache hit, which leaves it unchanged.
  static std::u16string ViewName(const OpenedFile& file) {
    qm::BString name;
    EXPECT_EQ(file.impl->get_ViewName(name.put()), S_OK);
    return std::u16string(name.view());
  }

  // Members are destroyed in reverse order, so the references in file_ go before the directory
  // that holds its file.
  TempDir dir_;
  OpenedFile file_;
};

std::vector<std::string> BandNames(IDataset* dataset) {
  std::vector<std::string> names;
  const auto bands = QueryAs<IRasterBandCollection>(dataset);
  LONG count = 0;
  bands->get_Count(&count);
  for (LONG i = 0; i < count; ++i) {
    qm::BString name;
    BandOf(dataset, i)->get_Bandname(name.put());
    names.push_back(name.ToUtf8());
  }
  return names;
}

std::string ReferenceKind(IDataset* dataset) {
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(QueryAs<IGeoDataset>(dataset)->get_SpatialReference(reference.put()), S_OK);
  if (!reference) return "none";
  if (QueryAs<IGeographicCoordinateSystem>(reference.get())) return "geographic";
  if (QueryAs<IProjectedCoordinateSystem>(reference.get())) return "projected";
  if (QueryAs<IUnknownCoordinateSystem>(reference.get())) return "unknown";
  return "other";
}

TEST_F(OpenViewTest, RasterViewsOfEveryKind) {
  const double kMax = DBL_MAX;
  // The first three rows show the extent modes on the same cells. Centres add half a cell at both
  // ends: lon 0 to 3 gives -0.5 to 3.5, lat -10 to 10 gives -15 to 15. Lower-left corners add a
  // whole cell after the last coordinate, so lat ends at 10 + 10 = 20. Upper-left corners add it
  // below the first, so lat starts at -10 - 10 = -20. In both corner modes lon runs from 0 to 4.
  const struct {
    const char* label;
    ViewRequest view;
    LONG columns, rows;
    double extent[4];
    // Float cells expect 9, double cells 10 and signed bytes 4. The packed short expects 9 as
    // well, because the type follows the unpacked value, while its no-data value stays that of the
    // stored short.
    LONG pixel_type;
    // Taken from _FillValue where the variable has one, here -999 and -1. bands and grid declare
    // none and still expect a value, 127 and -DBL_MAX.
    double no_data;
    VARTYPE no_data_type;  // the variable's own no-data value keeps its stored type
    std::vector<std::string> bands;
    const char* reference;
  } rows[] = {
      {"float on longitude and latitude, cell centres",
       {u"sst", u"lon", u"lat"},
       4,
       3,
       {-0.5, -15, 3.5, 15},
       9,
       -999,
       VT_R4,
       {"SelfBand"},
       "geographic"},
      {"lower-left corners",
       {u"sst=1", u"lon", u"lat"},
       4,
       3,
       {0, -10, 4, 20},
       9,
       -999,
       VT_R4,
       {"SelfBand"},
       "geographic"},
      {"upper-left corners",
       {u"sst = 2", u"lon", u"lat"},
       4,
       3,
       {0, -20, 4, 10},
       9,
       -999,
       VT_R4,
       {"SelfBand"},
       "geographic"},
      {"an unknown extent mode: no place is known",
       {u"sst 5", u"lon", u"lat"},
       4,
       3,
       {-kMax, -kMax, kMax, kMax},
       9,
       -999,
       VT_R4,
       {"SelfBand"},
       "geographic"},
      {"packed short with a float scale is float",
       {u"packed", u"lon", u"lat"},
       4,
       3,
       {-0.5, -15, 3.5, 15},
       9,
       -1,
       VT_I2,
       {"SelfBand"},
       "geographic"},
      {"a band dimension",
       {u"bands", u"lon", u"lat", u"band"},
       4,
       3,
       {-0.5, -15, 3.5, 15},
       4,
       127,
       VT_I1,
       {"Band_1", "Band_2", "Band_3"},
       "geographic"},
      {"numbered cells without coordinate variables",
       {u"grid", u"x", u"y"},
       3,
       2,
       {-0.5, -0.5, 2.5, 1.5},
       10,
       -DBL_MAX,
       VT_R8,
       {"SelfBand"},
       "unknown"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = E_FAIL;
    const auto dataset = OpenRaster(file_, row.view, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(dataset);
    const GeometryFigures g = GeometryOf(dataset.get());
    EXPECT_EQ(g.columns, row.columns);
    EXPECT_EQ(g.rows, row.rows);
    EXPECT_DOUBLE_EQ(g.xmin, row.extent[0]);
    EXPECT_DOUBLE_EQ(g.ymin, row.extent[1]);
    EXPECT_DOUBLE_EQ(g.xmax, row.extent[2]);
    EXPECT_DOUBLE_EQ(g.ymax, row.extent[3]);
    EXPECT_EQ(PixelTypeOf(dataset.get()), row.pixel_type);
    EXPECT_EQ(BandNames(dataset.get()), row.bands);
    for (size_t i = 0; i < row.bands.size(); ++i) {
      qm::Variant no_data;
      ASSERT_EQ(BandOf(dataset.get(), static_cast<LONG>(i)).As<IRasterProps>()->get_NoDataValue(&no_data), S_OK);
      // The type is compared before the conversion, which would hide a value held in the wrong
      // type. The conversion lets one double column serve all the stored types, and these values
      // convert exactly, so plain equality is enough.
      EXPECT_EQ(no_data.vt, row.no_data_type);
      qm::Variant as_double;
      ASSERT_EQ(VariantChangeType(&as_double, &no_data, 0, VT_R8), S_OK);
      EXPECT_EQ(as_double.dblVal, row.no_data);
    }
    EXPECT_EQ(ReferenceKind(dataset.get()), row.reference);
    qm::Variant band_count;
    ComPtr<IPropertySet> properties;
    ASSERT_EQ(dataset->get_PropertySet(properties.put()), S_OK);
    ASSERT_EQ(properties->GetProperty(Bstr(u"BAND_COUNT").get(), &band_count), S_OK);
    EXPECT_EQ(band_count.vt, VT_I4);
    EXPECT_EQ(band_count.lVal, static_cast<LONG>(row.bands.size()));
  }
}

TEST_F(OpenViewTest, CellSizeOfAnUnboundedExtentIsNoNumber) {
  // Mode 7 is unknown, like the 5 in the table above, so the extent runs from -DBL_MAX to DBL_MAX.
  // Its width overflows to infinity, and dividing that by 4 columns gives no usable size.
  const auto dataset = OpenRaster(file_, {u"sst = 7", u"lon", u"lat"});
  ASSERT_TRUE(dataset);
  double x = 0, y = 0;
  EXPECT_EQ(QueryAs<INetCDFRasterPropsPS>(dataset.get())->GetCellSizeXY(&x, &y), E_FAIL)
      << "an unbounded extent has no cell size, not an infinite one";
  const auto bounded = OpenRaster(file_, {u"sst", u"lon", u"lat"});
  ASSERT_EQ(QueryAs<INetCDFRasterPropsPS>(bounded.get())->GetCellSizeXY(&x, &y), S_OK);
  // The centred extent is 4 wide and 30 high: 4 / 4 columns = 1 and 30 / 3 rows = 10.
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 10.0);
}

TEST_F(OpenViewTest, AViewEnvelopeTakesTheCoordinatesInsideItOrSpreadsTheDimensionsOverIt) {
  const double kMax = DBL_MAX;
  // The first envelope takes lon 1 and 2 and lat -10, 0 and 10; the outer latitudes lie exactly on
  // its edge, so the edge counts as inside. The second holds no coordinate and keeps 4 by 3 cells;
  // spread over 8 by 6 units they would be 2 by 2, though the checks ask for no more than finite,
  // positive sizes.
  const struct {
    const char* label;
    ComPtr<IEnvelope> envelope;
    LONG columns, rows;
  } rows[] = {
      // lon 0..3 and lat -10, 0, 10: two longitudes and three latitudes lie inside.
      {"the coordinates inside", Envelope(0.5, -10, 2.5, 10), 2, 3},
      {"no coordinate inside: the whole dimensions", Envelope(100, 100, 108, 106), 4, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = E_FAIL;
    const auto dataset = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, row.envelope}, &hr);
    ASSERT_EQ(hr, S_OK);
    const GeometryFigures g = GeometryOf(dataset.get());
    EXPECT_EQ(g.columns, row.columns);
    EXPECT_EQ(g.rows, row.rows);
    double x = 0, y = 0;
    ASSERT_EQ(QueryAs<INetCDFRasterPropsPS>(dataset.get())->GetCellSizeXY(&x, &y), S_OK);
    EXPECT_TRUE(std::isfinite(x) && x > 0 && std::isfinite(y) && y > 0) << x << " x " << y;
  }
  SCOPED_TRACE("an envelope whose width is no finite number gives no raster, not an infinite cell");
  HRESULT hr = S_OK;
  EXPECT_FALSE(OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, Envelope(-kMax, -kMax, kMax, kMax)}, &hr));
  EXPECT_TRUE(FAILED(hr));
}

TEST_F(OpenViewTest, ViewsThatOpenNoRaster) {
  // Two rows spoil the variable and two the band dimension. lon and lat are valid in all four, so
  // the failure comes from the labelled part.
  const struct {
    const char* label;
    ViewRequest view;
  } rows[] = {
      {"a 64-bit variable has no pixel type", {u"big", u"lon", u"lat"}},
      {"a band dimension of size 0", {u"none", u"lon", u"lat", u"empty"}},
      {"a band dimension the workspace cannot size", {u"sst", u"lon", u"lat", u"nosuch"}},
      {"an unknown variable", {u"nosuch", u"lon", u"lat"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT hr = S_OK;
    const auto dataset = OpenRaster(file_, row.view, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(dataset.get(), nullptr);
  }
}

TEST_F(OpenViewTest, FailuresOfOpenView) {
  const auto workspace = QueryAs<IMDWorkspace>(file_.workspace.get());
  ComPtr<IDataset> dataset;
  {
    // A dataset of the caller's in the out pointer: cleared, not kept, though the view is missing.
    const auto held = OpenRaster(file_, {u"sst", u"lon", u"lat"});
    ASSERT_TRUE(held);
    // out copies the pointer without taking a reference. held keeps the dataset alive, so a call
    // that simply overwrites out leaks nothing.
    IDataset* out = held.get();
    EXPECT_EQ(workspace->OpenView(Bstr(u"v").get(), nullptr, &out), E_FAIL) << "no view";
    EXPECT_EQ(out, nullptr);
  }
  const auto name = RasterNameOf(file_.name.get(), {u"sst", u"lon", u"lat"});
  EXPECT_EQ(workspace->OpenView(Bstr(u"v").get(), name.As<IMDDatasetView>().get(), nullptr), E_POINTER);

  const auto bare = platform::MakeObject<IMDDatasetView, BareView>();
  // The name goes in as Bare and is read back below as bare: lower-cased, and without the variable
  // and dimension parts that a raster view appends.
  EXPECT_EQ(workspace->OpenView(Bstr(u"Bare").get(), bare.get(), dataset.put()), E_FAIL) << "a view of no kind";
  EXPECT_EQ(dataset.get(), nullptr);
  EXPECT_EQ(ViewName(), u"bare") << "the view name is set before the kind is looked at";

  for (const LONG kind : {2, 3}) {
    SCOPED_TRACE(kind);
    const auto list_view = ListView(kind, file_.name.get());
    // An empty feature view names no coordinates; a table view without variables opens nothing.
    EXPECT_EQ(workspace->OpenView(Bstr(u"t").get(), list_view.get(), dataset.put()), E_FAIL);
    EXPECT_EQ(dataset.get(), nullptr);
  }
}

TEST_F(OpenViewTest, TheCacheHandsOutTheLiveDatasetOfAView) {
  HRESULT hr = E_FAIL;
  const auto first = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"View1"}, &hr);
  ASSERT_EQ(hr, S_OK);
  const std::u16string first_name = ViewName();
  EXPECT_EQ(first_name, u"view1_sst_lon_lat") << "the lower-cased view name";

  // Opening a second view moves the workspace's view name on. Without it, the name after the next
  // open would be view1_sst_lon_lat whether the dataset came from the cache or was built again.
  const auto other = OpenRaster(file_, {u"packed", u"lon", u"lat", u"", {}, nullptr, u"view2"});
  ASSERT_TRUE(other);
  const std::u16string other_name = ViewName();

  const auto again = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"VIEW1"}, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(again.get(), first.get()) << "names differing only in case share the dataset";
  EXPECT_EQ(ViewName(), other_name) << "a cache hit leaves the view name alone";

  // Both requests carry the name, variable and dimensions of first, so the cache has to tell views
  // apart by more than these. first stays referenced through the loop, so a different pointer
  // cannot be a reused address.
  const struct {
    const char* label;
    ViewRequest view;
  } different[] = {
      {"another extent mode", {u"sst = 1", u"lon", u"lat", u"", {}, nullptr, u"View1"}},
      {"a view envelope", {u"sst", u"lon", u"lat", u"", {}, Envelope(0, -10, 1, 0), u"View1"}},
  };
  for (const auto& row : different) {
    SCOPED_TRACE(row.label);
    const auto dataset = OpenRaster(file_, row.view);
    ASSERT_TRUE(dataset);
    EXPECT_NE(dataset.get(), first.get());
    const auto same = OpenRaster(file_, row.view);
    EXPECT_EQ(same.get(), dataset.get()) << "and is itself cached";
  }
}

TEST_F(OpenViewTest, ViewsOfAnAddressThatShareTheirViewNameKeepTheirOwnDatasets) {
  // The address's file is the local one: the view name comes from the constraint alone.
  const fs::path local = dir_ / "kinds.nc";
  vexo::testing::SetFileOpenerForTesting(
      [local](const std::string&) { return std::make_unique<netCDF::NcFile>(local.string(), netCDF::NcFile::read); });
  // The constraint spells out the whole of sst as start:stride:stop with both ends included: 2
  // times, 3 latitudes, 4 longitudes.
  const OpenedFile address = OpenThroughFactory(std::u16string(u"http://data.invalid/kinds.nc?sst[0:1:1][0:1:2][0:1:3]"));
  ASSERT_TRUE(address.name);
  const auto sst = OpenRaster(address, {u"sst", u"lon", u"lat"});
  ASSERT_TRUE(sst);
  const std::u16string shared_name = ViewName(address);
  // The first row changes the variable, the second keeps sst and swaps the x and y dimensions. A
  // cache keyed by the shared view name alone would hand back the dataset of sst on lon and lat
  // for both.
  const struct {
    const char* label;
    ViewRequest view;
  } others[] = {
      {"another variable", {u"packed", u"lon", u"lat"}},
      {"other roles", {u"sst", u"lat", u"lon"}},
  };
  for (const auto& row : others) {
    SCOPED_TRACE(row.label);
    const auto dataset = OpenRaster(address, row.view);
    ASSERT_TRUE(dataset);
    EXPECT_EQ(ViewName(address), shared_name) << "one view name";
    EXPECT_NE(dataset.get(), sst.get());
    EXPECT_EQ(OpenRaster(address, row.view).get(), dataset.get()) << "and is itself cached";
  }
  // The first view is still found after two others were opened under its name, so they did not
  // take its place in the cache.
  EXPECT_EQ(OpenRaster(address, {u"sst", u"lon", u"lat"}).get(), sst.get());
  vexo::testing::SetFileOpenerForTesting(nullptr);
}

TEST_F(OpenViewTest, AReleasedViewIsBuiltAnew) {
  auto first = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"a"});
  ASSERT_TRUE(first);
  // Leaves b_packed_lon_lat as the view name, so the name can show below whether view a went
  // through set-up again. Comparing pointers would not do, as the rebuilt dataset may land on the
  // address of the released one.
  const auto other = OpenRaster(file_, {u"packed", u"lon", u"lat", u"", {}, nullptr, u"b"});
  ASSERT_EQ(ViewName(), u"b_packed_lon_lat");
  first.reset();
  const auto rebuilt = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"a"});
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(ViewName(), u"a_sst_lon_lat") << "a set-up ran: the view name is the rebuilt view's";
}

TEST_F(OpenViewTest, AddViewAndRemoveViewListWithoutReferences) {
  const auto dataset = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"a"});
  ASSERT_TRUE(dataset);
  // Listing a name twice and removing one that is not listed both answer S_OK, so a caller need
  // not check first. A null dataset is the one refused call here.
  EXPECT_EQ(file_.impl->AddView(Bstr(u"Listed").get(), dataset.get()), S_OK);
  EXPECT_EQ(file_.impl->AddView(Bstr(u"listed").get(), dataset.get()), S_OK) << "an existing entry is kept";
  EXPECT_EQ(file_.impl->AddView(Bstr(u"x").get(), nullptr), E_POINTER);
  EXPECT_EQ(file_.impl->RemoveView(Bstr(u"LISTED").get()), S_OK);
  EXPECT_EQ(file_.impl->RemoveView(Bstr(u"never listed").get()), S_OK);
}

TEST_F(OpenViewTest, NoEntryOutlivesItsDataset) {
  auto dataset = OpenRaster(file_, {u"sst", u"lon", u"lat", u"", {}, nullptr, u"a"});
  ASSERT_TRUE(dataset);
  // The view name of a view of no kind is its name alone: "other" keys the entry listed here.
  ASSERT_EQ(file_.impl->AddView(Bstr(u"Other").get(), dataset.get()), S_OK);
  const auto bare = platform::MakeObject<IMDDatasetView, BareView>();
  ComPtr<IDataset> found;
  // The same bare view fails in FailuresOfOpenView. Here it succeeds because the lookup by view
  // name comes before the view's kind is needed.
  ASSERT_EQ(QueryAs<IMDWorkspace>(file_.workspace.get())->OpenView(Bstr(u"other").get(), bare.get(), found.put()), S_OK)
      << "the listed dataset while it lives";
  EXPECT_EQ(found.get(), dataset.get());
  // found holds a reference of its own from OpenView, so both pointers must be released before the
  // dataset can go.
  found.reset();
  dataset.reset();
  // The lookup now misses and the bare view fails for want of a kind. An entry left behind would
  // hand out a dangling pointer.
  EXPECT_EQ(QueryAs<IMDWorkspace>(file_.workspace.get())->OpenView(Bstr(u"other").get(), bare.get(), found.put()),
            E_FAIL)
      << "the entry went with the dataset, under every key it was listed";
  EXPECT_EQ(found.get(), nullptr);
}

TEST_F(OpenViewTest, TheFullNameWritesTheVariableTextBack) {
  const struct {
    const char* label;
    std::u16string variable;
    std::u16string written;
  } rows[] = {
      {"the extent mode kept", u"sst = 1", u"sst = 1"},
      {"no extent mode is mode 0", u"sst", u"sst = 0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto dataset = OpenRaster(file_, {row.variable, u"lon", u"lat", u"", {{u"time", 1}}});
    ASSERT_TRUE(dataset);
    ComPtr<IName> name;
    ASSERT_EQ(dataset->get_FullName(name.put()), S_OK);
    qm::BString text, name_string;
    // The text is put together again from the variable and its mode, so a request without a mode
    // comes back with = 0 added.
    ASSERT_EQ(name.As<IMDRasterDatasetViewImpl>()->get_VariableText(text.put()), S_OK);
    EXPECT_EQ(text.view(), row.written);
    EXPECT_EQ(Selections(name.As<IMDDatasetView>().get()), std::vector<std::string>{"time=1"});
    name->get_NameString(name_string.put());
    EXPECT_EQ(name_string.ToUtf8(),
              "NetCDF Raster: Workspace = " + (dir_ / "kinds.nc").string() + "; RasterDataset = view;");
  }
}

TEST_F(OpenViewTest, OpenDefaultViewOfARaster) {
  ComPtr<IDataset> dataset;
  ASSERT_EQ(file_.impl->OpenDefaultView(1, dataset.put()), S_OK);
  qm::BString name;
  dataset->get_Name(name.put());
  EXPECT_EQ(name.view(), u"bands_View") << "the first raster variable in the order of the names";
  ComPtr<IName> full;
  ASSERT_EQ(dataset->get_FullName(full.put()), S_OK);
  // bands lies on band, lat and lon. The raster uses lat and lon, so band is the dimension left
  // over; fixing it at index 0 leaves one SelfBand instead of three numbered bands.
  EXPECT_EQ(Selections(full.As<IMDDatasetView>().get()), std::vector<std::string>{"band=0"})
      << "index 0 of every other dimension";
  EXPECT_EQ(BandNames(dataset.get()), std::vector<std::string>{"SelfBand"});

  EXPECT_EQ(file_.impl->OpenDefaultView(1, nullptr), E_POINTER);
  EXPECT_EQ(file_.impl->OpenDefaultView(2, dataset.put()), S_OK) << "the default points";
  dataset.reset();
  ASSERT_EQ(file_.impl->OpenDefaultView(3, dataset.put()), S_OK);
  EXPECT_TRUE(dataset.As<ITable>()) << "the default table view opens as a table";
  EXPECT_EQ(file_.impl->OpenDefaultView(9, dataset.put()), E_FAIL);
  EXPECT_EQ(dataset.get(), nullptr);
}

TEST_F(OpenViewTest, TheRasterNameOpensAndListsItsBands) {
  const auto name = RasterNameOf(file_.name.get(), {u"bands", u"lon", u"lat", u"band", {}, nullptr, u"T"});
  ComPtr<IUnknown> opened;
  ASSERT_EQ(name.As<IName>()->OpenDataset(opened.put()), S_OK);
  ComPtr<IEnumDatasetName> names;
  ASSERT_EQ(name.As<IRasterDatasetName>()->EnumBandNames(names.put()), S_OK);
  std::vector<std::string> listed;
  // The first pass runs the enumerator to its end and rewinds it, and the second must list the
  // same bands again. listed is cleared at the start of a pass, so the comparison after the loop
  // sees the second alone.
  for (int pass = 0; pass < 2; ++pass) {
    listed.clear();
    ComPtr<IDatasetName> band;
    while (names->Next(band.put()) == S_OK) {
      qm::BString text, category;
      band->get_Name(text.put());
      band->get_Category(category.put());
      EXPECT_EQ(category.view(), u"NetCDF Raster Band");
      listed.push_back(text.ToUtf8());
    }
    EXPECT_EQ(band.get(), nullptr);
    EXPECT_EQ(names->Reset(), S_OK);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"T\\Band_1", "T\\Band_2", "T\\Band_3"}));
  ComPtr<IEnumDataset> datasets;
  EXPECT_EQ(names->QueryInterface(IEnumDataset::iid, datasets.put_void()), E_NOINTERFACE) << "names mode";
}

TEST_F(OpenViewTest, ANameThatOpensNoRasterListsNoBands) {
  const auto name = RasterNameOf(file_.name.get(), {u"nosuch", u"lon", u"lat"});
  ComPtr<IEnumDatasetName> names;
  // The view cannot be opened, yet the call succeeds with an enumerator that ends at once. By this
  // result alone a caller cannot tell a failed open from a raster without bands.
  ASSERT_EQ(name.As<IRasterDatasetName>()->EnumBandNames(names.put()), S_OK);
  ComPtr<IDatasetName> band;
  EXPECT_EQ(names->Next(band.put()), S_FALSE);
  EXPECT_EQ(band.get(), nullptr);
}

}  // namespace
