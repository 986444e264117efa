// The record writers: value sets of dimension fields, value grids of variable fields, and the
// grids written in each variable type.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "export/record_fixture.h"
#include "nimbara/testing.h"
#include "tables/table_fixture.h"
#include "qmbase/vexo_services.h"

namespace {

using namespace nimbara::test;
using platform::kFieldTypeDate;
using platform::kFieldTypeDouble;
using platform::kFieldTypeInteger;
using platform::kFieldTypeString;

// Calls the steps of a record export one at a time through the entry points in vexo::testing:
// collecting a field's distinct values, filling a grid from records, and writing a grid into a
// netCDF variable. Records come from in-memory tables built by SourceTable, while the write tests
// hand in their grids directly and read the variable back through WriteGrid. The grid and write
// steps also take the fixture's workspace, which the cancel tests pass to CancelAfterQueries. The
// conversion log outlives a single call, so tests that compare its entries clear it first.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The texts carry the cell's variant type beside its value, so a prefilled cell ("R8:-9999"), a
// null record ("null") and an integer record ("I4:200") stay distinguishable in the expected
// lists.
std::vector<std::string> Describe(const std::vector<qm::Variant>& grid) {
  std::vector<std::string> out;
  for (const qm::Variant& v : grid) out.push_back(CellText(v));
  return out;
}

// dir_ is declared before workspace_, so the workspace is released before the directory object is
// destroyed.
class RecordWriters : public ::testing::Test {
 protected:
  void SetUp() override { workspace_ = ExportWorkspace(dir_ / "out.nc"); }
  TempDir dir_;
  ComPtr<INetCDFWorkspaceImpl> workspace_;
};

TEST_F(RecordWriters, ValueSetsHoldTheDistinctNumbersAscendingWithDatesAsLinearDayNumbers) {
  struct Case {
    const char* label;
    LONG type;
    std::vector<qm::Variant> values;
    std::vector<double> expected;
  };
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so it stays beside 0.3 as a second value; a
  // tolerance in the comparison would merge the two. In the date case the whole day -2.0 keeps its
  // number, while -1.25 means day -1 plus a quarter day forward, which is -0.75 and therefore
  // sorts after -2.0.
  const std::vector<Case> cases = {
      {"nulls and duplicates",
       kFieldTypeInteger,
       {qm::Variant::I4(3), qm::Variant::I4(1), qm::Variant::Null(), qm::Variant::I4(2), qm::Variant::I4(3)},
       {1, 2, 3}},
      {"exact equality, NaN left out",
       kFieldTypeDouble,
       {qm::Variant::R8(0.1 + 0.2), qm::Variant::R8(0.3), qm::Variant::R8(kNaN)},
       {0.3, 0.1 + 0.2}},
      // 1899-12-29 06:00 is -1.25 in the host's encoding and -0.75 as a linear day number.
      {"dates on both sides of 1899-12-30",
       kFieldTypeDate,
       {qm::Variant::Date(43997.0), qm::Variant::Date(36526.0), qm::Variant::Date(-1.25), qm::Variant::Date(0.5),
        qm::Variant::Date(-2.0)},
       {-2.0, -0.75, 0.5, 36526.0, 43997.0}},
      {"every value null", kFieldTypeInteger, {qm::Variant::Null(), qm::Variant::Null()}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows;
    for (const qm::Variant& v : c.values) rows.push_back({v});
    const ComPtr<ITable> table = SourceTable({{u"F", c.type}}, rows);
    std::vector<double> set;
    EXPECT_EQ(vexo::testing::CollectRecordValues(table.get(), u"F", set), S_OK) << c.label;
    EXPECT_EQ(set, c.expected) << c.label;
  }
  // An empty field name collects the object ids: the field holds 9 and 8, but the expected set is
  // the row ids 1 and 2.
  const ComPtr<ITable> table = SourceTable({{u"F", kFieldTypeInteger}}, {{qm::Variant::I4(9)}, {qm::Variant::I4(8)}});
  std::vector<double> ids;
  EXPECT_EQ(vexo::testing::CollectRecordValues(table.get(), u"", ids), S_OK);
  EXPECT_EQ(ids, (std::vector<double>{1, 2}));
}

TEST_F(RecordWriters, ValueSetsRefuseASourceWithoutTableAndAnEmptyName) {
  std::vector<double> set;
  EXPECT_EQ(vexo::testing::CollectRecordValues(workspace_.get(), u"F", set), E_FAIL);
  // The empty name is valid with a table, as the test above shows, so the failure here comes from
  // the null source.
  EXPECT_EQ(vexo::testing::CollectRecordValues(nullptr, u"", set), E_FAIL);
}

TEST_F(RecordWriters, ObjectIdsAreReadAt64BitsAndOneBeyond32BitsIsLoggedAndEndsTheCollection) {
  struct Case {
    const char* label;
    std::vector<int64_t> ids;  // the search hands the rows out in ascending id order
    HRESULT result;
    std::vector<double> expected;
    std::vector<std::u16string> logged;
  };
  // Values gathered before the failing id stay in the set. In the second case the search yields 5,
  // 6, 2147483648, so 5 and 6 are kept even though 6 was listed last; in the third the bad id
  // comes first and the set stays empty.
  const std::vector<Case> cases = {
      {"the 32-bit edges", {INT32_MAX, INT32_MIN, 7}, S_OK, {INT32_MIN, 7, INT32_MAX}, {}},
      {"2^31 after two ids", {5, 2147483648LL, 6}, static_cast<HRESULT>(0x80040959), {5, 6}, {u"OID 2147483648"}},
      {"below -2^31, first", {-2147483649LL, 3}, static_cast<HRESULT>(0x80040959), {}, {u"OID -2147483649"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The rows are empty because the collection reads just their ids, which the third argument
    // assigns.
    const ComPtr<ITable> table = SourceTable({{u"F", kFieldTypeInteger}}, std::vector<Row>(c.ids.size(), Row{}), c.ids);
    // The whole log is compared below, so an entry left by the previous case would fail this one.
    VEXOConversionLog::ClearEntries();
    std::vector<double> set;
    EXPECT_EQ(vexo::testing::CollectRecordValues(table.get(), u"", set), c.result);
    EXPECT_EQ(set, c.expected);
    EXPECT_EQ(VEXOConversionLog::Entries(), c.logged);
  }
}

// A cell's index is built from the rank of each dimension value among its distinct values, with
// the last dimension varying fastest. In the first case A has 1, 2 and B has 10, 20, 30, so the
// record (2, 10) has ranks 1 and 0 and lands in cell 1 * 3 + 0 = 3.
TEST_F(RecordWriters, GridsPlaceEveryRecordByTheRanksOfItsDimensionValues) {
  const auto i4 = [](int v) { return qm::Variant::I4(v); };
  struct Case {
    const char* label;
    std::vector<Row> rows;  // A, B, VALUE
    std::vector<std::u16string> dims;
    // When set, records fill the cells in the order they are read, without a lookup of dimension
    // values.
    bool record_number_layout;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"two dimensions, cells without a record prefilled",
       {{i4(2), i4(10), i4(100)}, {i4(1), i4(30), i4(200)}, {i4(1), i4(20), qm::Variant::Null()}},
       {u"A", u"B"},
       false,
       {"R8:-9999", "null", "I4:200", "I4:100", "R8:-9999", "R8:-9999"}},
      // A grid of two cells still reads the third record: 2001 lands in cell 1.
      {"a later record replaces an earlier one, and every record is read",
       {{i4(2000), i4(0), i4(1)}, {i4(2000), i4(0), i4(2)}, {i4(2001), i4(0), i4(3)}},
       {u"A"},
       false,
       {"I4:2", "I4:3"}},
      {"a null dimension value leaves the record unplaced",
       {{qm::Variant::Null(), i4(0), i4(1)}, {i4(5), i4(0), i4(2)}},
       {u"A"},
       false,
       {"I4:2"}},
      {"record numbers: null placed as null, the next record in the next cell",
       {{i4(0), i4(0), i4(5)}, {i4(0), i4(0), qm::Variant::Null()}, {i4(0), i4(0), i4(7)}},
       {u"OBJECTID"},
       true,
       {"I4:5", "null", "I4:7"}},
  };
  for (const Case& c : cases) {
    const ComPtr<ITable> table =
        SourceTable({{u"A", kFieldTypeInteger}, {u"B", kFieldTypeInteger}, {u"VALUE", kFieldTypeInteger}}, c.rows);
    ComPtr<IStringArray> dims = Strings({});
    for (const std::u16string& d : c.dims) ASSERT_EQ(dims->Add(qm::BString(d).get()), S_OK);
    std::vector<qm::Variant> grid;
    // Starts at a value no width can have, so the check for 0 proves that the call stores a width
    // for non-text variables too.
    int32_t width = -1;
    EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), dims.get(), u"VALUE", NC_INT,
                                                  c.record_number_layout, grid, &width),
              S_OK)
        << c.label;
    EXPECT_EQ(Describe(grid), c.expected) << c.label;
    EXPECT_EQ(width, 0) << c.label;
  }
}

