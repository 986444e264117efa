// Pixels of raster views compared cell by cell with an independent reader: Debian's
// python3-netcdf4 with its own masking and scaling off, and the rules of the module written out
// in a script (tests/raster/pixel_reference.py). Whole rasters and 256 x 256 blocks at the
// edges, of generated files (packing, fill and missing values, NaN, unsigned types, a band
// dimension, both y directions, x stored before y) and of the real files of the shared test
// data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <netcdf>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "raster_fixture.h"

namespace {

using namespace nimbara::test;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kModuleMissing = 77;
constexpr LONG kTile = 256;

struct Reference {
  std::string dtype;
  LONG rows = 0, columns = 0;
  std::vector<std::optional<double>> cells;  // nothing where the cell holds no data
};

// The reference pixels of a view, or nothing when the reference cannot run here (`why` says).
std::optional<Reference> ReferencePixels(const fs::path& file, const std::string& variable, const std::string& x,
                                         const std::string& y, const std::vector<std::string>& selections,
                                         std::string* why) {
  if (!fs::exists(kPython)) {
    *why = "Debian's python3 is not installed";
    return std::nullopt;
  }
  const char* source = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(source ? source : "") / "raster" / "pixel_reference.py";
  std::string command = std::string(kPython) + " '" + script.string() + "' '" + file.string() + "' '" + variable +
                        "' '" + x + "' '" + y + "'";
  for (const std::string& s : selections) command += " '" + s + "'";
  int code = 0;
  const std::string output = RunCommand(command + " 2>&1", &code);
  if (code == kModuleMissing) {
    *why = "python3-netcdf4 or python3-numpy is not installed";
    return std::nullopt;
  }
  EXPECT_EQ(code, 0) << output.substr(0, 2000);
  Reference reference;
  std::istringstream in(output);
  std::getline(in, reference.dtype);
  in >> reference.rows >> reference.columns;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line == "m")
      reference.cells.emplace_back();
    else
      reference.cells.emplace_back(std::strtod(line.c_str(), nullptr));
  }
  EXPECT_EQ(reference.cells.size(), static_cast<size_t>(reference.rows) * static_cast<size_t>(reference.columns));
  return reference;
}

double NumberOf(const VARIANT& value) {
  qm::Variant number;
  if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return std::numeric_limits<double>::quiet_NaN();
  return number.dblVal;
}

// One plane of a block read from (x, y) against the reference: cells on the raster hold the
// reference value (mask 1) or the block's no-data value (mask 0); cells off it keep the 0 a new
// block holds, with mask 0.
void ExpectPlaneMatches(const Reference& reference, IPixelBlock3* block, LONG plane, LONG x, LONG y) {
  LONG width = 0, height = 0;
  block->get_Width(&width);
  block->get_Height(&height);
  const std::vector<double> values = PlaneValues(block, plane);
  const std::vector<uint8_t> mask = PlaneMask(block, plane);
  qm::Variant no_data;
  block->get_NoDataValue(&no_data);
  int mismatches = 0;
  for (LONG r = 0; r < height && mismatches < 5; ++r) {
    for (LONG c = 0; c < width && mismatches < 5; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
      const LONG column = x + c, row = y + r;
      const bool on_raster = column >= 0 && row >= 0 && column < reference.columns && row < reference.rows;
      bool ok = true;
      std::string expected;
      if (!on_raster) {
        ok = mask[i] == 0 && values[i] == 0.0;
        expected = "untouched, no data";
      } else if (const auto& cell = reference.cells[static_cast<size_t>(row) * static_cast<size_t>(reference.columns) +
                                                    static_cast<size_t>(column)]) {
        ok = mask[i] == 1 && values[i] == *cell;
        expected = std::to_string(*cell);
      } else {
        const double block_no_data = NumberOf(no_data);
        ok = mask[i] == 0 && (values[i] == block_no_data || (std::isnan(values[i]) && std::isnan(block_no_data)));
        expected = "no data " + std::to_string(block_no_data);
      }
      if (!ok) {
        ++mismatches;
        ADD_FAILURE() << "cell (" << column << ", " << row << ") of the block at (" << x << ", " << y
                      << "): " << values[i] << " mask " << int{mask[i]} << ", expected " << expected;
      }
    }
  }
}

