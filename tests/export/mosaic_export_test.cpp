// The mosaic dataset export: items placed by their extents (inside, over each edge, outside,
// rounded to the nearest cell), several items per time step, the chosen no-data value and the
// data type, items of other pixel types and masked cells, the prefill, the spatial-reference
// test, cancel and failures; files read back by xarray, netCDF4-python and ncdump.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <netcdf>
#include <string>
#include <vector>

#include "com/object.h"
#include "com/safearray.h"
#include "export/catalog_fixture.h"
#include "gridkit/raster_interfaces.h"
#include "host/memory_mosaic.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "support/reference_systems.h"

namespace {

using namespace nimbara::test;
using platform::CatalogRow;
using platform::MemoryMosaicSpec;

/// A 2 x 2 int32 item whose lower-left corner lies at (x, y), pixels tag * 100 + row * 2 + column.
ComPtr<IUnknown> Tile(int tag, double x, double y, LONG pixel_type = 8) {
  platform::MemoryRasterSpec spec;
  spec.columns = 2;
  spec.rows = 2;
  spec.pixel_type = pixel_type;
  spec.xmin = x;
  spec.ymin = y;
  spec.computed_no_data = qm::Variant::I4(-9999);
  spec.pixel = [tag](LONG, LONG column, LONG row) { return tag * 100.0 + row * 2 + column; };
  return MemoryRaster(spec);
}

/// A mosaic of 6 x 4 int32 cells of size 1 from (0, 0), blocks of 2 x 2, without a no-data
/// value of its own (so -9999 as int32).
MemoryMosaicSpec Mosaic() {
  MemoryMosaicSpec spec;
  spec.columns = 6;
  spec.rows = 4;
  spec.pixel_type = 8;
  spec.block_width = 2;
  spec.block_height = 2;
  return spec;
}

ComPtr<IUnknown> MemoryMosaic(const MemoryMosaicSpec& spec) {
  ComPtr<IUnknown> mosaic;
  EXPECT_EQ(platform::CreateMemoryMosaic(spec, mosaic.put()), S_OK);
  return mosaic;
}

class MosaicExport : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
    run_.out = dir_ / "out.nc";
  }
  TempDir dir_;
  CatalogRun run_;
};

