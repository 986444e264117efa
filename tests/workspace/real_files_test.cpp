// The workspace's queries on real files written by others: names, dimensions, attribute
// values and variable values agree with what netCDF-C's ncdump prints for them.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "list_helpers.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// ---- what ncdump prints ----------------------------------------------------------------------

struct CdlAttribute {
  // Names are stored with their CDL escapes removed, so they compare directly with what the
  // workspace returns.
  std::string name;
  std::string type;   // "char", "string", "byte" ... or a user-defined type's name
  std::string value;  // as printed, without the closing " ;"
};

// `dims` is empty for a scalar, and its names lead to lengths only through `CdlHeader::dims`.
// `atts` stays empty until ParseHeader has read the whole text.
struct CdlVariable {
  std::string type;
  std::string name;
  std::vector<std::string> dims;
  std::vector<CdlAttribute> atts;
};

// Holds the root group only, in the order ncdump prints it. An unlimited dimension carries its
// current length.
struct CdlHeader {
  std::vector<std::pair<std::string, size_t>> dims;
  std::vector<CdlVariable> vars;
  std::vector<CdlAttribute> globals;
};

// Makes one shell word of any text. An inner quote closes the word, is added escaped, and the word
// opens again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// An environment variable that is set but empty counts as unset. The result goes into command
// lines without Quote.
std::string Ncdump() {
  const char* named = std::getenv("NIMBARA_NCDUMP");
  return named && *named ? named : "ncdump";
}

// A CDL name with its escapes removed.
std::string Unescape(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Steps onto the escaped character so that it is taken literally, even if it is itself a
    // backslash. A lone backslash at the very end has nothing to escape and is kept.
    if (name[i] == '\\' && i + 1 < name.size()) ++i;
    out += name[i];
  }
  return out;
}

// Position of the first `c` in `text` that is not escaped by a backslash.
size_t FindUnescaped(std::string_view text, char c) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skips the escaped character too, so in `a\:b:c` a search for ':' stops at the second one.
      ++i;
    } else if (text[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Trailing blanks go first, because the " ;" is only recognised at the very end: "1, 2 ; " becomes
// "1, 2". A text without the terminator is only stripped of its blanks.
std::string TrimStatement(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, " ;") == 0) text.resize(text.size() - 2);
  return text;
}

// Recovers the type that ncdump leaves out of an attribute statement from the way the first value
// is written. Looking at the first value is enough, since all values of an attribute share one
// type.
std::string InferredType(const std::string& value) {
  if (!value.empty() && value[0] == '"') return "char";
  std::string first = value.substr(0, value.find(','));
  for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto ends = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return first.size() >= n && first.compare(first.size() - n, n, suffix) == 0;
  };
  // The order matters, longer suffixes before the shorter ones they end in: "5ULL" also ends in
  // "LL", "5UB" in "B" and "5US" in "S".
  if (ends("ULL")) return "uint64";
  if (ends("LL")) return "int64";
  if (ends("UB")) return "ubyte";
  if (ends("US")) return "ushort";
  if (ends("U")) return "uint";
  if (ends("B")) return "byte";
  if (ends("S")) return "short";
  if (ends("F")) return "float";
  // Only values without a suffix get here. "1.e+20" and "NaN" are doubles, "100" falls through to
  // int.
  if (first.find_first_of(".E") != std::string::npos || first.find("NAN") != std::string::npos ||
      first.find("INFINITY") != std::string::npos)
    return "double";
  return "int";
}