struct Case {
  std::string label;
  fs::path file;
  std::string variable, x, y, band;
  std::vector<std::pair<std::string, LONG>> selections;
  LONG pixel_type = -1;  // -1: the dataset's own
};

/// A block read from (x, y) of `width` x `height` cells.
struct BlockAt {
  LONG x, y, width, height;
};

// Opens the view of a case and compares the given blocks of every band with the reference; by
// default the whole raster and the 256 x 256 edge blocks.
void CheckCase(const Case& c, const std::vector<BlockAt>& given = {}) {
  SCOPED_TRACE(c.label);
  OpenedFile file = OpenThroughFactory(c.file);
  ASSERT_TRUE(file.workspace);
  std::vector<std::pair<std::u16string, LONG>> selected;
  for (const auto& [dimension, index] : c.selections) selected.emplace_back(qm::Utf8ToUtf16(dimension), index);
  HRESULT hr = E_FAIL;
  const auto dataset = OpenRaster(file,
                                  ViewRequest(qm::Utf8ToUtf16(c.variable), qm::Utf8ToUtf16(c.x), qm::Utf8ToUtf16(c.y),
                                              qm::Utf8ToUtf16(c.band), selected),
                                  &hr);
  ASSERT_EQ(hr, S_OK);
  const GeometryFigures g = GeometryOf(dataset.get());
  const LONG pixel_type = c.pixel_type >= 0 ? c.pixel_type : PixelTypeOf(dataset.get());
  LONG bands = 0;
  QueryAs<IRasterBandCollection>(dataset.get())->get_Count(&bands);
  for (LONG band = 0; band < bands; ++band) {
    SCOPED_TRACE("band " + std::to_string(band));
    std::vector<std::string> selections;
    for (const auto& [dimension, index] : c.selections) selections.push_back(dimension + "=" + std::to_string(index));
    if (!c.band.empty()) selections.push_back(c.band + "=" + std::to_string(band));
    std::string why;
    const auto reference = ReferencePixels(c.file, c.variable, c.x, c.y, selections, &why);
    if (!reference) NIMBARA_SKIP_OR_FAIL(why);
    ASSERT_EQ(g.columns, reference->columns);
    ASSERT_EQ(g.rows, reference->rows);

    std::vector<BlockAt> blocks = given;
    if (blocks.empty()) {
      blocks.push_back({0, 0, g.columns, g.rows});
      const std::pair<LONG, LONG> origins[] = {
          {0, 0},
          {g.columns - kTile, g.rows - kTile},
          {g.columns - kTile, 0},
          {0, g.rows - kTile},
          {g.columns - kTile / 2, g.rows - kTile / 2},
          {-kTile / 3, -kTile / 5},
      };
      for (const auto& [x, y] : origins) blocks.push_back({x, y, kTile, kTile});
    }
    for (const BlockAt& b : blocks) {
      SCOPED_TRACE("a block of " + std::to_string(b.width) + " x " + std::to_string(b.height) + " at " +
                   std::to_string(b.x) + ", " + std::to_string(b.y));
      const auto block = NewBlock(1, b.width, b.height, pixel_type);
      ASSERT_EQ(ReadBand(dataset.get(), band, b.x, b.y, block.get()), S_OK);
      ExpectPlaneMatches(*reference, block.get(), 0, b.x, b.y);
    }
  }
}

// ---- generated files ----

struct Grid {
  size_t rows, columns;
};

// Coordinates from `first` in steps of `step`.
std::vector<double> Axis(size_t n, double first, double step) {
  std::vector<double> values(n);
  for (size_t i = 0; i < n; ++i) values[i] = first + step * static_cast<double>(i);
  return values;
}

void AddAxis(netCDF::NcFile& file, const netCDF::NcDim& dim, const std::string& units, const std::vector<double>& v) {
  netCDF::NcVar axis = file.addVar(dim.getName(), netCDF::ncDouble, dim);
  axis.putAtt("units", units);
  axis.putVar(v.data());
}