// An item lands where its extent lies, rounded to the nearest cell; the parts over an edge and
// items outside the grid are dropped; the rest of the grid reads as missing.
TEST_F(MosaicExport, ItemsPlacedByTheirExtents) {
  struct Case {
    const char* label;
    double x, y;
    std::vector<std::string> grid;  // rows from the top: '.' missing, digit k: the item's pixel k
  };
  const std::vector<Case> cases = {
      {"inside", 1, 1, {"......", ".01...", ".23...", "......"}},
      {"over the left edge", -1, 1, {"......", "1.....", "3.....", "......"}},
      {"over the right edge", 5, 1, {"......", ".....0", ".....2", "......"}},
      {"over the top edge", 2, 3, {"..23..", "......", "......", "......"}},
      {"over the bottom edge", 2, -1, {"......", "......", "......", "..01.."}},
      {"outside", 10, 1, {"......", "......", "......", "......"}},
      {"off the cells by 0.4", 1.4, 0.6, {"......", ".01...", ".23...", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryMosaicSpec spec = Mosaic();
    spec.catalog.rows = {CatalogRow{1, {}, Tile(1, c.x, c.y)}};
    ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
    const Json values = CatalogReference(run_.out).at("xarray").at("values");
    ASSERT_EQ(values.size(), 24u);
    for (size_t r = 0; r < 4; ++r) {
      for (size_t col = 0; col < 6; ++col) {
        const char want = c.grid[r][col];
        const Json& got = values.at(r * 6 + col);
        if (want == '.') {
          EXPECT_TRUE(got.is_null()) << r << "," << col << ": " << got;
        } else {
          EXPECT_EQ(got, 100.0 + (want - '0')) << r << "," << col;
        }
      }
    }
  }
  const std::string header = Ncdump(run_.out, "-hs");
  EXPECT_NE(header.find("int grid(RecordID, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("grid:_FillValue = -9999 ;"), std::string::npos) << header;
  EXPECT_NE(header.find("grid:missing_value = -9999 ;"), std::string::npos) << header;
  EXPECT_NE(header.find("grid:_ChunkSizes = 1, 2, 2 ;"), std::string::npos) << header;
}

// Several tiles of one time step share its slice; a step of one tile, and a row without a
// raster, move no other tile.
TEST_F(MosaicExport, SeveralItemsPerTimeStep) {
  MemoryMosaicSpec spec = Mosaic();
  spec.catalog.fields = {{u"time", platform::kFieldTypeDate}};
  spec.catalog.rows = {
      CatalogRow{1, {qm::Variant::Date(2.0)}, Tile(3, 0, 2)},  // the second step, top left
      CatalogRow{2, {qm::Variant::Date(1.0)}, Tile(1, 0, 2)},  // the first step, top left
      CatalogRow{3, {qm::Variant::Date(1.5)}, nullptr},        // a step without a raster
      CatalogRow{4, {qm::Variant::Date(1.0)}, Tile(2, 4, 0)},  // the first step, bottom right
  };
  run_.fields = {u"time"};
  run_.units = {u""};
  ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
  const Json ref = CatalogReference(run_.out).at("xarray");
  EXPECT_EQ(ref.at("indexes").at("time"), Json({"1899-12-31T00:00:00", "1899-12-31T12:00:00", "1900-01-01T00:00:00"}));
  const Json& values = ref.at("values");
  ASSERT_EQ(values.size(), 72u);
  auto at = [&](size_t step, size_t r, size_t c) { return values.at(step * 24 + r * 6 + c); };
  EXPECT_EQ(at(0, 0, 0), 100.0);
  EXPECT_EQ(at(0, 1, 1), 103.0);
  EXPECT_EQ(at(0, 2, 4), 200.0);
  EXPECT_EQ(at(0, 3, 5), 203.0);
  EXPECT_TRUE(at(0, 0, 4).is_null());
  for (size_t k = 0; k < 24; ++k) EXPECT_TRUE(values.at(24 + k).is_null()) << k;
  EXPECT_EQ(at(2, 0, 0), 300.0);
  EXPECT_TRUE(at(2, 3, 5).is_null());
}

// The chosen no-data value types the variable and its missing_value: -9999 in the mosaic's
// pixel type (the unsigned ones by the bit pattern) unless an item's band 0 range holds it as
// stored; the mosaic raster's value when the raster information has none, an array's element
// 0; an 8-bit mosaic without one fails after the axes. Items of other pixel types are converted,
// their masked cells missing.
TEST_F(MosaicExport, ChosenNoDataValue) {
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
  struct Case {
    const char* label;
    LONG pixel_type;
    qm::Variant own, raster_own;
    std::optional<std::pair<double, double>> statistics;
    std::string declaration, missing_value;
  };
  const std::vector<Case> cases = {
      {"unsigned 16-bit, own 0",
       5,
       qm::Variant::UI2(0),
       {},
       std::pair{0.0, 255.0},
       "ushort grid(",
       "grid:missing_value = 55537US ;"},
      {"unsigned 32-bit", 7, qm::Variant::UI4(0), {}, {}, "uint grid(", "grid:missing_value = 4294957297U ;"},
      {"unsigned 16-bit, a range over 55537",
       5,
       qm::Variant::UI2(3),
       {},
       std::pair{0.0, 60000.0},
       "ushort grid(",
       "grid:missing_value = 3US ;"},
      {"signed 16-bit, a range over -9999",
       6,
       qm::Variant::I2(-1),
       {},
       std::pair{-10000.0, 500.0},
       "short grid(",
       "grid:missing_value = -1s ;"},
      {"float, a range ending at -9999",
       9,
       qm::Variant::R4(0.5f),
       {},
       std::pair{-9999.5, -9999.0},
       "float grid(",
       "grid:missing_value = 0.5f ;"},
      {"double", 10, {}, {}, {}, "double grid(", "grid:missing_value = -9999. ;"},
      {"8-bit, the mosaic raster's array", 3, {}, array_of({7, 8, 9}), {}, "short grid(", "grid:missing_value = 7s ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryMosaicSpec spec = Mosaic();
    spec.pixel_type = c.pixel_type;
    spec.no_data = c.own;
    spec.raster_no_data = c.raster_own;
    platform::MemoryRasterSpec item;
    item.columns = 2;
    item.rows = 2;
    item.pixel_type = 3;  // 8-bit items into every type
    item.pixel = [](LONG, LONG column, LONG row) { return 200.0 + row * 2 + column; };
    item.valid = [](LONG, LONG column, LONG row) { return !(column == 1 && row == 1); };
    item.statistics = c.statistics;
    spec.catalog.rows = {CatalogRow{1, {}, MemoryRaster(item)}};
    ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
    const std::string header = Ncdump(run_.out, "-h");
    EXPECT_NE(header.find(c.declaration), std::string::npos) << header;
    EXPECT_NE(header.find(c.missing_value), std::string::npos) << header;
    const Json values = CatalogReference(run_.out).at("xarray").at("values");
    EXPECT_EQ(values.at(12), 200.0);  // row 2, column 0: the item's top-left pixel
    EXPECT_EQ(values.at(18), 202.0);
    EXPECT_TRUE(values.at(19).is_null());  // its masked cell
    EXPECT_TRUE(values.at(0).is_null());   // no item
  }
  MemoryMosaicSpec empty = Mosaic();  // a catalog without rows: nothing holds -9999
  empty.pixel_type = 6;
  empty.no_data = qm::Variant::I2(-1);
  ASSERT_EQ(run_.Export(MemoryMosaic(empty).get()), S_OK);
  EXPECT_NE(Ncdump(run_.out, "-h").find("grid:missing_value = -9999s ;"), std::string::npos);
  MemoryMosaicSpec spec = Mosaic();
  spec.pixel_type = 3;
  spec.catalog.rows = {CatalogRow{1, {}, Tile(1, 0, 0)}};
  EXPECT_EQ(run_.Export(MemoryMosaic(spec).get()), E_FAIL);
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("double x(x) ;"), std::string::npos) << header;
  EXPECT_EQ(header.find("grid("), std::string::npos) << header;
}

// Items of every pixel type go into one double mosaic with their own values: each item's own
// slice, its masked cell missing.
TEST_F(MosaicExport, ItemsOfEveryPixelType) {
  struct Case {
    LONG pixel_type;
    double value;  // of the item's top-left pixel; the others count up from it
  };
  const std::vector<Case> cases = {{0, 0},      {2, 12},           {3, 250},           {4, -120}, {5, 65530},
                                   {6, -32000}, {7, 4000000000.0}, {8, -2000000000.0}, {9, 2.5},  {10, 1e300}};
  MemoryMosaicSpec spec = Mosaic();
  spec.pixel_type = 10;
  for (size_t k = 0; k < cases.size(); ++k) {
    platform::MemoryRasterSpec item;
    item.columns = 2;
    item.rows = 2;
    item.pixel_type = cases[k].pixel_type;
    const double first = cases[k].value;
    const bool one_bit = cases[k].pixel_type == 0;
    item.pixel = [first, one_bit](LONG, LONG column, LONG row) {
      return one_bit ? static_cast<double>(column) : first + row * 2 + column;
    };
    item.valid = [](LONG, LONG column, LONG row) { return !(column == 1 && row == 1); };
    spec.catalog.rows.push_back(CatalogRow{static_cast<int64_t>(k) + 1, {}, MemoryRaster(item)});
  }
  ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
  const Json values = CatalogReference(run_.out).at("xarray").at("values");
  ASSERT_EQ(values.size(), cases.size() * 24);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].pixel_type);
    const size_t slice = k * 24;
    const bool one_bit = cases[k].pixel_type == 0;
    EXPECT_EQ(values.at(slice + 12), one_bit ? 0.0 : cases[k].value);  // row 2, column 0
    EXPECT_EQ(values.at(slice + 13), one_bit ? 1.0 : cases[k].value + 1);
    EXPECT_EQ(values.at(slice + 18), one_bit ? 0.0 : cases[k].value + 2);
    EXPECT_TRUE(values.at(slice + 19).is_null());
    EXPECT_TRUE(values.at(slice + 0).is_null());
  }
}

// The prefill: tiles of at most 1024 x 256 over every band at index 0 of every leading
// dimension; other slices keep the library's fill.
TEST(FillVariableWithNoData, TilesEveryBandOfTheFirstSlice) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  TempDir dir;
  const fs::path path = dir / "fill.nc";
  std::vector<size_t> count = {1, 1, 1, 1};
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const auto t = file.addDim("t", 2);
    const auto b = file.addDim("b", 2);
    const auto y = file.addDim("y", 600);
    const auto x = file.addDim("x", 3000);
    const auto data = file.addVar("v", netCDF::ncShort, {t, b, y, x});
    ASSERT_EQ(vexo::testing::FillVariableWithNoData(data, 6, qm::Variant::I2(-7), true, count), S_OK);
    const auto other = file.addVar("w", netCDF::ncShort, {y, x});
    std::vector<size_t> none = {1, 1};
    ASSERT_EQ(vexo::testing::FillVariableWithNoData(other, 11, qm::Variant::I2(-7), false, none), S_OK);
  }
  EXPECT_EQ(count, (std::vector<size_t>{1, 1, 88, 952}));
  netCDF::NcFile file(path.string(), netCDF::NcFile::read);
  std::vector<short> values(2 * 2 * 600 * 3000);
  file.getVar("v").getVar(values.data());
  const size_t plane = 600 * 3000;
  for (size_t k = 0; k < 2 * plane; ++k) ASSERT_EQ(values[k], -7) << k;
  for (size_t k = 2 * plane; k < 4 * plane; ++k) ASSERT_EQ(values[k], NC_FILL_SHORT) << k;
  std::vector<short> untouched(plane);
  file.getVar("w").getVar(untouched.data());
  EXPECT_EQ(untouched.front(), NC_FILL_SHORT);  // no pixel type, nothing written
}

