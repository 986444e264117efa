// Building table views on generated files: fields, row order, the cell rule, text and string
// variables, alignment of variables by dimension name, both insertions alike, progress,
// cancel and the row-count limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory_workspace.h"
#include "host/progress.h"
#include "qmbase/vexo_services.h"
#include "table_fixture.h"

namespace {

using namespace nimbara::test;

// Values are listed with the last dimension fastest, so the fourth value of packed, 5, lies at
// time 1, station 1. The dimensions time and station have variables of their own name that supply
// row values, while level has none. The unlimited dimension gets no data and so has size 0.
constexpr char kCdl[] = R"(netcdf t {
dimensions:
  time = 3 ; station = 2 ; strlen = 4 ; level = 2 ; empty = UNLIMITED ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  float station(station) ;
  short packed(time, station) ; packed:scale_factor = 0.01f ; packed:add_offset = 0.f ;
    packed:_FillValue = -999s ; packed:missing_value = -998s ;
  double dbl(time, station) ; dbl:_FillValue = -1. ;
  uint big(time, station) ;
  int64 wide(time, station) ;
  char name(station, strlen) ;
  string label(station) ;
  char flag(strlen) ;
  int deep(level, station) ;
  int miss(time, station) ; miss:missing_value = 3.7 ;
  int e(empty) ;
  double late(time) ; late:units = "days since 2000-01-01" ;
data:
  time = 0, 1.5, 31 ;
  station = 10.5, 20.5 ;
  packed = 1234, -999, -998, 5, 0, 100 ;
  dbl = 1, NaN, 3, -1, 5, 6 ;
  big = 4294967294, 1, 2, 3, 2147483648, 0 ;
  wide = 0, 1, -1, 9223372036854775807, 5, 6 ;
  name = "abcd", "xy" ;
  label = "\316\261", "b" ;
  flag = "ab" ;
  deep = 1, 2, 3, 4 ;
  miss = 3, 4, 3, 4, 3, 4 ;
  late = 0, 1e300, 2 ;
}
)";

class TableBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_.path() / "t.nc");
    opened_ = OpenThroughFactory(dir_.path() / "t.nc");
    ASSERT_TRUE(opened_.workspace);
  }

  // The result starts as a failure and the table as null, so a Built that was never filled cannot
  // pass for a built table.
  struct Built {
    HRESULT hr = E_FAIL;
    ComPtr<ITable> table;
    int32_t rows = 0;
  };
  // The result code is handed back unchecked, because the tests of refused views expect a failure.
  // The temporary lists live until the end of the full expression, which keeps the raw pointers
  // taken from them valid throughout the call.
  Built Build(const std::vector<std::u16string>& variables, const std::vector<std::u16string>& rows,
              const std::vector<std::u16string>& selected = {}, const std::vector<LONG>& indices = {},
              bool row_by_row = false) {
    Built built;
    built.hr = vexo::testing::BuildTable(opened_.workspace.get(), StringList(variables).get(), StringList(rows).get(),
                                         StringList(selected).get(), LongList(indices).get(), row_by_row,
                                         built.table.put(), &built.rows);
    return built;
  }
  // The rows of both insertions, which must be the same.
  std::vector<std::string> Rows(const std::vector<std::u16string>& variables, const std::vector<std::u16string>& rows,
                                const std::vector<std::u16string>& selected = {},
                                const std::vector<LONG>& indices = {}) {
    Built buffered = Build(variables, rows, selected, indices, false);
    Built one_by_one = Build(variables, rows, selected, indices, true);
    EXPECT_EQ(buffered.hr, S_OK);
    EXPECT_EQ(one_by_one.hr, S_OK);
    // The expectations above do not stop the test, so a failed build gets this far. Returning here
    // keeps a null table from being read.
    if (!buffered.table || !one_by_one.table) return {};
    EXPECT_EQ(buffered.rows, one_by_one.rows);
    std::vector<std::string> texts = RowTexts(buffered.table.get(), buffered.rows);
    // Both insertions must agree in cell types as well as values, since each text starts with the
    // VARTYPE.
    EXPECT_EQ(texts, RowTexts(one_by_one.table.get(), one_by_one.rows)) << "the row-by-row insertion differs";
    EXPECT_EQ(FieldNames(buffered.table.get()), FieldNames(one_by_one.table.get()));
    return texts;
  }

  TempDir dir_;
  OpenedFile opened_;
};