// A file with lat (decreasing: north-up stored) and lon axes and the data variables the cases read.
fs::path WriteGenerated(const TempDir& dir) {
  const fs::path path = dir / "generated.nc";
  const Grid grid{300, 280};
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const auto time = file.addDim("time", 2);
  const auto band = file.addDim("band", 3);
  const auto lat = file.addDim("lat", grid.rows);
  const auto lon = file.addDim("lon", grid.columns);
  const auto ylat = file.addDim("ylat", grid.rows);  // an increasing latitude: stored south-up
  AddAxis(file, lat, "degrees_north", Axis(grid.rows, 74.875, -0.25));
  AddAxis(file, lon, "degrees_east", Axis(grid.columns, -10.0, 0.25));
  AddAxis(file, ylat, "degrees_north", Axis(grid.rows, 0.125, 0.25));
  AddAxis(file, time, "days since 2000-01-01", {0.0, 1.0});
  const size_t cells = grid.rows * grid.columns;

  // Packed shorts with a float scale, a _FillValue and another missing_value.
  {
    netCDF::NcVar v = file.addVar("packed", netCDF::ncShort, {time, lat, lon});
    v.putAtt("scale_factor", netCDF::ncFloat, 0.01f);
    v.putAtt("add_offset", netCDF::ncFloat, 273.15f);
    v.putAtt("_FillValue", netCDF::ncShort, short{-32767});
    v.putAtt("missing_value", netCDF::ncShort, short{-9999});
    std::vector<short> data(2 * cells);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<short>((i * 37) % 20000 - 10000);
    for (size_t i = 5; i < data.size(); i += 97) data[i] = -32767;
    for (size_t i = 11; i < data.size(); i += 131) data[i] = -9999;
    v.putVar(data.data());
  }
  // Floats with NaN cells, the default no-data value of floats and no attribute, south-up.
  {
    netCDF::NcVar v = file.addVar("nan_floats", netCDF::ncFloat, {ylat, lon});
    std::vector<float> data(cells);
    for (size_t i = 0; i < cells; ++i) data[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.001) * 40.0);
    for (size_t i = 3; i < cells; i += 89) data[i] = std::numeric_limits<float>::quiet_NaN();
    data[7] = -std::numeric_limits<float>::max();
    v.putVar(data.data());
  }
  // Unsigned types: a ubyte with a fill, a ushort with a missing value, a uint with neither.
  {
    netCDF::NcVar u8 = file.addVar("u8", netCDF::ncUbyte, {lat, lon});
    u8.putAtt("_FillValue", netCDF::ncUbyte, static_cast<unsigned char>(200));
    netCDF::NcVar u16 = file.addVar("u16", netCDF::ncUshort, {lat, lon});
    u16.putAtt("missing_value", netCDF::ncUshort, static_cast<unsigned short>(60000));
    netCDF::NcVar u32 = file.addVar("u32", netCDF::ncUint, {lat, lon});
    std::vector<unsigned char> a(cells);
    std::vector<unsigned short> b(cells);
    std::vector<unsigned int> d(cells);
    for (size_t i = 0; i < cells; ++i) {
      a[i] = static_cast<unsigned char>(i % 251);
      b[i] = static_cast<unsigned short>((i * 7) % 65536);
      d[i] = static_cast<unsigned int>(i * 2654435761u);
    }
    for (size_t i = 0; i < cells; i += 53) {
      a[i] = 200;
      b[i] = 60000;
      d[i] = 4294967295u;
    }
    u8.putVar(a.data());
    u16.putVar(b.data());
    u32.putVar(d.data());
  }
  // A band dimension.
  {
    netCDF::NcVar v = file.addVar("bands", netCDF::ncFloat, {band, lat, lon});
    v.putAtt("_FillValue", netCDF::ncFloat, -1.0f);
    std::vector<float> data(3 * cells);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 1000) * 0.5f;
    for (size_t i = 0; i < data.size(); i += 61) data[i] = -1.0f;
    v.putVar(data.data());
  }
  // Stored (lon, lat): the copy transposes.
  {
    netCDF::NcVar v = file.addVar("transposed", netCDF::ncInt, {lon, lat});
    v.putAtt("_FillValue", netCDF::ncInt, -7);
    std::vector<int> data(cells);
    for (size_t i = 0; i < cells; ++i) data[i] = static_cast<int>(i * 13 % 100000) - 500;
    for (size_t i = 0; i < cells; i += 71) data[i] = -7;
    v.putVar(data.data());
  }
  // A valid_range and no no-data attribute: the pixel type's default holds no data.
  {
    netCDF::NcVar v = file.addVar("ranged", netCDF::ncShort, {lat, lon});
    const short range[2] = {0, 1000};
    v.putAtt("valid_range", netCDF::ncShort, 2, range);
    std::vector<short> data(cells);
    for (size_t i = 0; i < cells; ++i) data[i] = static_cast<short>(i % 3000);
    for (size_t i = 0; i < cells; i += 41) data[i] = 32767;
    v.putVar(data.data());
  }
  return path;
}

