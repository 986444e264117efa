// Searches of the in-memory workspace's tables: where clauses over every field type and over
// names that need quoting, clauses refused without running anything, sub-fields, recycling,
// object-id sets, counts, selection sets and dates before 1899-12-30.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "host/object_id_set.h"
#include "host/query_filter.h"
#include "host/selection_set.h"
#include "host/where_clause.h"
#include "memory_table_fixture.h"
#include "storekit/sql_query.h"

namespace {

using namespace nimbara::test;
using platform::kFieldTypeBigInteger, platform::kFieldTypeDate, platform::kFieldTypeDouble;
using platform::kFieldTypeInteger, platform::kFieldTypeObjectId, platform::kFieldTypeSingle;
using platform::kFieldTypeSmallInteger, platform::kFieldTypeString;

// Builds a filter from a where clause and a sub-field list, "*" by default. The clause is not
// judged here: the tests expect a bad one to be refused by SearchRows or CountRows, so a filter
// with a broken clause can still be built and passed on. The checks use EXPECT because a gtest
// ASSERT cannot stand in a function that returns a value.
ComPtr<IQueryFilter> Filter(std::u16string_view where, std::u16string_view sub_fields = u"*") {
  ComPtr<IQueryFilter> filter;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  filter->put_WhereClause(qm::BString(where).get());
  filter->put_SubFields(qm::BString(sub_fields).get());
  return filter;
}

// Makes an object-id set by adding the ids one at a time as VT_I8, in the order given. Duplicates
// and ids that no row has are passed on as they are, so a test can see what the set and the search
// do with them.
ComPtr<IUnknown> IdSet(const std::vector<LONGLONG>& ids) {
  ComPtr<IObjectIdSetAdd> set;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_ObjectIdSet, set.put()), S_OK);
  for (LONGLONG id : ids) {
    VARIANT v;
    v.vt = VT_I8;
    v.llVal = id;
    EXPECT_EQ(set->AddIds(v), S_OK);
  }
  return set.As<IUnknown>();
}

// The object ids a cursor hands out, in order.
std::vector<LONG> Ids(ICursor* cursor) {
  std::vector<LONG> ids;
  // S_FALSE is a success code, so the loop compares with S_OK to tell a row from the end. Whatever
  // else comes back also leaves the loop, which keeps a failing cursor from spinning, but it is
  // then reported as a test failure. At the end the row pointer has to be empty too.
  for (;;) {
    ComPtr<IRow> row;
    const HRESULT hr = cursor->NextRow(row.put());
    if (hr != S_OK) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_FALSE(row);
      break;
    }
    // The id is copied out before the next NextRow, so this also reads a recycling cursor, whose
    // one row object takes on new values with each call.
    LONG id = 0;
    row->get_OID(&id);
    ids.push_back(id);
  }
  return ids;
}