// The width is that of the longest single text, in UTF-8 bytes, not a sum over the texts. It has
// to cover unplaced records as well, since it is taken while reading and not from the finished
// grid.
TEST_F(RecordWriters, TextGridsCountTheUtf8BytesOfEveryTextRead) {
  const ComPtr<ITable> table = SourceTable(
      {{u"A", kFieldTypeInteger}, {u"NAME", kFieldTypeString}},
      {{qm::Variant::I4(1), qm::Variant::Text(u"n\u00e9")},
       {qm::Variant::Null(), qm::Variant::Text(u"\u00fcber-\u00fc")},  // unplaced, still counted
       {qm::Variant::I4(2), qm::Variant::Null()},
       {qm::Variant::I4(3), qm::Variant::Text(u"\xD800")}});  // an unpaired surrogate: U+FFFD
  std::vector<qm::Variant> grid;
  int32_t width = -1;
  EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), Strings({u"A"}).get(), u"NAME",
                                                NC_CHAR, false, grid, &width),
            S_OK);
  // The unplaced text is the longest: its two umlauts take 2 bytes each and the other four
  // characters 1 each, 8 in all. It has 6 UTF-16 units, so counting those would give a smaller
  // number.
  EXPECT_EQ(width, 8);
  EXPECT_EQ(Describe(grid), (std::vector<std::string>{"BSTR:n\xC3\xA9", "null", "BSTR:\xEF\xBF\xBD"}));
}

