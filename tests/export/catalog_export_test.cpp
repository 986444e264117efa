// The raster catalog export: items in the slices of their own field values (catalogs missing
// and repeating a combination; integer, date, text and null fields), the record dimension,
// masked cells and the fill as missing, the first item's no-data value of every kind, items of
// every pixel type, bands, chunks and deflate, progress and cancel, failures; files read back
// by xarray, netCDF4-python and ncdump.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <netcdf>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "export/catalog_fixture.h"
#include "host/workspace.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/vexo_services.h"

namespace {

using namespace nimbara::test;
using platform::CatalogField;
using platform::CatalogRow;
using platform::MemoryCatalogSpec;

class CatalogExport : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
    run_.out = dir_ / "out.nc";
  }
  TempDir dir_;
  CatalogRun run_;
};

struct Item {
  std::vector<qm::Variant> values;
  int tag;
};

MemoryCatalogSpec CatalogOf(std::vector<CatalogField> fields, const std::vector<Item>& items) {
  MemoryCatalogSpec spec;
  spec.fields = std::move(fields);
  spec.reference = Geographic4326();
  int64_t id = 1;
  for (const Item& item : items) spec.rows.push_back(CatalogRow{id++, item.values, MemoryRaster(ItemSpec(item.tag))});
  return spec;
}

std::vector<qm::Variant> V(std::initializer_list<qm::Variant> values) { return values; }