// One attribute statement: "[TYPE ]VAR:ATT = VALUE" of a variable (ncdump may put a blank
// before the ':' of a variable named like a keyword) or "[TYPE ]:ATT = VALUE" of the file.
CdlAttribute ParseAttribute(const std::string& statement, bool global, std::string* variable) {
  const size_t equals = statement.find(" = ");
  const std::string left = statement.substr(0, equals);
  CdlAttribute att;
  att.value = TrimStatement(statement.substr(equals + 3));
  // A colon inside a name is escaped, so the first unescaped one separates the owner from the
  // attribute name.
  const size_t colon = FindUnescaped(left, ':');
  att.name = Unescape(left.substr(colon + 1));
  std::string owner = left.substr(0, colon);
  while (!owner.empty() && owner.back() == ' ') owner.pop_back();
  // A blank within a name is escaped, so an unescaped one ends a type: "string v" is type string,
  // variable v. The trailing blanks must be gone by now, or "byte :units" of a variable named byte
  // would be read as a type with no variable.
  const size_t blank = FindUnescaped(owner, ' ');
  if (global) {
    // A file attribute has no owner, so whatever stands before the colon is its type.
    att.type = owner.empty() ? InferredType(att.value) : owner;
    variable->clear();
  } else if (blank != std::string::npos) {
    att.type = owner.substr(0, blank);
    *variable = Unescape(owner.substr(blank + 1));
  } else {
    att.type = InferredType(att.value);
    *variable = Unescape(owner);
  }
  return att;
}

// Reads line by line and tells statements apart by the current section and the number of leading
// tabs. The branches test three tabs before two and two before one, because a line with three tabs
// also starts with one. Attribute statements are only collected in the loop and are parsed after
// it.
CdlHeader ParseHeader(const std::string& text) {
  CdlHeader header;
  enum { kNone, kDims, kVars } section = kNone;
  bool globals = false;
  std::vector<std::pair<std::string, bool>> statements;  // attribute statements, continuation lines joined
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("group:", 0) == 0 || line.rfind("data:", 0) == 0) break;  // only the root group
    if (line == "dimensions:") {
      section = kDims;
    } else if (line == "variables:") {
      section = kVars;
    } else if (line.rfind("types:", 0) == 0) {
      // No branch below takes lines while the section is kNone, so type definitions are passed
      // over.
      section = kNone;
    } else if (line == "// global attributes:") {
      section = kVars;
      // From here on, lines with two tabs are attributes of the file, and lines with one tab are
      // no longer read as declarations.
      globals = true;
    } else if (line.rfind("\t\t\t", 0) == 0 && !statements.empty()) {
      // The blank replaces the line break and its tabs: "1, 2," followed by "3, 4 ;" becomes "1,
      // 2, 3, 4 ;".
      statements.back().first += " " + line.substr(line.find_first_not_of('\t'));
    } else if (section == kDims && line.rfind("\t", 0) == 0) {
      const size_t equals = line.find(" = ");
      // The count leaves out the leading tab: in "\ttime = 4 ;" the " = " is at 5, so four
      // characters from position 1 give "time".
      const std::string name = Unescape(line.substr(1, equals - 1));
      const std::string rest = line.substr(equals + 3);
      size_t length = 0;
      if (rest.rfind("UNLIMITED", 0) == 0) {
        const size_t open = rest.find("// (");
        // The current length is in the remark after the keyword: "UNLIMITED ; // (12 currently)"
        // gives 12. std::stoul stops at the first character that is not a digit.
        length = open == std::string::npos ? 0 : std::stoul(rest.substr(open + 4));
      } else {
        length = std::stoul(rest);
      }
      header.dims.emplace_back(name, length);
    } else if (section == kVars && line.rfind("\t\t", 0) == 0) {
      statements.emplace_back(line.substr(2), globals);
    } else if (section == kVars && !globals && line.rfind("\t", 0) == 0) {
      CdlVariable var;
      const std::string decl = TrimStatement(line.substr(1));
      const size_t blank = decl.find(' ');
      // "float t(time, lat)" splits at its first blank into the type "float" and the rest "t(time,
      // lat)".
      var.type = decl.substr(0, blank);
      std::string rest = decl.substr(blank + 1);
      const size_t open = FindUnescaped(rest, '(');
      // A scalar is printed without parentheses and keeps an empty dimension list.
      if (open != std::string::npos) {
        std::string dims = rest.substr(open + 1, rest.rfind(')') - open - 1);
        size_t pos = 0;
        // The last name has no comma after it, so the end of the text acts as one, and `pos` then
        // moves past the end and stops the loop. With "time, lat" `pos` runs 0, 6, 11 against a
        // size of 9.
        while (pos <= dims.size()) {
          size_t comma = dims.find(", ", pos);
          if (comma == std::string::npos) comma = dims.size();
          var.dims.push_back(Unescape(dims.substr(pos, comma - pos)));
          pos = comma + 2;
        }
        rest = rest.substr(0, open);
      }
      var.name = Unescape(rest);
      header.vars.push_back(var);
    }
  }
  // Done after the loop because a continuation line can still lengthen the latest statement while
  // lines are being read. Each variable attribute is then joined to its variable by the unescaped
  // name.
  for (const auto& [statement, global] : statements) {
    std::string var;
    CdlAttribute att = ParseAttribute(statement, global, &var);
    if (global) {
      header.globals.push_back(att);
    } else {
      for (auto& v : header.vars)
        if (v.name == var) v.atts.push_back(att);
    }
  }
  return header;
}