// No dimension fields is answered with S_FALSE, not an error, and a missing table with E_FAIL;
// neither touches the grid. The width pointer may be null when the caller has no use for it.
TEST_F(RecordWriters, GridsAnswerTheirFailuresAndACancelLeavesThePrefill) {
  const ComPtr<ITable> table = SourceTable({{u"A", kFieldTypeInteger}}, {{qm::Variant::I4(1)}, {qm::Variant::I4(2)}});
  std::vector<qm::Variant> grid;
  EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), Strings({}).get(), u"A", NC_INT, false,
                                                grid, nullptr),
            S_FALSE);
  EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), nullptr, Strings({u"A"}).get(), u"A", NC_INT, false,
                                                grid, nullptr),
            E_FAIL);
  EXPECT_TRUE(grid.empty());

  // With 0 the first continue query is already refused, so no record is placed; the grid has been
  // sized and prefilled by then, which the two -9999 cells show.
  const ComPtr<IUnknown> tracker = CancelAfterQueries(workspace_.get(), 0);
  EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), Strings({u"A"}).get(), u"A", NC_INT,
                                                false, grid, nullptr),
            E_ABORT);
  EXPECT_EQ(Describe(grid), (std::vector<std::string>{"R8:-9999", "R8:-9999"}));
}

// The tracker is asked whether to continue before a record's position is reported, so a cancelled
// record never appears as a position. On a cancel the message is blanked and the tracker hidden
// and closed, while a completed run leaves it open.
TEST_F(RecordWriters, GridsReportTheirProgressAndACancelClosesTheTracker) {
  const ComPtr<ITable> table =
      SourceTable({{u"A", kFieldTypeInteger}}, {{qm::Variant::I4(1)}, {qm::Variant::I4(2)}, {qm::Variant::I4(3)}});
  struct Case {
    LONG cancel_after;
    HRESULT result;
    std::vector<std::string> events;
  };
  // Positions count from 0, so three records give a maximum of 2. With cancel_after 1 the first
  // query is answered 1 and the second 0, which ends the events after position 0; -1 never
  // cancels.
  const std::vector<Case> cases = {
      {-1, S_OK, {"message Updating variable values...", "step 1", "min 0", "max 2", "show", "continue 1",
                  "position 0", "continue 1", "position 1", "continue 1", "position 2"}},
      {1, E_ABORT, {"message Updating variable values...", "step 1", "min 0", "max 2", "show", "continue 1",
                    "position 0", "continue 0", "message  ", "hide", "close"}},
  };
  for (const Case& c : cases) {
    const ComPtr<IUnknown> tracker = CancelAfterQueries(workspace_.get(), c.cancel_after);
    std::vector<std::string> events;
    // The observer captures events by reference, and the number in a "continue" text is the answer
    // the tracker gave.
    ASSERT_EQ(platform::SetProgressObserver(tracker.get(), [&](const platform::ProgressEvent& e) {
                using K = platform::ProgressEvent;
                const std::string n = std::to_string(e.number);
                switch (e.kind) {
                  case K::kMessage: events.push_back("message " + qm::Utf16ToUtf8(e.text)); break;
                  case K::kMinRange: events.push_back("min " + n); break;
                  case K::kMaxRange: events.push_back("max " + n); break;
                  case K::kStepValue: events.push_back("step " + n); break;
                  case K::kPosition: events.push_back("position " + n); break;
                  case K::kShow: events.push_back("show"); break;
                  case K::kHide: events.push_back("hide"); break;
                  case K::kContinue: events.push_back("continue " + n); break;
                  case K::kCancel: events.push_back("cancel"); break;
                  case K::kClose: events.push_back("close"); break;
                }
              }),
              S_OK);
    std::vector<qm::Variant> grid;
    EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), Strings({u"OBJECTID"}).get(), u"A",
                                                  NC_INT, true, grid, nullptr),
              c.result);
    EXPECT_EQ(events, c.events) << c.cancel_after;
    // Detaches the observer while events still exists. The tracker is declared earlier and so
    // destroyed later, and would otherwise be left holding a reference to a dead vector.
    ASSERT_EQ(platform::SetProgressObserver(tracker.get(), nullptr), S_OK);
  }
}