TEST(PixelReference, GeneratedFiles) {
  TempDir dir;
  const fs::path file = WriteGenerated(dir);
  const Case cases[] = {
      {"packed shorts with fill and missing values, second time", file, "packed", "lon", "lat", "", {{"time", 1}}},
      {"NaN floats, south-up", file, "nan_floats", "lon", "ylat", "", {}},
      {"unsigned bytes with a fill", file, "u8", "lon", "lat", "", {}},
      {"unsigned shorts with a missing value", file, "u16", "lon", "lat", "", {}},
      {"unsigned ints with the default no-data value", file, "u32", "lon", "lat", "", {}},
      {"a band dimension", file, "bands", "lon", "lat", "band", {}},
      {"x stored before y", file, "transposed", "lon", "lat", "", {}},
      {"a valid_range is no no-data value", file, "ranged", "lon", "lat", "", {}},
      {"a float block of a short variable", file, "ranged", "lon", "lat", "", {}, 9},
      {"a double block of packed shorts", file, "packed", "lon", "lat", "", {}, 10},
  };
  for (const Case& c : cases) CheckCase(c);
}

// ---- default views of grids on two-dimensional coordinates ----

// A WRF-like output: a text variable of times first, XLONG and XLAT over (south_north,
// west_east) and T2 on them by its "coordinates" attribute.
fs::path WriteWrfLike(const TempDir& dir) {
  const fs::path path = dir / "wrf_like.nc";
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const auto time = file.addDim("Time", 2);
  const auto text = file.addDim("DateStrLen", 19);
  const auto sn = file.addDim("south_north", 3);
  const auto we = file.addDim("west_east", 4);
  file.addVar("Times", netCDF::ncChar, {time, text});
  netCDF::NcVar lon = file.addVar("XLONG", netCDF::ncFloat, {sn, we});
  netCDF::NcVar lat = file.addVar("XLAT", netCDF::ncFloat, {sn, we});
  lon.putAtt("units", "degrees_east");
  lat.putAtt("units", "degrees_north");
  netCDF::NcVar t2 = file.addVar("T2", netCDF::ncFloat, {time, sn, we});
  t2.putAtt("coordinates", "XLONG XLAT");
  t2.putAtt("_FillValue", netCDF::ncFloat, -999.0f);
  std::vector<float> lons(12), lats(12), values(24);
  for (size_t i = 0; i < 12; ++i) {
    lons[i] = 144.5f + 0.25f * static_cast<float>(i % 4);
    lats[i] = 13.0f + 0.5f * static_cast<float>(i / 4);
  }
  for (size_t i = 0; i < values.size(); ++i) values[i] = 290.0f + 0.5f * static_cast<float>(i);
  values[5] = -999.0f;
  lon.putVar(lons.data());
  lat.putVar(lats.data());
  t2.putVar(values.data());
  return path;
}

// tas(time, y, x) on lat(y, x) and lon(y, x), the coordinates listed before it.
constexpr const char* kCurvilinear = R"(netcdf curvilinear {
dimensions: time = 2 ; y = 3 ; x = 4 ;
variables:
  double lat(y, x) ; lat:units = "degrees_north" ;
  double lon(y, x) ; lon:units = "degrees_east" ;
  float tas(time, y, x) ; tas:coordinates = "lat lon" ;
data:
  lat = 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12 ;
  lon = 20, 21, 22, 23, 20, 21, 22, 23, 20, 21, 22, 23 ;
  tas = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 ;
}
)";