// The quoted pieces of a printed text value, escapes resolved and joined.
std::vector<std::string> QuotedPieces(const std::string& value) {
  std::vector<std::string> pieces;
  for (size_t i = 0; i < value.size(); ++i) {
    // Whatever stands between the quoted pieces, such as commas and blanks, is dropped.
    if (value[i] != '"') continue;
    std::string piece;
    for (++i; i < value.size() && value[i] != '"'; ++i) {
      if (value[i] != '\\' || i + 1 >= value.size()) {
        piece += value[i];
        continue;
      }
      const char e = value[++i];
      switch (e) {
        case 'n':
          piece += '\n';
          break;
        case 't':
          piece += '\t';
          break;
        case 'r':
          piece += '\r';
          break;
        case 'b':
          piece += '\b';
          break;
        case 'f':
          piece += '\f';
          break;
        case 'v':
          piece += '\v';
          break;
        case 'a':
          piece += '\a';
          break;
        default:
          // Reads up to three octal digits, the first being the one already in `e`: \101 gives 65,
          // the letter A.
          if (e >= '0' && e <= '7') {
            int code = 0;
            int digits = 0;
            for (; digits < 3 && i < value.size() && value[i] >= '0' && value[i] <= '7'; ++digits, ++i)
              code = code * 8 + (value[i] - '0');
            // The digit loop ends one past the last digit and the enclosing loop advances once
            // more, so without this step the next character would be lost.
            --i;
            piece += static_cast<char>(code);
          } else {
            // Any other escaped character stands for itself, which covers the quote and the
            // backslash.
            piece += e;
          }
      }
    }
    // An empty pair of quotes still adds a piece, so an empty string differs from no string at
    // all.
    pieces.push_back(piece);
  }
  return pieces;
}

// Runs of separators yield no empty tokens. Type suffixes and the "_" of a fill value stay in the
// tokens for the callers to interpret.
std::vector<std::string> NumberTokens(const std::string& value) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : value) {
    if (c == ',' || c == ' ' || c == '\n' || c == '\t') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// A printed number as a double (type suffixes dropped; NaN and infinities by name).
double TokenValue(std::string token) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::string body = negative ? token.substr(1) : token;
  // Names are tested before the trailing letters are removed. Otherwise "NaN" would be stripped to
  // nothing and strtod would return 0. Matching the start only also accepts the float form "NaNf".
  if (body.rfind("NaN", 0) == 0) return std::nan("");
  if (body.rfind("Infinity", 0) == 0)
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  while (!token.empty() && std::isalpha(static_cast<unsigned char>(token.back()))) token.pop_back();
  return std::strtod(token.c_str(), nullptr);
}

// Removes the type suffix but leaves the number as text, "123LL" to "123". 64-bit integers are
// parsed from this directly, because a double holds integers exactly only up to 2^53.
std::string Digits(std::string token) {
  while (!token.empty() && std::isalpha(static_cast<unsigned char>(token.back()))) token.pop_back();
  return token;
}