// A packed cell is stored x scale + offset in double, rounded once to float: 5 x 0.01f gives
// 0.049999997f, not 0.05f. The largest uint is that type's default fill, so it is null.
TEST_F(TableBuild, FieldsAndRowsOfEveryCellKind) {
  // An unsigned 32-bit value lands in a signed cell with its bits kept: 4294967294 becomes -2 and
  // 2147483648 becomes -2147483648. In dbl both the fill -1 and the NaN become null. The
  // missing_value 3.7 of miss is not cut to 3, so the stored 3 remains a value. Day 1.5 since
  // 2000-01-01 is 36526 + 1.5 = 36527.5.
  const std::vector<std::string> rows =
      Rows({u"packed", u"dbl", u"big", u"wide", u"name", u"label", u"miss"}, {u"time", u"station"});
  // OID, time, station, then the variables; station varies fastest.
  const std::vector<std::string> expected = {
      "I4:1 | DATE:36526 | R4:10.5 | R4:12.34 | R8:1 | I4:-2 | I8:0 | BSTR:abcd | BSTR:\xce\xb1 | I4:3",
      "I4:2 | DATE:36526 | R4:20.5 | null | null | I4:1 | I8:1 | BSTR:xy | BSTR:b | I4:4",
      "I4:3 | DATE:36527.5 | R4:10.5 | null | R8:3 | I4:2 | I8:-1 | BSTR:abcd | BSTR:\xce\xb1 | I4:3",
      "I4:4 | DATE:36527.5 | R4:20.5 | R4:0.049999997 | null | I4:3 | I8:9223372036854775807 | BSTR:xy | BSTR:b | I4:4",
      "I4:5 | DATE:36557 | R4:10.5 | R4:0 | R8:5 | I4:-2147483648 | I8:5 | BSTR:abcd | BSTR:\xce\xb1 | I4:3",
      "I4:6 | DATE:36557 | R4:20.5 | R4:1 | R8:6 | I4:0 | I8:6 | BSTR:xy | BSTR:b | I4:4",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(TableBuild, FieldDefinitions) {
  // Here station is asked for as a variable and as a row dimension at once, which must give one
  // field and not two.
  Built built = Build({u"packed", u"station", u"wide", u"name"}, {u"time", u"station"});
  ASSERT_EQ(built.hr, S_OK);
  // The variable named like a row dimension has no field of its own.
  EXPECT_EQ(FieldNames(built.table.get()),
            (std::vector<std::string>{"OID", "time", "station", "packed", "wide", "name"}));
  ComPtr<IFields> fields;
  built.table->get_Fields(fields.put());
  // The types stand in the order of the field names checked above. The shorts of packed share type
  // 2 with the float station, because their unpacked cells are floats.
  const LONG types[] = {6, 5, 2, 2, 13, 4};
  for (LONG i = 0; i < 6; ++i) {
    ComPtr<IField> field;
    fields->get_Field(i, field.put());
    // No expected type is -1, so a get_Type that fails and leaves the value alone cannot pass.
    LONG type = -1;
    field->get_Type(&type);
    EXPECT_EQ(type, types[i]) << "field " << i;
  }
}

// A dimension that is neither iterated nor selected is read at index 0. With packed over station
// alone, time stays at 0 and the two rows hold 1234 x 0.01 = 12.34 and a null for the fill -999.
// With deep over level at station 1, the rows take the second and fourth values, 2 and 4.
TEST_F(TableBuild, ViewShapes) {
  struct Case {
    const char* label;
    std::vector<std::u16string> variables, rows, selected;
    std::vector<LONG> indices;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no row dimensions: one row at the selected indices", {u"packed"}, {}, {u"time", u"station"}, {1, 1},
       {"I4:1 | R4:0.049999997"}},
      {"a bare dimension numbers its rows from 1", {u"deep"}, {u"level"}, {u"station"}, {1},
       {"I4:1 | I4:1 | I4:2", "I4:2 | I4:2 | I4:4"}},
      {"iterated and selected: iterated whole", {u"packed"}, {u"station"}, {u"station"}, {1},
       {"I4:1 | R4:10.5 | R4:12.34", "I4:2 | R4:20.5 | null"}},
      {"a variable over some of the first one's dimensions takes the row's index", {u"packed", u"name"},
       {u"time", u"station"}, {}, {},
       {"I4:1 | DATE:36526 | R4:10.5 | R4:12.34 | BSTR:abcd", "I4:2 | DATE:36526 | R4:20.5 | null | BSTR:xy",
        "I4:3 | DATE:36527.5 | R4:10.5 | null | BSTR:abcd", "I4:4 | DATE:36527.5 | R4:20.5 | R4:0.049999997 | BSTR:xy",
        "I4:5 | DATE:36557 | R4:10.5 | R4:0 | BSTR:abcd", "I4:6 | DATE:36557 | R4:20.5 | R4:1 | BSTR:xy"}},
      {"a variable lacking a row dimension takes its selected index", {u"name", u"deep"}, {u"station"},
       {u"level"}, {1}, {"I4:1 | R4:10.5 | BSTR:abcd | I4:3", "I4:2 | R4:20.5 | BSTR:xy | I4:4"}},
      {"a text over one dimension is null", {u"packed", u"flag"}, {u"station"}, {}, {},
       {"I4:1 | R4:10.5 | R4:12.34 | null", "I4:2 | R4:20.5 | null | null"}},
      {"a size-0 dimension gives no rows", {u"e"}, {u"empty"}, {}, {}, {}},
      {"a time that names no date is null", {u"late"}, {u"time"}, {}, {}, {"I4:1 | DATE:36526 | DATE:36526", "I4:2 | DATE:36527.5 | null", "I4:3 | DATE:36557 | DATE:36528"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Rows also expects S_OK from both builds, so the size-0 case must succeed with an empty table
    // and not fail.
    EXPECT_EQ(Rows(c.variables, c.rows, c.selected, c.indices), c.expected);
  }
}

// A view needs at least one variable, and its variables and row dimensions must exist in the file.
TEST_F(TableBuild, RefusedViews) {
  EXPECT_EQ(Build({}, {u"time"}).hr, E_FAIL);
  EXPECT_EQ(Build({u"absent"}, {u"time"}).hr, E_FAIL);
  EXPECT_EQ(Build({u"packed"}, {u"nothing"}).hr, E_FAIL);
}

TEST_F(TableBuild, ProgressAndCancelAtTheTenthRow) {
  // Twenty rows leave ten beyond the point of the cancel, so the build cannot simply have finished
  // before it was noticed.
  Ncgen("netcdf c { dimensions: n = 20 ; variables: int v(n) ; data: v = 0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9 ; }",
        dir_.path() / "c.nc");
  OpenedFile opened = OpenThroughFactory(dir_.path() / "c.nc");
  for (bool row_by_row : {false, true}) {
    SCOPED_TRACE(row_by_row ? "row by row" : "buffered");
    ComPtr<IUnknown> tracker;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
    std::vector<platform::ProgressEvent> events;
    platform::SetProgressObserver(tracker.get(), [&](const platform::ProgressEvent& e) { events.push_back(e); });
    // The tracker allows nine continues and refuses the tenth, which is the one for row 9.
    platform::CancelAfter(tracker.get(), 9);
    ASSERT_EQ(opened.impl->putref_ProgressTracker(tracker.get()), S_OK);
    ComPtr<ITable> table;
    int32_t count = -1;
    EXPECT_EQ(vexo::testing::BuildTable(opened.workspace.get(), StringList({u"v"}).get(), StringList({u"n"}).get(),
                                        nullptr, nullptr, row_by_row, table.put(), &count),
              E_ABORT);
    // A cancelled build hands out no partly filled table, though rows had been accepted by then.
    EXPECT_FALSE(table);
    // This must stop the test when it fails, because events[0] is read next. An expected run
    // brings at least a message, a range, the continues, a hide and a close.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0].kind, platform::ProgressEvent::kMessage);
    EXPECT_EQ(events[0].text, u"Inserting rows...");
    bool max_range = false, hidden = false, closed = false;
    int continues = 0;
    for (const auto& e : events) {
      // The range runs to the index of the last row, 20 - 1 = 19, and not to the number of rows.
      max_range |= e.kind == platform::ProgressEvent::kMaxRange && e.number == 19;
      hidden |= e.kind == platform::ProgressEvent::kHide;
      closed |= e.kind == platform::ProgressEvent::kClose;
      continues += e.kind == platform::ProgressEvent::kContinue;
    }
    EXPECT_TRUE(max_range);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(closed);
    EXPECT_EQ(continues, 10);  // rows 0 to 8 went on, row 9 was refused
    // The observer holds a reference to events, which dies at the end of this pass, so it is
    // detached first.
    platform::SetProgressObserver(tracker.get(), nullptr);
    // The opened file serves both passes, so its tracker is taken off here and the next pass sets
    // a new one.
    opened.impl->putref_ProgressTracker(nullptr);
  }
}

// 65536 x 32768 is 2147483648, while the largest row count that an int32_t holds is 2147483647.
// The product must therefore be formed and compared in a wider type before it is narrowed.
TEST_F(TableBuild, MoreRowsThanThirtyTwoBitsHoldIsRefusedAndLogged) {
  Ncgen("netcdf b { dimensions: a = 65536 ; b = 32768 ; c = 65535 ; variables: byte v(a, b) ; byte w(a, c) ; }",
        dir_.path() / "b.nc");
  OpenedFile opened = OpenThroughFactory(dir_.path() / "b.nc");
  // The log is shared by whatever ran earlier, and the check below compares its whole content, so
  // it has to start empty.
  VEXOConversionLog::ClearEntries();
  ComPtr<ITable> table;
  int32_t count = -1;
  // 2^31 rows: one too many.
  EXPECT_EQ(vexo::testing::BuildTable(opened.workspace.get(), StringList({u"v"}).get(), StringList({u"a", u"b"}).get(),
                                      nullptr, nullptr, false, table.put(), &count),
            static_cast<HRESULT>(0x80040959));
  // The entry holds the full count; narrowed to 32 bits it would read as a negative number.
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"count 2147483648"});
  EXPECT_FALSE(table);
}

}  // namespace