// Gives each test a new workspace with one table of five rows, so a test may delete the table
// without touching the others. SetUp creates and fills it, Search runs one clause and collects the
// ids, and the tests that need other options call table_ directly. The expected ids 1 to 5 are the
// rows in the order SetUp inserts them.
class TableSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_ = NewWorkspace();
    // Field positions matter as well as names: the sub-field test reads OID at 0, i at 1, s at 2
    // and t at 5. The last four names hold a blank, both kinds of quote, an SQL keyword and a
    // non-ASCII letter, so the clauses have to quote or fold them.
    table_ = NewTable(workspace_.get(), u"nctab",
                      MakeFields({{u"OID", kFieldTypeObjectId, false},
                                  {u"i", kFieldTypeInteger},
                                  {u"s", kFieldTypeSmallInteger},
                                  {u"f", kFieldTypeSingle},
                                  {u"d", kFieldTypeDouble},
                                  {u"t", kFieldTypeString},
                                  {u"dt", kFieldTypeDate},
                                  {u"b", kFieldTypeBigInteger},
                                  {u"two words", kFieldTypeInteger},
                                  {u"it's \"q\"", kFieldTypeString},
                                  {u"select", kFieldTypeInteger},
                                  {u"n\u00e9v", kFieldTypeDouble}})
                          .get());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a missing
    // table.
    ASSERT_TRUE(table_);
    const qm::Variant null = qm::Variant::Null();
    // The values are picked to tell near misses apart. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold. 12.34f differs from the double 12.34. The dates -1.25 and -1.75 are
    // 06:00 and 18:00 on 1899-12-29, and 0.5 is noon on 1899-12-30. Row 3 has a null quoted text,
    // row 4 a null t and row 5 a null date, so comparisons with null are covered too. The leading
    // null stands in the OID position.
    const std::vector<std::vector<qm::Variant>> rows = {
        {null, qm::Variant::I4(1), qm::Variant::I2(5), qm::Variant::R4(12.34f), qm::Variant::R8(-2.5),
         qm::Variant::Text(u"ab"), qm::Variant::Date(36527), qm::Variant::I8(9007199254740993LL), qm::Variant::I4(11),
         qm::Variant::Text(u"x'y"), qm::Variant::I4(1), qm::Variant::R8(-1)},
        {null, qm::Variant::I4(2), qm::Variant::I2(6), qm::Variant::R4(0.5f), qm::Variant::R8(0.5),
         qm::Variant::Text(u"AB"), qm::Variant::Date(-1.25), qm::Variant::I8(2), qm::Variant::I4(9),
         qm::Variant::Text(u"z"), qm::Variant::I4(0), qm::Variant::R8(1)},
        {null, qm::Variant::I4(3), qm::Variant::I2(7), qm::Variant::R4(1.5f), qm::Variant::R8(3),
         qm::Variant::Text(u"a%b"), qm::Variant::Date(-1.75), qm::Variant::I8(3), qm::Variant::I4(20),
         null, qm::Variant::I4(1), qm::Variant::R8(2)},
        {null, qm::Variant::I4(4), qm::Variant::I2(5), qm::Variant::R4(2.5f), qm::Variant::R8(4),
         null, qm::Variant::Date(0.5), qm::Variant::I8(4), qm::Variant::I4(30),
         qm::Variant::Text(u"\u00e9t\u00e9"), qm::Variant::I4(0), qm::Variant::R8(3)},
        {null, qm::Variant::I4(5), qm::Variant::I2(8), qm::Variant::R4(3.5f), qm::Variant::R8(5),
         qm::Variant::Text(u"b"), null, qm::Variant::I8(5), qm::Variant::I4(40),
         qm::Variant::Text(u"w"), qm::Variant::I4(1), qm::Variant::R8(4)},
    };
    ComPtr<ICursor> cursor = InsertCursor(table_.get(), true);
    ComPtr<IRowBuffer> buffer = RowBuffer(table_.get());
    for (const auto& row : rows) ASSERT_EQ(Insert(cursor.get(), buffer.get(), row), S_OK);
  }

  // Runs a where clause over all fields without recycling and returns the HRESULT of SearchRows.
  // The ids are cleared first, so a refused clause leaves an empty list and not the result of an
  // earlier search.
  HRESULT Search(std::u16string_view where, std::vector<LONG>& ids) {
    ComPtr<ICursor> cursor;
    ids.clear();
    const HRESULT hr = table_->SearchRows(Filter(where).get(), VARIANT_FALSE, cursor.put());
    // The cursor is read after a success alone; a refused search may have left it empty.
    if (SUCCEEDED(hr)) ids = Ids(cursor.get());
    return hr;
  }

  // Members are destroyed in reverse order, so the table is released before its workspace.
  ComPtr<IFeatureWorkspace> workspace_;
  ComPtr<ITable> table_;
};