// Also decides what counts as user-defined: CheckAttribute takes a type name that is not listed
// here for one.
const std::map<std::string, int> kTypeIds = {
    {"byte", NC_BYTE},   {"char", NC_CHAR},     {"short", NC_SHORT},   {"int", NC_INT},
    {"float", NC_FLOAT}, {"double", NC_DOUBLE}, {"ubyte", NC_UBYTE},   {"ushort", NC_USHORT},
    {"uint", NC_UINT},   {"int64", NC_INT64},   {"uint64", NC_UINT64}, {"string", NC_STRING},
};

// False for user-defined types as well, since they are not in the map.
bool IsNumericType(const std::string& type) { return kTypeIds.count(type) && type != "char" && type != "string"; }

// The printed data of each variable: " NAME = v, v, ... ;" statements after "data:", a
// statement running over as many lines as it needs.
std::map<std::string, std::vector<std::string>> ParseData(const std::string& text) {
  std::map<std::string, std::vector<std::string>> data;
  // Without a data section the map stays empty. The 7 added below is the length of the marker with
  // both of its line breaks.
  const size_t start = text.find("\ndata:\n");
  if (start == std::string::npos) return data;
  std::istringstream in(text.substr(start + 7));
  std::string line, name, values;
  bool open = false;
  while (std::getline(in, line)) {
    if (!open) {
      // Looks for " =" without a blank after it, since the values may begin on the next line. A
      // statement starts with exactly one blank, so more deeply indented lines are skipped while
      // no statement is open.
      const size_t equals = line.find(" =");
      if (line.size() < 2 || line[0] != ' ' || line[1] == ' ' || equals == std::string::npos) continue;
      name = Unescape(line.substr(1, equals - 1));
      values.clear();
      line = line.substr(equals + 2);
      open = true;
    }
    values += " " + line;
    std::string trimmed = values;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // The statement is complete only when the joined text ends in " ;", until then the following
    // lines are added to it.
    if (trimmed.size() >= 2 && trimmed.compare(trimmed.size() - 2, 2, " ;") == 0) {
      data[name] = NumberTokens(trimmed.substr(0, trimmed.size() - 2));
      open = false;
    }
  }
  return data;
}

// ---- the comparison ------------------------------------------------------------------------

// Names that the single-name operations cannot reach: a variable text is cut at its first
// blank, tab or '='.
bool CutByLookups(const std::string& name) { return name.find_first_of(" \t=") != std::string::npos; }

// Works on a copy, so the caller's list keeps the order of the header. The comparison is by bytes:
// "Z" comes before "a".
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// True if converting to UTF-16 and back returns the same bytes. Text attributes can hold other
// bytes, and those cannot be compared through a string result.
bool ValidUtf8(const std::string& text) { return qm::Utf16ToUtf8(qm::Utf8ToUtf16(text)) == text; }

// Compares one value with its printed token, in the precision of its type. A failing ASSERT here
// leaves only this function, and the caller goes on to its next value.
void CheckNumber(const qm::Variant& got, const std::string& token, const std::string& type) {
  if (type == "int64") {
    ASSERT_EQ(got.vt, VT_I8);
    EXPECT_EQ(got.llVal, std::strtoll(Digits(token).c_str(), nullptr, 10)) << token;
  } else if (type == "uint64") {
    ASSERT_EQ(got.vt, VT_UI8);
    EXPECT_EQ(got.ullVal, std::strtoull(Digits(token).c_str(), nullptr, 10)) << token;
  } else if (type == "float") {
    ASSERT_EQ(got.vt, VT_R4);
    // The token is narrowed to float before comparing, since the double nearest to a printed "0.1"
    // differs from the float 0.1 widened to double. NaN needs its own test because it is unequal
    // even to itself.
    const float expected = static_cast<float>(TokenValue(token));
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(got.fltVal)) << token;
    else
      EXPECT_EQ(got.fltVal, expected) << token;
  } else {
    // Takes double and the integers of up to 32 bits, all of which a double holds exactly. The
    // variant type is not checked here.
    const double expected = TokenValue(token);
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(AsDouble(got))) << token;
    else
      EXPECT_EQ(AsDouble(got), expected) << token;
  }
}