TEST(PixelReference, DefaultViewsOfGridsOnTwoDimensionalCoordinates) {
  TempDir dir;
  Ncgen(kCurvilinear, dir / "curvilinear.nc");
  const struct {
    const char* label;
    fs::path file;
    std::string variable, x, y, time;
  } rows[] = {
      {"WRF-like output", WriteWrfLike(dir), "T2", "XLONG", "XLAT", "Time"},
      {"a curvilinear grid", dir / "curvilinear.nc", "tas", "lon", "lat", "time"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    OpenedFile file = OpenThroughFactory(row.file);
    ASSERT_TRUE(file.impl);
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    ASSERT_EQ(file.impl->FindDefaultVariable(1, variable.put(), roles.put(), others.put()), S_OK);
    EXPECT_EQ(variable.ToUtf8(), row.variable) << "the coordinates themselves are no default raster";
    EXPECT_EQ(Names(roles.get()), (std::vector<std::string>{row.x, row.y, ""}));
    EXPECT_EQ(Names(others.get()), std::vector<std::string>{row.time}) << "the grid's own dimensions get no index";

    ComPtr<IDataset> dataset;
    ASSERT_EQ(file.impl->OpenDefaultView(1, dataset.put()), S_OK);
    ASSERT_TRUE(dataset);
    std::string why;
    const auto reference = ReferencePixels(row.file, row.variable, row.x, row.y, {row.time + "=0"}, &why);
    if (!reference) NIMBARA_SKIP_OR_FAIL(why);
    const GeometryFigures g = GeometryOf(dataset.get());
    ASSERT_EQ(g.columns, reference->columns);
    ASSERT_EQ(g.rows, reference->rows);
    const auto whole = NewBlock(1, g.columns, g.rows, PixelTypeOf(dataset.get()));
    ASSERT_EQ(ReadBand(dataset.get(), 0, 0, 0, whole.get()), S_OK);
    ExpectPlaneMatches(*reference, whole.get(), 0, 0, 0);

    // Slices: the time steps only, whatever x and y stand for.
    const std::u16string x = qm::Utf8ToUtf16(row.x), y = qm::Utf8ToUtf16(row.y);
    const struct {
      const char* label;
      std::u16string band;
      bool select_time;
      LONG count;
    } counts[] = {
        {"nothing selected", u"", false, 2},
        {"time selected", u"", true, 1},
        {"time as the band dimension", qm::Utf8ToUtf16(row.time), false, 1},
    };
    for (const auto& c : counts) {
      SCOPED_TRACE(c.label);
      const auto view = RasterName(file.name.get(), qm::Utf8ToUtf16(row.variable), x, y, c.band).As<IMDDatasetView>();
      if (c.select_time) {
        ASSERT_EQ(view->SelectDimensionIndex(Bstr(row.time).get(), 1), S_OK);
      }
      LONG count = -1;
      EXPECT_EQ(file.impl->GetSliceCount(view.get(), &count), S_OK);
      EXPECT_EQ(count, c.count);
    }
  }
}

// Reads of narrow rows go in bands of 256 rows (fewer for wide rows): blocks of 1, 255, 256,
// 257 and all 513 rows from rows around the band edges, north-up and south-up (the rows turned
// over), through the one-pass copy and the step-by-step one, and of chunks of 100 rows (the
// bands then end on chunk edges), also chunks that hold two planes.
TEST(PixelReference, RowBandsOfTallReads) {
  constexpr size_t kRows = 513, kColumns = 6;
  TempDir dir;
  const fs::path path = dir / "tall.nc";
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const auto lat = file.addDim("lat", kRows);
    const auto ylat = file.addDim("ylat", kRows);
    const auto lon = file.addDim("lon", kColumns);
    AddAxis(file, lat, "degrees_north", Axis(kRows, 80.0, -0.25));
    AddAxis(file, ylat, "degrees_north", Axis(kRows, -50.0, 0.25));
    AddAxis(file, lon, "degrees_east", Axis(kColumns, 0.0, 0.25));
    const size_t cells = kRows * kColumns;
    std::vector<float> floats(cells);
    std::vector<short> shorts(cells);
    for (size_t i = 0; i < cells; ++i) {
      floats[i] = i % 23 == 0 ? -1.0f : static_cast<float>(i) * 0.5f;  // each row unlike the others
      shorts[i] = i % 29 == 0 ? short{-32767} : static_cast<short>(i % 30000);
    }
    for (const auto& [name, y] : {std::pair{"north", lat}, std::pair{"south", ylat}}) {
      netCDF::NcVar v = file.addVar(name, netCDF::ncFloat, {y, lon});
      v.putAtt("_FillValue", netCDF::ncFloat, -1.0f);
      v.putVar(floats.data());
    }
    netCDF::NcVar packed = file.addVar("packed_south", netCDF::ncShort, {ylat, lon});
    packed.putAtt("_FillValue", netCDF::ncShort, short{-32767});
    packed.putAtt("scale_factor", netCDF::ncFloat, 0.1f);
    packed.putVar(shorts.data());
    netCDF::NcVar chunked = file.addVar("chunked_south", netCDF::ncFloat, {ylat, lon});
    std::vector<size_t> chunks{100, kColumns};
    chunked.setChunking(netCDF::NcVar::nc_CHUNKED, chunks);
    chunked.setCompression(true, true, 1);
    chunked.putAtt("_FillValue", netCDF::ncFloat, -1.0f);
    chunked.putVar(floats.data());
    // Chunks that hold two planes: a read keeps every chunk of its rows for the next plane.
    const auto band = file.addDim("band", 3);
    netCDF::NcVar planes = file.addVar("planes_south", netCDF::ncFloat, {band, ylat, lon});
    std::vector<size_t> plane_chunks{2, 100, kColumns};
    planes.setChunking(netCDF::NcVar::nc_CHUNKED, plane_chunks);
    planes.setCompression(true, true, 1);
    planes.putAtt("_FillValue", netCDF::ncFloat, -1.0f);
    std::vector<float> three(3 * cells);
    for (size_t i = 0; i < three.size(); ++i) three[i] = floats[i % cells] + static_cast<float>(i / cells) * 1000.0f;
    planes.putVar(three.data());
  }
  std::vector<BlockAt> blocks;
  for (const LONG height : {1, 255, 256, 257})
    for (const LONG y : {0, 1, 255, 256, static_cast<LONG>(kRows) - height})
      blocks.push_back({0, y, static_cast<LONG>(kColumns), height});
  blocks.push_back({0, 0, static_cast<LONG>(kColumns), static_cast<LONG>(kRows)});
  blocks.push_back({-2, -3, static_cast<LONG>(kColumns), static_cast<LONG>(kRows)});
  const Case cases[] = {
      {"north-up floats", path, "north", "lon", "lat", "", {}},
      {"south-up floats", path, "south", "lon", "ylat", "", {}},
      {"south-up packed shorts", path, "packed_south", "lon", "ylat", "", {}},
      {"south-up floats into a double block (step by step)", path, "south", "lon", "ylat", "", {}, 10},
      {"south-up packed shorts into a double block (step by step)", path, "packed_south", "lon", "ylat", "", {}, 10},
      {"south-up deflated chunks of 100 rows", path, "chunked_south", "lon", "ylat", "", {}},
      {"south-up deflated chunks of two planes", path, "planes_south", "lon", "ylat", "band", {}},
  };
  for (const Case& c : cases) CheckCase(c, blocks);
}

