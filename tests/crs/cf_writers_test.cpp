// The CF writers: attributes by variable kind and coordinate system, the grid-mapping variable,
// missing_value in every type, the raster writer's sources, and the round trip of every
// projected grid mapping through pyproj, GDAL, xarray and the module's own reader.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <map>
#include <netcdf>
#include <string>
#include <vector>

#include "com/object.h"
#include "crs/crs_fixture.h"
#include "crs/projected_rows.h"
#include "host/raster_catalog.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "values/written_file.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;
using vexo::testing::WriteCoordinateAttributes;
using vexo::testing::WriteMissingValue;
using vexo::testing::WriteRasterCoordinateAttributes;

/// A raster source that is no catalog: its spatial reference, which may be null.
class GeoSource final : public platform::Object<IGeoDataset> {
 public:
  explicit GeoSource(ComPtr<ISpatialReference> reference) : reference_(std::move(reference)) {}
  // Hands out whatever reference the constructor was given; the "no reference" row of
  // RasterSourcesAndTheirReference needs a null one to get through.
  HRESULT get_SpatialReference(ISpatialReference** reference) override { return reference_.CopyTo(reference); }
  // The extent is refused, so the attributes expected from this source can't depend on one.
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

 private:
  ComPtr<ISpatialReference> reference_;
};
ComPtr<IGeoDataset> SourceOf(ComPtr<ISpatialReference> reference) {
  return platform::MakeObject<IGeoDataset, GeoSource>(std::move(reference));
}

/// A projected system that does not export a projection text.
class WithoutText final : public platform::Object<ISpatialReference, IProjectedCoordinateSystem> {
 public:
  explicit WithoutText(ComPtr<ISpatialReference> inner)
      : inner_(std::move(inner)), projected_(QueryAs<IProjectedCoordinateSystem>(inner_.get())) {}
  // Calls are forwarded to the wrapped system, so the writers see its real name, projection,
  // parameters and unit. What is held back is the text export: IProjectionTextExport is not among
  // the interfaces this object lists.
  HRESULT SetDomain(double a, double b, double c, double d) override { return inner_->SetDomain(a, b, c, d); }
  HRESULT SetSettingPair1(double a, double b) override { return inner_->SetSettingPair1(a, b); }
  HRESULT SetSettingPair2(double a, double b) override { return inner_->SetSettingPair2(a, b); }
  HRESULT GetDomain(double* a, double* b, double* c, double* d) override { return inner_->GetDomain(a, b, c, d); }
  HRESULT GetSettingPair1(double* a, double* b) override { return inner_->GetSettingPair1(a, b); }
  HRESULT GetSettingPair2(double* a, double* b) override { return inner_->GetSettingPair2(a, b); }
  HRESULT GetXYOrigin(double* a, double* b, double* c) override { return inner_->GetXYOrigin(a, b, c); }
  HRESULT SetXYOrigin(double a, double b, double c) override { return inner_->SetXYOrigin(a, b, c); }
  HRESULT GetZSettings(double* a, double* b) override { return inner_->GetZSettings(a, b); }
  HRESULT SetZSettings(double a, double b) override { return inner_->SetZSettings(a, b); }
  HRESULT GetMSettings(double* a, double* b) override { return inner_->GetMSettings(a, b); }
  HRESULT SetMSettings(double a, double b) override { return inner_->SetMSettings(a, b); }
  HRESULT get_Name(BSTR* name) override { return projected_->get_Name(name); }
  HRESULT get_Projection(IProjection** projection) override { return projected_->get_Projection(projection); }
  HRESULT GetParameters(IProjectionParameter** slots) override { return projected_->GetParameters(slots); }
  HRESULT get_LinearUnit(ILinearUnit** unit) override { return projected_->get_LinearUnit(unit); }

 private:
  // inner_ has to stay declared before projected_. Members are built in the order of their
  // declaration, and projected_ is queried from inner_ because the constructor's parameter has
  // been moved from by then.
  ComPtr<ISpatialReference> inner_;
  ComPtr<IProjectedCoordinateSystem> projected_;
};

// The factory gives the geographic interface, and the tests need the spatial reference of the same
// object, hence the query at the end. The checks are EXPECT rather than ASSERT because ASSERT
// returns without a value, which a function with a result does not allow.
ComPtr<ISpatialReference> Geographic4326() {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  ComPtr<IGeographicCoordinateSystem> geographic;
  EXPECT_EQ(factory->CreateGeographicCoordinateSystem(4326, geographic.put()), S_OK);
  return QueryAs<ISpatialReference>(geographic.get());
}

ComPtr<ISpatialReference> UnknownSystem() {
  ComPtr<ISpatialReference> unknown;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown.put()), S_OK);
  return unknown;
}

// Finds the first row whose label begins with the given text, so "mercator" does not match a label
// that begins with "transverse_mercator". An unknown label throws, which ends the test at once.
const ProjectedRow& RowLabelled(const std::string& label_start) {
  // The table is static because the function returns a reference into it.
  static const std::vector<ProjectedRow> rows = ProjectedRows();
  for (const ProjectedRow& row : rows)
    if (std::string(row.label).rfind(label_start, 0) == 0) return row;
  throw std::runtime_error("no row " + label_start);
}

/// The projected system the module reads from a CF grid of the row (its unit "m").
ComPtr<ISpatialReference> ProjectedSystem(const ProjectedRow& row) {
  // The system comes from the module's own reader: the row is written as a CF grid and read back.
  // The writers are therefore tested with systems as the reader builds them.
  TempDir dir;
  WriteGrid(dir / "source.nc", ProjectedGrid(row.grid_mapping_name, row.attributes));
  auto reference = SpatialReferenceOf(dir / "source.nc", "data", "x", "y");
  // A wrong reading is reported here with the row's label, before it can look like a fault of the
  // writer under test.
  EXPECT_EQ(Summarize(reference.get()).kind, SystemSummary::kProjected) << row.label;
  return reference;
}