// Checks the type, then the whole array, then the single value at index 0. An empty `variable`
// means an attribute of the file. `case_unique` tells whether the result of GetAttributeValue may
// be compared.
void CheckAttribute(INetCDFWorkspace* ws, INetCDFWorkspaceImpl* impl, const std::string& variable,
                    const CdlAttribute& att, bool case_unique) {
  SCOPED_TRACE(variable + ":" + att.name);
  const qm::BString var = Bstr(variable);
  const qm::BString name = Bstr(att.name);
  LONG type = -1;
  ASSERT_EQ(impl->GetAttributeType(var.get(), name.get(), &type), S_OK);
  const auto known = kTypeIds.find(att.type);
  // For a user-defined type only the range of the type id is checked, its values are not compared.
  if (known == kTypeIds.end()) {
    EXPECT_GE(type, NC_FIRSTUSERTYPEID);
    return;
  }
  EXPECT_EQ(type, known->second);

  ComPtr<IVariantArray> array;
  ASSERT_EQ(impl->GetAttributeValues(var.get(), name.get(), array.put()), S_OK);
  const std::vector<qm::Variant> values = Values(array.get());
  qm::Variant first;
  // The status is kept rather than asserted, because it counts only if `case_unique` holds and,
  // for text, if there is text to compare.
  const HRESULT first_hr = ws->GetAttributeValue(var.get(), name.get(), 0, &first);

  if (att.type == "char" || att.type == "string") {
    // ncdump may print one char attribute as several quoted pieces, so these are joined. For the
    // string type each piece is a separate value and only the first is compared.
    const std::vector<std::string> pieces = QuotedPieces(att.value);
    std::string expected;
    if (att.type == "char") {
      for (const std::string& p : pieces) expected += p;
    } else if (!pieces.empty()) {
      expected = pieces[0];
    }
    // The expected text ends at the first NUL: "ab\000c" leaves "ab". Without a NUL, find returns
    // npos and the text stays whole.
    expected = expected.substr(0, expected.find('\0'));
    if (att.type == "char") {
      // A char attribute arrives as one element per byte, so this comparison works for bytes that
      // are not valid UTF-8 too.
      ASSERT_EQ(values.size(), expected.size());
      for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].bVal, static_cast<uint8_t>(expected[i]));
    }
    if (case_unique && !expected.empty() && ValidUtf8(expected)) {
      ASSERT_EQ(first_hr, S_OK);
      EXPECT_EQ(Text(first), expected);
    }
    return;
  }
  const std::vector<std::string> tokens = NumberTokens(att.value);
  ASSERT_EQ(values.size(), tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) CheckNumber(values[i], tokens[i], att.type);
  if (case_unique) {
    ASSERT_EQ(first_hr, S_OK);
    CheckNumber(first, tokens[0], att.type);
  }
}

// The attribute itself is among those counted, hence 1. With "Units" and "units" on one variable
// the count is 2 and both are reported as not unique.
bool CaseUnique(const std::vector<CdlAttribute>& atts, const std::string& name) {
  return std::count_if(atts.begin(), atts.end(), [&](const CdlAttribute& a) {
           return qm::EqualsNoCase(qm::Utf8ToUtf16(a.name), qm::Utf8ToUtf16(name));
         }) == 1;
}

// The name must match in case. The pointer refers into `var.atts`, so it lasts only as long as
// that vector is left unchanged.
const CdlAttribute* FindAttribute(const CdlVariable& var, const char* name) {
  for (const auto& att : var.atts)
    if (att.name == name) return &att;
  return nullptr;
}

double DefaultFill(const std::string& type) {
  if (type == "byte") return NC_FILL_BYTE;
  if (type == "ubyte") return NC_FILL_UBYTE;
  if (type == "short") return NC_FILL_SHORT;
  if (type == "ushort") return NC_FILL_USHORT;
  if (type == "int") return NC_FILL_INT;
  if (type == "uint") return NC_FILL_UINT;
  if (type == "float") return NC_FILL_FLOAT;
  return NC_FILL_DOUBLE;
}