// Every item lands in the slice that its own values choose, whatever the storage order; a
// combination no item has reads as missing; of items sharing one combination the later in
// sort order wins; nulls get entries of their own.
TEST_F(CatalogExport, ItemsGoToTheSliceOfTheirOwnValues) {
  using platform::kFieldTypeDate;
  using platform::kFieldTypeInteger;
  using platform::kFieldTypeString;
  const auto I = [](int v) { return qm::Variant::I4(v); };
  const auto T = [](const char16_t* v) { return qm::Variant::Text(v); };
  struct Case {
    const char* label;
    std::vector<CatalogField> fields;
    std::vector<Item> items;
    Json indexes;             // xarray's coordinate indexes by dimension name
    std::vector<int> slices;  // the tag each slice holds in row-major order; -1: missing
  };
  const std::vector<Case> cases = {
      {"all six combinations, stored unsorted",
       {{u"a", kFieldTypeInteger}, {u"b", kFieldTypeInteger}},
       {{V({I(2), I(30)}), 6},
        {V({I(1), I(10)}), 1},
        {V({I(2), I(10)}), 4},
        {V({I(1), I(30)}), 3},
        {V({I(1), I(20)}), 2},
        {V({I(2), I(20)}), 5}},
       {{"a", {1, 2}}, {"b", {10, 20, 30}}},
       {1, 2, 3, 4, 5, 6}},
      {"the combination (1, 30) missing",
       {{u"a", kFieldTypeInteger}, {u"b", kFieldTypeInteger}},
       {{V({I(1), I(10)}), 1},
        {V({I(1), I(20)}), 2},
        {V({I(2), I(10)}), 4},
        {V({I(2), I(20)}), 5},
        {V({I(2), I(30)}), 6}},
       {{"a", {1, 2}}, {"b", {10, 20, 30}}},
       {1, 2, -1, 4, 5, 6}},
      {"the combination (1, 10) twice",
       {{u"a", kFieldTypeInteger}, {u"b", kFieldTypeInteger}},
       {{V({I(1), I(10)}), 1}, {V({I(2), I(20)}), 4}, {V({I(1), I(10)}), 7}},
       {{"a", {1, 2}}, {"b", {10, 20}}},
       {7, -1, -1, 4}},
      {"dates on both sides of 1899-12-30",
       {{u"day", kFieldTypeDate}},
       {{V({qm::Variant::Date(36526.5)}), 3}, {V({qm::Variant::Date(-1.25)}), 1}, {V({qm::Variant::Date(0.0)}), 2}},
       {{"day", {"1899-12-29T06:00:00", "1899-12-30T00:00:00", "2000-01-01T12:00:00"}}},
       {1, 2, 3}},
      {"texts without regard to case",
       {{u"name", kFieldTypeString}},
       {{V({T(u"b")}), 2}, {V({T(u"A")}), 1}, {V({T(u"B")}), 3}, {V({T(u"c")}), 4}},
       {{"name", {"A", "b", "c"}}},
       {1, 3, 4}},
      {"nulls of a date and a text field, each row's own entry",
       {{u"day", kFieldTypeDate}, {u"name", kFieldTypeString}},
       {{V({qm::Variant::Date(1.0), T(u"a")}), 1},
        {V({qm::Variant::Null(), T(u"a")}), 2},
        {V({qm::Variant::Date(1.0), qm::Variant::Null()}), 3}},
       // Nulls sort first; a null date is written as the no-data day number, a null text empty.
       {{"day", {"1872-08-14T00:00:00", "1899-12-31T00:00:00"}}, {"name", {"a", ""}}},
       {2, -1, 1, 3}},
      {"nulls of an integer field",
       {{u"year", kFieldTypeInteger}},
       {{V({I(2001)}), 3}, {V({qm::Variant::Null()}), 1}, {V({qm::Variant::Null()}), 2}},
       {{"year", {-9999, -9999, 2001}}},
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    run_.fields.clear();
    run_.units.clear();
    for (const auto& f : c.fields) {
      run_.fields.push_back(f.name);
      run_.units.push_back(u"");
    }
    ASSERT_EQ(run_.Export(MemoryCatalog(CatalogOf(c.fields, c.items)).get()), S_OK);
    const Json ref = CatalogReference(run_.out);
    const Json& xr = ref.at("xarray");
    for (const auto& [name, values] : c.indexes.items()) EXPECT_EQ(xr.at("indexes").at(name), values) << name;
    const Json& pixels = xr.at("values");
    ASSERT_EQ(pixels.size(), c.slices.size() * 6);
    for (size_t s = 0; s < c.slices.size(); ++s) {
      for (size_t k = 0; k < 6; ++k) {
        const Json& got = pixels.at(s * 6 + k);
        if (c.slices[s] < 0) {
          EXPECT_TRUE(got.is_null()) << "slice " << s << " cell " << k << ": " << got;
        } else {
          EXPECT_EQ(got, ItemPixels(c.slices[s]).at(k)) << "slice " << s << " cell " << k;
        }
      }
    }
  }
  // The layout of the last case: the field's coordinate variable and the data variable.
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("int year(year) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("int grid(year, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("year:long_name = \"year\" ;"), std::string::npos) << header;
}

// The coordinate variables' types and units: a date field "days since 1899-12-30" whatever
// units were given; a text field NC_STRING; x and y georeferenced by the catalog's reference.
TEST_F(CatalogExport, CoordinateVariablesOfDateAndTextFields) {
  run_.fields = {u"day", u"name"};
  run_.units = {u"hours since 2000-01-01", u"none"};
  const auto spec = CatalogOf({{u"day", platform::kFieldTypeDate}, {u"name", platform::kFieldTypeString}},
                              {{V({qm::Variant::Date(2.0), qm::Variant::Text(u"é")}), 1}});
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("double day(day) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("day:units = \"days since 1899-12-30\" ;"), std::string::npos) << header;
  EXPECT_NE(header.find("string name(name) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("name:units = \"none\" ;"), std::string::npos) << header;
  // The catalog's spatial reference, from its raster field, georeferences x and y.
  EXPECT_NE(header.find("x:units = \"degrees_east\" ;"), std::string::npos) << header;
  EXPECT_EQ(header.find("grid:long_name"), std::string::npos) << header;
  EXPECT_EQ(CatalogReference(run_.out).at("xarray").at("indexes").at("name"), Json({"é"}));
}

// Without dimension fields the items lie on "RecordID" in object-id order, without a
// coordinate variable, and the caller's arrays gain the object-id field; a row whose id does
// not fit 32 bits is left out. The object-id field listed gives a "RecordID" variable.
TEST_F(CatalogExport, RecordDimensionOfTheObjectIds) {
  MemoryCatalogSpec spec = CatalogOf({}, {{{}, 1}, {{}, 2}, {{}, 3}});
  spec.rows[0].oid = 30;
  spec.rows[1].oid = int64_t{1} << 32;
  spec.rows[2].oid = 10;
  std::vector<std::u16string> fields_after;
  VEXOConversionLog::ClearEntries();
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get(), &fields_after), S_OK);
  EXPECT_EQ(fields_after, std::vector<std::u16string>{u"OBJECTID"});
  const std::vector<std::u16string> logged = VEXOConversionLog::Entries();
  ASSERT_FALSE(logged.empty()) << "the id beyond 32 bits is logged";
  EXPECT_EQ(logged.front(), u"OID 4294967296");
  std::string header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("RecordID = 2 ;"), std::string::npos) << header;
  EXPECT_EQ(header.find("RecordID(RecordID)"), std::string::npos) << header;
  Json pixels = DumpOf(run_.out);
  std::vector<double> expected = ItemPixels(3);
  for (double v : ItemPixels(1)) expected.push_back(v);
  EXPECT_EQ(VariableOf(pixels, "grid").at("values"), Json(expected));

  run_.fields = {u"objectid"};
  run_.units = {u""};
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
  header = Ncdump(run_.out, "-h");
  EXPECT_NE(header.find("int RecordID(RecordID) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("RecordID:long_name = \"objectid\" ;"), std::string::npos) << header;
  EXPECT_EQ(VariableOf(DumpOf(run_.out), "RecordID").at("values"), Json({10, 30}));
}

// The first item's no-data value types the variable; every item's pixels convert from their
// own pixel type; cells an item's mask marks and cells no item covers read as missing, the
// fill being missing_value.
TEST_F(CatalogExport, MaskedCellsAndTheFillAreMissing) {
  platform::MemoryRasterSpec first = ItemSpec(1);
  first.pixel_type = 9;
  first.computed_no_data = qm::Variant::R8(-9999.0);
  first.valid = [](LONG, LONG column, LONG row) { return !(column == 0 && row == 0); };
  platform::MemoryRasterSpec small = ItemSpec(2);
  small.pixel_type = 3;  // 8-bit: -9999 fits none of its pixels
  small.columns = 2;
  small.pixel = [](LONG, LONG column, LONG row) { return 200.0 + row * 2 + column; };
  small.valid = [](LONG, LONG column, LONG) { return column == 1; };
  MemoryCatalogSpec spec;
  spec.fields = {{u"k", platform::kFieldTypeInteger}};
  spec.rows = {CatalogRow{1, {qm::Variant::I4(1)}, MemoryRaster(first)},
               CatalogRow{2, {qm::Variant::I4(2)}, MemoryRaster(small)}, CatalogRow{3, {qm::Variant::I4(3)}, nullptr}};
  spec.rows.pop_back();
  run_.fields = {u"k"};
  run_.units = {u""};
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
  const std::string header = Ncdump(run_.out, "-hs");
  EXPECT_NE(header.find("double grid(k, y, x) ;"), std::string::npos) << header;
  EXPECT_NE(header.find("grid:_FillValue = -9999. ;"), std::string::npos) << header;
  EXPECT_NE(header.find("grid:missing_value = -9999. ;"), std::string::npos) << header;
  const Json values = VariableOf(DumpOf(run_.out), "grid").at("values");
  EXPECT_EQ(values, Json({-9999.0, 101.0, 102.0, 103.0, 104.0, 105.0,  //
                          -9999.0, 201.0, -9999.0, -9999.0, 203.0, -9999.0}));
  const Json masked = CatalogReference(run_.out).at("xarray").at("values");
  EXPECT_TRUE(masked.at(0).is_null());
  EXPECT_TRUE(masked.at(8).is_null());
  EXPECT_EQ(masked.at(7), 201.0);
}

