// The SQL answers of the data-access library, checked against SQLite itself.
#include "storekit/sql_query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <set>
#include <string>

#include "qmbase/utf.h"

namespace {
using storekit::SqlQuery;

// Every test gets its own in-memory database, so two tests can both create a table named t without
// a clash.
class SqlQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  // SQLite refuses to close a connection that still has open statements, so each helper below
  // finalizes its statement before it returns.
  void TearDown() override { sqlite3_close(db_); }

  // Preparing compiles the statement without running it. Table and column names are resolved at
  // this point, so the tables a query names must be created first.
  bool Prepares(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    // After a failed prepare the pointer is null, and SQLite defines finalizing null as doing
    // nothing, so both outcomes share this line.
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
  }
  /// The integer the one-row query gives.
  long long Scalar(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // The result stays -1 when the query does not compile or gives no row. The tests expect 0, 1
    // or 4, so a broken query cannot pass for an answer.
    long long value = -1;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
  // SQLite can list a function once for each number of arguments it takes, and the set folds those
  // rows into one name. An empty set means that the listing itself is not available.
  std::set<std::string> FunctionNames() {
    std::set<std::string> names;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_function_list", -1, &statement, nullptr) != SQLITE_OK)
      return names;
    while (sqlite3_step(statement) == SQLITE_ROW)
      names.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return names;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(SqlQueryTest, FunctionNamesAreSQLitesOwn) {
  const std::set<std::string> sqlite_functions = FunctionNames();
  // Without the list there is nothing to compare the answers with, so the test is skipped and not
  // failed.
  if (sqlite_functions.empty()) GTEST_SKIP() << "this SQLite cannot list its functions";
  struct Case {
    LONG code;
    const char* name;                 // null: no such function in SQLite
    const char* absent_as = nullptr;  // what another dialect calls it
  };
  using namespace storekit;
  // A row with a name expects that name if this SQLite has the function. A row with null expects a
  // refusal whatever SQLite has, and a third value adds a check that SQLite lacks that spelling.
  // The last four codes belong to no function.
  const Case cases[] = {
      {kSqlFunctionAvg, nullptr},  // AVG: not in a where clause
      {kSqlFunctionCount, nullptr},  // COUNT: not in a where clause
      {kSqlFunctionMax, nullptr},  // MAX: not in a where clause
      {kSqlFunctionMin, nullptr},  // MIN: not in a where clause
      {kSqlFunctionSum, nullptr},  // SUM: not in a where clause
      {kSqlFunctionTotal, nullptr},  // TOTAL: not in a where clause
      {kSqlFunctionGroupConcat, nullptr},  // GROUP_CONCAT: not in a where clause
      {kSqlFunctionStdDev, nullptr, "stddev"},
      {kSqlFunctionVariance, nullptr, "variance"},
      {kSqlFunctionAbs, "ABS"},
      {kSqlFunctionRound, "ROUND"},
      {kSqlFunctionSign, "SIGN"},
      {kSqlFunctionRandom, "RANDOM"},
      {kSqlFunctionCeiling, "CEIL"},
      {kSqlFunctionFloor, "FLOOR"},
      {kSqlFunctionTruncate, "TRUNC"},
      {kSqlFunctionPower, "POWER"},
      {kSqlFunctionSqrt, "SQRT"},
      {kSqlFunctionExp, "EXP"},
      {kSqlFunctionLn, "LN"},
      {kSqlFunctionLog10, "LOG10"},
      {kSqlFunctionMod, "MOD"},
      {kSqlFunctionSin, "SIN"},
      {kSqlFunctionCos, "COS"},
      {kSqlFunctionTan, "TAN"},
      {kSqlFunctionPi, "PI"},
      {kSqlFunctionLength, "LENGTH"},
      {kSqlFunctionLower, "LOWER"},
      {kSqlFunctionUpper, "UPPER"},
      {kSqlFunctionSubstring, "SUBSTR"},
      {kSqlFunctionTrim, "TRIM"},
      {kSqlFunctionLTrim, "LTRIM"},
      {kSqlFunctionRTrim, "RTRIM"},
      {kSqlFunctionReplace, "REPLACE"},
      {kSqlFunctionInstr, "INSTR"},
      {kSqlFunctionChar, "CHAR"},
      {kSqlFunctionUnicode, "UNICODE"},
      {kSqlFunctionHex, "HEX"},
      {kSqlFunctionQuote, "QUOTE"},
      {kSqlFunctionLeft, nullptr, "left"},
      {kSqlFunctionRight, nullptr, "right"},
      {kSqlFunctionCoalesce, "COALESCE"},
      {kSqlFunctionNullIf, "NULLIF"},
      {kSqlFunctionIfNull, "IFNULL"},
      {kSqlFunctionTypeOf, "TYPEOF"},
      {kSqlFunctionDate, nullptr},  // DATE: not in a where clause
      {kSqlFunctionTime, nullptr},  // TIME: not in a where clause
      {kSqlFunctionDateTime, nullptr},  // DATETIME: not in a where clause
      {kSqlFunctionJulianDay, nullptr},  // JULIANDAY: not in a where clause
      {kSqlFunctionStrFTime, nullptr},  // STRFTIME: not in a where clause
      {kSqlFunctionExtract, nullptr, "extract"},
      {0, nullptr},
      {10, nullptr},
      {-1, nullptr},
      {1000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The old content shows that a refusal clears the name and does not just leave it alone.
    qm::String name(u"stale");
    const bool answered = SqlQuery::GetFunctionName(c.code, name);
    if (c.name) {
      // Every name answered is one this SQLite evaluates (its math functions are optional).
      std::string lower = c.name;
      // The listed names are in lower case, so CEIL is looked up as ceil. The cast is needed
      // because std::tolower is undefined for negative char values.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // The expected answer depends on the SQLite in use: if it was built without SQRT, the
      // library must refuse that code too.
      EXPECT_EQ(answered, sqlite_functions.count(lower) == 1) << lower;
      EXPECT_EQ(name.ToUtf8(), answered ? c.name : "");
    } else {
      EXPECT_FALSE(answered);
      EXPECT_TRUE(name.IsEmpty());
      if (c.absent_as) {
        EXPECT_FALSE(sqlite_functions.count(c.absent_as)) << c.absent_as;
      }
    }
  }
}

TEST_F(SqlQueryTest, SpecialCharactersWorkInSQLite) {
  using namespace storekit;
  struct Case {
    LONG code;
    char16_t character;
  };
  // A character of 0 marks a code that must be refused. The LIKE escape is among them because
  // SQLite has no default one; a query has to name it with an ESCAPE clause.
  const Case cases[] = {{kSqlWildcardManyMatch, u'%'},
                        {kSqlWildcardSingleMatch, u'_'},
                        {kSqlDelimitedIdentifierPrefix, u'"'},
                        {kSqlDelimitedIdentifierSuffix, u'"'},
                        {kSqlStringQuote, u'\''},
                        {kSqlLikeEscape, 0},
                        {0, 0},
                        {99, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The preset is no expected character, so a refusal has to write 0 and not merely leave the
    // variable alone.
    char16_t got = u'?';
    EXPECT_EQ(SqlQuery::GetSpecialCharacter(c.code, got), c.character != 0);
    EXPECT_EQ(got, c.character);
  }
  EXPECT_EQ(Scalar("SELECT 'abc' LIKE 'a%'"), 1);
  EXPECT_EQ(Scalar("SELECT 'abc' LIKE 'a_c'"), 1);
  // An underscore stands for exactly one character, so a_ covers two characters and cannot match
  // the three of abc.
  EXPECT_EQ(Scalar("SELECT 'abc' LIKE 'a_'"), 0);
  // A doubled quote inside a literal stands for one quote, so the value is it's, with 4
  // characters.
  EXPECT_EQ(Scalar("SELECT length('it''s')"), 4);
  ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE t(\"two words\" INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(Prepares("SELECT \"two words\" FROM t"));
}

TEST_F(SqlQueryTest, PredicateAndClauseBitsAreWhatWhereClausesHoldAndSQLiteParses) {
  using namespace storekit;
  // The table has to exist before the loop, because Prepares fails on an unknown table or column
  // as it does on bad syntax.
  ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE t(a INTEGER, b TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  struct Case {
    LONG bit;
    bool predicate;
    const char* sql;
    bool offered;  // answered for where clauses
  };
  const Case cases[] = {
      {kSqlPredicateComparison, true, "SELECT a FROM t WHERE a <> 1 AND a >= 0", true},
      {kSqlPredicateLike, true, "SELECT a FROM t WHERE b LIKE 'x%'", true},
      {kSqlPredicateIn, true, "SELECT a FROM t WHERE a IN (1, 2)", true},
      {kSqlPredicateBetween, true, "SELECT a FROM t WHERE a BETWEEN 1 AND 2", true},
      {kSqlPredicateIsNull, true, "SELECT a FROM t WHERE b IS NOT NULL", true},
      // SQLite parses these, but a where clause of the in-memory workspace holds none of them.
      {kSqlPredicateExists, true, "SELECT a FROM t WHERE EXISTS (SELECT 1 FROM t)", false},
      {kSqlPredicateGlob, true, "SELECT a FROM t WHERE b GLOB 'x*'", false},
      {kSqlPredicateQuantified, true, "SELECT a FROM t WHERE a = ANY (SELECT a FROM t)", false},
      {kSqlClauseOrderBy, false, "SELECT a FROM t ORDER BY a DESC", false},
      {kSqlClauseGroupBy, false, "SELECT b, COUNT(*) FROM t GROUP BY b", false},
      {kSqlClauseDistinct, false, "SELECT DISTINCT b FROM t", false},
      {kSqlClauseHaving, false, "SELECT b FROM t GROUP BY b HAVING COUNT(*) > 1", false},
      {kSqlClauseLimit, false, "SELECT a FROM t LIMIT 2 OFFSET 1", false},
      {kSqlClauseTop, false, "SELECT TOP 2 a FROM t", false},
  };
  const LONG predicates = SqlQuery::GetSupportedPredicates();
  const LONG clauses = SqlQuery::GetSupportedClauses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Predicates and clauses are two separate masks, so a bit has meaning only with the flag that
    // tells which mask to test.
    const bool claimed = ((c.predicate ? predicates : clauses) & c.bit) != 0;
    EXPECT_EQ(claimed, c.offered);
    // The text of a row that is not offered is not compiled, so it need not be valid in SQLite.
    if (claimed) {
      EXPECT_TRUE(Prepares(c.sql));  // nothing is claimed that SQLite cannot do
    }
  }
}

TEST_F(SqlQueryTest, CaseRulesAreSQLites) {
  ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE Readings(Value INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Plain and quoted identifiers find the column whatever its case.
  EXPECT_EQ(SqlQuery::GetIdentifierCase(), !Prepares("SELECT value FROM readings"));
  // The library's answer is true when case matters. If SQLite finds the column in spite of the
  // different case, Prepares gives true and the expected answer is false.
  EXPECT_EQ(SqlQuery::GetDelimitedIdentifierCase(), !Prepares("SELECT \"VALUE\" FROM \"READINGS\""));
  // '=' tells 'a' from 'A'; LIKE does not.
  EXPECT_EQ(SqlQuery::GetStringComparisonCase(), Scalar("SELECT 'a' = 'A'") == 0);
  // The same two letters give 1 under LIKE, so the case rule reported for comparisons does not
  // extend to LIKE patterns.
  EXPECT_EQ(Scalar("SELECT 'a' LIKE 'A'"), 1);
}

TEST_F(SqlQueryTest, KeywordsComeInSQLitesOrderAndReplaceTheList) {
  qm::StringArray keywords;
  // An entry is added beforehand to show that GetKeywords replaces the list: if it appended, the
  // count would be one too high.
  keywords.Add(u"stale");
  SqlQuery::GetKeywords(keywords);
  // The count is checked first and ends the test on a mismatch, so the loop's index is valid for
  // both lists.
  ASSERT_EQ(keywords.Count(), static_cast<size_t>(sqlite3_keyword_count()));
  std::set<std::u16string> distinct;
  for (size_t i = 0; i < keywords.Count(); ++i) {
    const char* name = nullptr;
    int length = 0;
    ASSERT_EQ(sqlite3_keyword_name(static_cast<int>(i), &name, &length), SQLITE_OK);
    // SQLite does not end the keyword with a zero, so the string must be built from the pointer
    // and the length together.
    EXPECT_EQ(keywords[i].ToUtf8(), std::string(name, static_cast<size_t>(length)));
    distinct.insert(keywords[i].str());
  }
  // The set drops repeats, so equal sizes mean that no keyword is listed twice.
  EXPECT_EQ(distinct.size(), keywords.Count());
  for (const char16_t* expected : {u"SELECT", u"WHERE", u"LIKE", u"ORDER", u"NULL"})
    EXPECT_TRUE(distinct.count(expected)) << qm::Utf16ToUtf8(expected);
  EXPECT_FALSE(distinct.count(u"stale"));
}

}  // namespace
