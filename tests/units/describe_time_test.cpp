// nchost describe on time variables: their first and last value as dates, and their calendar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// An environment variable that is set but empty counts as not set; the bare name then leaves the
// search to the shell's path.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// The last values show each calendar at work: 1416 hours are 59 days, March 1 in noleap; one day
// after October 4, 1582 is October 15 in the standard calendar; and 36500 noleap days are exactly
// 100 years.
TEST(NchostDescribe, ShowsTheSpanAndCalendarOfTimeVariables) {
  TempDir dir;
  Ncgen(R"(netcdf t {
dimensions: time = 3 ; d = 2 ;
variables:
  double time(time) ; time:units = "hours since 2000-01-01 00:00" ; time:calendar = "noleap" ;
  int day(d) ; day:units = "days since 1582-10-04" ;
  double feb(d) ; feb:units = "days since 2000-01-01" ; feb:calendar = "360_day" ;
  float depth(d) ; depth:units = "m" ;
  double clim(d) ; clim:units = "days since 0001-01-01 00:00:00" ; clim:calendar = "noleap" ;
data:
  time = 0, 12.5, 1416 ;
  day = 0, 1 ;
  feb = 0, 59 ;
  depth = 1, 2 ;
  clim = 0, 36500 ;
}
)",
        dir / "t.nc");
  int code = -1;
  // Error output is merged into the text, so a failing check prints what the tool complained
  // about.
  const std::string out = RunCommand(Nchost() + " describe " + (dir / "t.nc").string() + " 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  // Each entry is a fragment that may stand anywhere in the output. The depth entry runs on into
  // the next variable, which proves that no date line comes between.
  for (const char* line : {
           "  double time(time=3)  units: hours since 2000-01-01 00:00\n"
           "    first: 2000-01-01 00:00:00  last: 2000-03-01 00:00:00  calendar: noleap\n",
           "  int day(d=2)  units: days since 1582-10-04\n"
           "    first: 1582-10-04 00:00:00  last: 1582-10-15 00:00:00  calendar: standard (none given)\n",
           "    first: 2000-01-01 00:00:00  last: 59 (no date)  calendar: 360_day\n",
           "  float depth(d=2)  units: m\n  double feb(",  // no dates for other variables
           "    first: 0 (no date)  last: 0101-01-01 00:00:00  calendar: noleap\n",  // year 1 keeps its value
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace
