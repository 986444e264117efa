// One workspace used from several threads while another disconnects and reconnects it,
// re-sets its properties or renames its file.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "host/arrays.h"
#include "host/names.h"
#include "list_helpers.h"
#include "win/critical_section.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Runs one workspace from several threads at once: worker loops query it until an atomic stop flag
// is set, while another thread changes the connection a fixed number of times. Workers report
// through two atomic counters, which the main thread checks after the joins. A failure count of
// zero would also come from a worker that did nothing, so each test requires at least one finished
// round too. The lambdas capture locals by reference, so the threads must be joined before the
// test body ends.
TEST(Threads, QueriesRunBesideDisconnectsAndReconnects) {
  // Without lock order checking the run would show much less, so the test stops here when it is
  // off.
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
  std::atomic<int> failures{0}, rounds{0};
  // One lambda serves two threads: the counters it shares are atomic, and the outputs are fresh
  // locals in each pass.
  auto query = [&] {
    while (!stop) {
      ComPtr<IStringArray> names;
      if (FAILED(queries->GetVariableNames(names.put()))) ++failures;
      qm::Variant units;
      if (FAILED(queries->GetAttributeValue(Bstr(std::string("packed")).get(), Bstr(std::string("units")).get(), 0,
                                            &units)))
        ++failures;
      ULONG size = 0;
      // 24 is the element count of packed, 2 times by 3 rows by 4 columns.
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
      // A query that lands between these two calls must still succeed, because the workers make no
      // exception for a disconnected workspace.
      ws->Disconnect();
      const HRESULT hr = ws->Connect();
      if (FAILED(hr) && hr != static_cast<HRESULT>(0x80040252)) ++failures;  // a query may have reconnected first
    }
    // Set only after the last cycle, so that queries can overlap the whole run. Without it the
    // workers would never leave their loops and their joins would hang.
    stop = true;
  });
  cycler.join();
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(rounds.load(), 0);
}

const char* kSmall = R"(netcdf small {
dimensions: x = 3 ;
variables:
  float v(x) ; v:units = "K" ;
data:
  v = 1, 2, 3 ;
}
)";

// Folds a missing set or a failed lookup into the returned text, so that the caller needs one
// comparison and no HRESULT.
std::string DatabaseOf(IPropertySet* set) {
  qm::Variant value;
  if (set == nullptr || FAILED(set->GetProperty(Bstr(std::string("DATABASE")).get(), &value))) return "";
  return Text(value);
}

// One thread reads the workspace's names while another re-sets its properties and reconnects,
// to one file and then the other: every name read is one of the two, never a freed text.
TEST(Threads, NamesBesideResetPropertiesAndReconnects) {
  TempDir dir;
  // The two files have the same contents, so only texts built from the path can tell which one is
  // connected.
  Ncgen(kSmall, dir / "a.nc");
  Ncgen(kSmall, dir / "b.nc");
  const std::string a = (dir / "a.nc").string(), b = (dir / "b.nc").string();
  auto ws = Connected(dir / "a.nc");
  auto workspace = QueryAs<IWorkspace>(ws.get());
  auto dataset = QueryAs<IDataset>(ws.get());
  auto is_one_of_two = [&](const std::string& text) { return text == a || text == b; };

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, rounds{0};
  std::thread reader([&] {
    while (!stop) {
      qm::BString path, name, browse;
      if (FAILED(workspace->get_PathName(path.put())) || !is_one_of_two(path.ToUtf8())) ++failures;
      if (FAILED(dataset->get_Name(name.put())) || !is_one_of_two(name.ToUtf8())) ++failures;
      if (FAILED(dataset->get_BrowseName(browse.put())) || !is_one_of_two(browse.ToUtf8())) ++failures;
      ComPtr<IPropertySet> copy;
      if (FAILED(workspace->get_ConnectionProperties(copy.put())) || !is_one_of_two(DatabaseOf(copy.get()))) ++failures;
      ComPtr<IName> full;
      qm::BString full_text;
      // The order of the conditions matters: full is used only after get_FullName has succeeded.
      if (FAILED(dataset->get_FullName(full.put())) || FAILED(full->get_NameString(full_text.put())) ||
          (full_text.ToUtf8() != "NetCDF Workspace = " + a + ";" &&
           full_text.ToUtf8() != "NetCDF Workspace = " + b + ";"))
        ++failures;
      ComPtr<IUnknown> info;
      VARIANT_BOOL secured = VARIANT_FALSE;
      if (FAILED(ws->GetConnectionPropertyInfo(info.put(), &secured))) ++failures;
      ++rounds;
    }
  });
  while (rounds == 0) std::this_thread::yield();  // the reader is under way
  for (int i = 0; i < 200; ++i) {
    ws->Disconnect();
    // The workspace starts on a, so pass 0 moves to b, pass 1 back to a, and so on: each pass
    // really changes the path.
    const std::string& next = i % 2 == 0 ? b : a;
    if (ws->put_ConnectionProperties(DatabaseProperties(qm::Utf8ToUtf16(next)).get()) != S_OK) ++failures;
    // Only S_OK will do here, which holds as long as the reader makes no call that connects on
    // demand and gets in first.
    if (ws->Connect() != S_OK) ++failures;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(rounds.load(), 0);
}

// Queries, which connect on demand, run beside renames of the file back and forth: a rename
// holds the library lock from its disconnect to its update, so no query reconnects to the old
// path in between, and every query finds the file.
TEST(Threads, QueriesBesideRenames) {
  TempDir dir;
  Ncgen(kSmall, dir / "a.nc");
  // Only a.nc is generated. The second name is purely a rename target and must not exist at the
  // start.
  const std::string names[2] = {(dir / "a.nc").string(), (dir / "b.nc").string()};
  auto ws = Connected(dir / "a.nc");
  auto queries = QueryAs<INetCDFWorkspace>(ws.get());
  auto dataset = QueryAs<IDataset>(ws.get());

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, rounds{0};
  std::thread querier([&] {
    while (!stop) {
      ComPtr<IStringArray> variables;
      if (queries->GetVariableNames(variables.put()) != S_OK || Names(variables.get()) != std::vector<std::string>{"v"})
        ++failures;
      ULONG size = 0;
      if (queries->GetSize(Bstr(std::string("v")).get(), &size) != S_OK || size != 3) ++failures;
      ComPtr<IVariantArray> values;
      if (queries->GetVariableValues(Bstr(std::string("v")).get(), values.put()) != S_OK ||
          Values(values.get()).size() != 3)
        ++failures;
      ++rounds;
    }
  });
  while (rounds == 0) std::this_thread::yield();  // the querier is under way
  int renamed = 0;
  for (int i = 0; i < 300; ++i) {
    // The index picks the name the file does not have now: pass 0 goes to names[1], pass 1 back to
    // names[0]. Successes are counted, not asserted, because a fatal assertion would leave the
    // test with the querier still joinable, and destroying such a std::thread ends the process.
    if (dataset->Rename(Bstr(names[(i + 1) % 2]).get()) == S_OK) ++renamed;
  }
  stop = true;
  querier.join();
  EXPECT_EQ(renamed, 300);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(rounds.load(), 0);
  EXPECT_EQ(PathOf(ws.get()), names[0]);  // 300 renames end where they began
  EXPECT_TRUE(fs::exists(names[0]));
  EXPECT_FALSE(fs::exists(names[1]));
}

}  // namespace