namespace {

TEST_F(TableBuild, AStoreBeyondItsLimitRefusesTheRowsAndKeepsNothing) {
  Ncgen("netcdf m { dimensions: a = 400 ; b = 500 ; variables: double v(a, b) ; }", dir_.path() / "m.nc");
  OpenedFile opened = OpenThroughFactory(dir_.path() / "m.nc");
  // 4 << 20 is 4194304, which leaves less than 21 for each of the 200000 rows.
  platform::SetStoreMemoryLimit(4 << 20);
  ComPtr<ITable> table;
  int32_t count = -1;
  const HRESULT hr = vexo::testing::BuildTable(opened.workspace.get(), StringList({u"v"}).get(),
                                               StringList({u"a", u"b"}).get(), nullptr, nullptr, false, table.put(),
                                               &count);
  // Zero lifts the limit, as the second build shows. The result is kept in hr so that the limit is
  // gone before any check runs and before the view is built again.
  platform::SetStoreMemoryLimit(0);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_FALSE(table);
  // Within the limit the same view is built.
  EXPECT_EQ(vexo::testing::BuildTable(opened.workspace.get(), StringList({u"v"}).get(), StringList({u"a", u"b"}).get(),
                                      nullptr, nullptr, false, table.put(), &count),
            S_OK);
  // 400 x 500 rows; the refused attempt has left nothing behind that changes the count.
  EXPECT_EQ(count, 200000);
}

}  // namespace