// A pass of tiles over a classic file, whose tiles are served from rows kept across the width:
// north-up and south-up, packed, every band of a band dimension, tiles at the edges and off the
// raster, and a small block between them (read on its own).
TEST(PixelReference, TilePassesOfAClassicFile) {
  constexpr size_t kRows = 300, kColumns = 280;
  TempDir dir;
  const fs::path path = dir / "classic.nc";
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::classic);
    const auto band = file.addDim("band", 3);
    const auto lat = file.addDim("lat", kRows);
    const auto ylat = file.addDim("ylat", kRows);
    const auto lon = file.addDim("lon", kColumns);
    AddAxis(file, lat, "degrees_north", Axis(kRows, 74.875, -0.25));
    AddAxis(file, ylat, "degrees_north", Axis(kRows, 0.125, 0.25));
    AddAxis(file, lon, "degrees_east", Axis(kColumns, -10.0, 0.25));
    const size_t cells = kRows * kColumns;
    std::vector<float> floats(cells);
    for (size_t i = 0; i < cells; ++i) floats[i] = i % 31 == 0 ? -1.0f : static_cast<float>(i) * 0.25f;
    netCDF::NcVar north = file.addVar("north", netCDF::ncFloat, {lat, lon});
    north.putAtt("_FillValue", netCDF::ncFloat, -1.0f);
    std::vector<short> shorts(3 * cells);
    for (size_t i = 0; i < shorts.size(); ++i) shorts[i] = i % 37 == 0 ? short{-32767} : static_cast<short>(i % 30011);
    netCDF::NcVar packed = file.addVar("packed_south", netCDF::ncShort, {band, ylat, lon});
    packed.putAtt("_FillValue", netCDF::ncShort, short{-32767});
    packed.putAtt("scale_factor", netCDF::ncFloat, 0.5f);
    packed.putAtt("add_offset", netCDF::ncFloat, -3.0f);
    north.putVar(floats.data());
    packed.putVar(shorts.data());
  }
  std::vector<BlockAt> blocks;
  for (LONG y = 0; y < static_cast<LONG>(kRows); y += 100)
    for (LONG x = 0; x < static_cast<LONG>(kColumns); x += 100) blocks.push_back({x, y, 100, 100});
  blocks.push_back({-30, -20, 100, 100});
  blocks.push_back({150, 120, 8, 8});
  blocks.push_back({0, 100, 100, 100});  // a band read before, again
  const Case cases[] = {
      {"north-up floats", path, "north", "lon", "lat", "", {}},
      {"south-up packed shorts, every band", path, "packed_south", "lon", "ylat", "band", {}},
      {"south-up packed shorts into a double block", path, "packed_south", "lon", "ylat", "band", {}, 10},
  };
  for (const Case& c : cases) CheckCase(c, blocks);
}