// Keeps the ncdump output and the comparison small. A variable of exactly this size is still
// compared, one of 100 x 200 x 20 = 400000 values is skipped.
constexpr uint64_t kMostValuesCompared = 300000;

// Values of the plain numeric variables through GetVariableValues; of packed ones, which it
// unpacks, as stored through ReadHyperslab.
void CheckValues(IWorkspaceConnection* connection, const fs::path& file, const CdlHeader& header) {
  auto ws = QueryAs<INetCDFWorkspace>(connection);
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection);
  std::map<std::string, size_t> lengths(header.dims.begin(), header.dims.end());
  std::vector<const CdlVariable*> compared;
  std::string list;
  for (const auto& var : header.vars) {
    // A comma separates the names given to -v, so a name containing one cannot be requested.
    if (!IsNumericType(var.type) || CutByLookups(var.name) || var.name.find(',') != std::string::npos) continue;
    // Starting from 1 gives a scalar its single value. A dimension of length 0 makes the product
    // 0, and the variable is still compared, as having no values.
    uint64_t n = 1;
    for (const auto& d : var.dims) n *= lengths[d];
    if (n > kMostValuesCompared) continue;
    compared.push_back(&var);
    list += (list.empty() ? "" : ",") + var.name;
  }
  if (compared.empty()) return;
  int code = 0;
  // One run prints all chosen variables. 9 significant digits for float and 17 for double are
  // enough to get the identical binary value back from the text.
  const auto data = ParseData(RunCommand(Ncdump() + " -p 9,17 -v " + Quote(list) + " " + Quote(file.string()), &code));
  ASSERT_EQ(code, 0);
  for (const CdlVariable* var : compared) {
    SCOPED_TRACE(var->name);
    const auto printed = data.find(var->name);
    // A variable without printed data gets no tokens, so the size check below then demands that
    // the workspace returns no values either.
    const std::vector<std::string> tokens = printed == data.end() ? std::vector<std::string>{} : printed->second;
    const bool packed = FindAttribute(*var, "scale_factor") || FindAttribute(*var, "add_offset");
    std::vector<qm::Variant> values;
    const qm::BString name = Bstr(var->name);
    if (packed) {
      // Reads the full extent: dimensions of 4 and 3 give start {0, 0} and count {4, 3}.
      std::vector<LONG> start(var->dims.size(), 0), count;
      for (const auto& d : var->dims) count.push_back(static_cast<LONG>(lengths[d]));
      ComPtr<IVariantArray> array;
      ASSERT_EQ(impl->ReadHyperslab(name.get(), start.data(), count.data(), array.put()), S_OK);
      values = Values(array.get());
    } else {
      ComPtr<IVariantArray> array;
      ASSERT_EQ(ws->GetVariableValues(name.get(), array.put()), S_OK);
      values = Values(array.get());
    }
    ASSERT_EQ(values.size(), tokens.size());
    const CdlAttribute* fill = FindAttribute(*var, "_FillValue");
    const std::string fill_token = fill ? NumberTokens(fill->value)[0] : "";
    qm::Variant missing, fill_value;
    VARIANT_BOOL valid1, valid2;
    impl->GetMissingValues(name.get(), &missing, &fill_value, &valid1, &valid2);
    for (size_t i = 0; i < tokens.size(); ++i) {
      SCOPED_TRACE(i);
      std::string token = tokens[i];
      // ncdump prints "_" for an element equal to the fill value. The number comes from the
      // variable's own _FillValue, or from the type's default if it has none.
      if (token == "_") {
        if (fill) {
          token = fill_token;
        } else {
          std::ostringstream text;
          // 17 digits let the double survive being written as text and parsed again; the stream's
          // default of 6 would not.
          text.precision(17);
          text << DefaultFill(var->type);
          token = text.str();
        }
      }
      qm::Variant got = values[i];
      if (packed) {
        // The raw read holds bytes and chars as VT_I1 and a uint's bits in a VT_I4.
        if (var->type == "uint") got = qm::Variant::UI4(static_cast<uint32_t>(got.lVal));
        EXPECT_EQ(AsDouble(got), TokenValue(token));
        continue;
      }
      // A NaN is handed out as the first no-data value.
      if (std::isnan(TokenValue(token)) && !std::isnan(AsDouble(got))) {
        // Only reached when the token is NaN and the workspace returned a number. If both are NaN,
        // CheckNumber accepts them.
        EXPECT_EQ(AsDouble(got), AsDouble(missing));
        continue;
      }
      CheckNumber(got, token, var->type);
    }
  }
}

