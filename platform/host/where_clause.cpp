/*
 * Turns a where clause into an SQLite expression with numbered parameters, or refuses it.
 * Translate cuts the text into lexemes, and the Parser walks them by recursive descent, from Or
 * for the loosest operator down to Primary, building the SQL from the inside out. Literal values
 * go into out.literals and appear in the SQL as ?1, ?2 and so on; names appear only as a known
 * field's SQL or an allowed function. A Refused thrown on the way ends the parse, and Translate
 * answers it with an error and an empty result. The last two functions convert between OLE dates
 * and linear day numbers.
 */
#include "host/where_clause.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <new>
#include <optional>

#include "host/fields.h"
#include "qmbase/string.h"
#include "storekit/sql_query.h"

namespace platform::where {
namespace {

struct Refused {};  // thrown inside the parser: the clause is refused

enum class Token { kEnd, kName, kQuotedName, kNumber, kText, kSymbol };

struct Lexeme {
  Token kind = Token::kEnd;
  std::u16string text;  // a name (unquoted), a number's digits, a text's contents or a symbol
};

// Every code unit from 0x80 up counts as a letter, so names in other scripts need no quotes.
bool IsNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80; }
bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The list ends with a kEnd lexeme, on which Peek relies; a blank clause gives that lexeme alone.
std::vector<Lexeme> Tokenize(std::u16string_view s) {
  std::vector<Lexeme> out;
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      ++i;
      continue;
    }
    Lexeme lexeme;
    if (IsNameStart(c)) {
      const size_t begin = i;
      while (i < s.size() && IsNamePart(s[i])) ++i;
      lexeme = {Token::kName, std::u16string(s.substr(begin, i - begin))};
    } else if (c == u'"' || c == u'\'') {
      ++i;
      std::u16string text;
      for (;;) {
        if (i >= s.size()) throw Refused{};  // unterminated
        if (s[i] == c) {
          // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
          if (i + 1 < s.size() && s[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s[i++];
      }
      lexeme = {c == u'"' ? Token::kQuotedName : Token::kText, std::move(text)};
      // An empty quoted name is refused, while '' remains a valid empty text.
      if (lexeme.kind == Token::kQuotedName && lexeme.text.empty()) throw Refused{};
    } else if (IsDigit(c) || (c == u'.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      // Takes forms such as 12, 2., .5 and 1.5e-3; a leading sign is a separate symbol, handled by
      // Unary.
      const size_t begin = i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
      if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
        // An exponent needs at least one digit, so 1e and 1e+ are refused.
        if (j >= s.size() || !IsDigit(s[j])) throw Refused{};
        while (j < s.size() && IsDigit(s[j])) ++j;
        i = j;
      }
      if (i < s.size() && IsNameStart(s[i])) throw Refused{};  // 12abc
      lexeme = {Token::kNumber, std::u16string(s.substr(begin, i - begin))};
    } else {
      static constexpr std::u16string_view kTwo[] = {u"<=", u">=", u"<>", u"!=", u"==", u"||"};
      lexeme.kind = Token::kSymbol;
      // The two-character symbols are tried first; otherwise <= would fall apart into < and =.
      for (std::u16string_view two : kTwo) {
        if (s.substr(i, 2) == two) lexeme.text = two;
      }
      if (lexeme.text.empty()) {
        static constexpr std::u16string_view kOne = u"=<>+-*/%(),";
        if (kOne.find(c) == std::u16string_view::npos) throw Refused{};  // ';', '[', '?', ...
        lexeme.text = std::u16string(1, c);
      }
      i += lexeme.text.size();
    }
    out.push_back(std::move(lexeme));
  }
  out.push_back(Lexeme{});
  return out;
}

// Days from 1899-12-30 of a proleptic Gregorian date.
int64_t DaysFromEpoch(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // end of the counted year and one formula covers the month lengths.
  y -= m <= 2;
  // The 399 makes the division round down: January of year 0 counts as year -1 and belongs to era
  // -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1899-12-30 the era is 4 and doe is 109511: 584388 + 109511 - 719468 + 25569 = 0.
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}

// 'YYYY-MM-DD[ hh:mm:ss]' as a linear day number.
std::optional<double> ParseDate(std::u16string_view t) {
  auto number = [&](size_t at, size_t n) -> std::optional<int> {
    if (at + n > t.size()) return std::nullopt;
    int v = 0;
    for (size_t k = at; k < at + n; ++k) {
      if (!IsDigit(t[k])) return std::nullopt;
      v = v * 10 + (t[k] - u'0');
    }
    return v;
  };
  // Only these two lengths pass, which keeps the fixed positions read below within the text.
  if (t.size() != 10 && t.size() != 19) return std::nullopt;
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d || t[4] != u'-' || t[7] != u'-' || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  // February is listed with 29 days and corrected by the leap test: 2000-02-29 passes, 1900-02-29
  // does not.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  if (*d > kDays[*m - 1] || (*m == 2 && *d == 29 && !leap)) return std::nullopt;
  double seconds = 0;
  if (t.size() == 19) {
    const auto hh = number(11, 2), mm = number(14, 2), ss = number(17, 2);
    if (t[10] != u' ' || t[13] != u':' || t[16] != u':' || !hh || !mm || !ss || *hh > 23 || *mm > 59 || *ss > 59)
      return std::nullopt;
    seconds = *hh * 3600.0 + *mm * 60.0 + *ss;
  }
  // '1900-01-01 06:00:00' gives 2 + 21600 / 86400 = 2.25.
  return static_cast<double>(DaysFromEpoch(*y, *m, *d)) + seconds / 86400.0;
}

// One parsed operand: its SQL, and what kind of thing it is (for typing a compared literal).
struct Operand {
  std::string sql;
  // Points into the caller's field list, which must outlive the parse.
  const FieldColumn* field = nullptr;  // a bare field
  int literal = -1;                    // a bare literal: its index
};

class Parser {
 public:
  // `fields` and `out` are held by reference, and literals are written to `out` while parsing,
  // even if the clause is refused later.
  Parser(std::vector<Lexeme> lexemes, const std::vector<FieldColumn>& fields, Translation& out)
      : lexemes_(std::move(lexemes)), fields_(fields), out_(out) {}

  void Clause() {
    out_.sql = Or().sql;
    // Whatever the grammar could not use is left over here, such as the second < in a < b < c.
    if (Peek().kind != Token::kEnd) throw Refused{};
  }

 private:
  // Limits the recursion and with it the stack. A bracket level costs three, one each in Or, Not
  // and Unary; a repeated NOT or sign costs one.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > kMaxDepth) throw Refused{};
    }
    ~Depth() { --d_; }
    int& d_;
  };