// The dump's texts are UTF-8, so the UTF-16 text is converted before the two are compared.
std::string TextOf(ISpatialReference* reference) { return qm::Utf16ToUtf8(Summarize(reference).text); }

/// The text attributes of a dumped variable, by name (numbers as their dump).
std::map<std::string, std::string> TextAttributes(const Json& variable) {
  std::map<std::string, std::string> out;
  // An entry that is no object gives an empty map, so a comparison with expected attributes fails
  // with a readable message instead of throwing.
  if (!variable.is_object()) return out;
  for (const Json& a : variable.at("attributes")) {
    // The dump holds a text as its byte values, which are joined here: [109] becomes "m". Other
    // types keep their JSON form, so a double 9.0 becomes "[9.0]" and can stand in the same map.
    if (a.at("type") == "char") {
      std::string text;
      for (const Json& byte : a.at("values")) text += static_cast<char>(byte.get<int>());
      out[a.at("name")] = text;
    } else {
      out[a.at("name")] = a.at("values").dump();
    }
  }
  return out;
}

// Holds one open netCDF file for the writers under test and a workspace that supplies their
// settings. A test writes through file_, then calls Reopened once and checks the dump.
class CfWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    workspace_ = NewWorkspace(dir_ / "workspace.nc");
    file_ = std::make_unique<netCDF::NcFile>(path_.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  }
  Json Reopened() {
    // The file is closed before it is dumped, so that what was written has reached the disk. After
    // this file_ is null and variable handles taken from it must not be used, so it comes after
    // the last write.
    file_.reset();
    return DumpOf(path_);
  }

  // The order of these members counts: path_ is formed from dir_, and since members are destroyed
  // in reverse, the file and the workspace are let go before the directory object.
  TempDir dir_;
  fs::path path_ = dir_ / "written.nc";
  ComPtr<IWorkspaceConnection> workspace_;
  std::unique_ptr<netCDF::NcFile> file_;
};

// missing_value is -9999 narrowed into the variable's own type, of that type.
TEST_F(CfWriters, MissingValueInEveryType) {
  // The expected values below all derive from this setting, so it is checked first.
  EXPECT_EQ(vexo::testing::ExportNoDataValue(workspace_.get()), -9999.0);
  struct Row {
    const char* name;
    netCDF::NcType type;
    Num value;
    const char* in_cdl;
  };
  // Narrowing keeps the low bits. -9999 is -39 * 256 - 15, so a byte holds -15 and an unsigned
  // byte 256 - 15 = 241. In the same way 65536 - 9999 = 55537 for ushort and 4294967296 - 9999 =
  // 4294957297 for uint. The wider signed types and the floating ones hold -9999 itself.
  const std::vector<Row> rows = {
      {"byte", netCDF::ncByte, I(-15), "byte:missing_value = -15b ;"},
      {"ubyte", netCDF::ncUbyte, U(241), "ubyte:missing_value = 241UB ;"},
      {"short", netCDF::ncShort, I(-9999), "short:missing_value = -9999s ;"},
      {"ushort", netCDF::ncUshort, U(55537), "ushort:missing_value = 55537US ;"},
      {"int", netCDF::ncInt, I(-9999), "int:missing_value = -9999 ;"},
      {"uint", netCDF::ncUint, U(4294957297u), "uint:missing_value = 4294957297U ;"},
      {"int64", netCDF::ncInt64, I(-9999), "int64:missing_value = -9999LL ;"},
      {"uint64", netCDF::ncUint64, U(18446744073709541617u), "uint64:missing_value = 18446744073709541617ULL ;"},
      {"float", netCDF::ncFloat, F(-9999.0), "float:missing_value = -9999.f ;"},
      {"double", netCDF::ncDouble, F(-9999.0), "double:missing_value = -9999. ;"},
  };
  const netCDF::NcDim n = file_->addDim("n", 1);
  for (const Row& row : rows) {
    const netCDF::NcVar var = file_->addVar(row.name, row.type, {n});
    WriteMissingValue(workspace_.get(), var, var.getType().getId());
  }
  // A number has no form in these two types, so the checks at the end expect no attribute on
  // either.
  const netCDF::NcVar text = file_->addVar("text", netCDF::ncChar, {n});
  const netCDF::NcVar strings = file_->addVar("strings", netCDF::ncString, {n});
  WriteMissingValue(workspace_.get(), text, NC_CHAR);
  WriteMissingValue(workspace_.get(), strings, NC_STRING);
  // A null variable has to be passed over without an exception; there is nothing to look at
  // afterwards.
  WriteMissingValue(workspace_.get(), netCDF::NcVar(), NC_INT);

  const Json dump = Reopened();
  // Ncdump reads the file from disk, so it has to run after Reopened has closed it.
  const std::string cdl = Ncdump(path_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Json attribute = AttributeOf(VariableOf(dump, row.name), "missing_value");
    // Each variable is named after its type as the dump spells it, so the row's name is also the
    // expected attribute type.
    EXPECT_EQ(attribute.value("type", ""), row.name);
    // The size is asserted because the next check takes element 0.
    ASSERT_EQ(attribute.value("values", Json()).size(), 1u);
    EXPECT_TRUE(Matches(attribute["values"][0], row.value)) << attribute;
    // The CDL literal shows type and value together: the suffix b, UB, s or US tells a short
    // -9999s from an int -9999.
    EXPECT_NE(cdl.find(row.in_cdl), std::string::npos) << cdl;
  }
  EXPECT_TRUE(AttributeOf(VariableOf(dump, "text"), "missing_value").is_null());
  EXPECT_TRUE(AttributeOf(VariableOf(dump, "strings"), "missing_value").is_null());
}

