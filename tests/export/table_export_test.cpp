// The table export: in-memory tables written through the workspace's ExportTable and read back
// by ncdump, netCDF4, xarray and GDAL's multidimensional API.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/record_fixture.h"
#include "nimbara/testing.h"
#include "qmbase/vexo_services.h"

namespace {

using namespace nimbara::test;
using platform::kFieldTypeBigInteger;
using platform::kFieldTypeDate;
using platform::kFieldTypeDouble;
using platform::kFieldTypeInteger;
using platform::kFieldTypeSingle;
using platform::kFieldTypeSmallInteger;
using platform::kFieldTypeString;
using V = qm::Variant;

// Exports in-memory tables to a file in a temporary directory and judges the result from outside,
// by searching ncdump's text and by comparing the JSON that ReadersOf returns for netCDF4, xarray
// and GDAL. The small JSON builders state the expected attributes in file order, since arrays
// compare element by element. The fixture's Export keeps the string arrays it passes in members,
// because the export adds to the dimension arrays and a test can then inspect or reuse them.
// Failure tests look at the partly written file too: what was finished before the failing step
// remains in it.
Json Attr(const std::string& name, const std::string& type, const Json& value) { return Json::array({name, type, value}); }
// Both names repeat the field's name. For a text variable without units these two are the complete
// attribute list, as it gets no missing_value.
Json Identity(const std::string& name) {
  return Json::array({Attr("long_name", "str", name), Attr("standard_name", "str", name)});
}
// long_name, standard_name, then the rest in order.
Json Attributes(const std::string& name, std::initializer_list<Json> more) {
  // Starts from the pair that leads the list, so callers pass just what follows it, units before
  // missing_value.
  Json out = Identity(name);
  for (const Json& m : more) out.push_back(m);
  return out;
}

// out_ is initialized from dir_, so dir_ has to be declared first. Exports within a test go to the
// same path, and a later one replaces the earlier file.
class TableExport : public ::testing::Test {
 protected:
  void SetUp() override { workspace_ = ExportWorkspace(out_); }
  // Left out, the unit arrays are passed as empty arrays, not as null, which ExportTable refuses.
  // New arrays are made on each call, so additions from an earlier export do not leak into the
  // next.
  HRESULT Export(IUnknown* table, const std::vector<std::u16string>& vars, const std::vector<std::u16string>& dims,
                 const std::vector<std::u16string>& var_units = {}, const std::vector<std::u16string>& dim_units = {}) {
    var_fields_ = Strings(vars);
    dim_fields_ = Strings(dims);
    var_units_ = Strings(var_units);
    dim_units_ = Strings(dim_units);
    return workspace_->ExportTable(table, var_fields_.get(), var_units_.get(), dim_fields_.get(), dim_units_.get());
  }
  // A variable missing from the file comes back as a null Json, on which a following at() throws
  // and fails the test.
  Json Variable(const Json& readers, const std::string& name) const {
    return readers.at("netcdf4").at("variables").value(name, Json());
  }

  TempDir dir_;
  fs::path out_ = dir_ / "out.nc";
  ComPtr<INetCDFWorkspaceImpl> workspace_;
  // Held beyond the call so that a test can read what the export added, or pass the same arrays in
  // again.
  ComPtr<IStringArray> var_fields_, var_units_, dim_fields_, dim_units_;
};

// With no dimension field the records lie along a RecordID dimension, and the export appends the
// object-id field and an empty unit to the caller's arrays. Passing those arrays again therefore
// counts as naming the field explicitly, and the second file gains a coordinate variable that the
// first lacks.
TEST_F(TableExport, WithoutDimensionFieldsTheRecordsLieOnRecordIdAndTheArraysKeepTheObjectIdField) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<ITable> table = SourceTable({{u"POP", kFieldTypeInteger}, {u"NAME", kFieldTypeString}},
                                           {{V::I4(10), V::Text(u"Alpha")}, {V::Null(), V::Text(u"Bravo12")}, {V::I4(30), V::Null()}});
  // One unit for two fields: POP takes it by position, and NAME, beyond the end of the unit array,
  // gets no units attribute.
  ASSERT_EQ(Export(table.get(), {u"POP", u"NAME"}, {}, {u"people"}), S_OK);
  EXPECT_EQ(Names(dim_fields_.get()), std::vector<std::string>{"OBJECTID"});
  EXPECT_EQ(Names(dim_units_.get()), std::vector<std::string>{""});

  const std::string header = Ncdump(out_);
  // NAME_len is 7 because "Bravo12" is the longest name in the column.
  for (const char* line : {"RecordID = 3 ;", "NAME_len = 7 ;", "int POP(RecordID) ;", "char NAME(RecordID, NAME_len) ;",
                           ":Conventions = \"CF-1.0\" ;\n\t\t:Source_Software = \"Vexo Lundra\" ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  EXPECT_LT(header.find(":Conventions"), header.find(":Source_Software"));
  // Neither a fill value nor chunks nor compression: the storage the library lays out itself.
  const std::string storage = Ncdump(out_, "-hs");
  for (const char* absent : {"_FillValue", "_ChunkSizes", "_DeflateLevel", "_Shuffle"})
    EXPECT_EQ(storage.find(absent), std::string::npos) << absent << "\n" << storage;

  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  const Json& nc = readers.at("netcdf4");
  EXPECT_FALSE(nc.at("variables").contains("RecordID"));
  // A table with rows gives a dimension of fixed size; the unlimited kind appears for length 0.
  EXPECT_EQ(nc.at("dimensions").at("RecordID"), (Json{{"size", 3}, {"unlimited", false}}));
  const Json pop = Variable(readers, "POP");
  EXPECT_EQ(pop.at("type"), "int32");
  EXPECT_EQ(pop.at("attributes"),
            Attributes("POP", {Attr("units", "str", "people"), Attr("missing_value", "int32", -9999)}));
  EXPECT_EQ(pop.at("values"), Json::array({10, -9999, 30}));
  const Json name = Variable(readers, "NAME");
  EXPECT_EQ(name.at("attributes"), Identity("NAME"));
  EXPECT_EQ(name.at("values"), Json::array({"Alpha", "Bravo12", ""}));
  // xarray applies missing_value and turns the null record into NaN, which forces the integers to
  // floats. The GDAL check next expects the raw -9999.
  EXPECT_EQ(readers.at("xarray").at("variables").at("POP").at("values"), Json::array({10.0, "NaN", 30.0}));
  EXPECT_EQ(readers.at("gdal").at("arrays").at("POP").at("values"), Json::array({10, -9999, 30}));

  // The same arrays again: the object-id field given explicitly, with its coordinate variable.
  ASSERT_EQ(workspace_->ExportTable(table.get(), var_fields_.get(), var_units_.get(), dim_fields_.get(),
                                    dim_units_.get()),
            S_OK);
  const Json again = ReadersOf(out_);
  // Its values are the object ids 1 to 3, and xarray now builds an index from them because the
  // variable shares its dimension's name.
  const Json record_id = Variable(again, "RecordID");
  EXPECT_EQ(record_id.at("type"), "int32");
  EXPECT_EQ(record_id.at("attributes"), Attributes("RecordID", {Attr("missing_value", "int32", -9999)}));
  EXPECT_EQ(record_id.at("values"), Json::array({1, 2, 3}));
  EXPECT_EQ(Variable(again, "POP").at("values"), Json::array({10, -9999, 30}));
  EXPECT_EQ(again.at("xarray").at("indexes"), Json::array({"RecordID"}));

  // The object-id field named in another case is still the object-id field.
  ASSERT_EQ(Export(table.get(), {u"POP"}, {u"objectid"}), S_OK);
  EXPECT_EQ(Variable(ReadersOf(out_), "RecordID").at("values"), Json::array({1, 2, 3}));
}

// The grid has a cell for each pair of distinct YEAR and MONTH values, also for pairs no record
// has. With 2 years and 3 months a record lies in cell year rank * 3 + month rank: (2001, 1) goes
// to 3, (2000, 2) to 1, and both (2000, 3) records to 2, where the later one wins.
TEST_F(TableExport, DimensionFieldsMakeAGridOfTheirDistinctValues) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<ITable> table = SourceTable(
      {{u"YEAR", kFieldTypeSmallInteger}, {u"MONTH", kFieldTypeInteger}, {u"POP", kFieldTypeDouble},
       {u"NAME", kFieldTypeString}},
      {{V::I2(2001), V::I4(1), V::R8(1.5), V::Text(u"n\u00e9")},
       {V::I2(2000), V::I4(3), V::R8(2.5), V::Text(u"\u00fcber")},
       {V::I2(2000), V::I4(3), V::R8(3.5), V::Text(u"x")},  // the same cell: this record stays
       {V::I2(2000), V::I4(2), V::R8(4.5), V::Null()}});
  ASSERT_EQ(Export(table.get(), {u"POP", u"NAME"}, {u"YEAR", u"MONTH"}, {}, {u"year", u""}), S_OK);
  const std::string header = Ncdump(out_);
  // NAME_len is 5, the UTF-8 length of the text with the umlaut, although that text is replaced in
  // its cell by "x": the width covers every text read, not just those that survive.
  for (const char* line : {"YEAR = 2 ;", "MONTH = 3 ;", "NAME_len = 5 ;", "short YEAR(YEAR) ;", "int MONTH(MONTH) ;",
                           "double POP(YEAR, MONTH) ;", "char NAME(YEAR, MONTH, NAME_len) ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;

  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(Variable(readers, "YEAR").at("attributes"),
            Attributes("YEAR", {Attr("units", "str", "year"), Attr("missing_value", "int16", -9999)}));
  EXPECT_EQ(Variable(readers, "YEAR").at("values"), Json::array({2000, 2001}));
  EXPECT_EQ(Variable(readers, "MONTH").at("values"), Json::array({1, 2, 3}));
  // Cells 0, 4 and 5 belong to pairs without a record and hold the fill.
  EXPECT_EQ(Variable(readers, "POP").at("values"), Json::array({-9999.0, 4.5, 3.5, 1.5, -9999.0, -9999.0}));
  // A text cell without a record and one whose record is null read alike, as an empty string.
  EXPECT_EQ(Variable(readers, "NAME").at("values"), Json::array({"", "", "x", "n\u00e9", "", ""}));
  const Json& xr = readers.at("xarray");
  EXPECT_EQ(xr.at("indexes"), Json::array({"MONTH", "YEAR"}));
  EXPECT_EQ(xr.at("variables").at("POP").at("dimensions"), Json::array({"YEAR", "MONTH"}));
  EXPECT_EQ(xr.at("variables").at("POP").at("values"), Json::array({"NaN", 4.5, 3.5, 1.5, "NaN", "NaN"}));
  EXPECT_EQ(readers.at("gdal").at("arrays").at("POP").at("dimensions"), Json::array({"YEAR", "MONTH"}));
  EXPECT_EQ(readers.at("gdal").at("arrays").at("YEAR").at("values"), Json::array({2000, 2001}));
}

// Day numbers before 1899-12-30 need converting, because the host counts the fraction of a
// negative date away from zero. Copying -1.25 unchanged would mean 18:00 on 1899-12-28 to a reader
// of the units.
TEST_F(TableExport, DatesBecomeDaysSince18991230OnBothSidesOfIt) {
  NIMBARA_REQUIRE_RECORD_READERS();
  // 1899-12-29 06:00 is -1.25 in the host's encoding, 2000-01-01 12:00 is 36526.5.
  const ComPtr<ITable> table = SourceTable({{u"WHEN", kFieldTypeDate}, {u"SEEN", kFieldTypeDate}},
                                           {{V::Date(36526.5), V::Date(-1.25)}, {V::Date(-1.25), V::Date(0.25)}});
  // The units given here must lose: date fields are written as day numbers, so a caller's "hours
  // since" would make readers decode them wrongly.
  ASSERT_EQ(Export(table.get(), {u"SEEN"}, {u"WHEN"}, {u"hours since 2000-01-01"}, {u"hours since 2000-01-01"}), S_OK);
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  for (const char* name : {"WHEN", "SEEN"}) {
    EXPECT_EQ(Variable(readers, name).at("type"), "float64") << name;
    EXPECT_EQ(Variable(readers, name).at("attributes"),
              Attributes(name, {Attr("units", "str", "days since 1899-12-30"), Attr("missing_value", "float64", -9999.0)}))
        << name;
  }
  EXPECT_EQ(Variable(readers, "WHEN").at("values"), Json::array({-0.75, 36526.5}));
  // The cells follow the sorted WHEN values, so the second record comes first and its SEEN value
  // 0.25 leads.
  EXPECT_EQ(Variable(readers, "SEEN").at("values"), Json::array({0.25, -0.75}));
  const Json& xr = readers.at("xarray").at("variables");
  // xarray decodes the numbers by the units attribute, which checks that values and units agree
  // with each other.
  EXPECT_EQ(xr.at("WHEN").at("values"), Json::array({"1899-12-29T06:00:00", "2000-01-01T12:00:00"}));
  EXPECT_EQ(xr.at("SEEN").at("values"), Json::array({"1899-12-30T06:00:00", "1899-12-29T06:00:00"}));
}

// The object-id field is exported here as an ordinary variable beside the defaulted RecordID
// dimension, and is stored as int32.
TEST_F(TableExport, EveryFieldTypeGetsItsNetcdfType) {
  NIMBARA_REQUIRE_RECORD_READERS();
  // The values suit their types: 70000 does not fit 16 bits, 0.5 is exact in single precision, and
  // 0.1 must come back unchanged from a double.
  const ComPtr<ITable> table = SourceTable(
      {{u"S", kFieldTypeSmallInteger}, {u"I", kFieldTypeInteger}, {u"F", kFieldTypeSingle}, {u"D", kFieldTypeDouble},
       {u"T", kFieldTypeDate}, {u"X", kFieldTypeString}},
      {{V::I2(-5), V::I4(70000), V::R4(0.5f), V::R8(0.1), V::Date(36526.0), V::Text(u"ab")}});
  ASSERT_EQ(Export(table.get(), {u"S", u"I", u"F", u"D", u"T", u"X", u"OBJECTID"}, {}), S_OK);
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  const std::vector<std::pair<std::string, std::string>> types = {
      {"S", "int16"}, {"I", "int32"}, {"F", "float32"}, {"D", "float64"}, {"T", "float64"}, {"X", "char"},
      {"OBJECTID", "int32"}};
  for (const auto& [name, type] : types) {
    const Json var = Variable(readers, name);
    EXPECT_EQ(var.at("type"), type) << name;
    const Json& attributes = var.at("attributes");
    if (type == "char") {
      EXPECT_EQ(attributes, Identity(name));
    } else {
      // missing_value comes last and has the variable's own type. The first letter of the type
      // name picks the number's form, as "float32" and "float64" both start with f.
      EXPECT_EQ(attributes.back(), Attr("missing_value", type, type[0] == 'f' ? Json(-9999.0) : Json(-9999))) << name;
    }
  }
  EXPECT_EQ(Variable(readers, "S").at("values"), Json::array({-5}));
  EXPECT_EQ(Variable(readers, "I").at("values"), Json::array({70000}));
  EXPECT_EQ(Variable(readers, "F").at("values"), Json::array({0.5}));
  EXPECT_EQ(Variable(readers, "D").at("values"), Json::array({0.1}));
  EXPECT_EQ(Variable(readers, "OBJECTID").at("values"), Json::array({1}));
}

// netCDF reads a requested length of 0 as an unlimited dimension, so a dimension without values
// cannot be made as a fixed one of size 0.
TEST_F(TableExport, EmptyDimensionsAreUnlimitedOfLengthZero) {
  NIMBARA_REQUIRE_RECORD_READERS();
  struct Case {
    const char* label;
    std::vector<Row> rows;
    std::vector<std::u16string> dims;
    const char* dimension;
  };
  // The second table has two rows, but a field that is null throughout has no distinct values. Its
  // dimension is empty, no record can be placed, and B ends up with no cells.
  const std::vector<Case> cases = {
      {"an empty table", {}, {}, "RecordID"},
      {"a dimension field null in every row", {{V::Null(), V::I4(1)}, {V::Null(), V::I4(2)}}, {u"A"}, "A"},
  };
  for (const Case& c : cases) {
    const ComPtr<ITable> table = SourceTable({{u"A", kFieldTypeInteger}, {u"B", kFieldTypeInteger}}, c.rows);
    ASSERT_EQ(Export(table.get(), {u"B"}, c.dims), S_OK) << c.label;
    const std::string header = Ncdump(out_);
    EXPECT_NE(header.find(std::string(c.dimension) + " = UNLIMITED ; // (0 currently)"), std::string::npos)
        << c.label << "\n" << header;
    const Json readers = ReadersOf(out_);
    ASSERT_TRUE(readers.is_object()) << c.label;
    EXPECT_EQ(readers.at("netcdf4").at("dimensions").at(c.dimension), (Json{{"size", 0}, {"unlimited", true}}))
        << c.label;
    EXPECT_EQ(Variable(readers, "B").at("values"), Json::array()) << c.label;
  }
}

// The workspace is connected to the very file it is about to replace, so the connection has to end
// for the export to take its place.
TEST_F(TableExport, AConnectedWorkspaceIsDisconnectedAndItsFileReplaced) {
  NIMBARA_REQUIRE_RECORD_READERS();
  Ncgen("netcdf old { dimensions: x = 2 ; variables: int old(x) ; data: old = 1, 2 ; }", out_);
  auto connection = Connected(out_);
  // Another interface of the connected object, not a second workspace; connection can therefore
  // report afterwards what the export did to it.
  workspace_ = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  const ComPtr<ITable> table = SourceTable({{u"A", kFieldTypeInteger}}, {{V::I4(7)}});
  ASSERT_EQ(Export(table.get(), {u"A"}, {}), S_OK);
  // Starts as true, so the check for false passes just when IsConnected has written its answer.
  VARIANT_BOOL connected = VARIANT_TRUE;
  EXPECT_EQ(connection->IsConnected(&connected), S_OK);
  EXPECT_EQ(connected, VARIANT_FALSE);
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_FALSE(readers.at("netcdf4").at("variables").contains("old"));
  EXPECT_EQ(Variable(readers, "A").at("values"), Json::array({7}));
}

// The steps run in the order global attributes, dimension fields, variable fields one by one. A
// failure stops them without undoing anything, so the header shows how far the export came.
TEST_F(TableExport, FailuresEndTheExportAndLeaveWhatWasWritten) {
  const ComPtr<ITable> table = SourceTable(
      {{u"YEAR", kFieldTypeInteger}, {u"NAME", kFieldTypeString}, {u"POP", kFieldTypeInteger},
       {u"BIG", kFieldTypeBigInteger}, {u"AREA", kFieldTypeDouble},
       {u"PO/P", kFieldTypeInteger}},
      {{V::I4(2000), V::Text(u"a"), V::I4(1), V::I8(5), V::R8(0.5), V::I4(1)},
       {V::I4(2001), V::Text(u"b"), V::I4(2), V::I8(6), V::R8(1.5), V::I4(2)}});
  struct Case {
    const char* label;
    std::vector<std::u16string> vars;
    std::vector<std::u16string> dims;
    LONG cancel_after;  // continue queries before a cancel; -1 none
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Fields before the refused one are complete, as POP is before YEAR or BIG. For the last case,
  // the two records of POP use two continue queries and the first record of AREA the third; the
  // fourth is refused, and AREA is absent because a variable is defined after its grid is filled.
  const std::vector<Case> cases = {
      {"a variable field that is also a dimension field", {u"POP", u"YEAR"}, {u"YEAR"}, -1,
       {"int YEAR(YEAR)", "int POP(YEAR)"}, {}},
      {"a name holding '/'", {u"PO/P"}, {u"YEAR"}, -1, {"YEAR = 2"}, {"PO/P"}},
      {"a text dimension field", {u"POP"}, {u"YEAR", u"NAME"}, -1, {"YEAR = 2", "int YEAR(YEAR)"}, {"NAME", "POP"}},
      {"a field of no netCDF type", {u"POP", u"BIG"}, {}, -1, {"int POP(RecordID)"}, {"BIG"}},
      {"a field the table does not have", {u"NOPE"}, {}, -1, {"RecordID = 2"}, {"NOPE"}},
      {"cancel at the first record", {u"POP", u"AREA"}, {u"YEAR"}, 0, {"int YEAR(YEAR)"}, {"POP", "AREA"}},
      {"cancel during the second variable field", {u"POP", u"AREA"}, {u"YEAR"}, 3, {"int POP(YEAR)"}, {"AREA"}},
  };
  for (const Case& c : cases) {
    // A new workspace per case, so that a cancel set up for one case is not still attached in the
    // next.
    workspace_ = ExportWorkspace(out_);
    ComPtr<IUnknown> tracker;
    if (c.cancel_after >= 0) tracker = CancelAfterQueries(workspace_.get(), c.cancel_after);
    // A cancel is also answered with E_FAIL here, although filling a grid directly reports it as
    // E_ABORT.
    EXPECT_EQ(Export(table.get(), c.vars, c.dims), E_FAIL) << c.label;
    const std::string header = Ncdump(out_);
    // The global attributes are in the file in every case, since they are written before any field
    // is looked at.
    EXPECT_NE(header.find(":Source_Software = \"Vexo Lundra\""), std::string::npos) << c.label;
    for (const std::string& text : c.present) EXPECT_NE(header.find(text), std::string::npos) << c.label << ": " << text;
    for (const std::string& text : c.absent) EXPECT_EQ(header.find(text), std::string::npos) << c.label << ": " << text;
  }

  // A source without a table: the file holds the global attributes only.
  EXPECT_EQ(Export(Strings({}).get(), {u"POP"}, {}), E_FAIL);
  EXPECT_EQ(Ncdump(out_).find("dimensions:"), std::string::npos);
}

TEST_F(TableExport, CountsBeyond32BitsAndFailedSearchesEndTheExport) {
  const ComPtr<ITable> source =
      SourceTable({{u"YEAR", kFieldTypeInteger}, {u"POP", kFieldTypeInteger}}, {{V::I4(2000), V::I4(1)}});
  struct Case {
    const char* label;
    // The row count the hooked table reports; -1 leaves the real one.
    LONGLONG count;
    // How many searches succeed before one fails; -1 lets them all through. A dimension field is
    // searched before the variable field, so 0 hits YEAR and 1 hits POP.
    int searches;
    std::vector<std::u16string> dims;
    HRESULT result;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"a row count of 2^31", 2147483648LL, -1, {}, static_cast<HRESULT>(0x80040959), {}, {"dimensions:"}},
      {"the search of a dimension field fails", -1, 0, {u"YEAR"}, E_FAIL, {}, {"YEAR"}},
      {"the search of a variable field fails", -1, 1, {u"YEAR"}, E_FAIL, {"int YEAR(YEAR)"}, {"POP"}},
  };
  for (const Case& c : cases) {
    VEXOConversionLog::ClearEntries();
    EXPECT_EQ(Export(Hooked(source, c.count, c.searches).get(), {u"POP"}, c.dims), c.result) << c.label;
    // The count too large for 32 bits leaves one log entry; a failed search leaves none.
    EXPECT_EQ(VEXOConversionLog::Entries().size(), c.count > 0 ? 1u : 0u) << c.label;
    const std::string header = Ncdump(out_);
    EXPECT_NE(header.find(":Source_Software"), std::string::npos) << c.label;
    for (const std::string& text : c.present) EXPECT_NE(header.find(text), std::string::npos) << c.label << ": " << text;
    for (const std::string& text : c.absent) EXPECT_EQ(header.find(text), std::string::npos) << c.label << ": " << text;
  }
  // The loop ended on a failed search, so the log is empty at this point. The count case is then
  // repeated alone to check the text of its entry.
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{});
  VEXOConversionLog::ClearEntries();
  EXPECT_EQ(Export(Hooked(source, 2147483648LL, -1).get(), {u"POP"}, {}), static_cast<HRESULT>(0x80040959));
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"count 2147483648"});
}

// The grids and the text slots are checked against the memory budget before they are made.
TEST_F(TableExport, GridsAndTextSlotsBeyondTheMemoryBudgetEndTheExport) {
  // One byte per character in UTF-8, so the text slots are 200 bytes wide.
  const std::u16string long_text(200, u'w');
  const ComPtr<ITable> table = SourceTable({{u"YEAR", kFieldTypeInteger}, {u"POP", kFieldTypeInteger},
                                            {u"NAME", kFieldTypeString}},
                                           {{V::I4(2000), V::I4(1), V::Text(long_text)},
                                            {V::I4(2001), V::I4(2), V::Text(u"b")}});
  struct Case {
    const char* label;
    std::u16string var;
    uint64_t budget;  // two grid cells fit 256 bytes, two slots of 200 bytes do not
    std::vector<std::string> present, absent;
  };
  // The two checks come at different points. A grid over the budget is refused before its variable
  // is defined, so POP is absent. The slots, 2 * 200 = 400 bytes against 256, are checked after
  // NAME and its length dimension exist, so those stay in the header.
  const std::vector<Case> cases = {
      {"the grid", u"POP", 16, {"int YEAR(YEAR) ;"}, {"POP"}},
      {"the text slots", u"NAME", 256, {"int YEAR(YEAR) ;", "NAME_len = 200 ;", "char NAME(YEAR, NAME_len) ;"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    vexo::testing::SetMemoryBudget(c.budget);
    const HRESULT result = Export(table.get(), {c.var}, {u"YEAR"});
    // The budget is set through a free function and not on the workspace, so it is put back right
    // after the export, before the checks and before another case can run under it.
    vexo::testing::SetMemoryBudget(0);
    EXPECT_EQ(result, E_FAIL);
    const std::string header = Ncdump(out_);
    for (const std::string& text : c.present) EXPECT_NE(header.find(text), std::string::npos) << text << "\n" << header;
    for (const std::string& text : c.absent) EXPECT_EQ(header.find(text), std::string::npos) << text << "\n" << header;
  }
  // The file is the one left by the last case. Text cells that were never written read as NULs,
  // which ncdump shows as empty strings.
  const std::string dump = Ncdump(out_, "-v NAME");
  EXPECT_NE(dump.find("NAME =\n  \"\",\n  \"\" ;"), std::string::npos) << "the slots stay unwritten\n" << dump;
}

// The defaulted record dimension's id set is read by nothing: an id beyond 32 bits is logged
// and its collection fails, yet every record is written in the record-number layout.
TEST_F(TableExport, AnObjectIdBeyond32BitsIsLoggedAndTheRecordsStillLieOnRecordId) {
  // The ids are given per row: the second row, with POP 20, has the id 2^31 and is therefore read
  // last.
  const ComPtr<ITable> table = SourceTable({{u"POP", kFieldTypeInteger}}, {{V::I4(10)}, {V::I4(20)}, {V::I4(30)}},
                                           {1, 2147483648LL, 2});
  std::vector<double> ids;
  // Shows first that the collection on its own fails for this table, so the success of the export
  // below is not owed to a harmless id.
  EXPECT_EQ(vexo::testing::CollectRecordValues(table.get(), u"", ids), static_cast<HRESULT>(0x80040959));
  // The direct call above has logged the id as well; without clearing, the comparison below would
  // find its entry in addition to the export's.
  VEXOConversionLog::ClearEntries();
  ASSERT_EQ(Export(table.get(), {u"POP"}, {}), S_OK);
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"OID 2147483648"});
  const std::string dump = Ncdump(out_, "");
  // Rows come in ascending id order: 1, 2, then 2^31.
  for (const char* text : {"RecordID = 3 ;", "int POP(RecordID) ;", "POP = 10, 30, 20 ;"})
    EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
  EXPECT_EQ(dump.find("int RecordID("), std::string::npos) << "the defaulted dimension has no coordinate variable";
}

// The file's object-id variables are 32-bit: an id from 2^31 on, named as a field, would wrap.
TEST_F(TableExport, AnObjectIdBeyond32BitsNamedAsAFieldEndsTheExport) {
  const ComPtr<ITable> table = SourceTable({{u"POP", kFieldTypeInteger}}, {{V::I4(10)}, {V::I4(20)}, {V::I4(30)}},
                                           {1, 2147483648LL, 2});
  // Both ways of naming the field lead to a 32-bit variable holding the ids, once as data and once
  // as the dimension's coordinate.
  const struct {
    const char* name;
    std::vector<std::u16string> vars, dims;
  } cases[] = {
      {"the object ids as a variable field", {u"POP", u"OBJECTID"}, {}},
      {"the object ids as the dimension field", {u"POP"}, {u"OBJECTID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VEXOConversionLog::ClearEntries();
    EXPECT_EQ(Export(table.get(), c.vars, c.dims), E_FAIL);
    const std::vector<std::u16string> log = VEXOConversionLog::Entries();
    // Looks for the entry instead of comparing the whole log, so the test does not fix how often
    // the id is logged.
    EXPECT_NE(std::find(log.begin(), log.end(), u"OID 2147483648"), log.end());
    if (fs::exists(out_)) {
      // 2^31 stored in 32 signed bits would read as -2147483648, so that number must not occur
      // anywhere in the dumped data. The file may hold parts finished before the failure.
      EXPECT_EQ(Ncdump(out_, "").find("-2147483648"), std::string::npos);
    }
  }
}

// Null arguments are refused before the output is opened, so no empty file is left behind. Each of
// the five arguments is null once while the others are valid, and the single existence check after
// them covers all five calls.
TEST_F(TableExport, RefusalsBeforeTheFileCreateNothing) {
  const ComPtr<ITable> table = SourceTable({{u"A", kFieldTypeInteger}}, {{V::I4(7)}});
  ComPtr<IStringArray> a = Strings({u"A"}), empty = Strings({});
  EXPECT_EQ(workspace_->ExportTable(nullptr, a.get(), empty.get(), empty.get(), empty.get()), E_FAIL);
  EXPECT_EQ(workspace_->ExportTable(table.get(), nullptr, empty.get(), empty.get(), empty.get()), E_FAIL);
  EXPECT_EQ(workspace_->ExportTable(table.get(), a.get(), nullptr, empty.get(), empty.get()), E_FAIL);
  EXPECT_EQ(workspace_->ExportTable(table.get(), a.get(), empty.get(), nullptr, empty.get()), E_FAIL);
  EXPECT_EQ(workspace_->ExportTable(table.get(), a.get(), empty.get(), empty.get(), nullptr), E_FAIL);
  EXPECT_FALSE(fs::exists(out_));
  // The paths are an existing directory, a file whose parent folder does not exist, and two web
  // addresses; none can be created as a local file.
  for (const std::string& path : {dir_.path().string(), (dir_ / "missing" / "out.nc").string(),
                                  std::string("https://example.invalid/out.nc"), std::string("http://localhost/x.nc")}) {
    const ComPtr<INetCDFWorkspaceImpl> ws = QueryAs<INetCDFWorkspaceImpl>(NewWorkspace(qm::Utf8ToUtf16(path)).get());
    EXPECT_EQ(ws->ExportTable(table.get(), a.get(), empty.get(), empty.get(), empty.get()), E_FAIL) << path;
  }
  // The export does not create missing parent folders, and the directory given as a path is still
  // a directory afterwards.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_TRUE(fs::is_directory(dir_.path()));
}

}  // namespace
