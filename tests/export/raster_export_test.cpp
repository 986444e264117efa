// The raster export: the file's layout, cell centres, pixels of every pixel type, the data type
// and missing_value of every no-data VARTYPE, chunks and deflate, masked sources, progress and
// cancel, refusals; every file read back by GDAL, netCDF4-python and ncdump.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "export/export_fixture.h"
#include "qmbase/create_instance.h"

namespace {

using namespace nimbara::test;

platform::MemoryRasterSpec SmallSpec(LONG pixel_type) {
  platform::MemoryRasterSpec spec;
  spec.columns = 5;
  spec.rows = 3;
  spec.bands = 2;
  spec.pixel_type = pixel_type;
  spec.block_width = 2;
  spec.block_height = 2;
  spec.pixel = [](LONG band, LONG column, LONG row) { return band * 20.0 + row * 5.0 + column; };
  spec.reference = Geographic4326();
  return spec;
}

/// The pixels of band b of an in-memory raster description, row after row from the top.
std::vector<double> ExpectedPixels(const platform::MemoryRasterSpec& spec, LONG band) {
  std::vector<double> out;
  for (LONG r = 0; r < spec.rows; ++r)
    for (LONG c = 0; c < spec.columns; ++c) out.push_back(spec.pixel(band, c, r));
  return out;
}

class RasterExport : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    NIMBARA_REQUIRE_PYTHON_MODULE("osgeo.gdal");
    run_.out = dir_ / "out.nc";
  }
  TempDir dir_;
  ExportRun run_;
};