// A system of another maker: it answers neither comparison, only the general equality test,
// with `answer` (E_NOTIMPL, as the host's default body, when it has none).
class OtherMakersReference final : public platform::Object<ISpatialReference, IClone> {
 public:
  explicit OtherMakersReference(std::optional<bool> answer) : answer_(answer) {}
  HRESULT GetDomain(double*, double*, double*, double*) override { return E_NOTIMPL; }
  HRESULT SetSettingPair1(double, double) override { return E_NOTIMPL; }
  HRESULT SetSettingPair2(double, double) override { return E_NOTIMPL; }
  HRESULT GetSettingPair1(double*, double*) override { return E_NOTIMPL; }
  HRESULT GetSettingPair2(double*, double*) override { return E_NOTIMPL; }
  HRESULT GetXYOrigin(double*, double*, double*) override { return E_NOTIMPL; }
  HRESULT SetXYOrigin(double, double, double) override { return E_NOTIMPL; }
  HRESULT GetZSettings(double*, double*) override { return E_NOTIMPL; }
  HRESULT SetZSettings(double, double) override { return E_NOTIMPL; }
  HRESULT GetMSettings(double*, double*) override { return E_NOTIMPL; }
  HRESULT SetMSettings(double, double) override { return E_NOTIMPL; }
  HRESULT SetDomain(double, double, double, double) override { return E_NOTIMPL; }
  HRESULT Clone(IClone** copy) override {
    *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Equals(IClone* other, VARIANT_BOOL* equal) override {
    if (!answer_) return IClone::Equals(other, equal);
    *equal = *answer_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  std::optional<bool> answer_;
};

TEST(SpatialReferencesEqual, UnknownNullAndKnown) {
  ComPtr<IUnknownCoordinateSystem> unknown;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown.put()), S_OK);
  const auto none = QueryAs<ISpatialReference>(unknown.get());
  const auto a = Geographic4326();
  const auto b = Geographic4326();  // another object of the same system
  const auto utm = ReferenceFromText(kUtm32NText);
  const auto utm_again = ReferenceFromText(kUtm32NText);
  // The comparisons leave the settings out.
  const auto utm_settings = ReferenceFromText(kUtm32NText);
  ASSERT_EQ(utm_settings->SetXYOrigin(-5, -5, 10), S_OK);
  const auto a_settings = Geographic4326();
  ASSERT_EQ(a_settings->SetMSettings(1, 2), S_OK);
  const ComPtr<ISpatialReference> equal_other = ComPtr<ISpatialReference>::Attach(new OtherMakersReference(true));
  const ComPtr<ISpatialReference> unequal_other = ComPtr<ISpatialReference>::Attach(new OtherMakersReference(false));
  const ComPtr<ISpatialReference> untested_other =
      ComPtr<ISpatialReference>::Attach(new OtherMakersReference(std::nullopt));
  struct Case {
    const char* label;
    ISpatialReference *a, *b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"two nulls", nullptr, nullptr, true},
      {"null and unknown", nullptr, none.get(), true},
      {"null and geographic", nullptr, a.get(), false},
      {"geographic and null", a.get(), nullptr, false},
      {"unknown and geographic", none.get(), a.get(), false},
      {"the same system twice", a.get(), b.get(), true},
      {"null and projected", nullptr, utm.get(), false},
      {"projected and unknown", utm.get(), none.get(), false},
      {"the same projected system twice", utm.get(), utm_again.get(), true},
      {"geographic and projected", a.get(), utm.get(), false},
      {"the same projected system with other settings", utm.get(), utm_settings.get(), true},
      {"the same geographic system with other settings", a.get(), a_settings.get(), true},
      {"another maker's, equal by its general test", equal_other.get(), a.get(), true},
      {"another maker's, not equal by its general test", unequal_other.get(), a.get(), false},
      {"another maker's without the general test", untested_other.get(), a.get(), false},
      {"the module's and another maker's", a.get(), equal_other.get(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(vexo::testing::SpatialReferencesEqual(c.a, c.b), c.equal) << c.label;
}

/// tests/export/mosaic_window.py: where pyproj puts the top-left cell of each item extent
/// (xmin, ymin, xmax, ymax in `item_text`'s system) in a mosaic grid of `mosaic_text`.
Json PyprojWindows(const fs::path& dir, const char16_t* item_text, const char16_t* mosaic_text,
                   const std::vector<std::vector<double>>& extents, double xmin, double ymax, double cell) {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "export" / "mosaic_window.py";
  std::ofstream(dir / "item.wkt") << qm::Utf16ToUtf8(item_text);
  std::ofstream(dir / "mosaic.wkt") << qm::Utf16ToUtf8(mosaic_text);
  std::string command = Python3() + " " + ShellQuote(script.string()) + " " + ShellQuote((dir / "item.wkt").string()) +
                        " " + ShellQuote((dir / "mosaic.wkt").string());
  const auto number = [](double v) {
    char text[40];
    std::snprintf(text, sizeof text, " %.17g", v);
    return std::string(text);
  };
  for (const auto& extent : extents)
    for (double v : extent) command += number(v);
  command += " --" + number(xmin) + number(ymax) + number(cell) + number(cell);
  int code = -1;
  const std::string output = RunCommand(command + " 2>&1", &code);
  EXPECT_EQ(code, 0) << output;
  return code == 0 ? Json::parse(output) : Json();
}

// Items of another system land where pyproj carries their extents (rounded to the nearest cell
// of the mosaic), their pixels copied as they are, the part over an edge dropped; an item of the
// mosaic's own system, another object of the same text, is not moved.
TEST_F(MosaicExport, ItemsOfAnotherSpatialReferenceLandWherePyprojPutsThem) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  constexpr LONG kColumns = 40, kRows = 40, kItemColumns = 6, kItemRows = 4;
  constexpr double kXmin = 400000, kYmin = 5000000, kCell = 1000;
  constexpr double kYmax = kYmin + kRows * kCell;
  struct Item {
    const char* label;
    const char16_t* text;
    double xmin, ymin, cell;  // in the item's system
  };
  const std::vector<Item> items = {
      {"geographic, inside", kWgs84Text, 7.853, 45.304, 0.01},
      {"geographic, over the top edge", kWgs84Text, 7.953, 45.476, 0.01},
      {"geographic, over the left edge", kWgs84Text, 7.683, 45.252, 0.01},
      {"projected, the mosaic's own", kUtm32NText, 420000, 5010000, 1000},
  };
  MemoryMosaicSpec spec;
  spec.columns = kColumns;
  spec.rows = kRows;
  spec.pixel_type = 8;
  spec.block_width = 16;
  spec.block_height = 16;
  spec.xmin = kXmin;
  spec.ymin = kYmin;
  spec.cell_width = spec.cell_height = kCell;
  spec.reference = ReferenceFromText(kUtm32NText);
  std::vector<std::vector<double>> extents;
  for (size_t k = 0; k < items.size(); ++k) {
    platform::MemoryRasterSpec item;
    item.columns = kItemColumns;
    item.rows = kItemRows;
    item.pixel_type = 8;
    item.block_width = 4;
    item.block_height = 4;
    item.xmin = items[k].xmin;
    item.ymin = items[k].ymin;
    item.cell_width = item.cell_height = items[k].cell;
    item.reference = ReferenceFromText(items[k].text);
    const int tag = static_cast<int>(k) + 1;
    item.pixel = [tag](LONG, LONG column, LONG row) { return tag * 100.0 + row * kItemColumns + column; };
    spec.catalog.rows.push_back(CatalogRow{tag, {}, MemoryRaster(item)});
    extents.push_back(
        {item.xmin, item.ymin, item.xmin + kItemColumns * items[k].cell, item.ymin + kItemRows * items[k].cell});
  }
  ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);

