/*
 * Answers questions about the SQL of where clauses from two constant tables, fixed values and the
 * linked SQLite library. The function and character lookups empty their output, scan a table by
 * code, and answer false both for an unlisted code and for a row marked as unsupported. The
 * keyword list and the presence of the math functions are asked of SQLite at run time, so those
 * answers follow the library in use.
 */
#include "storekit/sql_query.h"

#include <sqlite3.h>

#include <string_view>

namespace storekit {
namespace {
// One answer of GetFunctionName. A row with a null name gives the same result as no row at all.
struct FunctionRow {
  LONG code;
  const char16_t* name;  // null: SQLite has no such function
  bool math;             // only in a SQLite built with its math functions
};

// Aggregates and the date functions are left out: a where clause holds neither (the date
// functions would read the stored day numbers as Julian days).
constexpr FunctionRow kFunctions[] = {
    {kSqlFunctionAvg, nullptr, false},
    {kSqlFunctionCount, nullptr, false},
    {kSqlFunctionMax, nullptr, false},
    {kSqlFunctionMin, nullptr, false},
    {kSqlFunctionSum, nullptr, false},
    {kSqlFunctionTotal, nullptr, false},
    {kSqlFunctionGroupConcat, nullptr, false},
    {kSqlFunctionStdDev, nullptr, false},
    {kSqlFunctionVariance, nullptr, false},
    {kSqlFunctionAbs, u"ABS", false},
    {kSqlFunctionRound, u"ROUND", false},
    {kSqlFunctionSign, u"SIGN", false},
    {kSqlFunctionRandom, u"RANDOM", false},
    {kSqlFunctionCeiling, u"CEIL", true},
    {kSqlFunctionFloor, u"FLOOR", true},
    {kSqlFunctionTruncate, u"TRUNC", true},
    {kSqlFunctionPower, u"POWER", true},
    {kSqlFunctionSqrt, u"SQRT", true},
    {kSqlFunctionExp, u"EXP", true},
    {kSqlFunctionLn, u"LN", true},
    {kSqlFunctionLog10, u"LOG10", true},
    {kSqlFunctionMod, u"MOD", true},
    {kSqlFunctionSin, u"SIN", true},
    {kSqlFunctionCos, u"COS", true},
    {kSqlFunctionTan, u"TAN", true},
    {kSqlFunctionPi, u"PI", true},
    {kSqlFunctionLength, u"LENGTH", false},
    {kSqlFunctionLower, u"LOWER", false},
    {kSqlFunctionUpper, u"UPPER", false},
    {kSqlFunctionSubstring, u"SUBSTR", false},
    {kSqlFunctionTrim, u"TRIM", false},
    {kSqlFunctionLTrim, u"LTRIM", false},
    {kSqlFunctionRTrim, u"RTRIM", false},
    {kSqlFunctionReplace, u"REPLACE", false},
    {kSqlFunctionInstr, u"INSTR", false},
    {kSqlFunctionChar, u"CHAR", false},
    {kSqlFunctionUnicode, u"UNICODE", false},
    {kSqlFunctionHex, u"HEX", false},
    {kSqlFunctionQuote, u"QUOTE", false},
    {kSqlFunctionLeft, nullptr, false},
    {kSqlFunctionRight, nullptr, false},
    {kSqlFunctionCoalesce, u"COALESCE", false},
    {kSqlFunctionNullIf, u"NULLIF", false},
    {kSqlFunctionIfNull, u"IFNULL", false},
    {kSqlFunctionTypeOf, u"TYPEOF", false},
    {kSqlFunctionDate, nullptr, false},
    {kSqlFunctionTime, nullptr, false},
    {kSqlFunctionDateTime, nullptr, false},
    {kSqlFunctionJulianDay, nullptr, false},
    {kSqlFunctionStrFTime, nullptr, false},
    {kSqlFunctionExtract, nullptr, false},
};

struct CharacterRow {
  LONG code;
  char16_t character;  // 0: SQLite has no such character
};

// Both delimiter codes share one character because a standard quoted identifier closes with the
// mark that opens it. The 0 of kSqlLikeEscape becomes a false answer in GetSpecialCharacter.
constexpr CharacterRow kCharacters[] = {
    {kSqlWildcardManyMatch, u'%'},         {kSqlWildcardSingleMatch, u'_'}, {kSqlDelimitedIdentifierPrefix, u'"'},
    {kSqlDelimitedIdentifierSuffix, u'"'}, {kSqlStringQuote, u'\''},        {kSqlLikeEscape, 0},
};

// A build option of the library cannot change while the process runs, so it is asked once and
// kept; initializing the local static is thread-safe.
bool HasMathFunctions() {
  static const bool has = sqlite3_compileoption_used("ENABLE_MATH_FUNCTIONS") != 0;
  return has;
}
}  // namespace

bool SqlQuery::GetFunctionName(LONG code, qm::String& name) {
  name.Clear();
  for (const FunctionRow& row : kFunctions) {
    if (row.code != code) continue;
    // The first row with the code settles the answer. Without the math functions, kSqlFunctionSqrt
    // gives false and an empty name, while kSqlFunctionAbs still gives "ABS".
    if (row.name == nullptr || (row.math && !HasMathFunctions())) return false;
    name = qm::String(row.name);
    return true;
  }
  return false;
}

bool SqlQuery::GetSpecialCharacter(LONG code, char16_t& character) {
  character = 0;
  for (const CharacterRow& row : kCharacters) {
    if (row.code != code) continue;
    character = row.character;
    return character != 0;
  }
  return false;
}

// The five bits make 0x1F. Add one only when the where-clause evaluator accepts that predicate.
LONG SqlQuery::GetSupportedPredicates() {
  // What the in-memory workspace's where clauses accept: no sub-selects, no GLOB.
  return kSqlPredicateComparison | kSqlPredicateLike | kSqlPredicateIn | kSqlPredicateBetween | kSqlPredicateIsNull;
}

LONG SqlQuery::GetSupportedClauses() {
  return 0;  // a where clause is an expression only
}

bool SqlQuery::GetIdentifierCase() { return false; }

bool SqlQuery::GetDelimitedIdentifierCase() { return false; }

bool SqlQuery::GetStringComparisonCase() { return true; }

void SqlQuery::GetKeywords(qm::StringArray& keywords) {
  keywords.Clear();
  const int count = sqlite3_keyword_count();
  for (int i = 0; i < count; ++i) {
    const char* text = nullptr;
    int length = 0;
    // SQLite returns a pointer to text without a terminating zero, so the length must bound the
    // view. A keyword that cannot be read is skipped, which can leave fewer texts than count.
    if (sqlite3_keyword_name(i, &text, &length) != SQLITE_OK || text == nullptr || length <= 0) continue;
    keywords.Add(qm::String::FromUtf8(std::string_view(text, static_cast<size_t>(length))));
  }
}

}  // namespace storekit