TEST_F(RecordWriters, AGridBeyondTwoToThe31CellsIsLoggedAndRefusedBeforeItIsAllocated) {
  // Three dimensions of 1291 values each: 1291^3 cells, just beyond 2^31 - 1.
  std::vector<Row> rows;
  // Naming the one field three times below gives three dimensions of 1291 ranks, so 1291 rows are
  // enough to reach 2151685171 cells. 1290 values would give 2146689000, which still fits.
  for (int i = 0; i < 1291; ++i) rows.push_back({qm::Variant::I4(i)});
  const ComPtr<ITable> table = SourceTable({{u"A", kFieldTypeInteger}}, rows);
  VEXOConversionLog::ClearEntries();
  std::vector<qm::Variant> grid;
  EXPECT_EQ(vexo::testing::UpdateVariableValues(workspace_.get(), table.get(), Strings({u"A", u"A", u"A"}).get(),
                                                u"A", NC_INT, false, grid, nullptr),
            static_cast<HRESULT>(0x80040959));
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"count 2151685171"});
  EXPECT_TRUE(grid.empty());
}

// Writes `grid` into a new variable of `type` over dimensions of `sizes` (the last one the
// text length for NC_CHAR); the stored values as doubles, or the slots as texts.
struct Written {
  HRESULT result;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};