// The first item's no-data value types the data variable, its missing_value and its
// _FillValue; an array stands for its element 0; a value of no netCDF type writes neither and
// keeps the pixels' own range by their pixel type.
TEST_F(CatalogExport, FirstItemsNoDataValueTypesTheVariable) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_ARRAY | VT_R8;
  raw.parray = SafeArrayCreateVector(VT_R8, 0, 2);
  for (LONG i = 0; i < 2; ++i) {
    double value = i == 0 ? -1.5 : 7.0;
    SafeArrayPutElement(raw.parray, &i, &value);
  }
  const qm::Variant array(raw);
  VariantClear(&raw);
  struct Case {
    const char* label;
    qm::Variant no_data;
    LONG pixel_type;
    std::string type;
    Json missing;  // null: neither attribute
  };
  const std::vector<Case> cases = {
      {"none, signed 32-bit pixels", qm::Variant(), 8, "int", Json()},
      {"none, unsigned 16-bit pixels", qm::Variant(), 5, "int", Json()},
      {"none, unsigned 32-bit pixels", qm::Variant(), 7, "uint", Json()},
      {"a text, float pixels", qm::Variant::Text(u"x"), 9, "float", Json()},
      {"none, double pixels", qm::Variant(), 10, "double", Json()},
      {"a 64-bit value beyond 32 bits", qm::Variant::I8(5'000'000'000LL), 8, "int64", 5'000'000'000LL},
      {"an unsigned 8-bit value", qm::Variant::UI1(255), 3, "ubyte", 255},
      {"a float for 8-bit pixels", qm::Variant::R4(-9999.0f), 3, "float", -9999.0},
      {"an array: its element 0", array, 9, "double", -1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::MemoryRasterSpec item = ItemSpec(1);
    item.pixel_type = c.pixel_type;
    item.computed_no_data = c.no_data;
    MemoryCatalogSpec spec;
    spec.rows = {CatalogRow{1, {}, MemoryRaster(item)}};
    ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
    const Json grid = VariableOf(DumpOf(run_.out), "grid");
    EXPECT_EQ(grid.at("type"), c.type);
    EXPECT_EQ(grid.at("values"), Json(ItemPixels(1)));
    for (const char* name : {"missing_value", "_FillValue"}) {
      const Json attribute = AttributeOf(grid, name);
      if (c.missing.is_null()) {
        EXPECT_TRUE(attribute.is_null()) << name << ": " << attribute;
      } else {
        EXPECT_EQ(attribute.at("type"), c.type) << name;
        EXPECT_EQ(attribute.at("values"), Json::array({c.missing})) << name;
      }
    }
  }
}

// Items of every pixel type, each in its own slice of a double variable, keep their values: a
// block is read by its own pixel type, whatever the first item's; pixel type 11 has no writer.
TEST_F(CatalogExport, ItemsOfEveryPixelType) {
  // Values each pixel type holds exactly: 1-, 2- and 4-bit ranges, signed, large and fractional.
  const auto value = [](LONG type, LONG k) -> double {
    switch (type) {
      case 0: return k % 2;
      case 1: return k % 4;
      case 2: return 15 - k;
      case 4: return -128 + k;
      case 5: return 65535 - k;
      case 6: return -32768 + k;
      case 7: return 4294967295.0 - k;
      case 8: return -2147483648.0 + k;
      case 9: return 0.25 * k - 1e6;
      case 10: return 1e300 / (k + 1);
      default: return 200 + k;
    }
  };
  MemoryCatalogSpec spec;
  spec.fields = {{u"type", platform::kFieldTypeInteger}};
  std::vector<double> expected;
  for (LONG type = 0; type <= 10; ++type) {
    platform::MemoryRasterSpec item = ItemSpec(1);
    item.pixel_type = type;
    item.computed_no_data = qm::Variant::R8(-9999.0);
    item.pixel = [=](LONG, LONG column, LONG row) { return value(type, row * 3 + column); };
    // Stored last type first: the slices follow the field values.
    spec.rows.insert(spec.rows.begin(), CatalogRow{11 - type, {qm::Variant::I4(type)}, MemoryRaster(item)});
    for (LONG k = 0; k < 6; ++k) expected.push_back(value(type, k));
  }
  // The first item in sort order is of type 0: the variable's type comes from its no-data value.
  run_.fields = {u"type"};
  run_.units = {u""};
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
  const Json grid = VariableOf(DumpOf(run_.out), "grid");
  EXPECT_EQ(grid.at("type"), "double");
  EXPECT_EQ(grid.at("values"), Json(expected));

  platform::MemoryRasterSpec beyond = ItemSpec(2);
  beyond.pixel_type = 11;
  spec.rows = {CatalogRow{1, {qm::Variant::I4(1)}, MemoryRaster(ItemSpec(1))},
               CatalogRow{2, {qm::Variant::I4(2)}, MemoryRaster(beyond)}};
  EXPECT_EQ(run_.Export(MemoryCatalog(spec).get()), E_FAIL);
}

// A band dimension for a band name or items of several bands ("Band" without a name); an
// item with more bands than a band-less file fails the export.
TEST_F(CatalogExport, BandDimension) {
  struct Case {
    LONG bands;
    std::u16string band_name;
    std::string declaration;
  };
  const std::vector<Case> cases = {
      {1, u"", "int grid(RecordID, y, x) ;"},
      {1, u"wave", "int grid(RecordID, wave, y, x) ;"},
      {3, u"", "int grid(RecordID, Band, y, x) ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    platform::MemoryRasterSpec item = ItemSpec(1);
    item.bands = c.bands;
    MemoryCatalogSpec spec;
    spec.rows = {CatalogRow{1, {}, MemoryRaster(item)}};
    run_.dimension_names = {u"x", u"y", c.band_name};
    ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
    EXPECT_NE(Ncdump(run_.out, "-h").find(c.declaration), std::string::npos) << Ncdump(run_.out, "-h");
    const Json dump = DumpOf(run_.out);
    std::vector<double> expected;
    for (LONG b = 0; b < c.bands; ++b)
      for (double v : ItemPixels(1, b)) expected.push_back(v);
    EXPECT_EQ(VariableOf(dump, "grid").at("values"), Json(expected));
    if (c.bands > 1) {
      EXPECT_EQ(VariableOf(dump, "Band").at("values"), Json({1, 2, 3}));
    }
  }
  platform::MemoryRasterSpec wide = ItemSpec(2);
  wide.bands = 2;
  MemoryCatalogSpec spec;
  spec.rows = {CatalogRow{1, {}, MemoryRaster(ItemSpec(1))}, CatalogRow{2, {}, MemoryRaster(wide)}};
  run_.dimension_names = {u"x", u"y", u""};
  EXPECT_EQ(run_.Export(MemoryCatalog(spec).get()), E_FAIL);
}

// Chunks follow the first item's blocks, clipped to its grid (no block size: 1024 x 256);
// deflate 1 to 9 with shuffle, none for 0 and 10; cell centres and the axis units of a file
// without a known spatial reference.
TEST_F(CatalogExport, ChunksDeflateAndAxes) {
  struct Case {
    LONG block_width, block_height, deflate;
    Json chunking;
    Json filters;
    std::string storage;  // in ncdump -hs
  };
  const Json none = {{"zlib", false}, {"shuffle", false}, {"complevel", 0}};
  const std::vector<Case> cases = {
      {2, 2, 0, {1, 2, 2}, none, "grid:_ChunkSizes = 1, 2, 2 ;"},
      {0, 0, 1, {1, 2, 3}, {{"zlib", true}, {"shuffle", true}, {"complevel", 1}}, "grid:_DeflateLevel = 1 ;"},
      {2, 1, 9, {1, 1, 2}, {{"zlib", true}, {"shuffle", true}, {"complevel", 9}}, "grid:_Shuffle = \"true\" ;"},
      {2, 2, 10, {1, 2, 2}, none, "grid:_Storage = \"chunked\" ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storage);
    platform::MemoryRasterSpec item = ItemSpec(1);
    item.block_width = c.block_width;
    item.block_height = c.block_height;
    MemoryCatalogSpec spec;
    spec.rows = {CatalogRow{1, {}, MemoryRaster(item)}};
    run_.deflate = c.deflate;
    ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
    const Json nc = CatalogReference(run_.out).at("netcdf");
    EXPECT_EQ(nc.at("chunking"), c.chunking);
    EXPECT_EQ(nc.at("filters"), c.filters);
    const std::string header = Ncdump(run_.out, "-hs");
    EXPECT_NE(header.find(c.storage), std::string::npos) << header;
    const Json dump = DumpOf(run_.out);
    EXPECT_EQ(VariableOf(dump, "x").at("values"), Json({10.5, 11.5, 12.5}));
    EXPECT_EQ(VariableOf(dump, "y").at("values"), Json({21.5, 20.5}));
    EXPECT_EQ(VariableOf(dump, "grid").at("values"), Json(ItemPixels(1)));
    EXPECT_NE(header.find("x:units = \"meter\" ;"), std::string::npos) << header;
  }
  run_.deflate = 0;
}

// The axis units by the names of x and y.
TEST(AxisUnitsForNames, ByTheNamesOfXAndY) {
  struct Case {
    std::string x, y, x_units, y_units;
  };
  const std::vector<Case> cases = {
      {"lon", "lat", "degrees_east", "degrees_north"},
      {"x", "LAT", "degrees_east", "degrees_north"},
      {"Longitude", "y", "degrees_east", "degrees_north"},
      {"long", "latitude", "degrees_east", "degrees_north"},
      {"x", "y", "meter", "meter"},
      {"lons", "lats", "meter", "meter"},
  };
  for (const Case& c : cases) {
    std::string x_units, y_units;
    vexo::testing::AxisUnitsForNames(c.x, c.y, x_units, y_units);
    EXPECT_EQ(x_units, c.x_units) << c.x << "/" << c.y;
    EXPECT_EQ(y_units, c.y_units) << c.x << "/" << c.y;
  }
}

// The progressor runs over the rows, set once per row; a cancel at the first item fails the
// export after the file was made.
TEST_F(CatalogExport, ProgressAndCancel) {
  const MemoryCatalogSpec spec = CatalogOf({}, {{{}, 1}, {{}, 2}, {{}, 3}});
  ProgressLog log;
  run_.tracker = log.tracker;
  ASSERT_EQ(run_.Export(MemoryCatalog(spec).get()), S_OK);
  const std::vector<LONG> positions = log.Numbers(platform::ProgressEvent::kPosition);
  const LONG maximum = log.Numbers(platform::ProgressEvent::kMaxRange).back();
  const std::u16string message = log.LastMessage();
  EXPECT_EQ(maximum, 2);
  EXPECT_EQ(positions, (std::vector<LONG>{0, 1, 2, 3}));
  EXPECT_EQ(message, u"Exporting rasters from raster catalog...");

  ASSERT_EQ(platform::CancelAfter(log.tracker.get(), 1), S_OK);
  EXPECT_EQ(run_.Export(MemoryCatalog(spec).get()), E_FAIL);
  const Json values = CatalogReference(run_.out).at("xarray").at("values");
  ASSERT_EQ(values.size(), 18u);
  EXPECT_EQ(values.at(0), 100.0);  // the first item was written
  EXPECT_TRUE(values.at(6).is_null());
}

// Refusals and failures: nothing at the path before the file; the file as far as written
// after.
TEST_F(CatalogExport, Failures) {
  const auto catalog = MemoryCatalog(CatalogOf({{u"k", platform::kFieldTypeInteger}}, {{V({qm::Variant::I4(1)}), 1}}));
  const auto ws = NewWorkspace(run_.out);
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(ws.get());
  const auto dataset = QueryAs<IDataset>(catalog.get());
  const auto info = Strings({u"grid"});
  const auto names = Strings({u"x", u"y"});
  const auto fields = Strings({});
  EXPECT_EQ(impl->ExportRasterCatalog(nullptr, info.get(), names.get(), fields.get(), fields.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRasterCatalog(dataset.get(), nullptr, names.get(), fields.get(), fields.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRasterCatalog(dataset.get(), info.get(), nullptr, fields.get(), fields.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRasterCatalog(dataset.get(), info.get(), names.get(), nullptr, fields.get()), E_FAIL);
  EXPECT_EQ(impl->ExportRasterCatalog(dataset.get(), info.get(), names.get(), fields.get(), nullptr), E_FAIL);
  MemoryCatalogSpec mosaic = CatalogOf({}, {{{}, 1}});
  mosaic.dataset_type = platform::kDatasetTypeMosaicDataset;
  EXPECT_EQ(run_.Export(MemoryCatalog(mosaic).get()), E_FAIL);  // the mosaic export finds no mosaic view
  EXPECT_FALSE(fs::exists(run_.out));

  struct Case {
    const char* label;
    MemoryCatalogSpec spec;
    std::vector<std::u16string> fields;
  };
  MemoryCatalogSpec no_raster = CatalogOf({}, {{{}, 1}, {{}, 2}});
  no_raster.rows[1].raster = nullptr;
  platform::MemoryRasterSpec larger = ItemSpec(2);
  larger.rows = 3;
  MemoryCatalogSpec large = CatalogOf({}, {{{}, 1}});
  large.rows.push_back(CatalogRow{2, {}, MemoryRaster(larger)});
  platform::MemoryRasterSpec cell_less = ItemSpec(3);
  cell_less.columns = 0;
  MemoryCatalogSpec no_cells = CatalogOf({}, {{{}, 1}});
  no_cells.rows.push_back(CatalogRow{2, {}, MemoryRaster(cell_less)});
  MemoryCatalogSpec failing = CatalogOf({}, {{{}, 1}});
  failing.search_result = E_UNEXPECTED;
  const std::vector<Case> cases = {
      {"a row without a raster", no_raster, {}},
      {"an item larger than the first", large, {}},
      {"an item raster the pixel-block cursor cannot walk", no_cells, {}},
      {"a field the catalog lacks", CatalogOf({}, {{{}, 1}}), {u"nope"}},
      {"a failing search", failing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    run_.fields = c.fields;
    run_.units.assign(c.fields.size(), u"");
    EXPECT_EQ(run_.Export(MemoryCatalog(c.spec).get()), E_FAIL);
    EXPECT_NE(Ncdump(run_.out, "-h").find(":Conventions = \"CF-1.0\" ;"), std::string::npos);
  }

  // A catalog without items writes the global attributes only.
  run_.fields.clear();
  run_.units.clear();
  ASSERT_EQ(run_.Export(MemoryCatalog(CatalogOf({}, {})).get()), S_OK);
  const std::string header = Ncdump(run_.out, "-h");
  EXPECT_EQ(header.find("dimensions:"), std::string::npos) << header;
  EXPECT_NE(header.find(":Source_Software = \"Vexo Lundra\" ;"), std::string::npos) << header;
}

}  // namespace

namespace {

using namespace nimbara::test;

// GDAL reads a catalog export as a raster of one band per item: the first item's size and
// geotransform, missing_value as no-data, each item's pixels in its band.
TEST(CatalogExportByGdal, OneBandPerItem) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("osgeo.gdal");
  TempDir dir;
  CatalogRun run;
  run.out = dir / "out.nc";
  platform::MemoryCatalogSpec spec;
  spec.reference = Geographic4326();
  spec.rows = {platform::CatalogRow{1, {}, MemoryRaster(ItemSpec(1))},
               platform::CatalogRow{2, {}, MemoryRaster(ItemSpec(2))}};
  ASSERT_EQ(run.Export(MemoryCatalog(spec).get()), S_OK);
  const Json gdal = RasterReference(run.out).at("gdal");
  EXPECT_EQ(gdal.at("columns"), 3);
  EXPECT_EQ(gdal.at("rows"), 2);
  EXPECT_EQ(gdal.at("bands"), 2);
  EXPECT_EQ(gdal.at("geotransform"), Json({10.0, 1.0, 0.0, 22.0, 0.0, -1.0}));
  EXPECT_EQ(gdal.at("no_data"), Json({-9999.0, -9999.0}));
  EXPECT_EQ(gdal.at("pixels").at(0), Json(ItemPixels(1)));
  EXPECT_EQ(gdal.at("pixels").at(1), Json(ItemPixels(2)));
}

}  // namespace
