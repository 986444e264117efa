// A band's attribute table: which bands have one, its rows (one per unique value, ascending,
// with its count), its in-memory storage, and its deletion with the band.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "band_statistics_fixture.h"

namespace {

using namespace nimbara::test;
using Rows = std::vector<std::vector<LONG>>;

// The file name is fixed, so a second call with the same dir writes to the same path. Callers
// generate one file for each TempDir, and dir has to outlive whatever opens the path.
fs::path Generate(const TempDir& dir, const std::string& cdl) {
  const fs::path file = dir / "table.nc";
  Ncgen(cdl, file);
  return file;
}

// The band's table after HasAttributeTable, or nothing with the code GetAttributeTable gave.
ComPtr<ITable> TableOf(IRasterBand* band, VARIANT_BOOL* has, HRESULT* got) {
  // This call has to come first: until it has run, GetAttributeTable answers E_FAIL, as the tests
  // below expect. Its own result is checked here, while the code of the next call goes back to the
  // caller, because some cases expect it to fail.
  EXPECT_EQ(band->HasAttributeTable(has), S_OK);
  ComPtr<ITable> table;
  *got = band->GetAttributeTable(table.put());
  return table;
}

TEST(BandAttributeTable, RowsHoldEachValueWithItsCountInAscendingOrder) {
  struct Case {
    const char* label;
    std::string data;  // 44 cells of a short band with _FillValue -9
    Rows rows;
  };
  // Every copy ends in ", ", the last one too, so the CDL list is only valid if another value
  // follows. Both cases below close with a plain value.
  auto repeat = [](const std::string& value, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += value + ", ";
    return out;
  };
  // The cells must add up to 4 * 11 = 44. The first list has 3 + 20 + 1 + 19 + 1 values; the
  // second has 40 + 3 + 1, of which the three -9 are no-data, which leaves 41 cells of value 4.
  const Case cases[] = {
      // 7 in 40 cells, -2 in 3, 5 in 1, in scattered order
      {"three values", "-2, 7, 5, " + repeat("7", 20) + "-2, " + repeat("7", 19) + "-2",
       {{0, -2, 3}, {1, 5, 1}, {2, 7, 40}}},
      // Every cell one value: its real count, and no-data cells beside it are not counted.
      {"a single value", repeat("4", 40) + "-9, -9, -9, 4", {{0, 4, 41}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    BandFile file(Generate(dir, R"(netcdf t { dimensions: y = 4 ; x = 11 ;
variables: short v(y, x) ; v:_FillValue = -9s ;
data: v = )" + c.data + " ; }"));
    auto band = file.Band({u"v", u"x", u"y"});
    // Both results start from values the test does not accept, so a call that leaves them
    // unwritten fails the checks below.
    VARIANT_BOOL has = VARIANT_FALSE;
    HRESULT got = E_UNEXPECTED;
    ComPtr<ITable> table = TableOf(band.get(), &has, &got);
    EXPECT_EQ(has, VARIANT_TRUE);
    ASSERT_EQ(got, S_OK);
    ASSERT_TRUE(table);
    EXPECT_EQ(TableRows(table.get()), c.rows);
  }
}

// The band dimension varies slowest, so the four cells split into 1, 2 for band 0 and 3, 3 for
// band 1. Object ids start from 0 in each table: band 1 has the single row (0, 3, 2).
TEST(BandAttributeTable, TheTableHasThreeFieldsAndLivesInAnInMemoryWorkspaceNamedAfterTheBand) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf f { dimensions: band = 2 ; y = 1 ; x = 2 ;
variables: byte v(band, y, x) ; data: v = 1, 2, 3, 3 ; })"));
  auto first = file.Band({u"v", u"x", u"y", u"band"}, 0);
  auto second = file.Band({u"v", u"x", u"y", u"band"}, 1);
  VARIANT_BOOL has = VARIANT_FALSE;
  HRESULT got = E_UNEXPECTED;
  ComPtr<ITable> a = TableOf(first.get(), &has, &got);
  ComPtr<ITable> b = TableOf(second.get(), &has, &got);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(TableRows(a.get()), (Rows{{0, 1, 1}, {1, 2, 1}}));
  EXPECT_EQ(TableRows(b.get()), (Rows{{0, 3, 2}}));

  ComPtr<IFields> fields;
  ASSERT_EQ(a->get_Fields(fields.put()), S_OK);
  LONG n = 0;
  ASSERT_EQ(fields->get_FieldCount(&n), S_OK);
  // Stops the test here because the loop below uses n to index the three entries of expected. The
  // comparison is by position, so the order of the fields is checked as well.
  ASSERT_EQ(n, 3);
  struct Field {
    std::string name;
    LONG type, length;
  };
  const Field expected[] = {{"OID", 6, 4}, {"Value", 1, 4}, {"Count", 1, 4}};
  for (LONG i = 0; i < n; ++i) {
    SCOPED_TRACE(expected[i].name);
    ComPtr<IField> field;
    ASSERT_EQ(fields->get_Field(i, field.put()), S_OK);
    qm::BString name;
    // The results of the three getters are not checked, so -1 makes a getter that writes nothing
    // show up as a mismatch.
    LONG type = -1, length = -1;
    field->get_Name(name.put());
    field->get_Type(&type);
    field->get_Length(&length);
    EXPECT_EQ(name.ToUtf8(), expected[i].name);
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(length, expected[i].length);
  }
  VARIANT_BOOL has_oid = VARIANT_FALSE;
  ASSERT_EQ(a->get_HasOID(&has_oid), S_OK);
  EXPECT_EQ(has_oid, VARIANT_TRUE);

  // Each band's table has a workspace of its own, though every one is named "MemWS".
  for (auto [table, name] : {std::pair{a.get(), "Band_1"}, std::pair{b.get(), "Band_2"}}) {
    SCOPED_TRACE(name);
    // The table is asked for its dataset side to get its name. That name counts bands from 1, so
    // the band of index 0 gives "Band_1".
    auto dataset = QueryAs<IDataset>(table);
    ASSERT_TRUE(dataset);
    qm::BString text;
    ASSERT_EQ(dataset->get_Name(text.put()), S_OK);
    EXPECT_EQ(text.ToUtf8(), name);
  }
  // Both workspaces are held while they are compared, so two different pointers mean two live
  // objects and not an address used twice.
  ComPtr<IWorkspace> wa, wb;
  ASSERT_EQ(QueryAs<IDataset>(a.get())->get_Workspace(wa.put()), S_OK);
  ASSERT_EQ(QueryAs<IDataset>(b.get())->get_Workspace(wb.put()), S_OK);
  EXPECT_NE(wa.get(), wb.get());

  // Asked again, the band hands out the table it holds.
  ComPtr<ITable> again;
  ASSERT_EQ(first->GetAttributeTable(again.put()), S_OK);
  EXPECT_EQ(again.get(), a.get());
}

TEST(BandAttributeTable, BandsWithoutValuesOrOfTextAndFloatsHaveNone) {
  struct Case {
    const char* label;
    std::string cdl;
    // The answer expected of HasAttributeTable only. It does not promise a table: the no-data case
    // answers VARIANT_TRUE, yet GetAttributeTable fails there as in the other cases, since there
    // is no value to make a row of.
    VARIANT_BOOL has;
  };
  const Case cases[] = {
      {"only no-data cells", R"(netcdf n { dimensions: y = 1 ; x = 3 ;
variables: int v(y, x) ; v:_FillValue = -1 ; data: v = -1, -1, -1 ; })",
       VARIANT_TRUE},
      {"floats", R"(netcdf n { dimensions: y = 1 ; x = 2 ;
variables: float v(y, x) ; data: v = 1, 2 ; })",
       VARIANT_FALSE},
      {"doubles", R"(netcdf n { dimensions: y = 1 ; x = 2 ;
variables: double v(y, x) ; data: v = 1, 2 ; })",
       VARIANT_FALSE},
      {"shorts with a float scale", R"(netcdf n { dimensions: y = 1 ; x = 2 ;
variables: short v(y, x) ; v:scale_factor = 2.f ; data: v = 1, 2 ; })",
       VARIANT_FALSE},
      {"text characters", R"(netcdf n { dimensions: y = 1 ; x = 2 ;
variables: char v(y, x) ; data: v = "ab" ; })",
       VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    BandFile file(Generate(dir, c.cdl));
    auto band = file.Band({u"v", u"x", u"y"});
    ComPtr<ITable> table;
    EXPECT_EQ(band->GetAttributeTable(table.put()), E_FAIL) << "before HasAttributeTable";
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the check passes only if the call
    // really writes its answer.
    VARIANT_BOOL has = 7;
    HRESULT got = E_UNEXPECTED;
    table = TableOf(band.get(), &has, &got);
    EXPECT_EQ(has, c.has);
    EXPECT_EQ(got, E_FAIL);
    EXPECT_FALSE(table);
  }
}

TEST(BandAttributeTable, ABandWithoutDatasetHasNoTable) {
  TempDir dir;
  BandFile file(Generate(dir, R"(netcdf d { dimensions: y = 1 ; x = 1 ;
variables: int v(y, x) ; data: v = 1 ; })"));
  // The null argument is the missing dataset. Attach takes over the reference that
  // CreateStatisticsBand returns without adding another.
  auto band = ComPtr<IRasterBand>::Attach(vexo::testing::CreateStatisticsBand(file.workspace(), nullptr, 0, u"SelfBand"));
  VARIANT_BOOL has = VARIANT_TRUE;
  // A missing dataset is an ordinary "no" and not an error: the call succeeds and has to turn the
  // VARIANT_TRUE set above into VARIANT_FALSE.
  ASSERT_EQ(band->HasAttributeTable(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(band->HasAttributeTable(nullptr), E_POINTER);
  EXPECT_EQ(band->GetAttributeTable(nullptr), E_POINTER);
}

TEST(BandAttributeTable, TheTableGoesWithItsBandAndWithTheBandsSetUp) {
  TempDir dir;
  const fs::path path = Generate(dir, R"(netcdf g { dimensions: y = 1 ; x = 2 ;
variables: int v(y, x) ; data: v = 1, 2 ; })");
  BandFile file(path);
  SCOPED_TRACE("the band's destruction, with its dataset's, deletes the table's storage");
  {
    const OpenedFile opened = OpenThroughFactory(path);
    ComPtr<IDataset> dataset = OpenRaster(opened, ViewRequest(u"v", u"x", u"y"));
    ASSERT_TRUE(dataset);
    auto band = BandOf(dataset.get(), 0);
    VARIANT_BOOL has = VARIANT_FALSE;
    HRESULT got = E_UNEXPECTED;
    ComPtr<ITable> table = TableOf(band.get(), &has, &got);
    ASSERT_TRUE(table);
    LONGLONG rows = 0;
    ASSERT_EQ(table->CountRows(nullptr, &rows), S_OK);
    EXPECT_EQ(rows, 2);
    // Drops only the test's own reference to the band.
    band.reset();
    EXPECT_EQ(table->CountRows(nullptr, &rows), S_OK);  // the dataset still holds the band
    dataset.reset();
    // The test still holds the table object, so the call itself is valid, but the rows went with
    // the band. Holding an ITable does not keep its data alive.
    EXPECT_EQ(table->CountRows(nullptr, &rows), E_FAIL);
  }
  SCOPED_TRACE("the dataset's set-up run again gives bands without the table, scanned anew");
  {
    const OpenedFile opened = OpenThroughFactory(path);
    ComPtr<IDataset> dataset = OpenRaster(opened, ViewRequest(u"v", u"x", u"y"));
    ASSERT_TRUE(dataset);
    auto band = BandOf(dataset.get(), 0);
    VARIANT_BOOL has = VARIANT_FALSE;
    HRESULT got = E_UNEXPECTED;
    ComPtr<ITable> table = TableOf(band.get(), &has, &got);
    ASSERT_TRUE(table);
    // The old band and its table stay referenced across this call, so the checks below can compare
    // old with new.
    ASSERT_EQ(dataset.As<IRasterDataset3>()->Reinitialize(), S_OK);
    auto again = BandOf(dataset.get(), 0);
    ComPtr<ITable> after;
    EXPECT_EQ(again->GetAttributeTable(after.put()), E_FAIL) << "no table before HasAttributeTable";
    // Created after the first scan and before the second, so the recorded events can only come
    // from the HasAttributeTable call that follows.
    ProgressRecorder progress(opened.impl.get());
    ASSERT_EQ(again->HasAttributeTable(&has), S_OK);
    EXPECT_EQ(has, VARIANT_TRUE);
    ASSERT_EQ(again->GetAttributeTable(after.put()), S_OK);
    EXPECT_FALSE(progress.events().empty()) << "a new scan for the unique values";
    EXPECT_NE(after.get(), table.get());
    EXPECT_EQ(TableRows(after.get()), TableRows(table.get()));
    LONGLONG rows = 0;
    EXPECT_EQ(table->CountRows(nullptr, &rows), S_OK) << "the band held from before keeps its table";
  }
}

}  // namespace
