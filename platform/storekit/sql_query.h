// SqlQuery: what the host's data-access library says about the SQL that its in-memory
// workspace evaluates. That SQL is SQLite's, so every answer describes SQLite's dialect.
#pragma once

#include "com/types.h"
#include "qmbase/string.h"
#include "qmbase/string_array.h"

namespace storekit {

/// Function codes of SqlQuery::GetFunctionName. Codes marked "none" name functions that
/// other dialects have and SQLite has not; the number functions exist only in a SQLite
/// built with its math functions. The answers describe what the in-memory workspace's where
/// clauses accept, so aggregates and date functions are not answered either.
enum SqlFunction : LONG {
  // Aggregates.
  kSqlFunctionAvg = 1,          // AVG
  kSqlFunctionCount = 2,        // COUNT
  kSqlFunctionMax = 3,          // MAX
  kSqlFunctionMin = 4,          // MIN
  kSqlFunctionSum = 5,          // SUM
  kSqlFunctionTotal = 6,        // TOTAL
  kSqlFunctionGroupConcat = 7,  // GROUP_CONCAT
  kSqlFunctionStdDev = 8,       // none
  kSqlFunctionVariance = 9,     // none
  // Numbers.
  kSqlFunctionAbs = 20,       // ABS
  kSqlFunctionRound = 21,     // ROUND
  kSqlFunctionSign = 22,      // SIGN
  kSqlFunctionRandom = 23,    // RANDOM
  kSqlFunctionCeiling = 24,   // CEIL (math)
  kSqlFunctionFloor = 25,     // FLOOR (math)
  kSqlFunctionTruncate = 26,  // TRUNC (math)
  kSqlFunctionPower = 27,     // POWER (math)
  kSqlFunctionSqrt = 28,      // SQRT (math)
  kSqlFunctionExp = 29,       // EXP (math)
  kSqlFunctionLn = 30,        // LN (math)
  kSqlFunctionLog10 = 31,     // LOG10 (math)
  kSqlFunctionMod = 32,       // MOD (math)
  kSqlFunctionSin = 33,       // SIN (math)
  kSqlFunctionCos = 34,       // COS (math)
  kSqlFunctionTan = 35,       // TAN (math)
  kSqlFunctionPi = 36,        // PI (math)
  // Texts.
  kSqlFunctionLength = 50,     // LENGTH
  kSqlFunctionLower = 51,      // LOWER
  kSqlFunctionUpper = 52,      // UPPER
  kSqlFunctionSubstring = 53,  // SUBSTR
  kSqlFunctionTrim = 54,       // TRIM
  kSqlFunctionLTrim = 55,      // LTRIM
  kSqlFunctionRTrim = 56,      // RTRIM
  kSqlFunctionReplace = 57,    // REPLACE
  kSqlFunctionInstr = 58,      // INSTR
  kSqlFunctionChar = 59,       // CHAR
  kSqlFunctionUnicode = 60,    // UNICODE
  kSqlFunctionHex = 61,        // HEX
  kSqlFunctionQuote = 62,      // QUOTE
  kSqlFunctionLeft = 63,       // none
  kSqlFunctionRight = 64,      // none
  // Null handling and types.
  kSqlFunctionCoalesce = 80,  // COALESCE
  kSqlFunctionNullIf = 81,    // NULLIF
  kSqlFunctionIfNull = 82,    // IFNULL
  kSqlFunctionTypeOf = 83,    // TYPEOF
  // Dates and times.
  kSqlFunctionDate = 90,       // DATE
  kSqlFunctionTime = 91,       // TIME
  kSqlFunctionDateTime = 92,   // DATETIME
  kSqlFunctionJulianDay = 93,  // JULIANDAY
  kSqlFunctionStrFTime = 94,   // STRFTIME
  kSqlFunctionExtract = 95,    // none
};

/// Character codes of SqlQuery::GetSpecialCharacter.
enum SqlSpecialCharacter : LONG {
  kSqlWildcardManyMatch = 1,          // '%' in LIKE
  kSqlWildcardSingleMatch = 2,        // '_' in LIKE
  kSqlDelimitedIdentifierPrefix = 3,  // '"'
  kSqlDelimitedIdentifierSuffix = 4,  // '"'
  kSqlStringQuote = 5,                // '\''
  kSqlLikeEscape = 6,                 // none: LIKE escapes only with an ESCAPE clause
};

/// Bits of SqlQuery::GetSupportedPredicates.
enum SqlPredicate : LONG {
  kSqlPredicateComparison = 0x01,  // = == <> != < <= > >=
  kSqlPredicateLike = 0x02,
  kSqlPredicateIn = 0x04,
  kSqlPredicateBetween = 0x08,
  kSqlPredicateIsNull = 0x10,  // IS NULL, IS NOT NULL
  kSqlPredicateExists = 0x20,
  kSqlPredicateGlob = 0x40,
  kSqlPredicateQuantified = 0x80,  // = ANY / ALL (subquery): not in SQLite
};

/// Bits of SqlQuery::GetSupportedClauses.
enum SqlClause : LONG {
  kSqlClauseOrderBy = 0x01,
  kSqlClauseGroupBy = 0x02,
  kSqlClauseDistinct = 0x04,
  kSqlClauseHaving = 0x08,
  kSqlClauseLimit = 0x10,  // LIMIT ... OFFSET ...
  kSqlClauseTop = 0x20,    // SELECT TOP n: not in SQLite
};

class NIMBARA_PLATFORM_API SqlQuery {
 public:
  /// The function's name as SQLite spells it (upper case). False, and `name` empty, for a
  /// code SQLite has no function for and for an unknown code.
  static bool GetFunctionName(LONG code, qm::String& name);
  /// The character for a SqlSpecialCharacter code. False, and `character` 0, for a code
  /// SQLite has no such character for and for an unknown code.
  static bool GetSpecialCharacter(LONG code, char16_t& character);
  /// The SqlPredicate bits a where clause of the in-memory workspace may use.
  static LONG GetSupportedPredicates();
  /// The SqlClause bits a where clause may use: none.
  static LONG GetSupportedClauses();
  /// Whether identifiers are case-sensitive: false (SQLite folds ASCII case in names).
  static bool GetIdentifierCase();
  /// Whether quoted identifiers are case-sensitive: false, as for plain ones.
  static bool GetDelimitedIdentifierCase();
  /// Whether text comparison is case-sensitive: true ('=' and, in the in-memory workspace,
  /// LIKE compare exactly).
  static bool GetStringComparisonCase();
  /// Replaces the contents of `keywords` with SQLite's keywords, in SQLite's own order.
  static void GetKeywords(qm::StringArray& keywords);
};

}  // namespace storekit