// The band dimension and its variable exist for a band name or more than one band; a
// variable "Band" stands in for an empty name.
TEST_F(RasterExport, BandDimensionByNameAndCount) {
  struct Case {
    LONG bands;
    std::u16string band_name;
    std::string dimension;  // empty: none
    std::string header_line;
  };
  const std::vector<Case> cases = {
      {1, u"", "", "int grid(y, x) ;"},
      {1, u"time", "time", "int grid(time, y, x) ;"},
      {3, u"", "Band", "int grid(Band, y, x) ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header_line);
    platform::MemoryRasterSpec spec = SmallSpec(8);
    spec.bands = c.bands;
    run_.dimension_names = {u"x", u"y", c.band_name};
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const std::string header = Ncdump(run_.out, "-h");
    EXPECT_NE(header.find(c.header_line), std::string::npos) << header;
    const Json dump = DumpOf(run_.out);
    if (c.dimension.empty()) {
      EXPECT_TRUE(VariableOf(dump, "Band").is_null());
      continue;
    }
    const Json band = VariableOf(dump, c.dimension);
    ASSERT_TRUE(band.is_object());
    std::vector<int> numbers;
    for (LONG b = 1; b <= c.bands; ++b) numbers.push_back(static_cast<int>(b));
    EXPECT_EQ(band.at("values"), Json(numbers));
    EXPECT_NE(header.find("\t\t" + c.dimension + ":long_name = \"" + c.dimension + "\" ;"), std::string::npos)
        << header;
  }
}

// x and y are cell centres from xmin and ymin by the cell size, y from the top row down;
// GDAL finds the source's extent and cell size in them.
TEST_F(RasterExport, CellCentresAndGeotransform) {
  struct Case {
    LONG columns, rows;
    std::vector<double> x, y;
  };
  const std::vector<Case> cases = {
      {3, 2, {105, 115, 125}, {215, 205}},
      {2, 1, {105, 115}, {205}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    platform::MemoryRasterSpec spec = SmallSpec(8);
    spec.bands = 1;
    spec.columns = c.columns;
    spec.rows = c.rows;
    spec.xmin = 100;
    spec.ymin = 200;
    spec.cell_width = 10;
    spec.cell_height = 10;
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const Json dump = DumpOf(run_.out);
    EXPECT_EQ(VariableOf(dump, "x").at("values"), Json(c.x));
    EXPECT_EQ(VariableOf(dump, "y").at("values"), Json(c.y));
    if (c.rows > 1) {
      const Json gdal = RasterReference(run_.out).at("gdal");
      EXPECT_EQ(gdal.at("geotransform"), Json({100.0, 10.0, 0.0, 200.0 + 10.0 * c.rows, 0.0, -10.0}));
      EXPECT_EQ(gdal.at("columns"), c.columns);
      EXPECT_EQ(gdal.at("rows"), c.rows);
    }
  }
}

// Every pixel type 0 to 10 writes each band's pixels, row 0 the top row; without a no-data
// value the data type follows the pixel type (unsigned 32-bit, float and double keep their
// range) and no missing_value is written. Pixel type 11 fails after the metadata is written.
TEST_F(RasterExport, PixelsOfEveryPixelType) {
  const std::vector<std::pair<LONG, std::string>> cases = {
      {0, "int32"},  {1, "int32"},  {2, "int32"},   {3, "int32"},   {4, "int32"},   {5, "int32"},
      {6, "int32"},  {7, "uint32"}, {8, "int32"},   {9, "float32"}, {10, "float64"},
  };
  for (const auto& [pixel_type, dtype] : cases) {
    SCOPED_TRACE(pixel_type);
    platform::MemoryRasterSpec spec = SmallSpec(pixel_type);
    if (pixel_type == 0) spec.pixel = [](LONG, LONG column, LONG row) { return (column + row) % 2; };
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const Json ref = RasterReference(run_.out);
    EXPECT_EQ(ref.at("netcdf").at("dtype"), dtype);
    EXPECT_FALSE(ref.at("netcdf").at("attributes").contains("missing_value"));
    EXPECT_EQ(ref.at("gdal").at("bands"), 2);
    for (LONG b = 0; b < 2; ++b) EXPECT_EQ(ref.at("gdal").at("pixels").at(b), Json(ExpectedPixels(spec, b))) << b;
  }
  ASSERT_EQ(run_.Export(MemoryRaster(SmallSpec(11)).get()), E_FAIL);
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("int grid(Band, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("double x(x) ;"), std::string::npos) << header;
}

// The no-data value decides the data type and missing_value; an array stands for its element
// 0; a value of no netCDF type writes none. GDAL takes missing_value as the bands' no-data.
TEST_F(RasterExport, NoDataOfEveryVartype) {
  auto array_of = [](std::vector<SHORT> values) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I2;
    v.parray = SafeArrayCreateVector(VT_I2, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) SafeArrayPutElement(v.parray, &i, &values[i]);
    qm::Variant out(v);
    VariantClear(&v);
    return out;
  };
  auto int_of = [](VARTYPE vt, LONG value) {
    qm::Variant v = qm::Variant::I4(value);
    v.vt = vt;
    return v;
  };
  struct Case {
    const char* label;
    qm::Variant no_data;
    qm::Variant computed;
    LONG pixel_type;
    std::string declaration;    // in ncdump -h
    std::string missing_value;  // in ncdump -h; empty: none
    double gdal_no_data;        // without missing_value, GDAL takes the library's default fill
  };
  const std::vector<Case> cases = {
      {"VT_I1", qm::Variant::I1(-5), {}, 4, "byte grid(", "grid:missing_value = -5b ;", -5},
      {"VT_UI1", qm::Variant::UI1(250), {}, 3, "ubyte grid(", "grid:missing_value = 250UB ;", 250},
      {"VT_I2", qm::Variant::I2(-7), {}, 6, "short grid(", "grid:missing_value = -7s ;", -7},
      {"VT_UI2", qm::Variant::UI2(65000), {}, 5, "ushort grid(", "grid:missing_value = 65000US ;", 65000},
      {"VT_I4", qm::Variant::I4(-70000), {}, 8, "int grid(", "grid:missing_value = -70000 ;", -70000},
      {"VT_INT", int_of(VT_INT, -3), {}, 8, "int grid(", "grid:missing_value = -3 ;", -3},
      {"VT_UI4", qm::Variant::UI4(4000000000u), {}, 7, "uint grid(", "grid:missing_value = 4000000000U ;", 4e9},
      {"VT_UINT", int_of(VT_UINT, 9), {}, 7, "uint grid(", "grid:missing_value = 9U ;", 9},
      {"VT_I8", qm::Variant::I8(-8), {}, 8, "int64 grid(", "grid:missing_value = -8LL ;", -8},
      {"VT_UI8", qm::Variant::UI8(8), {}, 8, "uint64 grid(", "grid:missing_value = 8ULL ;", 8},
      {"VT_R4", qm::Variant::R4(-9999.0f), {}, 3, "float grid(", "grid:missing_value = -9999.f ;", -9999},
      {"VT_R8", qm::Variant::R8(-0.5), {}, 9, "double grid(", "grid:missing_value = -0.5 ;", -0.5},
      {"an array", array_of({-7, 3}), {}, 6, "short grid(", "grid:missing_value = -7s ;", -7},
      {"VT_EMPTY, none computed", {}, {}, 8, "int grid(", "", NC_FILL_INT},
      {"VT_EMPTY, computed VT_R4", {}, qm::Variant::R4(-1.0f), 9, "float grid(", "grid:missing_value = -1.f ;", -1},
      {"VT_NULL, float pixels", qm::Variant::Null(), {}, 9, "float grid(", "", NC_FILL_FLOAT},
      {"VT_BSTR, double pixels", qm::Variant::Text(u"none"), {}, 10, "double grid(", "", NC_FILL_DOUBLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::MemoryRasterSpec spec = SmallSpec(c.pixel_type);
    spec.no_data = c.no_data;
    spec.computed_no_data = c.computed;
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const std::string header = Ncdump(run_.out, "-h");
    EXPECT_NE(header.find(c.declaration), std::string::npos) << header;
    if (c.missing_value.empty()) {
      EXPECT_EQ(header.find("missing_value"), std::string::npos) << header;
    } else {
      EXPECT_NE(header.find(c.missing_value), std::string::npos) << header;
    }
    EXPECT_EQ(header.find("_FillValue"), std::string::npos) << header;
    const Json gdal = RasterReference(run_.out).at("gdal");
    EXPECT_EQ(gdal.at("no_data").at(0), c.gdal_no_data);
    EXPECT_EQ(gdal.at("pixels").at(1), Json(ExpectedPixels(spec, 1)));
  }
}

// Chunks follow the raster's blocks clipped to the raster (none: 1024 x 256); deflate with
// shuffle only at levels 1 to 9.
TEST_F(RasterExport, ChunksAndDeflate) {
  struct Case {
    LONG columns, rows, bands, block_width, block_height, deflate;
    std::vector<int> chunks;
    bool compressed;
  };
  const std::vector<Case> cases = {
      {50, 100, 1, 256, 256, 0, {100, 50}, false},
      {50, 100, 2, 256, 256, 1, {1, 100, 50}, true},
      {1500, 300, 1, 0, 128, 9, {256, 1024}, true},
      {40, 30, 2, 16, 8, 10, {1, 8, 16}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deflate);
    platform::MemoryRasterSpec spec;
    spec.columns = c.columns;
    spec.rows = c.rows;
    spec.bands = c.bands;
    spec.pixel_type = 9;
    spec.block_width = c.block_width;
    spec.block_height = c.block_height;
    spec.pixel = [](LONG band, LONG column, LONG row) { return band * 0.5 + row * 0.25 + column; };
    run_.deflate = c.deflate;
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const Json nc = RasterReference(run_.out).at("netcdf");
    EXPECT_EQ(nc.at("chunking"), Json(c.chunks));
    EXPECT_EQ(nc.at("filters").at("zlib"), c.compressed);
    EXPECT_EQ(nc.at("filters").at("shuffle"), c.compressed);
    if (c.compressed) {
      EXPECT_EQ(nc.at("filters").at("complevel"), c.deflate);
    }
    const std::string header = Ncdump(run_.out, "-hs");
    std::string sizes;
    for (size_t i = 0; i < c.chunks.size(); ++i) sizes += (i ? ", " : "") + std::to_string(c.chunks[i]);
    EXPECT_NE(header.find("grid:_ChunkSizes = " + sizes + " ;"), std::string::npos) << header;
    EXPECT_EQ(header.find("grid:_DeflateLevel = " + std::to_string(c.deflate) + " ;") != std::string::npos,
              c.compressed)
        << header;
    std::vector<double> expected;
    for (LONG b = 0; b < c.bands; ++b)
      for (LONG r = 0; r < c.rows; ++r)
        for (LONG col = 0; col < c.columns; ++col) expected.push_back(spec.pixel(b, col, r));
    EXPECT_EQ(nc.at("values"), Json(expected));
  }
}

// A masked source's pixels whose mask byte is 0 become its computed no-data value; another
// factory, or a dataset without a name chain, leaves them as they are.
TEST_F(RasterExport, MaskedSourcesMaskTheirPixels) {
  const CLSID masked = make_guid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}");
  const CLSID other = make_guid("{12345678-1234-1234-1234-123456789ABC}");
  struct Case {
    const char* label;
    std::optional<CLSID> factory;
    bool masks;
  };
  const std::vector<Case> cases = {
      {"masked factory", masked, true},
      {"second masked factory", make_guid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"), true},
      {"other factory", other, false},
      {"no name chain", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::MemoryRasterSpec spec = SmallSpec(6);
    spec.no_data = qm::Variant::I2(-1);
    spec.computed_no_data = qm::Variant::I2(-100);
    spec.factory_class = c.factory;
    spec.valid = [](LONG, LONG column, LONG row) { return (column + row) % 3 != 0; };
    ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
    const Json nc = RasterReference(run_.out).at("netcdf");
    EXPECT_EQ(nc.at("attributes").at("missing_value"), c.masks ? -100 : -1);
    std::vector<double> expected;
    for (LONG b = 0; b < 2; ++b)
      for (LONG r = 0; r < spec.rows; ++r)
        for (LONG col = 0; col < spec.columns; ++col)
          expected.push_back(c.masks && (col + r) % 3 == 0 ? -100.0 : spec.pixel(b, col, r));
    EXPECT_EQ(nc.at("values"), Json(expected));
  }
}

// The progressor runs from 0 to (rows / block height + 1) x (columns / block width + 1) - 1
// and is set once per block; a cancel at the first block leaves every dimension, coordinate
// variable and attribute and no pixel.
TEST_F(RasterExport, ProgressAndCancel) {
  platform::MemoryRasterSpec spec;
  spec.columns = 1024;
  spec.rows = 512;
  spec.pixel_type = 3;
  spec.block_width = 1024;
  spec.block_height = 256;
  spec.pixel = [](LONG, LONG column, LONG row) { return (column + row) % 200; };
  ComPtr<IUnknown> tracker;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
  std::vector<platform::ProgressEvent> events;
  ASSERT_EQ(platform::SetProgressObserver(tracker.get(), [&](const platform::ProgressEvent& e) { events.push_back(e); }),
            S_OK);
  run_.tracker = tracker;
  ASSERT_EQ(run_.Export(MemoryRaster(spec).get()), S_OK);
  std::vector<LONG> positions;
  LONG maximum = -1;
  std::u16string message;
  int continues = 0;
  for (const auto& e : events) {
    if (e.kind == platform::ProgressEvent::kPosition) positions.push_back(e.number);
    if (e.kind == platform::ProgressEvent::kMaxRange) maximum = e.number;
    if (e.kind == platform::ProgressEvent::kMessage) message = e.text;
    if (e.kind == platform::ProgressEvent::kContinue) ++continues;
  }
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(positions, (std::vector<LONG>{0, 1, 2}));
  EXPECT_EQ(message, u"Exporting from raster...");
  EXPECT_EQ(continues, 2);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, platform::ProgressEvent::kHide);

  events.clear();
  ASSERT_EQ(platform::CancelAfter(tracker.get(), 0), S_OK);
  EXPECT_EQ(run_.Export(MemoryRaster(spec).get()), E_FAIL);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, platform::ProgressEvent::kClose);
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("int grid(y, x) ;"), std::string::npos);
  EXPECT_NE(header.find(":Source_Software = \"Vexo Lundra\" ;"), std::string::npos);
  const Json nc = RasterReference(run_.out).at("netcdf");
  for (const Json& v : nc.at("values")) ASSERT_EQ(v, -2147483647) << "a pixel was written";  // the library's fill of int
  const Json dump = DumpOf(run_.out);
  EXPECT_EQ(VariableOf(dump, "x").at("values").at(0), 0.5);
}

// Refusals before the file exists leave nothing at the path.
TEST_F(RasterExport, RefusalsBeforeTheFileExist) {
  const auto raster = MemoryRaster(SmallSpec(3));
  const auto ws = NewWorkspace(run_.out);
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  const auto info = Strings({u"data"});
  const auto names = Strings({u"x", u"y"});
  EXPECT_EQ(impl->ExportRaster(nullptr, info.get(), names.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRaster(raster.get(), nullptr, names.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRaster(raster.get(), info.get(), nullptr), E_FAIL);
  EXPECT_EQ(impl->ExportRaster(info.get(), info.get(), names.get()), E_FAIL);  // no raster at all
  EXPECT_FALSE(fs::exists(run_.out));
  const auto address = NewWorkspace(std::u16string(u"https://localhost:1/out.nc"));
  EXPECT_EQ(QueryAs<INetCDFWorkspaceImpl>(address.get())->ExportRaster(raster.get(), info.get(), names.get()), E_FAIL);
}

}  // namespace