  // Looking past the end gives the kEnd lexeme again, so callers need no bounds check.
  const Lexeme& Peek(size_t ahead = 0) const { return lexemes_[std::min(at_ + ahead, lexemes_.size() - 1)]; }
  bool IsKeyword(const Lexeme& l, std::u16string_view word) const {
    // Only unquoted names can be keywords, so a field named like one can still be reached in
    // double quotes.
    return l.kind == Token::kName && qm::EqualsNoCase(l.text, word);
  }
  bool TakeKeyword(std::u16string_view word) {
    if (!IsKeyword(Peek(), word)) return false;
    ++at_;
    return true;
  }
  bool TakeSymbol(std::u16string_view symbol) {
    if (Peek().kind != Token::kSymbol || Peek().text != symbol) return false;
    ++at_;
    return true;
  }
  void Expect(std::u16string_view symbol) {
    if (!TakeSymbol(symbol)) throw Refused{};
  }

  // Chains group to the left: a OR b OR c becomes ((a OR b) OR c). The brackets written at each
  // level fix this parser's grouping, whatever precedence SQLite would apply.
  Operand Or() {
    Depth depth(depth_);
    Operand left = And();
    while (TakeKeyword(u"OR")) left = Plain("(" + left.sql + " OR " + And().sql + ")");
    return left;
  }
  Operand And() {
    Operand left = Not();
    while (TakeKeyword(u"AND")) left = Plain("(" + left.sql + " AND " + Not().sql + ")");
    return left;
  }
  Operand Not() {
    Depth depth(depth_);
    // NOT takes the whole predicate after it: NOT a = 1 becomes (NOT (a = ?1)).
    if (TakeKeyword(u"NOT")) return Plain("(NOT " + Not().sql + ")");
    return Predicate();
  }

