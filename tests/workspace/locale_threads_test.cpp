// The C form of numbers around a file open: a switch of the opening thread alone, for the
// open alone, whatever locale that thread or the process is in.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <netcdf>
#include <string>
#include <thread>

#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// The calling thread's decimal point, and a number as the C library prints it there.
std::string Radix() { return nl_langinfo(RADIXCHAR); }
std::string Printed() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  return text;
}

// Puts the process locale's numbers back as they were.
class ProcessNumericLocale {
 public:
  explicit ProcessNumericLocale(const char* name) : saved_(setlocale(LC_NUMERIC, nullptr)) {
    ok_ = setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~ProcessNumericLocale() { setlocale(LC_NUMERIC, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(LocaleThreads, AFileOpenSeesTheCDecimalPointOnlyOnItsOwnThreadAndOnlyDuringTheOpen) {
  constexpr const char* kCommaLocale = "de_DE.UTF-8";
  locale_t comma = newlocale(LC_ALL_MASK, kCommaLocale, nullptr);
  if (!comma) NIMBARA_SKIP_OR_FAIL(std::string("locale ") + kCommaLocale + " absent (locales-all)");
  // The other thread stays on the process locale, with a decimal comma too: a switch of the
  // whole process would show there.
  ProcessNumericLocale process(kCommaLocale);
  ASSERT_TRUE(process.ok());
  TempDir dir;
  Ncgen("netcdf f { variables: double v ; data: v = 1.5 ; }", dir / "f.nc");

  // The opener holds the open until the other thread has looked at its own locale.
  std::atomic<bool> opened{false};
  std::latch opening(1), looked(1);
  std::string radix_inside, printed_inside;
  vexo::testing::SetFileOpenerForTesting([&](const std::string& path) {
    if (!opened.exchange(true)) {
      radix_inside = Radix();
      printed_inside = Printed();
      opening.count_down();
      looked.wait();
    }
    return std::make_unique<netCDF::NcFile>(path, netCDF::NcFile::read);
  });

  std::string radix_of_other;
  std::thread other([&] {
    opening.wait();
    radix_of_other = Radix();
    looked.count_down();
  });
  HRESULT connected = E_UNEXPECTED;
  std::string printed_before, printed_after;
  locale_t locale_after = nullptr;
  std::thread opener([&] {
    uselocale(comma);
    printed_before = Printed();
    auto ws = NewWorkspace(dir / "f.nc");
    connected = ws->Connect();
    printed_after = Printed();
    locale_after = uselocale(nullptr);
    uselocale(LC_GLOBAL_LOCALE);
  });
  opener.join();
  if (!opened) opening.count_down();  // no open happened: let the other thread finish
  other.join();
  vexo::testing::SetFileOpenerForTesting(nullptr);

  EXPECT_EQ(connected, S_OK);
  EXPECT_TRUE(opened);
  EXPECT_EQ(printed_before, "1,5");
  EXPECT_EQ(radix_inside, ".");
  EXPECT_EQ(printed_inside, "1.5");
  EXPECT_EQ(printed_after, "1,5");
  EXPECT_EQ(locale_after, comma) << "the opening thread gets its own locale object back";
  EXPECT_EQ(radix_of_other, ",");
  EXPECT_EQ(Radix(), ",");
  freelocale(comma);
}

}  // namespace