// Every raster view of the real files with grid mappings: their data variables over at least two
// dimensions, with x and y as the module proposes them and index 0 of every other dimension.
TEST(PixelReference, RealProjectedFiles) {
  const fs::path folder = TestData() / "projections";
  if (TestData().empty() || !fs::is_directory(folder)) NIMBARA_SKIP_OR_FAIL("shared test data absent: projections");
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".nc") continue;
    OpenedFile file = OpenThroughFactory(entry.path());
    ASSERT_TRUE(file.workspace) << entry.path();
    ComPtr<IStringArray> variables;
    ASSERT_EQ(file.queries->GetVariableNames(variables.put()), S_OK);
    for (const std::string& variable : Names(variables.get())) {
      ComPtr<IStringArray> dimensions;
      LONG type = 0;
      ASSERT_EQ(file.queries->GetVariableDimensions(Bstr(variable).get(), dimensions.put()), S_OK);
      ASSERT_EQ(file.impl->GetVariableType(Bstr(variable).get(), &type), S_OK);
      const std::vector<std::string> dims = Names(dimensions.get());
      if (dims.size() < 2 || type == NC_CHAR || type == NC_STRING) continue;
      qm::BString x, y;
      if (FAILED(file.impl->FindXYCoordinates(Bstr(variable).get(), dimensions.get(), 1, x.put(), y.put()))) continue;
      Case c{entry.path().filename().string() + " " + variable, entry.path(), variable, x.ToUtf8(), y.ToUtf8(), "", {}};
      qm::BString xd, yd;
      file.impl->GetXYDimensionNames(x.get(), y.get(), xd.put(), yd.put());
      for (const std::string& d : dims)
        if (d != xd.ToUtf8() && d != yd.ToUtf8()) c.selections.emplace_back(d, 0);
      // A 64-bit variable has no pixel type; a grid without a geometry (an uneven axis) or
      // with a cell size of 0 (an axis of one value) has no raster.
      ComPtr<IPropertySet> geometry;
      bool has_raster = SUCCEEDED(file.impl->GetRasterGeometry(x.get(), y.get(), nullptr, nullptr, geometry.put()));
      if (has_raster) {
        qm::Variant width, height;
        geometry->GetProperty(Bstr(u"Raster_Pixel_Width").get(), &width);
        geometry->GetProperty(Bstr(u"Raster_Pixel_Height").get(), &height);
        has_raster = width.dblVal != 0.0 && height.dblVal != 0.0;
      }
      if (type == NC_INT64 || type == NC_UINT64 || !has_raster) {
        SCOPED_TRACE(c.label);
        HRESULT hr = S_OK;
        (void)OpenRaster(
            file, ViewRequest(qm::Utf8ToUtf16(variable), std::u16string(x.view()), std::u16string(y.view())), &hr);
        EXPECT_EQ(hr, E_FAIL) << "a view without a raster does not open";
        continue;
      }
      CheckCase(c);
      if (::testing::Test::IsSkipped()) return;
      ++checked;
    }
  }
  EXPECT_GT(checked, 5);
}

}  // namespace
