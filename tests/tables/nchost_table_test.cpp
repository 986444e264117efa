// nchost table: the default table view of the bundled sample, named views with row
// dimensions, selections, a where clause and a row limit, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// An unset or empty variable falls back to the nchost found on PATH.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// Without the variable the path is empty, and the existence check in the first test then fails.
std::string Sample() {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  return sample ? sample : "";
}

// Standard output of `nchost table ARGUMENTS` (the progress goes to standard error).
std::string RunTable(const std::string& arguments, int& code) {
  // Progress is dropped here so that the expected texts stay contiguous; tests that look for
  // progress or error messages call RunCommand with 2>&1 instead.
  return RunCommand(Nchost() + " table " + arguments + " 2>/dev/null", &code);
}

TEST(NchostTable, TheDefaultViewOfTheSample) {
  ASSERT_TRUE(fs::exists(Sample()));
  int code = -1;
  const std::string out = RunTable(Sample() + " --head 2", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("table air_temperature_Table\n"), std::string::npos) << out;
  // The row count is that of the whole table, 48, although --head 2 prints only two rows.
  EXPECT_NE(out.find("  field OID (object id)\n  field time (date)\n  field lat (single)\n  field lon (single)\n"
                     "  field air_temperature (single)\n  rows 48\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("OID | time | lat | lon | air_temperature\n1 | "), std::string::npos) << out;
  // Printed rows begin with their object id, so a line starting with 3 would be a third row.
  EXPECT_EQ(out.find("\n3 | "), std::string::npos) << "two rows only: " << out;
  // The build's progress is shown.
  const std::string both = RunCommand(Nchost() + " table " + Sample() + " --head 0 2>&1", &code);
  EXPECT_NE(both.find("Inserting rows..."), std::string::npos);
}

TEST(NchostTable, NamedViewsWithRowsSelectionsAndAClause) {
  int code = -1;
  const std::string out = RunTable(Sample() + " precipitation land_mask --rows lat,lon --select time=2 --where \"lat > 0\"", code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("  field precipitation"), std::string::npos) << out;
  EXPECT_NE(out.find("  field land_mask (small integer)"), std::string::npos) << out;
  // With time fixed by --select, the rows are the 12 pairs of lat and lon. The clause does not
  // change that count; its 4 matches are reported on a line of their own.
  EXPECT_NE(out.find("  rows 12\n  rows where lat > 0: 4\n"), std::string::npos) << out;
}

TEST(NchostTable, RefusedClausesAndArguments) {
  int code = -1;
  // The inner double quotes keep the semicolon from the shell, so nchost receives the whole clause
  // as one argument.
  const std::string out = RunCommand(Nchost() + " table " + Sample() + " --where \"1; DROP TABLE t1\" 2>&1", &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("the where clause is refused"), std::string::npos) << out;
  RunTable(Sample() + " --head x", code);
  // Exit code 2 marks a command line that cannot be parsed, such as a head that is no number or an
  // unknown option; a refused clause or an unknown variable gives 1.
  EXPECT_EQ(code, 2);
  RunTable(Sample() + " --bogus", code);
  EXPECT_EQ(code, 2);
  RunTable(Sample() + " nosuch", code);
  EXPECT_EQ(code, 1);
}

}  // namespace