  const Json windows =
      PyprojWindows(dir_.path(), kWgs84Text, kUtm32NText, {extents.begin(), extents.end() - 1}, kXmin, kYmax, kCell);
  ASSERT_EQ(windows.size(), items.size() - 1);
  const Json values = CatalogReference(run_.out).at("xarray").at("values");
  ASSERT_EQ(values.size(), items.size() * kColumns * kRows);
  for (size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE(items[k].label);
    long long c0 = std::lround((items[k].xmin - kXmin) / kCell);
    long long r0 = std::lround((kYmax - (items[k].ymin + kItemRows * items[k].cell)) / kCell);
    if (k < windows.size()) {
      ASSERT_GT(windows[k].at("margin").get<double>(), 0.05) << windows[k];
      c0 = windows[k].at("c0").get<long long>();
      r0 = windows[k].at("r0").get<long long>();
    }
    size_t placed = 0;
    for (long long r = 0; r < kRows; ++r) {
      for (long long c = 0; c < kColumns; ++c) {
        const Json& got = values.at(k * kColumns * kRows + static_cast<size_t>(r * kColumns + c));
        const long long row = r - r0, column = c - c0;
        if (row >= 0 && row < kItemRows && column >= 0 && column < kItemColumns) {
          EXPECT_EQ(got, (k + 1) * 100.0 + static_cast<double>(row * kItemColumns + column)) << r << "," << c;
          ++placed;
        } else {
          EXPECT_TRUE(got.is_null()) << r << "," << c << ": " << got;
        }
      }
    }
    EXPECT_GT(placed, 0u);
    if (k != 0) continue;
    EXPECT_EQ(placed, static_cast<size_t>(kItemColumns * kItemRows)) << "the first item lies inside";
  }
  // The items' own extents stay in their own systems.
  for (size_t k = 0; k < items.size(); ++k) {
    ComPtr<IUnknown> raster;
    ASSERT_EQ(QueryAs<IRasterDataset>(spec.catalog.rows[k].raster.get())->CreateDefaultRaster(raster.put()), S_OK);
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(raster.As<IRasterProps>()->get_Extent(extent.put()), S_OK);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    EXPECT_EQ(std::vector<double>({xmin, ymin, xmax, ymax}), extents[k]) << items[k].label;
  }
  // The mosaic raster was told the last item's window: its extent within the mosaic.
  EXPECT_EQ(spec.record->xmin, 420000);
  EXPECT_EQ(spec.record->ymax, 5014000);
}

