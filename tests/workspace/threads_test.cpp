// One workspace used from several threads while another disconnects and reconnects it.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "host/arrays.h"
#include "win/critical_section.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Two threads query through interfaces of the same object that a third disconnects and reconnects,
// so every query must succeed at whatever point of a cycle it lands.
TEST(Threads, QueriesRunBesideDisconnectsAndReconnects) {
  ASSERT_TRUE(platform::LockOrderCheckingEnabled());
  TempDir dir;
  Ncgen(R"(netcdf t {
dimensions: time = UNLIMITED ; y = 3 ; x = 4 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  short packed(time, y, x) ; packed:scale_factor = 0.5f ; packed:_FillValue = -1s ; packed:units = "K" ;
  float y(y) ; float x(x) ;
data:
  time = 0, 1 ;
  packed = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 ;
}
)",
        dir / "t.nc");
  auto ws = Connected(dir / "t.nc");
  auto queries = QueryAs<INetCDFWorkspace>(ws.get());
  auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());

  std::atomic<bool> stop{false};
  // Atomic because all three threads add to failures; they count rather than assert, and the main
  // thread checks the totals after the joins.
  std::atomic<int> failures{0}, rounds{0};
  auto query = [&] {
    while (!stop) {
      ComPtr<IStringArray> names;
      if (FAILED(queries->GetVariableNames(names.put()))) ++failures;
      qm::Variant units;
      // The temporary Bstr objects live until the end of the full expression, so the strings stay
      // valid for the whole call.
      if (FAILED(queries->GetAttributeValue(Bstr(std::string("packed")).get(), Bstr(std::string("units")).get(), 0,
                                            &units)))
        ++failures;
      ULONG size = 0;
      // For a variable the size is its number of values: 2 times x 3 y x 4 x = 24.
      if (FAILED(queries->GetSize(Bstr(std::string("packed")).get(), &size)) || size != 24) ++failures;
      ComPtr<IVariantArray> values;
      if (FAILED(queries->GetVariableValues(Bstr(std::string("packed")).get(), values.put()))) ++failures;
      qm::Variant missing, fill;
      VARIANT_BOOL a, b;
      if (FAILED(impl->GetMissingValues(Bstr(std::string("packed")).get(), &missing, &fill, &a, &b))) ++failures;
      ++rounds;
    }
  };
  std::thread first(query), second(query);
  std::thread cycler([&] {
    for (int i = 0; i < 200; ++i) {
      ws->Disconnect();
      const HRESULT hr = ws->Connect();
      if (FAILED(hr) && hr != static_cast<HRESULT>(0x80040252)) ++failures;  // a query may have reconnected first
    }
    // Set only after the last cycle, so the query loops keep running through all 200 of them.
    stop = true;
  });
  cycler.join();
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // Without this the test could pass with no query round completed.
  EXPECT_GT(rounds.load(), 0);
}

}  // namespace
