// nchost export table: a table view of the bundled sample written as a new file, on RecordID
// and on the view's own dimensions, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "export/record_fixture.h"

namespace {

using namespace nimbara::test;

std::string Nchost() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

std::string Sample() {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  return sample ? sample : "";
}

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
  EXPECT_EQ(records.at("netcdf4").at("dimensions").at("RecordID").at("size"), 48);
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
  EXPECT_EQ(grid.at("xarray").at("variables").at("time").at("values"),
            original.at("xarray").at("variables").at("time").at("values"));
}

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

  const fs::path failed = dir / "failed.nc";
  out = RunExport(sample + " --vars air_temperature,nosuch --out " + ShellQuote(failed.string()), code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("the export failed; " + failed.string() + " holds what was written"), std::string::npos) << out;
  EXPECT_NE(Ncdump(failed).find("float air_temperature(RecordID)"), std::string::npos);
}

}  // namespace