// Progress goes by catalog rows, a row without a raster included; a mosaic raster without a
// block size gives chunks of 1024 x 256; the deflate level applies.
TEST_F(MosaicExport, ProgressByRowsDefaultBlocksAndDeflate) {
  MemoryMosaicSpec spec = Mosaic();
  spec.columns = 1100;
  spec.rows = 300;
  spec.block_width = 0;
  spec.block_height = 0;
  spec.catalog.rows = {CatalogRow{1, {}, Tile(1, 0, 298)}, CatalogRow{2, {}, nullptr},
                       CatalogRow{3, {}, Tile(3, 1098, 0)}};
  ProgressLog log;
  run_.tracker = log.tracker;
  run_.deflate = 5;
  ASSERT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
  EXPECT_EQ(log.LastMessage(), u"Exporting rasters from mosaic dataset...");
  EXPECT_EQ(log.Numbers(platform::ProgressEvent::kMaxRange), std::vector<LONG>{2});
  EXPECT_EQ(log.Numbers(platform::ProgressEvent::kPosition), (std::vector<LONG>{0, 1, 2, 3}));
  const Json ref = CatalogReference(run_.out);
  EXPECT_EQ(ref.at("netcdf").at("chunking"), Json({1, 256, 1024}));
  EXPECT_EQ(ref.at("netcdf").at("filters"), Json({{"zlib", true}, {"shuffle", true}, {"complevel", 5}}));
  const Json& values = ref.at("xarray").at("values");
  ASSERT_EQ(values.size(), 3u * 300 * 1100);
  EXPECT_EQ(values.at(0), 100.0);                               // the first item, top left
  EXPECT_EQ(values.at(2 * 330000 + 299 * 1100 + 1099), 303.0);  // the third, bottom right
  EXPECT_TRUE(values.at(330000).is_null());                     // the row without a raster
}

