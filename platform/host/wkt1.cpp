// The projection text of the spatial-reference stand-in: a WKT1 text written without blanks
// (PROJCS, GEOGCS, DATUM, SPHEROID, PRIMEM, PROJECTION, PARAMETER, UNIT), names quoted with
// inner quotes doubled, numbers in their shortest form that reads back to the same double.
// The reader takes exactly that form and refuses everything else.
#include <charconv>

#include "com/number_text.h"
#include "host/coordinate_system_objects.h"

namespace platform::crs {
namespace {

// A quote is escaped by writing it twice, so a"bc comes out as "a""bc". Commas and brackets need
// no escape, because Cursor::Name looks for nothing but quotes.
void AppendName(std::u16string& out, std::u16string_view name) {
  out += u'"';
  for (const char16_t c : name) {
    if (c == u'"') out += u'"';
    out += c;
  }
  out += u'"';
}

/// KEYWORD["name",number,...] with the numbers given.
void AppendNamed(std::u16string& out, std::u16string_view keyword, std::u16string_view name,
                 std::initializer_list<double> numbers) {
  out += keyword;
  out += u'[';
  AppendName(out, name);
  // Each number brings its own leading comma, so an empty list gives KEYWORD["name"], the form
  // PROJECTION takes.
  for (const double n : numbers) {
    out += u',';
    out += FormatShortest(n);
  }
  out += u']';
}

/// A cursor over the text; every step either consumes what it expects or fails.
class Cursor {
 public:
  // The cursor keeps a view, so the text must outlive it.
  explicit Cursor(std::u16string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  /// True when the text goes on with `expected` (nothing is consumed).
  bool Next(std::u16string_view expected) const { return text_.substr(pos_).starts_with(expected); }
  [[nodiscard]] bool Literal(std::u16string_view expected) {
    // The position moves only on a full match. Name and Number may stop part-way when they fail,
    // so a reader has to give up after a failure rather than try something else.
    if (!Next(expected)) return false;
    pos_ += expected.size();
    return true;
  }
  /// A quoted name within the length limit; "" inside stands for one quote.
  [[nodiscard]] std::optional<std::u16string> Name() {
    if (!Literal(u"\"")) return std::nullopt;
    std::u16string name;
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_++];
      if (c == u'"') {
        // The second quote of a pair is skipped and the first falls through to be appended, so
        // "a""b" reads as a"b. A quote followed by anything else, or by the end of the text,
        // closes the name.
        if (pos_ < text_.size() && text_[pos_] == u'"') {
          ++pos_;
        } else {
          return name;
        }
      }
      // Tested before appending, so a name of exactly the limit still passes. A doubled quote
      // counts as one character.
      if (name.size() == kMaxSpatialReferenceName) return std::nullopt;  // over-long
      name += c;
    }
    return std::nullopt;  // no closing quote
  }
  /// A finite decimal number (digits, sign, point and exponent only).
  [[nodiscard]] std::optional<double> Number() {
    std::string digits;
    // A run of more than 64 characters leaves its rest in the text, where the comma or bracket
    // expected next does not match, so the number is refused and not cut short.
    while (pos_ < text_.size() && digits.size() < 64) {
      const char16_t c = text_[pos_];
      if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E')) break;
      digits += static_cast<char>(c);
      ++pos_;
    }
    double value = 0.0;
    // The conversion stops at the first character it cannot use, hence the test that it reached
    // the end: "1-2" is gathered whole but converts only as 1, and is refused. So is a leading
    // plus, while "1e+5" is read.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
      return std::nullopt;
    return value;
  }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

/// KEYWORD["name" then the numbers, then ']'.
[[nodiscard]] bool ReadNamed(Cursor& in, std::u16string_view keyword, std::u16string& name,
                             std::initializer_list<double*> numbers) {
  if (!in.Literal(keyword) || !in.Literal(u"[")) return false;
  std::optional<std::u16string> n = in.Name();
  if (!n) return false;
  name = std::move(*n);
  // The count must be exact: a missing number fails at the comma, an extra one at the closing
  // bracket. Numbers already stored stay set after a failure, so callers drop the whole object.
  for (double* number : numbers) {
    if (!in.Literal(u",")) return false;
    const std::optional<double> v = in.Number();
    if (!v) return false;
    *number = *v;
  }
  return in.Literal(u"]");
}

std::optional<GeographicData> ReadGeographic(Cursor& in) {
  GeographicData g;
  std::optional<std::u16string> name;
  if (!in.Literal(u"GEOGCS[") || !(name = in.Name()) || !in.Literal(u",DATUM[")) return std::nullopt;
  g.name = std::move(*name);
  if (!(name = in.Name()) || !in.Literal(u",")) return std::nullopt;
  g.datum = std::move(*name);
  // ReadNamed takes the bracket that closes SPHEROID; the one matched after it closes DATUM.
  if (!ReadNamed(in, u"SPHEROID", g.spheroid, {&g.semi_major_axis, &g.inverse_flattening}) || !in.Literal(u"],"))
    return std::nullopt;
  if (!ReadNamed(in, u"PRIMEM", g.prime_meridian, {&g.prime_meridian_longitude}) || !in.Literal(u","))
    return std::nullopt;
  if (!ReadNamed(in, u"UNIT", g.unit.name, {&g.unit.radians_per_unit}) || !in.Literal(u"]")) return std::nullopt;
  if (!IsValid(g)) return std::nullopt;
  return g;
}

std::optional<ProjectedData> ReadProjected(Cursor& in) {
  ProjectedData p;
  std::optional<std::u16string> name;
  if (!in.Literal(u"PROJCS[") || !(name = in.Name()) || !in.Literal(u",")) return std::nullopt;
  p.name = std::move(*name);
  std::optional<GeographicData> geographic = ReadGeographic(in);
  if (!geographic || !in.Literal(u",")) return std::nullopt;
  p.geographic = std::move(*geographic);
  if (!ReadNamed(in, u"PROJECTION", p.projection, {}) || !ProjectionCodeOf(p.projection)) return std::nullopt;
  // Both a parameter and the final UNIT start with a comma, so the loop looks ahead without
  // consuming. No parameters at all is accepted here.
  while (in.Next(u",PARAMETER[")) {
    ParameterData parameter;
    if (!in.Literal(u",") || !ReadNamed(in, u"PARAMETER", parameter.name, {&parameter.value})) return std::nullopt;
    p.parameters.push_back(std::move(parameter));
    // Tested after the append: a full set of slots passes, and one more ends the read.
    if (p.parameters.size() > static_cast<size_t>(kProjectionParameterSlots)) return std::nullopt;
  }
  if (!in.Literal(u",") || !ReadNamed(in, u"UNIT", p.unit.name, {&p.unit.meters_per_unit}) || !in.Literal(u"]"))
    return std::nullopt;
  // ReadGeographic has already checked the geographic part, so only the unit and the parameters
  // remain.
  if (!IsValid(p.unit) || !AreValidParameters(p.parameters)) return std::nullopt;
  return p;
}

}  // namespace

// The order of the parts and every comma must stay in step with ReadGeographic, which accepts no
// other layout.
std::u16string WriteWkt1(const GeographicData& g) {
  std::u16string out = u"GEOGCS[";
  AppendName(out, g.name);
  out += u",DATUM[";
  AppendName(out, g.datum);
  out += u',';
  AppendNamed(out, u"SPHEROID", g.spheroid, {g.semi_major_axis, g.inverse_flattening});
  out += u"],";
  AppendNamed(out, u"PRIMEM", g.prime_meridian, {g.prime_meridian_longitude});
  out += u',';
  AppendNamed(out, u"UNIT", g.unit.name, {g.unit.radians_per_unit});
  out += u']';
  return out;
}

std::u16string WriteWkt1(const ProjectedData& p) {
  std::u16string out = u"PROJCS[";
  AppendName(out, p.name);
  out += u',';
  out += WriteWkt1(p.geographic);
  out += u',';
  AppendNamed(out, u"PROJECTION", p.projection, {});
  // Parameters go out in vector order, and the reader restores that order.
  for (const ParameterData& parameter : p.parameters) {
    out += u',';
    AppendNamed(out, u"PARAMETER", parameter.name, {parameter.value});
  }
  out += u',';
  AppendNamed(out, u"UNIT", p.unit.name, {p.unit.meters_per_unit});
  out += u']';
  return out;
}

std::optional<Wkt1Definition> ReadWkt1(std::u16string_view text) {
  Cursor in(text);
  std::optional<Wkt1Definition> read;
  if (text.starts_with(u"GEOGCS[")) {
    if (auto g = ReadGeographic(in)) read = std::move(*g);
  } else if (text.starts_with(u"PROJCS[")) {
    if (auto p = ReadProjected(in)) read = std::move(*p);
  }
  // Anything after the last bracket, even a blank, makes the whole text invalid.
  if (!read || !in.AtEnd()) return std::nullopt;
  return read;
}

}  // namespace platform::crs