  Operand Predicate() {
    Operand left = Sum();
    const Lexeme& next = Peek();
    if (next.kind == Token::kSymbol) {
      static constexpr std::u16string_view kCompare[] = {u"=", u"==", u"<>", u"!=", u"<", u"<=", u">", u">="};
      for (std::u16string_view op : kCompare) {
        if (next.text != op) continue;
        ++at_;
        Operand right = Sum();
        // Must run before the operands are merged, because Plain drops the marks of a bare field
        // and a bare literal.
        TypeLiteral(left, right);
        return Plain("(" + left.sql + " " + qm::Utf16ToUtf8(op) + " " + right.sql + ")");
      }
      // Another symbol, such as a closing bracket or a comma, belongs to the caller and is not
      // consumed.
      return left;
    }
    if (TakeKeyword(u"IS")) {
      const bool negated = TakeKeyword(u"NOT");
      if (!TakeKeyword(u"NULL")) throw Refused{};
      return Plain("(" + left.sql + (negated ? " IS NOT NULL)" : " IS NULL)"));
    }
    // A NOT at this place must be followed by IN, BETWEEN or LIKE; the check at the end refuses it
    // otherwise.
    const bool negated = TakeKeyword(u"NOT");
    const std::string no = negated ? " NOT" : "";
    if (TakeKeyword(u"IN")) {
      Expect(u"(");
      std::string list;
      do {
        Operand item = Sum();
        TypeLiteral(left, item);
        list += (list.empty() ? "" : ", ") + item.sql;
      } while (TakeSymbol(u","));
      Expect(u")");
      return Plain("(" + left.sql + no + " IN (" + list + "))");
    }
    if (TakeKeyword(u"BETWEEN")) {
      Operand low = Sum();
      // The bounds are parsed as Sum, which stops before AND, so this AND is not mistaken for the
      // logical operator.
      if (!TakeKeyword(u"AND")) throw Refused{};
      Operand high = Sum();
      TypeLiteral(left, low);
      TypeLiteral(left, high);
      return Plain("(" + left.sql + no + " BETWEEN " + low.sql + " AND " + high.sql + ")");
    }
    if (TakeKeyword(u"LIKE")) {
      Operand pattern = Sum();
      std::string sql = "(" + left.sql + no + " LIKE " + pattern.sql;
      if (TakeKeyword(u"ESCAPE")) sql += " ESCAPE " + Sum().sql;
      return Plain(sql + ")");
    }
    if (negated) throw Refused{};
    return left;
  }

  Operand Sum() {
    Operand left = Term();
    for (;;) {
      std::string op;
      if (TakeSymbol(u"+")) op = "+";
      else if (TakeSymbol(u"-")) op = "-";
      else if (TakeSymbol(u"||")) op = "||";
      else return left;
      // Here || shares the level of + and -, whereas SQLite binds it tighter than *. The brackets
      // carry the grouping over: a || b * 2 becomes (a || (b * ?1)).
      left = Plain("(" + left.sql + " " + op + " " + Term().sql + ")");
    }
  }
  Operand Term() {
    Operand left = Unary();
    for (;;) {
      std::string op;
      if (TakeSymbol(u"*")) op = "*";
      else if (TakeSymbol(u"/")) op = "/";
      else if (TakeSymbol(u"%")) op = "%";
      else return left;
      left = Plain("(" + left.sql + " " + op + " " + Unary().sql + ")");
    }
  }
  Operand Unary() {
    Depth depth(depth_);
    if (TakeSymbol(u"-")) return Plain("(-" + Unary().sql + ")");
    if (TakeSymbol(u"+")) return Plain("(+" + Unary().sql + ")");
    return Primary();
  }

