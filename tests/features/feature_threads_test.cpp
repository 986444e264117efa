// Eight threads opening and searching point views of one workspace at once: every search sees
// every point once, whichever thread builds.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/features.h"
#include "host/query_filter.h"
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
  std::vector<LONGLONG> all(kThreads, -1), boxed(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Two views, each opened by four threads: the cache hands the same object to some.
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
    });
  }
  for (std::thread& thread : threads) thread.join();
  // t has a point per cell; u none where it holds its fill value (every tenth cell, which in
  // the box of 10 x 5 cells is the cell at lon 0).
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(all[i], i % 2 ? 600 : 540) << i;
    EXPECT_EQ(boxed[i], i % 2 ? 50 : 45) << i;
  }
}

}  // namespace
