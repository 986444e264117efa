// The coordinate systems of real CF files written by others.
#include <gtest/gtest.h>

#include "crs/crs_fixture.h"
#include "host/arrays.h"
#include "nimbara/interfaces.h"
#include "workspace/list_helpers.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;
using Kind = SystemSummary::Kind;

/// A real file as netCDF: the file itself, or the CDL turned into netCDF in `dir`.
fs::path Material(const std::string& relative, const TempDir& dir) {
  // A missing source comes back as an empty path, and a file that is already netCDF is returned
  // where it lies; only CDL goes on to ncgen.
  const fs::path source = TestDataFile(relative);
  if (source.empty() || source.extension() != ".cdl") return source;
  // For example, cdl/cc_rotated_pole_grid.cdl becomes cc_rotated_pole_grid.nc inside `dir`. The
  // caller has to keep that TempDir in scope until the returned path has been read.
  const fs::path out = dir / (source.stem().string() + ".nc");
  NcgenFile(source, out);
  return out;
}

TEST(RealFiles, ProjectedGrids) {
  if (TestData().empty()) NIMBARA_SKIP_OR_FAIL("shared test data absent");
  const struct {
    const char* file;
    const char* variable;
    const char* x;
    const char* y;
    LONG code;
    // Only the parameters listed are checked, and they are compared exactly. An expected value
    // must therefore be the very double that the file's number converts to: the lcc row writes
    // double{13.33f}, because a float widened to double keeps its rounding and does not equal
    // 13.33.
    std::vector<std::pair<std::u16string, double>> parameters;
  } rows[] = {
      {"projections/laea_euro_air_temp.nc",
       "air_temperature",
       "projection_x_coordinate",
       "projection_y_coordinate",
       43033,
       {{u"Central_Meridian", 10.0},
        {u"Latitude_Of_Origin", 52.0},
        {u"False_Easting", 4321000.0},
        {u"False_Northing", 3210000.0}}},
      {"projections/lcc_test.nc",
       "tas",
       "x",
       "y",
       43020,
       {{u"Standard_Parallel_1", 49.0}, {u"Standard_Parallel_2", 46.0}, {u"Central_Meridian", double{13.33f}}}},
      {"projections/mercator_false_east_north.nc",
       "psl",
       "x",
       "y",
       43004,
       {{u"Central_Meridian", 12.0}, {u"Standard_Parallel_1", -2.0}, {u"False_Easting", -12500.0}}},
      {"projections/polar_stereographic_toa.nc",
       "data",
       "x",
       "y",
       43026,
       {{u"Central_Meridian", -35.0}, {u"Latitude_Of_Origin", 90.0}, {u"Scale_Factor", 1.0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    TempDir dir;
    // Starts as a failure, so the S_OK check below passes only if the call really reported its
    // result.
    HRESULT hr = E_FAIL;
    const SystemSummary s =
        Summarize(SpatialReferenceOf(Material(row.file, dir), row.variable, row.x, row.y, &hr).get());
    EXPECT_EQ(hr, S_OK);
    // Asserted because the code and the parameters mean something only for a projected system. A
    // failure here ends the whole test, so the rows after it do not run.
    ASSERT_EQ(s.kind, Kind::kProjected);
    EXPECT_EQ(s.factory_code, row.code);
    for (const auto& [name, value] : row.parameters) EXPECT_EQ(ParameterOf(s, name), value) << qm::Utf16ToUtf8(name);
    EXPECT_EQ(s.unit_factor, 1.0);
  }
}

TEST(RealFiles, GridsTheHostCannotDraw) {
  if (TestData().empty()) NIMBARA_SKIP_OR_FAIL("shared test data absent");
  const struct {
    const char* file;
    const char* variable;
    const char* x;
    const char* y;
    // The entries expected in the auxiliary object, in order: code, grid mapping name and the
    // units of the data variable, with "Unknown" where no usable units are found. An empty list
    // means that the unknown system is returned without any message.
    std::vector<AuxEntry> entries;
  } rows[] = {
      {"projections/mercator_non_unit_scale.nc",
       "wibble",
       "projection_x_coordinate",
       "projection_y_coordinate",
       {{1391, u"mercator", u"Unknown"}}},
      {"projections/rotated_pole_land_fraction.nc",
       "sftls",
       "rlon",
       "rlat",
       {{1391, u"rotated_latitude_longitude", u"1"}}},
      {"cdl/cc_rotated_pole_grid.cdl", "temperature", "rlon", "rlat", {{1391, u"rotated_latitude_longitude", u"K"}}},
      // x and y without standard names.
      {"projections/tmerc_origin_attributes.nc", "tmean", "x", "y", {}},
      // "crsOSGB: x y crsWGS84: lat lon" names the variable "crsOSGB:", which does not exist.
      {"cdl/cc_grid_mapping_coordinates.cdl", "temp", "x", "y", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    TempDir dir;
    // A new object for each row, so that entries added for one file cannot be counted for the
    // next.
    ComPtr<IAuxObject> aux;
    ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
    HRESULT hr = E_FAIL;
    const auto reference = SpatialReferenceOf(Material(row.file, dir), row.variable, row.x, row.y, &hr, aux.get());
    EXPECT_EQ(hr, S_OK);
    const SystemSummary s = Summarize(reference.get());
    EXPECT_EQ(s.kind, Kind::kUnknown);
    // The unknown system returned here still has its domain set, whether or not a message was
    // added.
    EXPECT_TRUE(s.domain_set);
    const std::vector<AuxEntry> entries = EntriesOf(aux.get());
    // The sizes must agree before the loop, which indexes the expected list by the length of the
    // actual one.
    ASSERT_EQ(entries.size(), row.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].code, row.entries[i].code);
      EXPECT_EQ(entries[i].text, row.entries[i].text);
      EXPECT_EQ(entries[i].second_text, row.entries[i].second_text);
    }
  }
}

TEST(RealFiles, EveryVariableHasASystem) {
  // The macro also introduces `projections`, the directory that the loop below walks.
  NIMBARA_REQUIRE_TESTDATA(projections, "projections");
  for (const auto& entry : fs::directory_iterator(projections)) {
    SCOPED_TRACE(entry.path().filename().string());
    auto connection = Connected(entry.path());
    auto workspace = connection.As<INetCDFWorkspace>();
    ComPtr<IStringArray> variables;
    ASSERT_EQ(workspace->GetVariableNames(variables.put()), S_OK);
    // This covers coordinate and grid-mapping variables as well as data, so the call must cope
    // with variables that are no grid at all.
    for (const std::string& variable : Names(variables.get())) {
      SCOPED_TRACE(variable);
      ComPtr<IStringArray> dims;
      workspace->GetVariableDimensions(Bstr(variable).get(), dims.put());
      std::vector<std::string> names = Names(dims.get());
      // The last two dimensions as x and y, as a raster view of the variable would take them.
      const std::string x = names.size() >= 1 ? names.back() : "";
      // Dimensions (time, y, x) give x = "x" and y = "y". A one-dimensional variable leaves y
      // empty and a scalar leaves both empty; the call must still succeed and return a reference.
      const std::string y = names.size() >= 2 ? names[names.size() - 2] : "";
      ComPtr<ISpatialReference> reference;
      EXPECT_EQ(workspace->GetSpatialReference(Bstr(variable).get(), Bstr(x).get(), Bstr(y).get(), reference.put()),
                S_OK);
      EXPECT_TRUE(reference);
    }
  }
}

}  // namespace