  Operand Primary() {
    const Lexeme lexeme = Peek();
    switch (lexeme.kind) {
      case Token::kNumber: {
        ++at_;
        return Bind(NumberLiteral(lexeme.text));
      }
      case Token::kText: {
        ++at_;
        Literal text;
        text.kind = Literal::kText;
        text.text = lexeme.text;
        return Bind(std::move(text));
      }
      case Token::kQuotedName:
        ++at_;
        return FieldOperand(lexeme.text);
      case Token::kName: {
        // DATE is special only directly before a text: DATE '1900-01-01' binds the number 2, while
        // DATE = 2 reads a field of that name.
        if (IsKeyword(lexeme, u"DATE") && Peek(1).kind == Token::kText) {
          at_ += 2;
          const std::optional<double> day = ParseDate(lexemes_[at_ - 1].text);
          if (!day) throw Refused{};
          Literal date;
          date.kind = Literal::kReal;
          date.real = *day;
          return Bind(std::move(date));
        }
        ++at_;
        // Only an unquoted name can start a call; a quoted one is looked up as a field.
        if (TakeSymbol(u"(")) return Call(lexeme.text);
        return FieldOperand(lexeme.text);
      }
      case Token::kSymbol:
        if (TakeSymbol(u"(")) {
          Operand inner = Or();
          Expect(u")");
          // The operand keeps its field or literal mark, so a bracketed bare field or literal is
          // still typed in a comparison.
          inner.sql = "(" + inner.sql + ")";
          return inner;
        }
        throw Refused{};
      case Token::kEnd:
        break;
    }
    throw Refused{};
  }

  Operand Call(std::u16string_view name) {
    std::string upper = qm::Utf16ToUtf8(name);
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    bool known = false;
    // The comparison is exact against the upper-cased name, and that upper-case form is also what
    // enters the SQL.
    for (const std::string& allowed : AllowedFunctions()) known |= allowed == upper;
    if (!known) throw Refused{};
    std::string arguments;
    if (!TakeSymbol(u")")) {
      // Each argument is a full expression, so comparisons and nested calls may stand in it.
      do arguments += (arguments.empty() ? "" : ", ") + Or().sql;
      while (TakeSymbol(u","));
      Expect(u")");
    }
    return Plain(upper + "(" + arguments + ")");
  }

  // The first field whose name matches without regard to case wins; the SQL receives the field's
  // own expression, not the spelling in the clause.
  Operand FieldOperand(std::u16string_view name) {
    for (const FieldColumn& field : fields_) {
      if (qm::EqualsNoCase(field.name, name)) {
        Operand operand;
        operand.sql = field.sql;
        operand.field = &field;
        return operand;
      }
    }
    throw Refused{};  // an unknown name
  }

