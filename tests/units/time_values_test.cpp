// Time coordinates read through the workspace: GetValue hands out dates, the same dates that
// netCDF-C's ncdump -t writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/arrays.h"
#include "units/time_test_support.h"
#include "workspace/workspace_fixture.h"

namespace {

using nimbara::test::Bstr;
using time_test::OleDate;
namespace fs = std::filesystem;

// Dates are doubles counted in days, and most times of day have no exact binary fraction, so they
// are compared within a millisecond, about 1.16e-8 of a day.
constexpr double kMillisecondInDays = 1e-3 / 86400.0;

// A variable that is set but empty counts as unset, and both fall back to the plain program name.
std::string Ncdump() {
  const char* named = std::getenv("NIMBARA_NCDUMP");
  return named && *named ? named : "ncdump";
}

// The quoted values of each variable in the data section of `ncdump -t`.
std::map<std::string, std::vector<std::string>> NcdumpDates(const std::string& text) {
  std::map<std::string, std::vector<std::string>> dates;
  // The leading newline ties the match to the start of a line, so "data:" inside a header line is
  // not taken for the section.
  const size_t data = text.find("\ndata:");
  // The empty map is the sign of output without a data section, and the caller has to check for
  // it.
  if (data == std::string::npos) return dates;
  std::string statement;
  bool quoted = false;
  // The 6 skips the newline and the five characters of "data:".
  for (size_t i = data + 6; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    // A semicolon ends a statement only outside quotes. The text after the last semicolon, with
    // the closing brace, never completes a statement and is dropped.
    if (c != ';' || quoted) {
      statement += c;
      continue;
    }
    const size_t equals = statement.find('=');
    if (equals != std::string::npos) {
      // Extraction with >> strips the line breaks and blanks around the name.
      std::istringstream name_in(statement.substr(0, equals));
      std::string name;
      name_in >> name;
      // The key is created before any value is found, so a variable without quoted values is still
      // listed, with an empty vector. The check that each exception is in the file relies on this.
      std::vector<std::string>& values = dates[name];
      for (size_t q = statement.find('"', equals); q != std::string::npos; q = statement.find('"', q + 1)) {
        const size_t end = statement.find('"', q + 1);
        values.push_back(statement.substr(q + 1, end - q - 1));
        // Moving to the closing quote makes the next search start behind it, so the separator
        // between two values is never read as a value.
        q = end;
      }
    }
    statement.clear();
  }
  return dates;
}

// "YYYY-MM-DD[ hh[:mm[:ss]]]" as a VT_DATE.
DATE NcdumpDate(const std::string& text) {
  // sscanf writes only the fields it finds, so the zeros stand in for a missing time: "2000-01-01
  // 06" leaves minutes and seconds at 0.
  int y = 0, m = 0, d = 0, hh = 0, mm = 0;
  double ss = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
  // Seconds travel as whole microseconds to keep their fraction: 1.5 becomes 1500000 in the last
  // argument while the seconds argument stays 0.
  return OleDate(y, static_cast<unsigned>(m), static_cast<unsigned>(d), hh, mm, 0, std::llround(ss * 1e6));
}

// Both readers get the same generated file, and value i of a variable in the dump is compared with
// GetValue at index i.
TEST(TimeValues, GetValueGivesTheDatesOfNcdump) {
  NIMBARA_REQUIRE_TESTDATA(cdl, "cdl/tst_calendars.cdl");
  nimbara::test::TempDir dir;
  const fs::path file = dir / "calendars.nc";
  nimbara::test::NcgenFile(cdl, file);
  int code = -1;
  const auto dates = NcdumpDates(nimbara::test::RunCommand(Ncdump() + " -t '" + file.string() + "'", &code));
  // The code starts at -1, so a command that never reported a status fails here as well.
  ASSERT_EQ(code, 0);
  ASSERT_FALSE(dates.empty());
  // Where the two readers differ, and why.
  const std::map<std::string, std::string> differ = {
      {"t1_days_case", "\"DaYs since\": unit words are case-sensitive here"},
      {"t3_bnds", "a cell-bounds variable without units of its own"},
      {"t4", "units without a reference date, and no data"},
  };
  auto ws = nimbara::test::Connected(file).As<INetCDFWorkspace>();
  ASSERT_TRUE(ws);
  int compared = 0;
  for (const auto& [name, texts] : dates) {
    SCOPED_TRACE(name);
    for (size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      qm::Variant value;
      const HRESULT hr = ws->GetValue(static_cast<LONG>(i), Bstr(name).get(), &value);
      if (differ.count(name) != 0) {
        // For the listed exceptions only the absence of a date is required. The HRESULT is left
        // open, since the reasons differ.
        EXPECT_NE(value.vt, VT_DATE) << differ.at(name);
        continue;
      }
      EXPECT_EQ(hr, S_OK);
      ASSERT_EQ(value.vt, VT_DATE);
      EXPECT_NEAR(value.date, NcdumpDate(texts[i]), kMillisecondInDays);
      ++compared;
    }
  }
  // An exception whose variable is gone from the test data would otherwise stay in the list
  // unnoticed.
  for (const auto& [name, reason] : differ) EXPECT_EQ(dates.count(name), 1u) << name << " is in the file";
  // Without a lower bound, a dump that was parsed into almost nothing would pass.
  EXPECT_GE(compared, 24);  // every value of the other variables
}

// A value becomes a date only if VT_DATE can hold it; otherwise it keeps its number. Day 59 of the
// 360-day calendar is February 30, which stays 59, while day 60 is March 1. Years before 100 are
// outside the range of VT_DATE, but noleap day 36500 (100 times 365) is in year 101.
TEST(TimeValues, GetValueOfTimeVariables) {
  nimbara::test::TempDir dir;
  // Packed values are scaled before the units apply: a stored 2 times 0.5 is one hour, and 48 is a
  // full day. In the data, "_" stands for the fill value of the variable.
  nimbara::test::Ncgen(R"(netcdf times {
dimensions:
  t = 3 ;
variables:
  short packed(t) ;
    packed:units = "hours since 2000-01-01" ;
    packed:scale_factor = 0.5f ;
  double filled(t) ;
    filled:units = "days since 1970-01-01" ;
    filled:_FillValue = 9.96921e36 ;
  double days360(t) ;
    days360:units = "days since 2000-01-01" ;
    days360:calendar = "360_day" ;
  double climatology(t) ;
    climatology:units = "days since 0001-01-01 00:00:00" ;
    climatology:calendar = "noleap" ;
  float plain(t) ;
data:
  packed = 2, 3, 48 ;
  filled = 0, _, 1 ;
  days360 = 0, 59, 60 ;
  climatology = 0, 15.5, 36500 ;
  plain = 1, 2, 3 ;
})",
                       dir / "times.nc");
  auto ws = nimbara::test::Connected(dir / "times.nc").As<INetCDFWorkspace>();
  ASSERT_TRUE(ws);
  const struct {
    const char* label;
    const char16_t* variable;
    LONG index;
    HRESULT hr;
    VARTYPE vt;
    double expected;  // a DATE or the value itself
  } rows[] = {
      {"unpacked hours", u"packed", 0, S_OK, VT_DATE, OleDate(2000, 1, 1, 1)},
      {"unpacked hours of a day", u"packed", 2, S_OK, VT_DATE, OleDate(2000, 1, 2)},
      {"a plain date", u"filled", 0, S_OK, VT_DATE, OleDate(1970, 1, 1)},
      {"a stored fill value has no date", u"filled", 1, E_FAIL, VT_EMPTY, 0},
      {"a 360-day date", u"days360", 2, S_OK, VT_DATE, OleDate(2000, 3, 1)},
      {"February 30 keeps its value", u"days360", 1, S_OK, VT_R8, 59},
      {"a noleap date of year 1 keeps its value", u"climatology", 0, S_OK, VT_R8, 0},
      {"so does its January 16", u"climatology", 1, S_OK, VT_R8, 15.5},
      {"a noleap date of year 101", u"climatology", 2, S_OK, VT_DATE, OleDate(101, 1, 1)},
      {"no time: the value", u"plain", 1, S_OK, VT_R4, 2},
      {"beyond the values", u"packed", 3, E_FAIL, VT_EMPTY, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::Variant value;
    EXPECT_EQ(ws->GetValue(row.index, Bstr(row.variable).get(), &value), row.hr);
    EXPECT_EQ(value.vt, row.vt);
    if (row.vt == VT_DATE) {
      EXPECT_NEAR(value.date, row.expected, kMillisecondInDays);
    } else if (row.vt == VT_R8) {
      // Compared exactly, because a kept value is not computed: 15.5 and the whole numbers have
      // exact binary forms.
      EXPECT_EQ(value.dblVal, row.expected);
    } else if (row.vt == VT_R4) {
      EXPECT_EQ(value.fltVal, row.expected);
    }
  }
}

}  // namespace
