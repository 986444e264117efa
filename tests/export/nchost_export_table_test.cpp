// nchost export table and points: a table view and a feature view of the bundled sample
// written as new files, on RecordID and on the view's own dimensions, and what each refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "export/record_fixture.h"

namespace {

using namespace nimbara::test;

// An unset or empty NIMBARA_NCHOST both fall back to the bare name, which leaves the shell to find
// the program on its search path.
std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

std::string Sample() {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  return sample ? sample : "";
}

// The arguments are pasted into a shell line as they stand, so callers pass each path through
// ShellQuote first. Standard error is merged into the returned text, so one search covers progress
// lines and refusals alike, and the exit status comes back through code.
std::string RunExport(const std::string& arguments, int& code) {
  return RunCommand(Nchost() + " export table " + arguments + " 2>&1", &code);
}

TEST(NchostExport, TheSampleOnRecordIdAndOnItsOwnDimensions) {
  NIMBARA_REQUIRE_RECORD_READERS();
  ASSERT_TRUE(fs::exists(Sample()));
  TempDir dir;
  int code = -1;
  std::string out = RunExport(ShellQuote(Sample()) + " --out " + ShellQuote((dir / "records.nc").string()), code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Updating variable values..."), std::string::npos) << out;
  EXPECT_NE(out.find("wrote "), std::string::npos) << out;
  const Json records = ReadersOf(dir / "records.nc");
  ASSERT_TRUE(records.is_object());
  // One record for each cell of the variable, the no-data cell included: the points test below
  // drops that one cell and counts 47.
  EXPECT_EQ(records.at("netcdf4").at("dimensions").at("RecordID").at("size"), 48);
  // The coordinates are repeated per record too, so they lie on RecordID like the data and not on
  // dimensions of their own.
  for (const char* name : {"time", "lat", "lon", "air_temperature"})
    EXPECT_EQ(records.at("netcdf4").at("variables").at(name).at("dimensions"), Json::array({"RecordID"})) << name;

  // On the view's own dimensions the grid is the file's variable again.
  out = RunExport(ShellQuote(Sample()) + " air_temperature --dims time,lat,lon --vars air_temperature --out " +
                      ShellQuote((dir / "grid.nc").string()),
                  code);
  EXPECT_EQ(code, 0) << out;
  const Json grid = ReadersOf(dir / "grid.nc");
  const Json original = ReadersOf(Sample());
  ASSERT_TRUE(grid.is_object() && original.is_object());
  for (const char* name : {"air_temperature", "lat", "lon"})
    EXPECT_EQ(grid.at("netcdf4").at("variables").at(name).at("values"),
              original.at("netcdf4").at("variables").at(name).at("values"))
        << name;
  // Time is compared through the xarray section, not the netcdf4 one used for the other variables,
  // so the stored time numbers are not required to match.
  EXPECT_EQ(grid.at("xarray").at("variables").at("time").at("values"),
            original.at("xarray").at("variables").at("time").at("values"));
}

// Two exit codes are told apart here: 2 for arguments refused up front, 1 for an export that
// started and then failed.
TEST(NchostExport, RefusalsAndAFailedExport) {
  TempDir dir;
  int code = -1;
  const std::string sample = ShellQuote(Sample());
  std::string out = RunExport(sample + " --out " + sample, code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("--out names the file being exported"), std::string::npos) << out;
  out = RunExport(sample, code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("export needs --out"), std::string::npos) << out;
  out = RunExport(sample + " --where x --out " + ShellQuote((dir / "o.nc").string()), code);
  EXPECT_EQ(code, 2) << out;

  // air_temperature is valid and nosuch is not, so the export fails on the variable list but
  // leaves its output behind. The message has to name that file, and the file must still open in
  // Ncdump and declare air_temperature.
  const fs::path failed = dir / "failed.nc";
  out = RunExport(sample + " --vars air_temperature,nosuch --out " + ShellQuote(failed.string()), code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("the export failed; " + failed.string() + " holds what was written"), std::string::npos) << out;
  EXPECT_NE(Ncdump(failed).find("float air_temperature(RecordID)"), std::string::npos);
}

std::string RunExportPoints(const std::string& arguments, int& code) {
  return RunCommand(Nchost() + " export points " + arguments + " 2>&1", &code);
}

// nchost export points: a feature view of the sample on RecordID and on its lat and lon.
constexpr char kView[] = " air_temperature --x lon --y lat --rows time,lat,lon";

TEST(NchostExportPoints, TheSamplesPointsOnRecordIdAndOnLatAndLon) {
  NIMBARA_REQUIRE_RECORD_READERS();
  ASSERT_TRUE(fs::exists(Sample()));
  TempDir dir;
  int code = -1;
  // kView starts with a space, so it can follow the quoted path directly. The names given to
  // --coords become the variables px and py checked below.
  std::string out =
      RunExportPoints(ShellQuote(Sample()) + kView + " --coords px,py --out " + ShellQuote((dir / "points.nc").string()), code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Writing X/Y/Z/M values..."), std::string::npos) << out;
  EXPECT_NE(out.find("wrote "), std::string::npos) << out;
  const Json points = ReadersOf(dir / "points.nc");
  const Json original = ReadersOf(Sample());
  ASSERT_TRUE(points.is_object() && original.is_object());
  const Json& variables = points.at("netcdf4").at("variables");
  // A point for every cell but the no-data one, at its own lon and lat fields, in file order.
  Json cells = Json::array();
  // The expected values are built from the source by skipping -9999, the no-data value, and
  // keeping the order: 48 cells less one gives 47.
  for (const Json& value : original.at("netcdf4").at("variables").at("air_temperature").at("values"))
    if (value != -9999.0) cells.push_back(value);
  ASSERT_EQ(cells.size(), 47u);
  EXPECT_EQ(points.at("netcdf4").at("dimensions").at("RecordID").at("size"), 47);
  EXPECT_EQ(variables.at("px").at("values"), variables.at("lon").at("values"));
  EXPECT_EQ(variables.at("py").at("values"), variables.at("lat").at("values"));
  EXPECT_EQ(variables.at("air_temperature").at("values"), cells);

  // On lat and lon of a geographic system the points need no variables of their own; each cell
  // keeps the last time's value.
  out = RunExportPoints(ShellQuote(Sample()) + kView + " --dims lat,lon --vars air_temperature --out " +
                      ShellQuote((dir / "grid.nc").string()),
                  code);
  EXPECT_EQ(code, 0) << out;
  const Json grid = ReadersOf(dir / "grid.nc");
  ASSERT_TRUE(grid.is_object());
  // Without --coords, and with lat and lon as the dimensions, no separate x variable may appear.
  EXPECT_FALSE(grid.at("netcdf4").at("variables").contains("x"));
  const Json& all = original.at("netcdf4").at("variables").at("air_temperature").at("values");
  const Json& last = grid.at("netcdf4").at("variables").at("air_temperature").at("values");
  // The grid must be smaller than the source, or no cell would have had several times to choose
  // from. It also keeps the subtraction from all.end() below within the array.
  ASSERT_GT(all.size(), last.size());
  // Time is the first dimension and varies slowest, so the last time step is the tail of the flat
  // source array, as long as the whole grid.
  EXPECT_EQ(last, Json(std::vector<Json>(all.end() - static_cast<long>(last.size()), all.end())));
  for (const char* name : {"lat", "lon"})
    EXPECT_EQ(grid.at("netcdf4").at("variables").at(name).at("values"),
              original.at("netcdf4").at("variables").at(name).at("values"))
        << name;
}

TEST(NchostExportPoints, Refusals) {
  TempDir dir;
  const std::string sample = ShellQuote(Sample());
  const std::string to = " --out " + ShellQuote((dir / "o.nc").string());
  struct Case {
    std::string arguments;
    std::string line;
  };
  // Each row breaks one rule and expects that rule's own message. The first row leaves out --x and
  // --y as well, yet the clash between source and output is what must be reported.
  const Case cases[] = {
      {sample + " --out " + sample, "--out names the file being exported"},
      {sample + kView + " --coords only" + to, "--coords wants X,Y[,Z[,M]]"},
      {sample + " --bbox 0,0,1,1" + to, "export takes no --bbox"},
      {sample + " --x lon" + to, "--x and --y go together"},
  };
  for (const Case& c : cases) {
    // Adds the arguments to any failure inside the loop, since the checks print only the program's
    // output.
    SCOPED_TRACE(c.arguments);
    int code = -1;
    const std::string out = RunExportPoints(c.arguments, code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
  // One check after the loop is enough for the rows ending in the shared output path, as none of
  // them may create it.
  EXPECT_FALSE(fs::exists(dir / "o.nc"));
}

}  // namespace