  static Literal NumberLiteral(const std::u16string& digits) {
    const std::string text = qm::Utf16ToUtf8(digits);
    Literal literal;
    const bool integral = text.find_first_of(".eE") == std::string::npos;
    if (integral) {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), literal.integer);
      // An integer too large for literal.integer falls through and is read as a real.
      if (error == std::errc() && end == text.data() + text.size()) return literal;
    }
    literal.kind = Literal::kReal;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), literal.real);
    if (end != text.data() + text.size()) throw Refused{};
    if (error == std::errc::result_out_of_range) literal.real = HUGE_VAL;
    return literal;
  }

  // A literal compared with a single field is rounded to float; a text compared with a date
  // field is read as a date, and refused when it is none.
  void TypeLiteral(const Operand& a, const Operand& b) {
    // Either side may be the field. The literal stays as written unless one operand is a bare
    // field and the other a bare literal.
    const Operand* field = a.field ? &a : (b.field ? &b : nullptr);
    const Operand* literal = a.literal >= 0 ? &a : (b.literal >= 0 ? &b : nullptr);
    if (!field || !literal) return;
    // Changing the literal after it was bound is possible because the SQL holds only its number,
    // not its value.
    Literal& value = out_.literals[static_cast<size_t>(literal->literal)];
    if (field->field->type == kFieldTypeSingle && value.kind != Literal::kText) {
      const double d = value.kind == Literal::kInteger ? static_cast<double>(value.integer) : value.real;
      value.kind = Literal::kReal;
      // 0.1 becomes 0.10000000149011612, the value a stored float 0.1 widens to; without this, an
      // equality test would miss it.
      value.real = static_cast<double>(static_cast<float>(d));
    } else if (field->field->type == kFieldTypeDate && value.kind == Literal::kText) {
      const std::optional<double> day = ParseDate(value.text);
      if (!day) throw Refused{};
      value.kind = Literal::kReal;
      value.real = *day;
    }
  }

  Operand Bind(Literal literal) {
    out_.literals.push_back(std::move(literal));
    Operand operand;
    operand.literal = static_cast<int>(out_.literals.size()) - 1;
    // Parameters count from 1 and literal indices from 0: literals[0] is ?1.
    operand.sql = "?" + std::to_string(out_.literals.size());
    return operand;
  }
  static Operand Plain(std::string sql) {
    Operand operand;
    operand.sql = std::move(sql);
    return operand;
  }

  std::vector<Lexeme> lexemes_;
  const std::vector<FieldColumn>& fields_;
  Translation& out_;
  size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

const std::vector<std::string>& AllowedFunctions() {
  // Built once, on the first call; later calls return the same list.
  static const std::vector<std::string> names = [] {
    // The scalar functions of SqlQuery: no aggregates, and no date functions, which would read
    // the stored day numbers as Julian days.
    std::vector<std::string> out;
    // The range depends on the order of the function codes: those from kSqlFunctionDate on are
    // left out, and codes without a name are skipped.
    for (LONG code = storekit::kSqlFunctionAbs; code < storekit::kSqlFunctionDate; ++code) {
      qm::String name;
      if (storekit::SqlQuery::GetFunctionName(code, name)) out.push_back(qm::Utf16ToUtf8(name.view()));
    }
    return out;
  }();
  return names;
}

HRESULT Translate(std::u16string_view clause, const std::vector<FieldColumn>& fields, Translation& out) {
  out = Translation{};
  try {
    if (clause.size() > kMaxClauseLength) return E_INVALIDARG;
    std::vector<Lexeme> lexemes = Tokenize(clause);
    if (lexemes.size() == 1) {
      // A blank clause holds only the end lexeme and becomes a condition that is true for every
      // row.
      out.sql = "1";
      return S_OK;
    }
    Parser parser(std::move(lexemes), fields, out);
    parser.Clause();
    return S_OK;
  } catch (const Refused&) {
    // The parser may already have stored literals, so the partial result is cleared.
    out = Translation{};
    return E_INVALIDARG;
  } catch (const std::bad_alloc&) {
    out = Translation{};
    return E_OUTOFMEMORY;
  }
}

double DayNumberOfDate(double ole_date) {
  // Written as a negation so that NaN, like zero and positive dates, comes back unchanged.
  if (!(ole_date < 0)) return ole_date;
  const double day = std::trunc(ole_date);
  // For -1.25 the day is -1 and the result 2 * -1 + 1.25 = -0.75.
  return 2 * day - ole_date;  // the day counts down, its time of day up
}

double DateOfDayNumber(double day_number) {
  if (!(day_number < 0)) return day_number;
  // Rounding down keeps the time of day positive: -0.75 is day -1 plus 0.25, which gives back -1 -
  // 0.25 = -1.25.
  const double day = std::floor(day_number);
  const double time = day_number - day;
  return day - time;
}

}  // namespace platform::where