// Each clause has to return exactly the listed ids, in ascending order. A comparison with null is
// neither true nor false, so such a row drops out of a condition and of its negation: t NOT LIKE
// 'a%' gives rows 2 and 5, and row 4, whose t is null, is in neither list.
TEST_F(TableSearch, AcceptedClausesFindTheirRows) {
  struct Case {
    const char16_t* clause;
    std::vector<LONG> ids;
  };
  // Some results hang on the type of the operands. i / 2 = 2 finds 4 and 5, since integer division
  // turns 5 / 2 into 2. For the dates, noon on 1899-12-29 is stored as -1.5; compared as plain
  // numbers, -1.75 would be the earlier one and row 3 would be found. As day numbers the three are
  // -0.75 (row 2), -0.5 (the literal) and -0.25 (row 3), so "<" finds row 2. Row 5 has no date and
  // is in none of the date results.
  const Case cases[] = {
      {u"", {1, 2, 3, 4, 5}},
      {u"   ", {1, 2, 3, 4, 5}},
      {u"i = 2", {2}},
      {u"I == 2", {2}},
      {u"\"I\" <> 2", {1, 3, 4, 5}},
      {u"i != 2 AND s = 5", {1, 4}},
      {u"s >= 7 OR i < 2", {1, 3, 5}},
      {u"NOT (i = 1) AND NOT i > 3", {2, 3}},
      {u"\"two words\" > 10", {1, 3, 4, 5}},
      {u"\"it's \"\"q\"\"\" = 'x''y'", {1}},
      {u"\"select\" = 1", {1, 3, 5}},
      {u"select = 0", {2, 4}},
      {u"n\u00e9v < 0", {1}},
      {u"\"N\u00e9V\" >= 3", {4, 5}},
      // A literal compared with a single field is rounded to float, as the field keeps it.
      {u"f = 12.34", {1}},
      {u"12.34 = f", {1}},
      {u"f IN (0.5, 12.34)", {1, 2}},
      {u"d = -2.5", {1}},
      {u"d BETWEEN 0.5 AND 3", {2, 3}},
      {u"d NOT BETWEEN 0.5 AND 3", {1, 4, 5}},
      {u"i IN (1, 3, 17)", {1, 3}},
      {u"i NOT IN (1, 3)", {2, 4, 5}},
      {u"t IS NULL", {4}},
      {u"t IS NOT NULL AND \"it's \"\"q\"\"\" IS NULL", {3}},
      // LIKE tells cases apart, as '=' does.
      {u"t LIKE 'a%'", {1, 3}},
      {u"t LIKE 'A%'", {2}},
      {u"t NOT LIKE 'a%'", {2, 5}},
      {u"t LIKE 'a!%%' ESCAPE '!'", {3}},
      {u"t LIKE '_'", {5}},
      {u"\"it's \"\"q\"\"\" = '\u00e9t\u00e9'", {4}},
      {u"i + 1 = 3", {2}},
      {u"i * 2 - 1 = 5", {3}},
      {u"i % 2 = 1", {1, 3, 5}},
      {u"i / 2 = 2", {4, 5}},
      {u"-i = -2", {2}},
      {u"+i = 2", {2}},
      {u"t || 'z' = 'abz'", {1}},
      {u"(i = 1 OR i = 2) AND (s = 5)", {1}},
      {u"OID = 3", {3}},
      {u"oid >= 4", {4, 5}},
      {u"b = 9007199254740993", {1}},
      {u"b > 3", {1, 4, 5}},
      {u"ABS(d) > 2", {1, 3, 4, 5}},
      {u"lower(t) = 'ab'", {1, 2}},
      {u"LENGTH(t) = 1", {5}},
      {u"coalesce(t, 'none') = 'none'", {4}},
      {u"substr(t, 1, 1) = 'a'", {1, 3}},
      {u"round(d) = 4", {4}},
      {u"i = 1e0", {1}},
      {u"d > .6", {3, 4, 5}},
      // Texts compared with a date field are dates; day numbers order as the dates do, also
      // before 1899-12-30 (the time of day counts up there too).
      {u"dt = '2000-01-02'", {1}},
      {u"dt = DATE '2000-01-02'", {1}},
      {u"dt < '1899-12-29 12:00:00'", {2}},
      {u"dt > '1899-12-29 12:00:00'", {1, 3, 4}},
      {u"dt BETWEEN '1899-12-29' AND '1899-12-30 12:00:00'", {2, 3, 4}},
      {u"dt IN ('1899-12-30 12:00:00', '1899-12-29 18:00:00')", {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.clause));
    std::vector<LONG> ids;
    // EXPECT lets the remaining clauses run after a failure, and the trace above names the clause
    // that failed.
    EXPECT_EQ(Search(c.clause, ids), S_OK);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(TableSearch, RefusedClausesRunNothing) {
  // The list covers second statements, comments, subqueries, unknown names, functions outside the
  // accepted set, parameters, other quoting styles, broken literals, trailing clauses and bad
  // dates. Some would pass in SQLite itself: rowid exists there without being a field, and a
  // double-quoted name that matches no column, such as "abc", can be taken as a string.
  // '2001-02-29' fails because 2001 is no leap year, and '2000-1-2' because month and day lack
  // their two digits.
  const char16_t* refused[] = {
      u"i = 1; DROP TABLE t1",
      u"i = 1 -- comment",
      u"i = 1 /* comment */",
      u"i = (SELECT 1)",
      u"i IN (SELECT i FROM t1)",
      u"EXISTS (SELECT 1)",
      u"ATTACH 'x' AS y",
      u"PRAGMA writable_schema = 1",
      u"nosuch = 1",
      u"t1.c0 = 1",
      u"c1 = 1",
      u"rowid = 1",
      u"(i = 1",
      u"i = 1)",
      u"i =",
      u"i BETWEEN 1",
      u"NOT",
      u"t LIKE",
      u"t GLOB 'a*'",
      u"count(i) > 0",
      u"max(i, 2) = 2",
      u"date(dt) = '2000-01-02'",
      u"julianday(dt) > 0",
      u"load_extension('x')",
      u"randomblob(4) IS NULL",
      u"i = \"abc\"",
      u"i = ?",
      u"i = ?1",
      u"i = :a",
      u"i = @a",
      u"i = $a",
      u"i = x'00'",
      u"[i] = 1",
      u"`i` = 1",
      u"i = 1e",
      u"i = 12abc",
      u"t = 'unterminated",
      u"\"unterminated = 1",
      u"\"\" = 1",
      u"i = 1 i",
      u"i = 1 ORDER BY i",
      u"i = 1 LIMIT 1",
      u"i = 1 UNION SELECT 1",
      u"CAST(i AS TEXT) = '1'",
      u"CASE WHEN i = 1 THEN 1 END = 1",
      u"i IS 1",
      u"dt = 'not a date'",
      u"dt = '2001-02-29'",
      u"dt = DATE '2000-1-2'",
      u"i < 2 < 3",
      u"i & 1 = 1",
      u"i COLLATE NOCASE = 1",
  };
  for (const char16_t* clause : refused) {
    SCOPED_TRACE(qm::Utf16ToUtf8(clause));
    std::vector<LONG> ids;
    // The exact code matters: a clause that got as far as the database and failed there with
    // another error would not pass.
    EXPECT_EQ(Search(clause, ids), E_INVALIDARG);
    // Starting at -1 shows that CountRows sets the count to 0 itself when it refuses a clause.
    LONGLONG count = -1;
    EXPECT_EQ(table_->CountRows(Filter(clause).get(), &count), E_INVALIDARG);
    EXPECT_EQ(count, 0);
  }
  // A null filter counts the whole table, so this would notice a row lost to one of the clauses
  // above.
  LONGLONG all = -1;
  EXPECT_EQ(table_->CountRows(nullptr, &all), S_OK);
  EXPECT_EQ(all, 5);  // the table and its rows are as they were
  // The brackets are balanced and the inner condition is valid, so the clause can be refused for
  // its size or nesting but not for its grammar.
  std::string deep(200, '(');
  std::u16string nested = qm::Utf8ToUtf16(deep) + u"i = 1" + qm::Utf8ToUtf16(std::string(200, ')'));
  std::vector<LONG> ids;
  EXPECT_EQ(Search(nested, ids), E_INVALIDARG);
  // Blanks alone are an accepted clause that finds all rows, so the length, one character over the
  // limit, is the reason for this refusal.
  EXPECT_EQ(Search(std::u16string(platform::where::kMaxClauseLength + 1, u' '), ids), E_INVALIDARG);
}

// Ties the reported syntax to the clause parser: what SqlQuery names as a function or predicate
// must be accepted by a search. A function added to the report but not to the parser fails here,
// provided its code lies in the range asked for.
TEST_F(TableSearch, EveryFunctionAndPredicateTheSyntaxReportsIsAccepted) {
  // Arguments per function where one is not the number of arguments SQLite wants.
  const std::map<std::string, std::u16string> arguments = {
      {"RANDOM", u""},         {"PI", u""},         {"ROUND", u"d, 1"},     {"POWER", u"d, 2"},
      {"MOD", u"i, 2"},        {"SUBSTR", u"t, 1"}, {"REPLACE", u"t, 'a', 'b'"}, {"INSTR", u"t, 'a'"},
      {"COALESCE", u"t, 'x'"}, {"NULLIF", u"i, 1"}, {"IFNULL", u"t, 'x'"},
  };
  int named = 0;
  // Codes are probed from 0 to 200, and those without a function are skipped. A function with a
  // higher code would not be reached by this loop.
  for (LONG code = 0; code <= 200; ++code) {
    qm::String name;
    if (!storekit::SqlQuery::GetFunctionName(code, name)) continue;
    ++named;
    const std::string text = qm::Utf16ToUtf8(name.view());
    // A name without an entry in the map gets the single argument d. ROUND becomes ROUND(d, 1) IS
    // NOT NULL, and PI, whose entry is empty, becomes PI() IS NOT NULL. A new function that does
    // not take one number needs an entry of its own.
    const auto found = arguments.find(text);
    const std::u16string clause =
        std::u16string(name.view()) + u"(" + (found != arguments.end() ? found->second : u"d") + u") IS NOT NULL";
    SCOPED_TRACE(qm::Utf16ToUtf8(clause));
    std::vector<LONG> ids;
    // Acceptance alone is checked; the rows found are not compared, as a function like RANDOM has
    // no fixed result.
    EXPECT_EQ(Search(clause, ids), S_OK);
  }
  // Without this the loop would pass even if no name were reported at all.
  EXPECT_GT(named, 20);
  using namespace storekit;
  const std::pair<LONG, const char16_t*> predicates[] = {
      {kSqlPredicateComparison, u"i <> 1 AND i >= 0"}, {kSqlPredicateLike, u"t LIKE 'a%'"},
      {kSqlPredicateIn, u"i IN (1, 2)"},                 {kSqlPredicateBetween, u"i BETWEEN 1 AND 2"},
      {kSqlPredicateIsNull, u"t IS NOT NULL"},
  };
  LONG covered = 0;
  for (const auto& [bit, clause] : predicates) {
    SCOPED_TRACE(qm::Utf16ToUtf8(clause));
    // Collects the predicate bits that have a clause here. If the report were binary 101 and the
    // cases covered 001, the check after the loop would be left with 100 and fail, so a newly
    // reported predicate needs a row in the table above.
    covered |= bit;
    std::vector<LONG> ids;
    EXPECT_EQ(Search(clause, ids), S_OK);
  }
  EXPECT_EQ(SqlQuery::GetSupportedPredicates() & ~covered, 0) << "a reported predicate has no case here";
  EXPECT_EQ(SqlQuery::GetSupportedClauses(), 0);
}

TEST_F(TableSearch, SubFieldsRecyclingAndTheEnd) {
  ComPtr<ICursor> cursor;
  // The condition finds rows 4 and 5, enough for one recycling step. The capital T names the field
  // t: sub-field names match in either case, as an unknown name would make the search fail.
  ASSERT_EQ(table_->SearchRows(Filter(u"i > 3", u"i, T").get(), VARIANT_TRUE, cursor.put()), S_OK);
  ComPtr<IRow> first, second, end;
  ASSERT_EQ(cursor->NextRow(first.put()), S_OK);
  LONG id = 0;
  first->get_OID(&id);
  EXPECT_EQ(id, 4);
  // Values are read by the field's position in the table, not in the sub-field list: t is still at
  // 5 although two fields were asked for. Row 4 holds 5 in s, so a null there shows that the value
  // was not fetched.
  qm::Variant i, s, t, oid;
  first->get_Value(1, &i);
  first->get_Value(2, &s);
  first->get_Value(5, &t);
  first->get_Value(0, &oid);
  EXPECT_EQ(i.vt, VT_I4);
  EXPECT_EQ(s.vt, VT_NULL);  // not a sub-field
  EXPECT_EQ(t.vt, VT_NULL);  // a sub-field whose value is null
  EXPECT_EQ(oid.vt, VT_I4);  // the object id is always fetched
  // The first pointer still holds its reference, so an equal address means the same object and not
  // a new one placed where a freed one was.
  IRow* kept = first.get();
  ASSERT_EQ(cursor->NextRow(second.put()), S_OK);
  EXPECT_EQ(second.get(), kept);  // recycled: the same row, the next values
  second->get_OID(&id);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(cursor->NextRow(end.put()), S_FALSE);
  EXPECT_FALSE(end);
  // Asking again after the end gives the end again, not an error or a restart.
  EXPECT_EQ(cursor->NextRow(end.put()), S_FALSE);

  ComPtr<ICursor> fresh;
  // Without recycling each row is an object of its own. Both are held at once here, so their
  // addresses have to differ.
  ASSERT_EQ(table_->SearchRows(nullptr, VARIANT_FALSE, fresh.put()), S_OK);
  ComPtr<IRow> a, b;
  fresh->NextRow(a.put());
  fresh->NextRow(b.put());
  EXPECT_NE(a.get(), b.get());

  ComPtr<ICursor> refused;
  // One unknown sub-field refuses the whole search, even beside a valid one, and no cursor is
  // handed out.
  EXPECT_EQ(table_->SearchRows(Filter(u"", u"i, nosuch").get(), VARIANT_FALSE, refused.put()), E_INVALIDARG);
  EXPECT_FALSE(refused);
}

TEST_F(TableSearch, ADeletedTablesCursorEnds) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->SearchRows(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  // The cursor is opened before the table goes and has not been read yet. Its next call must
  // report an ordinary end, not a failure or a row.
  ASSERT_EQ(table_.As<IDataset>()->Delete(), S_OK);
  ComPtr<IRow> row;
  EXPECT_EQ(cursor->NextRow(row.put()), S_FALSE);
  EXPECT_FALSE(row);
}

TEST_F(TableSearch, ObjectIdSetsCountsAndSelections) {
  // The clause alone finds rows 1, 4 and 5. With the set {1, 2, 5, 99} a row has to meet both
  // conditions, which leaves 1 and 5: row 4 is not in the set, row 2 fails the clause and 99 has
  // no row.
  ComPtr<IQueryFilter> filter = Filter(u"s = 5 OR i = 5");
  ComPtr<IUnknown> set = IdSet({5, 2, 2, 99, 1});
  ASSERT_EQ(filter.As<IQueryFilterDefinition>()->putref_ObjectIdSet(set.get()), S_OK);
  LONG restriction = 0;
  filter.As<ISpatialFilter>()->get_SpatialRestriction(&restriction);
  EXPECT_EQ(restriction, 1);  // an id-only filter restricts its rows
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->SearchRows(filter.get(), VARIANT_FALSE, cursor.put()), S_OK);
  EXPECT_EQ(Ids(cursor.get()), (std::vector<LONG>{1, 5}));  // ascending, once, absent ids left out
  // The count has to follow the same two conditions as the search. The next filter has no id set,
  // so its count of 4 comes from the clause alone.
  LONGLONG count = -1;
  EXPECT_EQ(table_->CountRows(filter.get(), &count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(table_->CountRows(Filter(u"i > 1").get(), &count), S_OK);
  EXPECT_EQ(count, 4);

  // A clone holds a set of its own with the same ids.
  ComPtr<IClone> copy;
  ASSERT_EQ(filter.As<IClone>()->Clone(copy.put()), S_OK);
  ComPtr<IUnknown> copied_set;
  copy.As<IQueryFilterDefinition>()->get_ObjectIdSet(copied_set.put());
  ASSERT_TRUE(copied_set);
  // Different objects, so the clone does not simply share the pointer of the original filter.
  EXPECT_NE(copied_set.get(), set.get());
  LONG n = 0;
  copied_set.As<IObjectIdSet>()->get_Count(&n);
  // Five ids were added and 2 came twice, so four remain. 99 counts as well, because the set knows
  // nothing of the table's rows.
  EXPECT_EQ(n, 4);
  qm::BString where;
  copy.As<IQueryFilter>()->get_WhereClause(where.put());
  EXPECT_EQ(where.view(), u"s = 5 OR i = 5");

  // A selection keeps the ids its filter selected and searches among them.
  ComPtr<ISelectionSetInit> init;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_SelectionSet, init.put()), S_OK);
  // Selects rows 2 to 5. The checks below depend on row 1 being outside the selection.
  ASSERT_EQ(init->Init(table_.get(), Filter(u"i >= 2").get(), 0, 0, nullptr), S_OK);
  const auto selection = init.As<ISelectionSet>();
  selection->get_Count(&n);
  EXPECT_EQ(n, 4);
  LONG id = 0;
  selection->get_Id(0, &id);
  EXPECT_EQ(id, 2);
  // Positions start at 0, so with four ids 3 is the last valid one and 4 is just past the end.
  EXPECT_EQ(selection->get_Id(4, &id), E_INVALIDARG);
  ComPtr<ICursor> selected;
  // In the whole table s = 5 finds rows 1 and 4; row 1 was not selected, so 4 remains.
  ASSERT_EQ(selection->Search(Filter(u"s = 5").get(), VARIANT_FALSE, selected.put()), S_OK);
  EXPECT_EQ(Ids(selected.get()), std::vector<LONG>{4});
  // A null filter returns the whole selection.
  ASSERT_EQ(selection->Search(nullptr, VARIANT_TRUE, selected.put()), S_OK);
  EXPECT_EQ(Ids(selected.get()), (std::vector<LONG>{2, 3, 4, 5}));
}

TEST(ObjectIdSet, TakesOneIdOrAOneDimensionalArray) {
  ComPtr<IObjectIdSetAdd> set;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_ObjectIdSet, set.put()), S_OK);
  // Four ids are held at the end although 3 is given here, so this number does not limit the set.
  // A negative one is refused.
  EXPECT_EQ(set.As<IObjectIdSetSetup>()->Prepare(0, 3), S_OK);
  EXPECT_EQ(set.As<IObjectIdSetSetup>()->Prepare(0, -1), E_INVALIDARG);
  VARIANT one;
  one.vt = VT_I4;
  one.lVal = 7;
  EXPECT_EQ(set->AddIds(one), S_OK);
  // Three elements with the lower bound 0, so the valid indexes are 0 to 2.
  SAFEARRAYBOUND bound{3, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_I8, 1, &bound);
  for (LONG i = 0; i < 3; ++i) {
    // The values go in as 3, 2, 1 after the 7 added before, so the ascending order at the end must
    // come from the set.
    LONGLONG value = 3 - i;
    SafeArrayPutElement(array, &i, &value);
  }
  VARIANT many;
  many.vt = VT_ARRAY | VT_I8;
  many.parray = array;
  EXPECT_EQ(set->AddIds(many), S_OK);
  // The array is gone before the ids are read back, so the set must have taken the values and not
  // kept the pointer.
  SafeArrayDestroy(array);
  VARIANT text;
  text.vt = VT_R8;
  text.dblVal = 1.5;
  // A floating-point variant is refused, and the count of 4 below shows that it added nothing.
  EXPECT_EQ(set->AddIds(text), E_INVALIDARG);
  const auto ids = set.As<IObjectIdSet>();
  LONG count = 0;
  ids->get_Count(&count);
  // Fatal on a wrong count, as the loop reads that many positions.
  ASSERT_EQ(count, 4);
  std::vector<LONGLONG> held;
  for (LONG i = 0; i < count; ++i) {
    LONGLONG id = 0;
    ids->get_Id(i, &id);
    held.push_back(id);
  }
  EXPECT_EQ(held, (std::vector<LONGLONG>{1, 2, 3, 7}));
}

// Checks both directions of the conversion. A date before 1899-12-30 has a negative whole part for
// the day and a fraction that still counts forward, so -1.25 is day -1 plus 0.25, which gives the
// day number -0.75. Back again, -0.75 lies in day -1 with 0.25 of it gone, which gives -1.25.
// Whole days and dates from 0 up stay as they are.
TEST(DayNumbers, OrderAsDatesAndReadBack) {
  using platform::where::DateOfDayNumber;
  using platform::where::DayNumberOfDate;
  struct Case {
    double date, day;
  };
  // The fractions are quarters and halves, which doubles hold exactly, so the results can be
  // compared without a tolerance.
  const Case cases[] = {{36527, 36527}, {0.5, 0.5}, {-1.25, -0.75}, {-1.75, -0.25}, {-1, -1}, {-700000.5, -699999.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DayNumberOfDate(c.date), c.day);
    EXPECT_EQ(DateOfDayNumber(c.day), c.date);
  }
}

}  // namespace
