// Eight threads of one workspace at once: some open and search point views, some search a
// table view, some read pixel blocks of a raster view of the same variables. Every search sees
// every point and row once, whichever thread builds, and every read its values.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/features.h"
#include "host/query_filter.h"
#include "raster/raster_fixture.h"
#include "tables/table_fixture.h"

namespace {
using namespace nimbara::test;

TEST(FeatureThreads, SearchesOfOneWorkspaceFromEightThreads) {
  RegisterModule();
  TempDir dir;
  // t and u over (time, lat, lon); every tenth value of u is its fill value.
  std::string t_values, u_values;
  for (int k = 0; k < 2 * 20 * 30; ++k) {
    t_values += (k ? ", " : "") + std::to_string(k);
    u_values += (k ? ", " : "") + std::string(k % 10 == 0 ? "-1" : std::to_string(k));
  }
  std::string lat_values, lon_values;
  for (int k = 0; k < 20; ++k) lat_values += (k ? ", " : "") + std::to_string(k);
  for (int k = 0; k < 30; ++k) lon_values += (k ? ", " : "") + std::to_string(k);
  Ncgen("netcdf g {\ndimensions: time = 2 ; lat = 20 ; lon = 30 ;\nvariables: float lat(lat) ; float lon(lon) ; "
        "float t(time, lat, lon) ; float u(time, lat, lon) ; u:_FillValue = -1.f ;\ndata: lat = " +
            lat_values + " ; lon = " + lon_values + " ; t = " + t_values + " ; u = " + u_values + " ;\n}\n",
        dir.path() / "g.nc");
  const OpenedFile file = OpenThroughFactory(dir.path() / "g.nc");
  ASSERT_TRUE(file.name);
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<LONGLONG> all(kThreads, -1), boxed(kThreads, -1), rows(kThreads, -1);
  std::vector<int> wrong_pixels(kThreads, -1);
  // The raster and the table are opened by the threads too, beside the point views' builds.
  auto search_points = [&](int i) {
    // Two views, each opened by two threads: the cache hands the same object to some.
    ComPtr<IMDDatasetView> view = ListView(2, file.name.get());
    const auto points = view.As<IMDFeatureClassView>();
    points->put_Variables(StringList({i % 2 ? u"t" : u"u"}).get());
    points->put_XName(Bstr(u"lon").get());
    points->put_YName(Bstr(u"lat").get());
    points->put_RowDimensions(StringList({u"lat", u"lon"}).get());
    view->SelectDimensionIndex(Bstr(u"time").get(), i % 2);
    view.As<IDatasetName>()->put_Name(Bstr(u"p").get());
    ComPtr<IUnknown> opened;
    if (FAILED(view.As<IName>()->OpenDataset(opened.put()))) return;
    const auto features = opened.As<IFeatureClass>();
    ComPtr<IQueryFilter> filter;
    qm::QmCreateInstance(CLSID_QueryFilter, filter.put());
    filter->put_WhereClause(Bstr(u"lat >= 0").get());
    features->FeatureCount(filter.get(), &all[i]);
    ComPtr<IEnvelope> box;
    qm::QmCreateInstance(CLSID_Envelope, box.put());
    box->PutCoords(0, 0, 9, 4);
    ComPtr<IQueryFilter> spatial;
    qm::QmCreateInstance(CLSID_QueryFilter, spatial.put());
    spatial.As<ISpatialFilterGeometry>()->putref_Geometry(box.get());
    features->FeatureCount(spatial.get(), &boxed[i]);
  };
  auto search_rows = [&](int i) {
    ComPtr<IMDDatasetView> view = ListView(3, file.name.get());
    view.As<IMDTableView>()->put_Variables(StringList({u"u"}).get());
    view.As<IMDTableView>()->put_RowDimensions(StringList({u"time", u"lat", u"lon"}).get());
    view.As<IDatasetName>()->put_Name(Bstr(u"r").get());
    ComPtr<IUnknown> opened;
    if (FAILED(view.As<IName>()->OpenDataset(opened.put()))) return;
    ComPtr<IQueryFilter> filter;
    qm::QmCreateInstance(CLSID_QueryFilter, filter.put());
    filter->put_WhereClause(Bstr(u"u > 0").get());
    opened.As<ITable>()->CountRows(filter.get(), &rows[i]);
  };
  auto read_pixels = [&](int i) {
    const auto dataset = OpenRaster(file, ViewRequest(u"t", u"lon", u"lat", u"time"));
    if (!dataset) return;
    int wrong = 0;
    for (LONG band = 0; band < 2; ++band) {
      const auto block = NewBlock(1, 30, 20, 9);
      if (ReadBand(dataset.get(), band, 0, 0, block.get()) != S_OK) {
        ++wrong;
        continue;
      }
      // lat increases: the top row is lat 19, the last cell of the band.
      const std::vector<double> values = PlaneValues(block.get(), 0);
      if (values.size() != 600 || values[0] != 600.0 * band + 19 * 30) ++wrong;
    }
    wrong_pixels[i] = wrong;
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        switch (i % 4) {
          case 0:
          case 1:
            search_points(i);
            break;
          case 2:
            search_rows(i);
            break;
          default:
            read_pixels(i);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // t has a point per cell; u none where it holds its fill value (every tenth cell, which in
  // the box of 10 x 5 cells is the cell at lon 0).
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    switch (i % 4) {
      case 0:
      case 1:
        EXPECT_EQ(all[i], i % 2 ? 600 : 540);
        EXPECT_EQ(boxed[i], i % 2 ? 50 : 45);
        break;
      case 2:
        EXPECT_EQ(rows[i], 2 * 540);
        break;
      default:
        EXPECT_EQ(wrong_pixels[i], 0);
    }
  }
}

}  // namespace