// Kinds 1-6 under a projected, a geographic and an unknown system, with the one-letter unit
// "m" and the name text "Height".
TEST_F(CfWriters, AttributesByKindAndSystem) {
  const ProjectedRow& tm = RowLabelled("transverse_mercator");
  const ComPtr<ISpatialReference> projected = ProjectedSystem(tm);
  const ComPtr<ISpatialReference> geographic = Geographic4326();
  const ComPtr<ISpatialReference> unknown = UnknownSystem();
  using Attributes = std::map<std::string, std::string>;
  const std::string gm = "transverse_mercator";
  // The attributes of a variable that is no axis: the name text serves as both long_name and
  // standard_name, and the unit is passed through as given.
  const Attributes named = {{"long_name", "Height"}, {"standard_name", "Height"}, {"units", "m"}};
  // The first map is taken by value, so `named` stays unchanged from row to row; a key in both
  // maps takes the value of the second.
  auto with = [](Attributes a, const Attributes& more) {
    for (const auto& [k, v] : more) a[k] = v;
    return a;
  };
  struct Row {
    const char* system;
    ISpatialReference* reference;
    int32_t kind;
    Attributes expected;
  };
  // The expected projection texts come from the very references handed to the writer, so the
  // comparison asks for the same text, character for character.
  const std::string projected_text = TextOf(projected.get());
  const std::string geographic_text = TextOf(geographic.get());
  std::vector<Row> rows;
  // Under a projected system, kinds 1 and 2 ignore the text "Height" and take the CF names of the
  // x and y axes.
  rows.push_back({"projected", projected.get(), 1,
                  {{"long_name", "x coordinate of projection"},
                   {"standard_name", "projection_x_coordinate"},
                   {"units", "m"},
                   {"grid_mapping", gm}}});
  rows.push_back({"projected", projected.get(), 2,
                  {{"long_name", "y coordinate of projection"},
                   {"standard_name", "projection_y_coordinate"},
                   {"units", "m"},
                   {"grid_mapping", gm}}});
  // Kinds 3 to 5 keep the name text and the unit, and gain only the link to the grid mapping.
  for (int32_t kind : {3, 4, 5}) rows.push_back({"projected", projected.get(), kind, with(named, {{"grid_mapping", gm}})});
  // Kind 6 is the one that also gets the coordinates, from the names u"x" and u"y" passed below,
  // and the projection text.
  rows.push_back({"projected", projected.get(), 6,
                  with(named, {{"grid_mapping", gm}, {"coordinates", "x y"}, {"vexo_pe_string", projected_text}})});
  // A geographic system replaces the unit as well: the "m" passed in gives way to degrees_east and
  // degrees_north. None of its rows expects a grid_mapping.
  rows.push_back({"geographic", geographic.get(), 1,
                  {{"long_name", "longitude coordinate"}, {"standard_name", "longitude"}, {"units", "degrees_east"}}});
  rows.push_back({"geographic", geographic.get(), 2,
                  {{"long_name", "latitude coordinate"}, {"standard_name", "latitude"}, {"units", "degrees_north"}}});
  for (int32_t kind : {3, 4, 5}) rows.push_back({"geographic", geographic.get(), kind, named});
  rows.push_back({"geographic", geographic.get(), 6,
                  with(named, {{"coordinates", "x y"}, {"vexo_pe_string", geographic_text}})});
  // With an unknown system even kinds 1 and 2 keep the name text. Kinds 1 to 5 are expected to
  // carry a coordinates attribute that is present but empty, which differs from having none.
  for (int32_t kind : {1, 2, 3, 4, 5}) rows.push_back({"unknown", unknown.get(), kind, with(named, {{"coordinates", ""}})});
  rows.push_back({"unknown", unknown.get(), 6, with(named, {{"coordinates", "x y"}})});

  const netCDF::NcDim n = file_->addDim("n", 1);
  std::vector<std::string> names;
  for (const Row& row : rows) {
    // Each row writes to a variable of its own, such as "projected_1", so no attribute can come
    // from another row.
    names.push_back(std::string(row.system) + "_" + std::to_string(row.kind));
    const netCDF::NcVar var = file_->addVar(names.back(), netCDF::ncFloat, {n});
    EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), *file_, var, u"Height", u"m", u"x", u"y", row.reference,
                                        row.kind),
              S_OK)
        << names.back();
  }
  const Json dump = Reopened();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Whole maps are compared, so an attribute too many fails just like a missing or a wrong one.
    EXPECT_EQ(TextAttributes(VariableOf(dump, names[i])), rows[i].expected);
  }
  // The six projected variables share one grid-mapping variable.
  const Json mapping = VariableOf(dump, gm);
  ASSERT_TRUE(mapping.is_object());
  EXPECT_EQ(mapping.at("type"), "int");
  // The mapping variable's single dimension bears the variable's own name.
  EXPECT_EQ(mapping.at("dimensions"), Json::array({gm}));
  const Attributes mapping_attributes = TextAttributes(mapping);
  EXPECT_EQ(mapping_attributes.at("grid_mapping_name"), gm);
  EXPECT_EQ(mapping_attributes.at("longitude_of_central_meridian"), "[9.0]");
  EXPECT_EQ(mapping_attributes.at("scale_factor_at_central_meridian"), "[0.9996]");
  EXPECT_EQ(mapping_attributes.at("false_easting"), "[100.0]");
  EXPECT_EQ(mapping_attributes.at("false_northing"), "[0.0]");
  EXPECT_EQ(mapping_attributes.at("latitude_of_projection_origin"), "[0.0]");
  // The name and the five parameters above make six, so nothing else was written to the mapping
  // variable.
  EXPECT_EQ(mapping_attributes.size(), 6u);
}

// A second data variable of the same system in the group gets only grid_mapping; the mapping
// variable is made once.
TEST_F(CfWriters, TwoDataVariablesInOneGroup) {
  const ComPtr<ISpatialReference> projected = ProjectedSystem(RowLabelled("lambert_conformal_conic"));
  const netCDF::NcDim n = file_->addDim("n", 1);
  // Both variables use the same system in the same group, so the second call meets the mapping
  // variable that the first one made.
  for (const char* name : {"first", "second"}) {
    const netCDF::NcVar var = file_->addVar(name, netCDF::ncFloat, {n});
    EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), *file_, var, u"Data", u"", u"x", u"y", projected.get(), 6),
              S_OK);
  }
  const Json dump = Reopened();
  EXPECT_EQ(TextAttributes(VariableOf(dump, "second")).at("grid_mapping"), "lambert_conformal_conic");
  EXPECT_EQ(TextAttributes(VariableOf(dump, "first")).count("units"), 0u) << "an empty unit is not written";
  size_t mappings = 0;
  // Each comparison adds 0 or 1, so the sum counts the variables of that name.
  for (const Json& v : dump.at("variables")) mappings += v.at("name") == "lambert_conformal_conic";
  EXPECT_EQ(mappings, 1u);
  const Json parallels = AttributeOf(VariableOf(dump, "lambert_conformal_conic"), "standard_parallel");
  EXPECT_EQ(parallels.at("type"), "double");
  // Both parallels go into one attribute of two doubles, and their order is part of the check.
  EXPECT_EQ(parallels.at("values"), Json::array({49.0, 46.0}));
}

// Null arguments answer E_FAIL (E_POINTER for a null out) and write nothing.
TEST_F(CfWriters, NullArgumentsWriteNothing) {
  const ComPtr<ISpatialReference> geographic = Geographic4326();
  const netCDF::NcDim n = file_->addDim("n", 1);
  const netCDF::NcVar var = file_->addVar("v", netCDF::ncFloat, {n});
  // Default-constructed netCDF handles are null objects, which is what the writers have to
  // recognise.
  const netCDF::NcGroup null_group;
  const netCDF::NcVar null_var;
  EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), null_group, var, u"a", u"m", u"x", u"y", geographic.get(), 6),
            E_FAIL);
  EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), *file_, null_var, u"a", u"m", u"x", u"y", geographic.get(), 6),
            E_FAIL);
  EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), *file_, var, u"a", u"m", u"x", u"y", nullptr, 6), E_FAIL);
  const auto source = SourceOf(geographic);
  // The flag starts at 7, which is neither of the two answers, so the 0 checked after the first
  // call must have been stored by the writer.
  int32_t flag = 7;
  ComPtr<ISpatialReference> out;
  EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), null_group, var, var, var, source.get(), &flag, out.put()),
            E_FAIL);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), *file_, var, null_var, var, source.get(), &flag, out.put()),
            E_FAIL);
  EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), *file_, var, var, var, nullptr, &flag, out.put()), E_FAIL);
  EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), *file_, var, var, var, source.get(), nullptr, out.put()),
            E_POINTER);
  // `out` was offered to all four raster calls, so one that handed out a reference before failing
  // would show here.
  EXPECT_FALSE(out);
  const Json dump = Reopened();
  // `v` was the valid data variable in most of the failing calls, so its empty attribute list
  // shows that the arguments are checked before anything is written.
  EXPECT_TRUE(VariableOf(dump, "v").at("attributes").empty());
}

// The raster writer's source: its own reference, a catalog's raster field's definition (not
// the catalog's own reference), and the unknown system where neither gives one.
TEST_F(CfWriters, RasterSourcesAndTheirReference) {
  const ComPtr<ISpatialReference> projected = ProjectedSystem(RowLabelled("mercator"));
  const ComPtr<ISpatialReference> geographic = Geographic4326();
  // Builds a catalog with the fields Name and Raster. Only Raster can carry a geometry definition,
  // and that one holds the projected system, while the catalog itself is given the geographic one.
  // A projected result can therefore have come from the field only.
  auto catalog = [&](bool with_definition) {
    ComPtr<IFieldsEdit> fields;
    EXPECT_EQ(qm::QmCreateInstance(CLSID_Fields, fields.put()), S_OK);
    for (const char16_t* name : {u"Name", u"Raster"}) {
      ComPtr<IFieldEdit> field;
      EXPECT_EQ(qm::QmCreateInstance(CLSID_Field, field.put()), S_OK);
      field->put_Name(qm::BString(name).get());
      if (with_definition && std::u16string_view(name) == u"Raster") {
        ComPtr<IGeometryDefEdit> definition;
        EXPECT_EQ(qm::QmCreateInstance(CLSID_GeometryDef, definition.put()), S_OK);
        // The reference has to be in the definition before the definition is put on the field, and
        // the field complete before it is added, since nothing is set again later.
        EXPECT_EQ(definition->putref_SpatialReference(projected.get()), S_OK);
        EXPECT_EQ(field->putref_GeometryDef(QueryAs<IGeometryDef>(definition.get()).get()), S_OK);
      }
      EXPECT_EQ(fields->AddField(QueryAs<IField>(field.get()).get()), S_OK);
    }
    // The catalog's own reference is geographic: only the raster field's counts.
    return QueryAs<IGeoDataset>(
        platform::MakeRasterCatalog(QueryAs<IFields>(fields.get()), 1, geographic).get());
  };
  struct Row {
    const char* label;
    ComPtr<IGeoDataset> source;
    int32_t flag;
    SystemSummary::Kind kind;
    const char* x_long_name;
  };
  // Where the flag is 0, the expected long_name is the x variable's own name, such as "x_unknown".
  // A null reference and a catalog without a definition are told apart by the kind handed out:
  // kNone for the first, kUnknown for the second.
  const std::vector<Row> rows = {
      {"projected", SourceOf(projected), 1, SystemSummary::kProjected, "x coordinate of projection"},
      {"geographic", SourceOf(geographic), 1, SystemSummary::kGeographic, "longitude coordinate"},
      {"unknown", SourceOf(UnknownSystem()), 0, SystemSummary::kUnknown, "x_unknown"},
      {"no reference", SourceOf(nullptr), 0, SystemSummary::kNone, "x_no reference"},
      {"catalog", catalog(true), 1, SystemSummary::kProjected, "x coordinate of projection"},
      {"catalog without a geometry definition", catalog(false), 0, SystemSummary::kUnknown,
       "x_catalog without a geometry definition"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row gets a group of its own, g0, g1 and so on, because the names "n" and "data" repeat
    // and a mapping variable of one row must not serve another. The index is the row's distance
    // from the vector's start, which holds because `row` is a reference into it.
    netCDF::NcGroup group = file_->addGroup(std::string("g") + std::to_string(&row - rows.data()));
    const netCDF::NcDim n = group.addDim("n", 1);
    const netCDF::NcVar x = group.addVar(std::string("x_") + row.label, netCDF::ncDouble, {n});
    const netCDF::NcVar y = group.addVar(std::string("y_") + row.label, netCDF::ncDouble, {n});
    const netCDF::NcVar data = group.addVar("data", netCDF::ncFloat, {n});
    int32_t flag = 7;
    ComPtr<ISpatialReference> out;
    EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), group, data, x, y, row.source.get(), &flag, out.put()),
              S_OK);
    EXPECT_EQ(flag, row.flag);
    EXPECT_EQ(Summarize(out.get()).kind, row.kind);
    qm::BString long_name;
    std::string got;
    // The attributes are read through the open file's handles, so this test needs no Reopened.
    x.getAtt("long_name").getValues(got);
    EXPECT_EQ(got, row.x_long_name);
    if (row.flag == 0) {
      // Without a usable system the axes have just one attribute each, and the data variable has
      // none at all, not even coordinates.
      EXPECT_EQ(x.getAttCount(), 1);
      EXPECT_EQ(y.getAttCount(), 1);
      EXPECT_EQ(data.getAttCount(), 0);
    } else {
      std::string coordinates;
      data.getAtt("coordinates").getValues(coordinates);
      // The coordinates text is made of the variables' names, x first: "x_projected y_projected"
      // for the first row.
      EXPECT_EQ(coordinates, std::string("x_") + row.label + " y_" + row.label);
    }
  }
}