// Items whose bands the data variable cannot hold fail the export: more than one band without a
// band dimension, more bands than the band dimension has.
TEST_F(MosaicExport, ItemsWithMoreBandsThanTheMosaicFail) {
  struct Case {
    const char* label;
    LONG mosaic_bands;
    std::u16string band_name;
    LONG item_bands;
  };
  const std::vector<Case> cases = {
      {"two bands, no band dimension", 1, u"", 2},
      {"three bands into two", 2, u"band", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryMosaicSpec spec = Mosaic();
    spec.bands = c.mosaic_bands;
    platform::MemoryRasterSpec item;
    item.columns = 2;
    item.rows = 2;
    item.bands = c.item_bands;
    item.pixel_type = 8;
    spec.catalog.rows = {CatalogRow{1, {}, MemoryRaster(item)}};
    run_.dimension_names = {u"x", u"y", c.band_name};
    EXPECT_EQ(run_.Export(MemoryMosaic(spec).get()), E_FAIL);
  }
}

// A cancel keeps the items written and succeeds; refusals before the file leave nothing; a
// band dimension without a name and an item in a reference the extent cannot be brought from
// fail after the file was made.
TEST_F(MosaicExport, CancelAndFailures) {
  MemoryMosaicSpec spec = Mosaic();
  spec.catalog.rows = {CatalogRow{1, {}, Tile(1, 0, 0)}, CatalogRow{2, {}, Tile(2, 0, 0)}};
  ProgressLog log;
  run_.tracker = log.tracker;
  ASSERT_EQ(platform::CancelAfter(log.tracker.get(), 1), S_OK);
  EXPECT_EQ(run_.Export(MemoryMosaic(spec).get()), S_OK);
  EXPECT_EQ(log.LastMessage(), u" ");
  EXPECT_EQ(log.events.back().kind, platform::ProgressEvent::kClose);
  const Json values = CatalogReference(run_.out).at("xarray").at("values");
  EXPECT_EQ(values.at(12), 100.0);
  EXPECT_TRUE(values.at(36).is_null());
  run_.tracker = nullptr;
  fs::remove(run_.out);

  struct Refusal {
    const char* label;
    MemoryMosaicSpec spec;
  };
  std::vector<Refusal> refusals;
  refusals.push_back({"no mosaic view", Mosaic()});
  refusals.back().spec.without_mosaic_view = true;
  refusals.push_back({"no raster information", Mosaic()});
  refusals.back().spec.without_raw_blocks = true;
  refusals.push_back({"a cell width of 0", Mosaic()});
  refusals.back().spec.cell_width = 0;
  refusals.push_back({"a negative cell height", Mosaic()});
  refusals.back().spec.cell_height = -1;
  refusals.push_back({"a cell width of no number", Mosaic()});
  refusals.back().spec.cell_width = std::nan("");
  refusals.push_back({"an infinite cell height", Mosaic()});
  refusals.back().spec.cell_height = HUGE_VAL;
  refusals.push_back({"a failing catalog search", Mosaic()});
  refusals.back().spec.catalog.search_result = E_ACCESSDENIED;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.label);
    EXPECT_NE(run_.Export(MemoryMosaic(r.spec).get()), S_OK);
    EXPECT_FALSE(fs::exists(run_.out));
  }

  MemoryMosaicSpec bands = Mosaic();
  bands.bands = 3;
  EXPECT_EQ(run_.Export(MemoryMosaic(bands).get()), E_FAIL);
  MemoryMosaicSpec elsewhere = Mosaic();
  elsewhere.reference = Geographic4326();
  elsewhere.catalog.rows = {CatalogRow{1, {}, Tile(1, 0, 0)}};
  // An item in another spatial reference has its extent projected into the mosaic's; its pixels are
  // copied as they are.
  EXPECT_EQ(run_.Export(MemoryMosaic(elsewhere).get()), S_OK);
  EXPECT_NE(Ncdump(run_.out, "-h").find("int grid(RecordID, y, x) ;"), std::string::npos);
  // An item of a known system in a mosaic of none cannot be placed.
  MemoryMosaicSpec unplaced = Mosaic();
  platform::MemoryRasterSpec geographic;
  geographic.reference = Geographic4326();
  unplaced.catalog.rows = {CatalogRow{1, {}, MemoryRaster(geographic)}};
  EXPECT_EQ(run_.Export(MemoryMosaic(unplaced).get()), E_FAIL);
}

}  // namespace
