// The where clauses the in-memory workspace evaluates: a clause is parsed by the grammar
// below and written out again as SQL of our own, over the tables' synthetic column names,
// with every literal bound as a parameter. No name or text of the clause ever reaches SQL.
//
//   clause     := or
//   or         := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | predicate
//   predicate  := sum [ compare sum | [NOT] IN ( sum {, sum} ) | [NOT] BETWEEN sum AND sum
//                      | [NOT] LIKE sum [ESCAPE sum] | IS [NOT] NULL ]
//   compare    := = | == | <> | != | < | <= | > | >=
//   sum        := term { (+ | - | "||") term }
//   term       := unary { (* | / | %) unary }
//   unary      := (- | +) unary | primary
//   primary    := number | 'text' | DATE 'YYYY-MM-DD[ hh:mm:ss]' | field | function ( [or {, or}] )
//                 | ( or )
//
// Fields are bare or double-quoted names, matched without regard to case; the object-id field
// is the row id. Functions are the scalar ones of AllowedFunctions. A text literal compared
// with a date field is read as a date; a number compared with a single field is rounded to
// float, as the field stores it. Anything else is E_INVALIDARG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

namespace platform::where {

/// A field a clause may name: its name, its column in SQL ("c3", "rowid") and its field type.
struct FieldColumn {
  std::u16string name;
  std::string sql;
  LONG type = 0;
};

struct Literal {
  enum Kind { kInteger, kReal, kText } kind = kInteger;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
};

/// The clause as SQL (an expression with parameters ?1, ?2, ... in literal order).
struct Translation {
  std::string sql;
  std::vector<Literal> literals;
};

/// Clauses longer than this, or nested deeper than kMaxDepth, are refused.
inline constexpr size_t kMaxClauseLength = 64 * 1024;
inline constexpr int kMaxDepth = 64;

/// Translates `clause`; an empty or blank clause is "1". E_INVALIDARG for anything outside the
/// grammar; E_OUTOFMEMORY.
[[nodiscard]] NIMBARA_PLATFORM_API HRESULT Translate(std::u16string_view clause, const std::vector<FieldColumn>& fields,
                                                     Translation& out);

/// The scalar functions a clause may call (upper-case SQLite names; the math ones only when
/// this SQLite has them).
NIMBARA_PLATFORM_API const std::vector<std::string>& AllowedFunctions();

/// The linear day number of an OLE date: whole days since 1899-12-30 plus the fraction of the
/// day, so that it orders as the dates do, also before 1899-12-30; and back.
NIMBARA_PLATFORM_API double DayNumberOfDate(double ole_date);
NIMBARA_PLATFORM_API double DateOfDayNumber(double day_number);

}  // namespace platform::where