/// The row's projected system with its latitude of origin moved off the pole.
ComPtr<IProjectedCoordinateSystem> OffThePole(const char* label, double latitude) {
  const ComPtr<ISpatialReference> reference = ProjectedSystem(RowLabelled(label));
  // The latitude is changed through a separate interface of the system, in a reference read for
  // this call.
  const auto setters = QueryAs<IProjectedCoordinateSystemParameters>(reference.get());
  EXPECT_TRUE(setters) << label;
  // EXPECT_TRUE does not stop the function, so the guard keeps a missing interface from being
  // called through.
  if (setters) {
    EXPECT_EQ(setters->put_LatitudeOfOrigin(latitude), S_OK) << label;
  }
  return QueryAs<IProjectedCoordinateSystem>(reference.get());
}

// The parameters of the named row only; the pole's latitude comes last and wins over the
// system's own latitude of origin, unless a scale factor was written.
TEST_F(CfWriters, GridMappingParametersOfTheNamedRow) {
  const ComPtr<ISpatialReference> south = ProjectedSystem(RowLabelled("polar_stereographic on the south pole"));
  const auto projected = QueryAs<IProjectedCoordinateSystem>(south.get());
  const auto north_at_60 = OffThePole("polar_stereographic on the north pole", 60.0);
  const auto south_at_60 = OffThePole("polar_stereographic on the south pole", -60.0);
  const auto scaled_at_60 = OffThePole("polar_stereographic with a scale factor", 60.0);
  // Without a size the dimension is unlimited, and the variables over it hold no values; only
  // their attributes matter here.
  const netCDF::NcDim n = file_->addDim("n");
  struct Row {
    const char* variable;
    std::u16string_view grid_mapping_name, projection_name;
    IProjectedCoordinateSystem* system;
  };
  // "as_north" pairs the south pole's system with the north pole's name in lower case, so the name
  // has to pick the row regardless of case. "no_row" pairs two names that do not belong together
  // and "no_system" has no parameters to read; both must stay without attributes. The last three
  // use systems whose own latitude is 60 or -60.
  const std::vector<Row> rows = {
      {"south", u"polar_stereographic", u"Stereographic_South_Pole", projected.get()},
      {"as_north", u"polar_stereographic", u"stereographic_north_pole", projected.get()},
      {"no_row", u"mercator", u"Transverse_Mercator", projected.get()},
      {"no_system", u"polar_stereographic", u"Stereographic_South_Pole", nullptr},
      {"north_at_60", u"polar_stereographic", u"Stereographic_North_Pole", north_at_60.get()},
      {"south_at_60", u"polar_stereographic", u"Stereographic_South_Pole", south_at_60.get()},
      {"scaled_at_60", u"polar_stereographic", u"Stereographic", scaled_at_60.get()},
  };
  for (const Row& row : rows) {
    const netCDF::NcVar var = file_->addVar(row.variable, netCDF::ncInt, {n});
    vexo::testing::WriteGridMappingParameters(var, row.grid_mapping_name, row.projection_name, row.system);
  }
  // Also without a variable to write to, the call must return quietly.
  vexo::testing::WriteGridMappingParameters(netCDF::NcVar(), u"polar_stereographic", u"Stereographic_South_Pole",
                                            projected.get());
  const Json dump = Reopened();
  using Attributes = std::map<std::string, std::string>;
  const Attributes south_attributes = {{"straight_vertical_longitude_from_pole", "[0.0]"},
                                       {"latitude_of_projection_origin", "[-90.0]"},
                                       {"standard_parallel", "[-71.0]"},
                                       {"false_easting", "[0.0]"},
                                       {"false_northing", "[0.0]"}};
  EXPECT_EQ(TextAttributes(VariableOf(dump, "south")), south_attributes);
  Attributes as_north = south_attributes;
  // Only the pole's latitude follows the projection's name; the longitude, the parallel at -71 and
  // the offsets still come from the system.
  as_north["latitude_of_projection_origin"] = "[90.0]";
  EXPECT_EQ(TextAttributes(VariableOf(dump, "as_north")), as_north);
  EXPECT_TRUE(VariableOf(dump, "no_row").at("attributes").empty());
  EXPECT_TRUE(VariableOf(dump, "no_system").at("attributes").empty());
  struct Latitude {
    const char* variable;
    const char* expected;
  };
  for (const Latitude& row :
       std::vector<Latitude>{{"north_at_60", "[90.0]"}, {"south_at_60", "[-90.0]"}, {"scaled_at_60", "[60.0]"}}) {
    const auto attributes = TextAttributes(VariableOf(dump, row.variable));
    const auto found = attributes.find("latitude_of_projection_origin");
    // The iterator is used on the next line, so a missing attribute has to end the test here.
    ASSERT_NE(found, attributes.end()) << row.variable;
    EXPECT_EQ(found->second, row.expected) << row.variable;
  }
  // This is the condition behind the 60 above: without the scale factor the row would not test the
  // exception.
  EXPECT_EQ(TextAttributes(VariableOf(dump, "scaled_at_60")).count("scale_factor_at_projection_origin"), 1u);
}