// Takes the header from ncdump, opens the same file in the workspace, and compares name lists,
// attributes, sizes and dimensions before the values. The ncdump run must succeed first, since
// every expectation is built from it.
void CheckAgainstNcdump(const fs::path& file) {
  int code = 0;
  const CdlHeader header = ParseHeader(RunCommand(Ncdump() + " -h " + Quote(file.string()), &code));
  ASSERT_EQ(code, 0);
  // Guards against an empty comparison: if the output were not understood, most loops below would
  // have nothing to check.
  ASSERT_FALSE(header.vars.empty() && header.dims.empty()) << "nothing read from ncdump";
  auto connection = Connected(file);
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  ASSERT_TRUE(ws && impl);

  std::vector<std::string> var_names, dim_names, global_names;
  for (const auto& v : header.vars) var_names.push_back(v.name);
  for (const auto& d : header.dims) dim_names.push_back(d.first);
  for (const auto& a : header.globals) global_names.push_back(a.name);
  ComPtr<IStringArray> list;
  ASSERT_EQ(ws->GetVariableNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(var_names));
  ASSERT_EQ(ws->GetDimensionNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(dim_names));
  ASSERT_EQ(ws->GetAttributeNames(nullptr, list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(global_names));
  LONG count = -1;
  EXPECT_EQ(impl->GetAttributeCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, static_cast<LONG>(header.globals.size()));
  for (const auto& att : header.globals) CheckAttribute(ws.get(), impl.get(), "", att, true);

  std::map<std::string, size_t> lengths(header.dims.begin(), header.dims.end());
  for (const auto& [name, length] : header.dims) {
    SCOPED_TRACE(name);
    ULONG size = 0;
    // The temporary string lives until the end of the full expression, so its pointer is valid for
    // the whole call.
    EXPECT_EQ(ws->GetSize(Bstr(name).get(), &size), S_OK);
    EXPECT_EQ(size, length);
  }
  for (const auto& var : header.vars) {
    SCOPED_TRACE(var.name);
    const qm::BString name = Bstr(var.name);
    if (CutByLookups(var.name)) {
      // Only the text before the blank is looked up: the name is its own dimension.
      ASSERT_EQ(ws->GetVariableDimensions(name.get(), list.put()), S_OK);
      EXPECT_EQ(Names(list.get()), std::vector<std::string>{var.name});
      continue;
    }
    ASSERT_EQ(ws->GetVariableDimensions(name.get(), list.put()), S_OK);
    std::vector<std::string> dims = var.dims;
    // Of a char variable with several dimensions only the first is expected: char s(n, len) lists
    // just n.
    if (var.type == "char" && dims.size() > 1) dims.resize(1);
    EXPECT_EQ(Names(list.get()), dims);
    uint64_t n = 1;
    // Multiplies all of `var.dims`, not the shortened list: char s(5, 80) lists one dimension but
    // has the size 400.
    for (const auto& d : var.dims) n *= lengths[d];
    // A name that is also a dimension's gives the dimension's length.
    if (const auto dim = lengths.find(var.name); dim != lengths.end()) n = dim->second;
    ULONG size = 0;
    EXPECT_EQ(ws->GetSize(name.get(), &size), S_OK);
    EXPECT_EQ(size, n);

    std::vector<std::string> att_names;
    for (const auto& a : var.atts) att_names.push_back(a.name);
    ASSERT_EQ(ws->GetAttributeNames(name.get(), list.put()), S_OK);
    EXPECT_EQ(Names(list.get()), Sorted(att_names));
    EXPECT_EQ(impl->GetAttributeCount(name.get(), &count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(var.atts.size()));
    for (const auto& att : var.atts)
      CheckAttribute(ws.get(), impl.get(), var.name, att, CaseUnique(var.atts, att.name));
  }
  CheckValues(connection.get(), file, header);
}

// ---- the files -----------------------------------------------------------------------------

class RealFile : public ::testing::TestWithParam<const char*> {};

// A .nc file is compared as it is, a .cdl text is first built into a temporary file with ncgen.
TEST_P(RealFile, AgreesWithNcdump) {
  NIMBARA_REQUIRE_TESTDATA(source, GetParam());
  if (source.extension() != ".cdl") {
    CheckAgainstNcdump(source);
    return;
  }
  // Has to outlive the final comparison, which reads the file built inside it.
  TempDir dir;
  const fs::path out = dir / (source.stem().string() + ".nc");
  // Most texts build as netCDF-4; a few only in the classic formats.
  int code = -1;
  // Tries the kinds in turn and stops at the first that builds. The empty entry passes no -k and
  // leaves the choice to ncgen. Only the exit code of the last attempt is asserted.
  for (const char* kind : {"nc4", "nc3", ""}) {
    const std::string option = *kind ? std::string(" -k ") + kind : "";
    const char* ncgen = std::getenv("NIMBARA_NCGEN");
    RunCommand(std::string(ncgen && *ncgen ? ncgen : "ncgen") + option + " -o " + Quote(out.string()) + " " +
                   Quote(source.string()) + " 2>&1",
               &code);
    if (code == 0) break;
  }
  ASSERT_EQ(code, 0) << "ncgen cannot build " << source;
  CheckAgainstNcdump(out);
}

// The extension of each path selects the route through the test, so a new file needs only its path
// added here.
INSTANTIATE_TEST_SUITE_P(
    SharedTestData, RealFile,
    ::testing::Values(
        "cdl/cc_2dim-grid.cdl", "cdl/cc_chap2.cdl", "cdl/cc_example-grid.cdl", "cdl/cc_grid_mapping_coordinates.cdl",
        "cdl/cc_ints64.cdl", "cdl/cc_mapping.cdl", "cdl/cc_multi-dim-coordinates.cdl", "cdl/cc_rotated_pole_grid.cdl",
        "cdl/cc_string_type_variable.cdl", "cdl/example_good.cdl", "cdl/ref_inttags4.cdl", "cdl/ref_niltest.cdl",
        "cdl/ref_times.cdl", "cdl/ref_tst_chardata.cdl", "cdl/ref_tst_econst2.cdl", "cdl/ref_tst_nans.cdl",
        "cdl/ref_tst_string_data.cdl", "cdl/small2.cdl", "cdl/tst_bug321.cdl", "cdl/tst_calendars.cdl",
        "cdl/tst_charfill.cdl", "cdl/unlimtest2.cdl", "dsg/point.cdl", "dsg/profile-orthogonal.cdl",
        "dsg/timeseries-orthogonal.cdl", "dsg/trajectory-complete.cdl", "projections/laea_euro_air_temp.nc",
        "projections/lcc_test.nc", "projections/mercator_false_east_north.nc", "projections/mercator_non_unit_scale.nc",
        "projections/polar_stereographic_toa.nc", "projections/rotated_pole_land_fraction.nc",
        "projections/tmerc_origin_attributes.nc", "packing/issue1152.nc", "packing/issue671.nc", "packing/ubyte.nc"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names: "cdl/small2.cdl"
      // becomes "cdl_small2_cdl". Names must also be unique, so two paths may not differ in
      // punctuation alone.
      std::string name = info.param;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
