// Where clauses of the in-memory workspace against Python's sqlite3 on a copy of the table
// with its real names: the same clause selects the same rows. Clauses whose meaning is the
// workspace's own (a text compared with a date field is a date, a number compared with a
// single field is rounded to float) are checked only by their rows in tests/platform.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/query_filter.h"
#include "platform/memory_table_fixture.h"
#include "support/test_support.h"

namespace {

using namespace nimbara::test;
using platform::kFieldTypeDouble, platform::kFieldTypeInteger, platform::kFieldTypeObjectId;
using platform::kFieldTypeString, platform::kFieldTypeBigInteger;

// The rows of both copies: OID, i, d, t, "two words", "select", "név", b.
struct Row {
  // The OID is no member: both copies hand out the ids 1 to 5 in the order of insertion, so the
  // order of kRows is what makes the selected ids comparable.
  int i;
  double d;
  const char* t;  // null: no value
  int two_words;
  int select;
  double nev;
  // The first row's value is 2^53 + 1, which a double cannot hold, so it has to travel as a 64-bit
  // integer on both sides.
  long long b;
};
// The texts differ where LIKE is delicate: "ab" and "AB" only in case, "a%b" by a literal percent
// sign, and row 4 has no text at all.
const Row kRows[] = {
    {1, -2.5, "ab", 11, 1, -1, 9007199254740993LL}, {2, 0.5, "AB", 9, 0, 1, 2},   {3, 3, "a%b", 20, 1, 2, 3},
    {4, 4, nullptr, 30, 0, 3, 4},                   {5, 5, "b", 40, 1, 4, 5},
};

// Builds the table anew in a Python process for each clause and returns the selected OIDs in
// ascending order, joined by single spaces. No selected row gives an empty string.
std::string PythonRows(const std::string& clause) {
  std::ostringstream script;
  script << "import sqlite3, sys\n"
            "db = sqlite3.connect(':memory:')\n"
            "db.execute('PRAGMA case_sensitive_like = 1')\n"
            "db.execute('CREATE TABLE t (\"OID\" INTEGER PRIMARY KEY, i INTEGER, d REAL, t TEXT, "
            "\"two words\" INTEGER, \"select\" INTEGER, \"n\\u00e9v\" REAL, b INTEGER)')\n";
  for (const Row& r : kRows) {
    // The values become Python literals and the text goes between single quotes unescaped, so a
    // text in kRows must hold no quote or backslash. Doubles are streamed with the default six
    // significant digits, which the present values fit.
    script << "db.execute('INSERT INTO t (i, d, t, \"two words\", \"select\", \"n\\u00e9v\", b) VALUES (?, ?, ?, ?, ?, ?, ?)', ("
           << r.i << ", " << r.d << ", " << (r.t ? "'" + std::string(r.t) + "'" : std::string("None")) << ", "
           << r.two_words << ", " << r.select << ", " << r.nev << ", " << r.b << "))\n";
  }
  // The clause arrives as an argument and not as script text, so its quotes need no Python
  // escaping.
  script << "clause = sys.argv[1]\n"
            "print(' '.join(str(row[0]) for row in db.execute('SELECT \"OID\" FROM t WHERE ' + clause + ' ORDER BY 1')))\n";
  // The process id keeps test processes that run side by side from sharing a script. Calls within
  // one process reuse the path, one after another.
  const fs::path file = fs::temp_directory_path() / ("nimbara-where-" + std::to_string(::getpid()) + ".py");
  {
    // The inner scope closes the stream, and so flushes the script, before Python reads it.
    std::ofstream out(file);
    out << script.str();
  }
  std::string quoted = clause;
  // Each single quote becomes '\'' so that the clause survives the shell's single quotes. The step
  // of 4 passes the whole replacement; a smaller one would find the quotes just written and
  // replace them again.
  for (size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 4) quoted.replace(at, 1, "'\\''");
  int code = -1;
  std::string output = RunCommand("/usr/bin/python3 '" + file.string() + "' '" + quoted + "' 2>&1", &code);
  fs::remove(file);
  // A fatal assertion cannot be used in a function that returns a value. A Python traceback is
  // part of the output and shows up in the failure message.
  EXPECT_EQ(code, 0) << output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(WhereClauseReference, ClausesSelectWhatSQLiteSelectsOnTheRealNames) {
  NIMBARA_REQUIRE_PYTHON_MODULE("sqlite3");
  const ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  const ComPtr<ITable> table = NewTable(workspace.get(), u"nctab",
                                        MakeFields({{u"OID", kFieldTypeObjectId, false},
                                                    {u"i", kFieldTypeInteger},
                                                    {u"d", kFieldTypeDouble},
                                                    {u"t", kFieldTypeString},
                                                    {u"two words", kFieldTypeInteger},
                                                    {u"select", kFieldTypeInteger},
                                                    {u"n\u00e9v", kFieldTypeDouble},
                                                    {u"b", kFieldTypeBigInteger}})
                                            .get());
  ComPtr<ICursor> insert = InsertCursor(table.get(), true);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  for (const Row& r : kRows) {
    // The values follow the order of the fields given to NewTable. The leading null stands in the
    // OID's place, as the table numbers its rows itself.
    ASSERT_EQ(Insert(insert.get(), buffer.get(),
                     {qm::Variant::Null(), qm::Variant::I4(r.i), qm::Variant::R8(r.d),
                      r.t ? qm::Variant::Text(qm::Utf8ToUtf16(r.t)) : qm::Variant::Null(), qm::Variant::I4(r.two_words),
                      qm::Variant::I4(r.select), qm::Variant::R8(r.nev), qm::Variant::I8(r.b)}),
              S_OK);
  }
  insert.reset();
  // Null texts and integer arithmetic matter here: t NOT LIKE '%b' selects only row 2, since row
  // 4's null is neither like nor unlike, and i / 2 = 2 selects rows 4 and 5. The accented name is
  // spelled in UTF-8 bytes, once quoted and once bare.
  const char* clauses[] = {
      "i = 2",
      "i <> 2 AND d > 0",
      "NOT (i = 1) OR \"select\" = 1",
      "\"two words\" BETWEEN 10 AND 30",
      "\"two words\" NOT BETWEEN 10 AND 30",
      "i IN (1, 4, 9)",
      "i NOT IN (1, 4)",
      "t IS NULL",
      "t IS NOT NULL",
      "t LIKE 'a%'",
      "t LIKE 'A%'",
      "t NOT LIKE '%b'",
      "t LIKE 'a!%%' ESCAPE '!'",
      "t = 'AB'",
      "i + 1 = 3",
      "i * 2 - 1 = 5",
      "i % 2 = 1",
      "i / 2 = 2",
      "-i = -2",
      "t || 'z' = 'abz'",
      "\"n\xc3\xa9v\" < 2",
      "n\xc3\xa9v >= 3",
      "b = 9007199254740993",
      "b > 3",
      "ABS(d) > 2",
      "lower(t) = 'ab'",
      "upper(t) = 'AB'",
      "length(t) = 1",
      "coalesce(t, 'none') = 'none'",
      "substr(t, 1, 1) = 'a'",
      "round(d) = 4",
      "instr(t, '%') > 0",
      "replace(t, 'a', 'x') = 'xb'",
      "nullif(i, 1) IS NULL",
      "ifnull(t, 'x') = 'x'",
      "typeof(t) = 'null'",
      "OID >= 4",
      "oid = 3",
      "(i = 1 OR i = 2) AND \"select\" = 1",
  };
  for (const char* clause : clauses) {
    SCOPED_TRACE(clause);
    ComPtr<IQueryFilter> filter;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
    filter->put_WhereClause(qm::BString(qm::Utf8ToUtf16(clause)).get());
    ComPtr<ICursor> cursor;
    ASSERT_EQ(table->SearchRows(filter.get(), VARIANT_FALSE, cursor.put()), S_OK);
    std::string ids;
    for (;;) {
      ComPtr<IRow> row;
      if (cursor->NextRow(row.put()) != S_OK) break;
      LONG id = 0;
      row->get_OID(&id);
      ids += (ids.empty() ? "" : " ") + std::to_string(id);
    }
    // The ids stand in the order the cursor gave them while Python sorts by OID, so the comparison
    // also requires the cursor to run in OID order.
    EXPECT_EQ(ids, PythonRows(clause));
  }
}

}  // namespace