// A system without the projection-text export gets every attribute but vexo_pe_string.
TEST_F(CfWriters, ASystemWithoutItsTextGetsTheRest) {
  const auto plain = platform::MakeObject<ISpatialReference, WithoutText>(ProjectedSystem(RowLabelled("mercator")));
  // The test's premise: if the wrapper gave out the text export after all, the checks below would
  // prove nothing.
  ASSERT_FALSE(QueryAs<IProjectionTextExport>(plain.get()));
  const netCDF::NcDim n = file_->addDim("n", 1);
  const netCDF::NcVar var = file_->addVar("v", netCDF::ncFloat, {n});
  EXPECT_EQ(WriteCoordinateAttributes(workspace_.get(), *file_, var, u"Data", u"m", u"x", u"y", plain.get(), 6), S_OK);
  // The raster writer gets a group of its own, so its mapping variable is made anew and not found
  // from the call above.
  netCDF::NcGroup group = file_->addGroup("raster");
  const netCDF::NcDim m = group.addDim("m", 1);
  const netCDF::NcVar x = group.addVar("x", netCDF::ncDouble, {m});
  const netCDF::NcVar y = group.addVar("y", netCDF::ncDouble, {m});
  const netCDF::NcVar data = group.addVar("data", netCDF::ncFloat, {m});
  int32_t flag = 0;
  ComPtr<ISpatialReference> out;
  EXPECT_EQ(WriteRasterCoordinateAttributes(workspace_.get(), group, data, x, y, SourceOf(plain).get(), &flag,
                                            out.put()),
            S_OK);
  EXPECT_EQ(flag, 1);
  // The writer hands back the source's own object, not a copy or a replacement for the missing
  // text.
  EXPECT_EQ(out.get(), plain.get());
  std::string text;
  data.getAtt("grid_mapping").getValues(text);
  EXPECT_EQ(text, "mercator");
  EXPECT_EQ(data.getAtts().count("vexo_pe_string"), 0u);
  // getVar searches this group only by default, so this shows that the mapping variable was made
  // beside the data.
  EXPECT_FALSE(group.getVar("mercator").isNull());
  // This comes last because it closes the file, which ends the use of the handles above.
  const Json dump = Reopened();
  // The full list for kind 6 under a projected system, less the projection text. As whole maps are
  // compared, vexo_pe_string would fail the check if it were present.
  const std::map<std::string, std::string> expected = {
      {"long_name", "Data"}, {"standard_name", "Data"}, {"coordinates", "x y"}, {"units", "m"}, {"grid_mapping", "mercator"}};
  EXPECT_EQ(TextAttributes(VariableOf(dump, "v")), expected);
  EXPECT_TRUE(VariableOf(dump, "mercator").is_object());
}

TEST_F(CfWriters, CoordinateUnitNames) {
  const ComPtr<ISpatialReference> projected = ProjectedSystem(RowLabelled("mercator"));
  struct Row {
    const char* label;
    ISpatialReference* reference;
    std::u16string expected;
  };
  const ComPtr<ISpatialReference> geographic = Geographic4326();
  const ComPtr<ISpatialReference> unknown = UnknownSystem();
  const std::vector<Row> rows = {
      {"projected: its linear unit", projected.get(), u"m"},
      {"geographic: its angular unit", geographic.get(), u"Degree"},
      {"unknown: unchanged", unknown.get(), u"before"},
      {"none: unchanged", nullptr, u"before"},
  };
  for (const Row& row : rows) {
    // The preset text makes "left alone" visible: a function that cleared the name for an unknown
    // or a null system would fail the last two rows.
    qm::BString name(u"before");
    vexo::testing::GetCoordinateUnitName(row.reference, name);
    EXPECT_EQ(name.view(), row.expected) << row.label;
  }
}

// ---- the round trip ---------------------------------------------------------------------------

constexpr size_t kColumns = 4, kRows = 3;
// The origin is the centre of the first cell, not its corner: x runs 1000, 1100, 1200, 1300 and y
// runs 5000, 4900, 4800.
constexpr double kX0 = 1000.0, kTop = 5000.0, kCell = 100.0;

/// A raster export's layout: x and y coordinate variables (cell centres, y from the top), the
/// data variable, their georeferencing and missing_value, and the pixels.
void WriteRaster(IUnknown* workspace, const fs::path& path, ISpatialReference* reference, double x0 = kX0,
                 double top = kTop, double cell = kCell) {
  // The file is local and closes when the function returns, so callers can hand the path to other
  // readers at once.
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  const netCDF::NcDim xd = file.addDim("x", kColumns);
  const netCDF::NcDim yd = file.addDim("y", kRows);
  const netCDF::NcVar x = file.addVar("x", netCDF::ncDouble, {xd});
  const netCDF::NcVar y = file.addVar("y", netCDF::ncDouble, {yd});
  // y comes first, so the rows of the raster are contiguous and the pixel buffer is laid out row
  // by row.
  const netCDF::NcVar data = file.addVar("data", netCDF::ncFloat, {yd, xd});
  std::vector<double> xs, ys;
  for (size_t i = 0; i < kColumns; ++i) xs.push_back(x0 + cell * static_cast<double>(i));
  // y decreases with the row, which is why the geotransforms expected later have a negative cell
  // height.
  for (size_t j = 0; j < kRows; ++j) ys.push_back(top - cell * static_cast<double>(j));
  x.putVar(xs.data());
  y.putVar(ys.data());
  int32_t flag = 0;
  ComPtr<ISpatialReference> used;
  const auto source = SourceOf(ComPtr<ISpatialReference>(reference));
  // A failed ASSERT leaves this function but not its caller, which then goes on with an incomplete
  // file and reports further failures.
  ASSERT_EQ(WriteRasterCoordinateAttributes(workspace, file, data, x, y, source.get(), &flag, used.put()), S_OK);
  WriteMissingValue(workspace, data, NC_FLOAT);
  // Twelve byte pixels go into a float variable, so the writer also converts. A byte can't hold
  // -9999, so no pixel is taken for no-data and each one should read back as 7.
  const std::vector<uint8_t> pixels(kColumns * kRows, 7);
  qm::Variant no_data = qm::Variant::R8(-9999.0);
  // Start and count follow the variable's dimension order: {0, 0} and then 3 rows by 4 columns.
  ASSERT_TRUE(vexo::testing::WritePixelBuffer(pixels.data(), static_cast<int32_t>(pixels.size()), no_data, data,
                                              NC_FLOAT, {0, 0}, {kRows, kColumns}));
}

