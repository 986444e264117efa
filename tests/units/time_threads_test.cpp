// Dates converted on eight threads at once, by the own arithmetic and through UDUNITS, while
// other threads read time values from a file: every answer stays right and the lock-order
// checker (which aborts the process) finds nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/arrays.h"
#include "units/time_test_support.h"
#include "workspace/workspace_fixture.h"

namespace {

using nimbara::test::Bstr;
using time_test::CreateUtil;
using time_test::Description;
using time_test::OleDate;
namespace fs = std::filesystem;

// Five microseconds as a fraction of a day, about 5.8e-11. A double near day 36526 (2000-01-01)
// has steps of about 7.3e-12, so the tolerance leaves room for rounding of a few steps.
constexpr double kMicrosecondsInDays = 5e-6 / 86400.0;

TEST(TimeThreads, ConvertersAndReadersRunTogether) {
  nimbara::test::TempDir dir;
  nimbara::test::Ncgen(R"(netcdf threads {
dimensions:
  t = 4 ;
variables:
  double own(t) ;
    own:units = "days since 2000-01-01" ;
    own:calendar = "noleap" ;
  double packed(t) ;
    packed:units = "days since 19900101" ;
  float feet(t) ;
    feet:units = "ft" ;
data:
  own = 0, 59, 365, 730.5 ;
  packed = 0, 1.5, 31, 365 ;
  feet = 1, 2, 3, 4 ;
})",
                       dir / "threads.nc");
  const fs::path file = dir / "threads.nc";
  // In the noleap calendar January and February have 31 + 28 = 59 days, so value 59 is 1 March
  // even in 2000, where the Gregorian calendar would give 29 February. Likewise 730.5 is two years
  // of 365 days and a half, noon on 2002-01-01.
  const DATE own_dates[] = {OleDate(2000, 1, 1), OleDate(2000, 3, 1), OleDate(2001, 1, 1), OleDate(2002, 1, 1, 12)};
  const DATE packed_dates[] = {OleDate(1990, 1, 1), OleDate(1990, 1, 2, 12), OleDate(1990, 2, 1), OleDate(1991, 1, 1)};
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  // Worker threads only count failures; the single expectation after the joins reports them.
  const auto check = [&](bool ok) {
    if (!ok) ++failures;
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while threads run. Everything else is
    // captured by reference and outlives the threads, since they are joined before the test
    // returns.
    threads.emplace_back([&, t] {
      // Each thread has its own utility object and connection, so what they have in common is the
      // file and any state shared inside the library.
      auto util = CreateUtil();
      auto ws = nimbara::test::Connected(file).As<INetCDFWorkspace>();
      const auto own = Description("days since 2000-01-01", "noleap");
      const auto packed = Description("days since 19900101");
      for (int round = 0; round < kRounds; ++round) {
        // The offset by t makes threads work on different values in the same round: in round 0,
        // thread 1 starts at index 1 and thread 2 at index 2.
        const int i = (round + t) % 4;
        const double own_values[] = {0, 59, 365, 730.5};
        const double packed_values[] = {0, 1.5, 31, 365};
        qm::Variant date;
        // Even-numbered threads convert and odd-numbered ones read, four of each. In every check
        // the result code comes first, so && keeps the output from being judged after a failed
        // call.
        if (t % 2 == 0) {
          // Converters: both paths of ValueToDate, and the UDUNITS operations.
          check(util->ValueToDate(own.get(), qm::Variant::R8(own_values[i]), &date) == S_OK && date.vt == VT_DATE &&
                std::abs(date.date - own_dates[i]) < kMicrosecondsInDays);
          check(util->ValueToDate(packed.get(), qm::Variant::R8(packed_values[i]), &date) == S_OK &&
                date.vt == VT_DATE && std::abs(date.date - packed_dates[i]) < kMicrosecondsInDays);
          // The text is read month first: noon on 2 January is 1.5 days after the origin. 1.5 is
          // exact in binary, so equality is tested without a tolerance.
          double value = -1;
          check(util->DateToValueUdunits(Bstr(u"1/2/1990 12:00:00 PM").get(), Bstr(u"days since 1990-01-01").get(),
                                         &value) == S_OK &&
                value == 1.5);
          qm::BString text;
          check(util->CanonicalUnits(ws.get(), Bstr(u"feet").get(), text.put()) == S_OK &&
                text.view() == u"0.3048 meter");
        } else {
          // Readers: values of time variables through the workspace (the fall-back runs under
          // NetCDFAccessLock), and whole value lists.
          check(ws->GetValue(i, Bstr(u"own").get(), &date) == S_OK && date.vt == VT_DATE &&
                std::abs(date.date - own_dates[i]) < kMicrosecondsInDays);
          check(ws->GetValue(i, Bstr(u"packed").get(), &date) == S_OK && date.vt == VT_DATE &&
                std::abs(date.date - packed_dates[i]) < kMicrosecondsInDays);
          // Only the presence of a list is checked here, not its contents; the call is there to
          // add whole-variable reads to the load.
          ComPtr<IVariantArray> values;
          check(ws->GetVariableValues(Bstr(u"feet").get(), values.put()) == S_OK && values);
        }
      }
    });
  }
  // Every thread must be joined before the vector goes, as destroying a joinable std::thread ends
  // the process. It also makes the count below final.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