Written WriteGrid(IUnknown* workspace, const fs::path& path, nc_type type, const std::vector<size_t>& sizes,
                  std::vector<qm::Variant> grid) {
  // The result starts as a failure code, so it cannot pass for success unless the write has
  // replaced it.
  Written out{E_UNEXPECTED, {}, {}};
  // Replace mode lets several cases reuse one path. The file is closed when the object goes out of
  // scope, so the values are read back through the same open handle.
  netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
  std::vector<netCDF::NcDim> dims;
  for (size_t i = 0; i < sizes.size(); ++i) dims.push_back(file.addDim("d" + std::to_string(i), sizes[i]));
  const netCDF::NcVar var = file.addVar("v", netCDF::NcType(type), dims);
  out.result = vexo::testing::WriteFieldValues(workspace, var, grid);
  size_t cells = 1;
  for (size_t s : sizes) cells *= s;
  if (type == NC_CHAR) {
    std::vector<char> bytes(cells);
    var.getVar(bytes.data());
    const size_t width = sizes.back();
    // Slot k starts at byte k * width. The text is built from a pointer and a length, which keeps
    // the NUL padding that a C string would lose. The last size must not be 0, as it is the
    // divisor.
    for (size_t k = 0; k < cells / width; ++k) out.texts.emplace_back(bytes.data() + k * width, width);
  } else {
    // getVar writes through a raw pointer and does not grow the vector, so it must have its full
    // size first; the library converts the stored type to double.
    out.numbers.resize(cells);
    var.getVar(out.numbers.data());
  }
  return out;
}

TEST_F(RecordWriters, WrittenCellsTakeTheVariableTypeAndCoverExactlyItsCells) {
  using V = qm::Variant;
  struct Case {
    const char* label;
    nc_type type;
    std::vector<size_t> sizes;
    std::vector<V> grid;
    std::vector<double> expected;
  };
  // 70000 - 65536 leaves 4464 in a short, and -2.7 is cut towards zero to -2. In an unsigned byte
  // -9999 wraps modulo 256 to 10240 - 9999 = 241. The float values are exact in binary, so they
  // compare equal as doubles.
  const std::vector<Case> cases = {
      {"short keeps the low 16 bits; null is the fill", NC_SHORT, {3}, {V::I4(70000), V::Null(), V::R8(-2.7)},
       {4464, -9999, -2}},
      {"unsigned byte fill", NC_UBYTE, {2}, {V::R8(-9999.0), V::I4(7)}, {241, 7}},
      {"double keeps day fractions", NC_DOUBLE, {2}, {V::R8(-0.75), V::Null()}, {-0.75, -9999}},
      {"a shorter grid ends in the fill", NC_INT, {2, 2}, {V::I4(1), V::I4(2), V::I4(3)}, {1, 2, 3, -9999}},
      {"surplus cells are dropped", NC_FLOAT, {2}, {V::R8(0.5), V::R8(1.5), V::R8(2.5)}, {0.5, 1.5}},
  };
  for (const Case& c : cases) {
    const Written w = WriteGrid(workspace_.get(), dir_ / "grid.nc", c.type, c.sizes, c.grid);
    EXPECT_EQ(w.result, S_OK) << c.label;
    EXPECT_EQ(w.numbers, c.expected) << c.label;
  }
}

TEST_F(RecordWriters, TextSlotsHoldTheirCellsCutToTheWidth) {
  using V = qm::Variant;
  // Built from a count and a character, since a literal holding a NUL would end there when
  // converted to a string.
  const std::string z(1, '\0');
  Written w = WriteGrid(workspace_.get(), dir_ / "text.nc", NC_CHAR, {3, 3}, {V::Text(u"ab"), V::Null(), V::Text(u"xyzw")});
  EXPECT_EQ(w.result, S_OK);
  // A short text is padded with NULs, a null cell is all NULs, and a text longer than 3 bytes
  // loses its tail.
  EXPECT_EQ(w.texts, (std::vector<std::string>{"ab" + z, z + z + z, "xyz"}));
  // Over two record dimensions slot k is cell k.
  w = WriteGrid(workspace_.get(), dir_ / "text2.nc", NC_CHAR, {2, 2, 2},
                {V::Text(u"a"), V::Text(u"b"), V::Text(u"c"), V::Text(u"\u00e9")});
  // The accented letter takes 2 bytes and fills its slot completely, so a slot need not end in a
  // NUL.
  EXPECT_EQ(w.texts, (std::vector<std::string>{"a" + z, "b" + z, "c" + z, "\xC3\xA9"}));
}

}  // namespace