// Runs the Python script that opens the raster with the outside libraries and prints what they see
// as JSON. The longitude and latitude give it the place at which to compare the readers'
// projections.
Json ReferenceOf(const fs::path& path, double lon, double lat) {
  // When the variable is not set, the script is looked for below the current directory.
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "crs" / "cf_reference.py";
  int code = -1;
  const std::string out = RunCommand(Python3() + " " + ShellQuote(script.string()) + " " +
                                         ShellQuote(path.string()) + " data " + std::to_string(lon) + " " +
                                         std::to_string(lat),
                                     &code);
  EXPECT_EQ(code, 0) << out;
  // The output of a failed run is an error text rather than JSON, so it is shown in the message
  // above and not parsed.
  return code == 0 ? Json::parse(out) : Json();
}

void ExpectSamePoints(const Json& got, const Json& want, const char* what) {
  // The shape is asserted first, because the loop indexes both arrays by the size of one.
  ASSERT_TRUE(got.is_array() && want.is_array()) << what << ": " << got << " / " << want;
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // Each reader does its own projection arithmetic, so the points are compared within 0.001 and
    // not for equality.
    EXPECT_NEAR(got[i][0].get<double>(), want[i][0].get<double>(), 1e-3) << what << " point " << i;
    EXPECT_NEAR(got[i][1].get<double>(), want[i][1].get<double>(), 1e-3) << what << " point " << i;
  }
}

/// xarray opens the written raster: the pixels, the cell centres, and the grid-mapping
/// variable (when `grid_mapping` names one) as the only other variable, of size 0.
void ExpectXarrayReading(const Json& seen, const std::string& grid_mapping, double x0, double top, double cell) {
  ASSERT_TRUE(seen.is_object()) << seen;
  // Three rows of four sevens: the nesting checks the order of the dimensions as well as the
  // values.
  EXPECT_EQ(seen["values"], Json(std::vector<std::vector<double>>(kRows, std::vector<double>(kColumns, 7.0))));
  Json xs = Json::array(), ys = Json::array();
  // The centres are computed by the same expressions as in WriteRaster, so exact comparison is
  // sound even for doubles.
  for (size_t i = 0; i < kColumns; ++i) xs.push_back(x0 + cell * static_cast<double>(i));
  for (size_t j = 0; j < kRows; ++j) ys.push_back(top - cell * static_cast<double>(j));
  EXPECT_EQ(seen["x"], xs);
  EXPECT_EQ(seen["y"], ys);
  if (grid_mapping.empty()) {
    EXPECT_TRUE(seen["grid_mapping"].is_null()) << seen;
    EXPECT_TRUE(seen["mapping_sizes"].empty()) << seen;
  } else {
    EXPECT_EQ(seen["grid_mapping"], grid_mapping);
    // The size is 0 because the mapping variable's unlimited dimension has no entries. Comparing
    // the whole object also rules out a further variable.
    EXPECT_EQ(seen["mapping_sizes"], Json::object({{grid_mapping, 0}}));
  }
}

// Takes the projection text off the data variable, so that the module's reader has only the
// grid-mapping attributes left to build the system from.
void DeleteProjectionText(const fs::path& path) {
  int id = 0, var = 0;
  ASSERT_EQ(nc_open(path.string().c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "data", &var), NC_NOERR);
  // Attributes are deleted in define mode, while nc_open leaves the file in data mode; nc_close
  // ends define mode again.
  ASSERT_EQ(nc_redef(id), NC_NOERR);
  ASSERT_EQ(nc_del_att(id, var, "vexo_pe_string"), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Unlike CfWriters, this fixture keeps no file open: each raster is written and closed by
// WriteRaster, then read by several programs.
class CfRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
    NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
    NIMBARA_REQUIRE_PYTHON_MODULE("osgeo");
    NIMBARA_REQUIRE_PYTHON_MODULE("xarray");
    workspace_ = NewWorkspace(dir_ / "workspace.nc");
  }
  TempDir dir_;
  ComPtr<IWorkspaceConnection> workspace_;
};

TEST_F(CfRoundTrip, EveryProjectedRow) {
  const std::vector<ProjectedRow> rows = ProjectedRows();
  for (size_t r = 0; r < rows.size(); ++r) {
    const ProjectedRow& row = rows[r];
    SCOPED_TRACE(row.label);
    const ComPtr<ISpatialReference> source = ProjectedSystem(row);
    // The summary is taken from the system before it is written, so it is independent of the file
    // it is compared with.
    const SystemSummary expected = Summarize(source.get());
    // The row's number names the file, since labels contain blanks.
    const fs::path path = dir_ / ("row" + std::to_string(r) + ".nc");
    WriteRaster(workspace_.get(), path, source.get());

    const std::string cdl = Ncdump(path);
    const std::string& gm = row.grid_mapping_name;
    // The mapping variable's dimension is unlimited and empty, which is what gives it size 0 in
    // ExpectXarrayReading.
    EXPECT_NE(cdl.find(gm + " = UNLIMITED ; // (0 currently)"), std::string::npos) << cdl;
    EXPECT_NE(cdl.find("int " + gm + "(" + gm + ") ;"), std::string::npos) << cdl;
    EXPECT_NE(cdl.find("data :grid_mapping = \"" + gm + "\" ;"), std::string::npos) << cdl;
    // Only the presence of each attribute is checked here; the values are tested through the
    // points and the parameters below.
    for (const Attribute& a : row.attributes)
      EXPECT_NE(cdl.find(gm + ":" + a.name + " = "), std::string::npos) << a.name << "\n" << cdl;

    // Where the readers themselves part: PROJ takes the host's orthographic text as spherical
    // (the CF attributes, without a datum, as WGS 84), and GDAL 3.6 draws no vertical_perspective.
    const bool text_is_spherical = gm == "orthographic";
    const bool gdal_draws_it = gm != "vertical_perspective";
    const Json seen = ReferenceOf(path, row.center_longitude, row.center_latitude);
    // For orthographic the reading of the text is left out, and GDAL's points take its place on
    // both sides. So each row compares the CF reading with GDAL or with the text, and
    // vertical_perspective, which GDAL does not draw, with the text alone.
    const Json& text_points = text_is_spherical ? seen["gdal"]["points"] : seen["from_text"];
    ExpectSamePoints(seen["from_cf"], text_points, "CRS.from_cf against the projection text");
    if (gdal_draws_it) {
      EXPECT_EQ(seen["gdal"]["kind"], "projected");
      EXPECT_EQ(seen["gdal"]["datum"], "WGS_1984");
      ExpectSamePoints(seen["gdal"]["points"], text_is_spherical ? seen["from_cf"] : seen["from_text"],
                       "GDAL against the projection text");
    } else {
      EXPECT_EQ(seen["gdal"]["kind"], "none");
    }
    // GDAL's origin is the outer corner of the first cell, half a cell from its centre: 1000 - 50
    // = 950 and 5000 + 50 = 5050, with cell sizes 100 and -100.
    EXPECT_EQ(seen["gdal"]["geotransform"],
              Json::array({kX0 - kCell / 2, kCell, 0.0, kTop + kCell / 2, 0.0, -kCell}));
    ExpectXarrayReading(seen["xarray"], gm, kX0, kTop, kCell);

    const SystemSummary with_text = Summarize(SpatialReferenceOf(path, "data", "x", "y").get());
    // While the text is in the file, the system must come back with exactly the text it had.
    EXPECT_EQ(with_text.text, expected.text);
    // This changes the file for good, so it has to follow the checks that read the projection
    // text.
    DeleteProjectionText(path);
    // From here on the grid mapping is the only source, so the projection, code, unit and
    // parameters all have to be recovered from its attributes.
    const SystemSummary from_mapping = Summarize(SpatialReferenceOf(path, "data", "x", "y").get());
    EXPECT_EQ(from_mapping.kind, SystemSummary::kProjected);
    EXPECT_EQ(from_mapping.projection, row.projection);
    EXPECT_EQ(from_mapping.factory_code, row.factory_code);
    EXPECT_EQ(from_mapping.unit, u"m");
    EXPECT_EQ(from_mapping.unit_factor, 1.0);
    // The loop indexes both lists, so their sizes have to agree before it starts. The order of the
    // parameters is checked along with their names.
    ASSERT_EQ(from_mapping.parameters.size(), row.parameters.size());
    for (size_t i = 0; i < row.parameters.size(); ++i) {
      EXPECT_EQ(from_mapping.parameters[i].first, row.parameters[i].first);
      EXPECT_NEAR(from_mapping.parameters[i].second, row.parameters[i].second, 1e-12)
          << qm::Utf16ToUtf8(row.parameters[i].first);
    }
  }
}

TEST_F(CfRoundTrip, GeographicAndUnknownSystems) {
  const fs::path geographic = dir_ / "geographic.nc";
  // Centres start at longitude 10 and latitude 50 with cells of half a degree, so the outer corner
  // expected below is 9.75 and 50.25.
  WriteRaster(workspace_.get(), geographic, Geographic4326().get(), 10.0, 50.0, 0.5);
  // The point passed here does not matter, since this test looks at the kind, the geotransform and
  // the xarray reading but compares no points.
  Json seen = ReferenceOf(geographic, 0.0, 0.0);
  // No grid-mapping variable is written for a geographic system; GDAL 3.6 then draws the
  // longitudes and latitudes without a system of its own, a later GDAL as WGS 84.
  EXPECT_NE(seen["gdal"]["kind"], "projected");
  if (seen["gdal"]["kind"] == "geographic") {
    EXPECT_EQ(seen["gdal"]["datum"], "WGS_1984");
  }
  EXPECT_EQ(seen["gdal"]["geotransform"], Json::array({9.75, 0.5, 0.0, 50.25, 0.0, -0.5}));
  ExpectXarrayReading(seen["xarray"], "", 10.0, 50.0, 0.5);
  const SystemSummary module = Summarize(SpatialReferenceOf(geographic, "data", "x", "y").get());
  // The module's own reader still has to recover the system although there is no mapping variable
  // in the file.
  EXPECT_EQ(module.kind, SystemSummary::kGeographic);
  EXPECT_EQ(module.name, u"GCS_WGS_1984");

  const fs::path unknown = dir_ / "unknown.nc";
  WriteRaster(workspace_.get(), unknown, UnknownSystem().get());
  seen = ReferenceOf(unknown, 0.0, 0.0);
  // An unknown system must not turn into a guessed one: GDAL sees none, and the module's reader
  // answers kUnknown, not a failure.
  EXPECT_EQ(seen["gdal"]["kind"], "none");
  ExpectXarrayReading(seen["xarray"], "", kX0, kTop, kCell);
  EXPECT_EQ(Summarize(SpatialReferenceOf(unknown, "data", "x", "y").get()).kind, SystemSummary::kUnknown);
}

}  // namespace
