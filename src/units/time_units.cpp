#include "units/time_units.h"

#include <charconv>
#include <limits>
#include <string>

#include "com/bstr.h"
#include "qmbase/utf.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"

namespace vexo {

namespace {

constexpr size_t kUnitWordLimit = 63;
constexpr size_t kDateTimeLimit = 47;
constexpr int32_t kCalendarWithYears = 0x11;  // chronological, or counted from 1970

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasBlank(std::string_view text) {
  for (const char c : text) {
    if (IsBlank(c)) return true;
  }
  return false;
}

// A reading position in a narrow text. Words and numbers skip leading white space,
// literals match exactly, as the C runtime's formatted reading does; fields are views of any
// length, cut by the caller where the texts have limits.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  /// The next word (empty when only white space is left).
  std::string_view Word() {
    SkipBlanks();
    const size_t begin = pos_;
    while (!AtEnd() && !IsBlank(text_[pos_])) ++pos_;
    return text_.substr(begin, pos_ - begin);
  }
  /// Everything up to `stop` or the end, white space included.
  std::string_view Until(char stop) {
    const size_t begin = pos_;
    while (!AtEnd() && text_[pos_] != stop) ++pos_;
    return text_.substr(begin, pos_ - begin);
  }
  bool Literal(std::string_view literal) {
    if (text_.substr(pos_).substr(0, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }
  /// A decimal integer with an optional sign. Values far beyond every field saturate, so a
  /// field's range check refuses them.
  bool Integer(int64_t* value) {
    SkipBlanks();
    size_t p = pos_;
    const bool negative = p < text_.size() && text_[p] == '-';
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) ++p;
    if (p >= text_.size() || !IsDigit(text_[p])) return false;
    constexpr int64_t kSaturated = int64_t{1} << 40;
    int64_t magnitude = 0;
    for (; p < text_.size() && IsDigit(text_[p]); ++p) {
      if (magnitude < kSaturated) magnitude = magnitude * 10 + (text_[p] - '0');
    }
    pos_ = p;
    *value = negative ? -magnitude : magnitude;
    return true;
  }
  /// A decimal number with an optional sign, '.' as its point, in any locale.
  bool Number(double* value) {
    SkipBlanks();
    size_t p = pos_;
    const bool negative = p < text_.size() && text_[p] == '-';
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) ++p;
    if (p >= text_.size() || text_[p] == '-' || text_[p] == '+') return false;
    const char* begin = text_.data() + p;
    const char* end = text_.data() + text_.size();
    double magnitude = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude, std::chars_format::general);
    if (error == std::errc::invalid_argument) return false;
    if (error == std::errc::result_out_of_range) {
      // Too large or too small for a double: as the C runtime, infinity or zero.
      const std::string_view digits(begin, static_cast<size_t>(stop - begin));
      const size_t e = digits.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
      magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    pos_ = static_cast<size_t>(stop - text_.data());
    *value = negative ? -magnitude : magnitude;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The fields of a units text and how many were read (0 when the text has no word).
struct UnitsFields {
  int count = 0;
  std::string_view unit;
  std::string_view date;
  std::string_view time;
};

// Reads "UNIT since" and leaves the reader at the first character after the blanks that
// follow it; false when there is no such start (fields.count tells whether there was a word).
bool ReadUnitAndSince(Reader& r, UnitsFields& fields) {
  fields.unit = r.Word();
  if (fields.unit.empty()) return false;
  fields.count = 1;
  r.SkipBlanks();
  if (!r.Literal("since")) return false;
  r.SkipBlanks();
  return true;
}

// "UNIT since DATE" then 'T' then "TIME": the date is everything up to the first T.
UnitsFields ScanIsoForm(std::string_view text) {
  UnitsFields fields;
  Reader r(text);
  if (!ReadUnitAndSince(r, fields)) return fields;
  if (r.AtEnd() || r.Peek() == 'T') return fields;
  fields.date = r.Until('T');
  fields.count = 2;
  if (!r.Literal("T")) return fields;
  fields.time = r.Word();
  if (!fields.time.empty()) fields.count = 3;
  return fields;
}

// "UNIT since DATE TIME", words separated by white space.
UnitsFields ScanBlankForm(std::string_view text) {
  UnitsFields fields;
  Reader r(text);
  if (!ReadUnitAndSince(r, fields)) return fields;
  fields.date = r.Word();
  if (fields.date.empty()) return fields;
  fields.count = 2;
  fields.time = r.Word();
  if (!fields.time.empty()) fields.count = 3;
  return fields;
}

// A field as the reference uses it: cut at its first white space and at `limit` characters.
std::string_view Cut(std::string_view field, size_t limit) {
  size_t length = 0;
  while (length < field.size() && length < limit && !IsBlank(field[length])) ++length;
  return field.substr(0, length);
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool IsZoneName(std::string_view word) { return word == "Z" || word == "UTC" || word == "GMT"; }

// +hh or +hh:mm (or with '-'). A one-digit "-h:mm" stays a (negative, refused) time.
bool IsZoneOffset(std::string_view word) {
  if (word.size() != 3 && word.size() != 6) return false;
  if (word[0] != '+' && word[0] != '-') return false;
  if (!IsDigit(word[1]) || !IsDigit(word[2])) return false;
  return word.size() == 3 || (word[3] == ':' && IsDigit(word[4]) && IsDigit(word[5]));
}

// Length of a zone designator attached to the end of a date or time word (0 for none): a
// zone name after a digit, '+' offset after a digit, '-' offset only after a time (a '-' and
// digits after a date are its month or day).
size_t AttachedZoneLength(std::string_view word) {
  for (const std::string_view name : {std::string_view("UTC"), std::string_view("GMT"), std::string_view("Z")}) {
    if (word.size() > name.size() && word.ends_with(name) && IsDigit(word[word.size() - name.size() - 1])) {
      return name.size();
    }
  }
  const size_t sign = word.find_last_of("+-");
  if (sign == std::string_view::npos || sign == 0 || !IsDigit(word[sign - 1])) return 0;
  if (!IsZoneOffset(word.substr(sign))) return 0;
  if (word[sign] == '-' && word.substr(0, sign).find(':') == std::string_view::npos) return 0;
  return word.size() - sign;
}

// The units text without the zone designators that end it. Only the part after "since"
// is looked at, and the date word itself always stays.
std::string_view WithoutZoneDesignator(std::string_view text) {
  Reader r(text);
  UnitsFields ignored;
  if (!ReadUnitAndSince(r, ignored)) return text;
  const size_t begin = r.Position();
  size_t end = text.size();
  for (;;) {
    while (end > begin && IsBlank(text[end - 1])) --end;
    size_t word = end;
    while (word > begin && !IsBlank(text[word - 1])) --word;
    if (word == end) break;
    const std::string_view last = text.substr(word, end - word);
    if (word > begin && (IsZoneName(last) || IsZoneOffset(last))) {
      end = word;
      continue;
    }
    const size_t attached = AttachedZoneLength(last);
    if (attached == 0) break;
    end -= attached;
  }
  return text.substr(0, end);
}

struct UnitWord {
  TimeUnitCode code;
  std::string_view prefix;
  std::string_view exact;  // empty: none
};

// Tested in this order; words compare case-sensitively.
constexpr UnitWord kUnitWords[] = {
    {TimeUnitCode::kSeconds, "sec", "s"},   {TimeUnitCode::kMinutes, "min", "mn"},
    {TimeUnitCode::kHours, "hour", "hr"},   {TimeUnitCode::kDays, "day", "dy"},
    {TimeUnitCode::kWeeks, "week", "wk"},   {TimeUnitCode::kMonths, "month", "mo"},
    {TimeUnitCode::kSeasons, "season", ""}, {TimeUnitCode::kYears, "year", "yr"},
};

bool TimeUnitOfWord(std::string_view word, TimeUnitCode* code) {
  for (const UnitWord& row : kUnitWords) {
    if (word.starts_with(row.prefix) || (!row.exact.empty() && word == row.exact)) {
      *code = row.code;
      return true;
    }
  }
  return false;
}

// The numbers of a reference text: "Y-M-D h:m:s" with years, "M-D h:m:s" without; `count`
// says how many were read before the text ran out or stopped matching.
struct ReferenceFields {
  int count = 0;
  int64_t year = 0;
  int64_t month = 1;
  int64_t day = 1;
  int64_t hour = 0;
  int64_t minute = 0;
  double second = 0.0;
};

ReferenceFields ScanReference(std::string_view text, bool with_years) {
  ReferenceFields f;
  Reader r(text);
  if (with_years) {
    if (!r.Integer(&f.year)) return f;
    ++f.count;
    if (!r.Literal("-") || !r.Integer(&f.month)) return f;
  } else {
    if (!r.Integer(&f.month)) return f;
  }
  ++f.count;
  if (!r.Literal("-") || !r.Integer(&f.day)) return f;
  ++f.count;
  if (!r.Integer(&f.hour)) return f;
  ++f.count;
  if (!r.Literal(":") || !r.Integer(&f.minute)) return f;
  ++f.count;
  if (!r.Literal(":") || !r.Number(&f.second)) return f;
  ++f.count;
  return f;
}

template <class T>
bool Fits(int64_t value) {
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

// The first word of a units text when the text is a time unit.
bool UnitCodeOfText(std::string_view text, TimeUnitCode* code) {
  const UnitsFields iso = ScanIsoForm(text);
  if (iso.count < 1) return false;
  const UnitsFields blank = ScanBlankForm(text);
  if (blank.count < 1) return false;
  return TimeUnitOfWord(Cut(blank.unit, kUnitWordLimit), code);
}

}  // namespace

bool ParseTimeUnits(int32_t flags, std::string_view units, TimeUnitCode* code, CalendarDate* reference) {
  if (code == nullptr || reference == nullptr) return false;
  const std::string_view text = WithoutZoneDesignator(UpToNul(units));

  const UnitsFields iso = ScanIsoForm(text);
  if (iso.count == 0) return false;
  const UnitsFields blank = ScanBlankForm(text);
  if (blank.count == 0) return false;
  // The ISO form wins a tie, but only where its T joins the date word and the time.
  const UnitsFields& fields = iso.count >= blank.count && !HasBlank(iso.date) ? iso : blank;

  TimeUnitCode unit;
  if (!TimeUnitOfWord(Cut(fields.unit, kUnitWordLimit), &unit)) return false;
  const bool with_years = (flags & kCalendarWithYears) != 0;
  if (unit == TimeUnitCode::kYears && !with_years) return false;

  std::string reference_text;
  if (fields.count == 1) {
    reference_text = with_years ? "1979" : "1";
  } else {
    reference_text = Cut(fields.date, kDateTimeLimit);
    if (fields.count == 3) {
      reference_text += ' ';
      reference_text += Cut(fields.time, kDateTimeLimit);
    }
  }

  const ReferenceFields f = ScanReference(reference_text, with_years);
  if (f.count == 0) return false;
  const int date_fields = with_years ? 3 : 2;
  CalendarDate date;
  if (!Fits<int32_t>(f.year) || !Fits<int16_t>(f.month) || !Fits<int16_t>(f.day)) return false;
  date.year = static_cast<int32_t>(f.year);
  date.month = static_cast<int16_t>(f.month);
  date.day = static_cast<int16_t>(f.day);
  if (f.count > date_fields) {
    if (f.hour < 0 || f.hour > 23) return false;
    date.hour = static_cast<double>(f.hour);
  }
  if (f.count > date_fields + 1) {
    if (f.minute < 0 || f.minute > 59) return false;
    date.hour += static_cast<double>(f.minute) / 60.0;
  }
  if (f.count > date_fields + 2) {
    if (!(f.second >= 0.0 && f.second <= 60.0)) return false;  // NaN too
    date.hour += f.second / 3600.0;
  }
  *code = unit;
  *reference = date;
  return true;
}

HRESULT NetCDFUtil::IsTimeUnits(BSTR units) {
  return Boundary([&]() -> HRESULT {
    if (SysStringLen(units) == 0) return E_FAIL;
    const std::string text = qm::Utf16ToUtf8(BstrView(units));
    TimeUnitCode code;
    return UnitCodeOfText(UpToNul(text), &code) ? S_OK : E_FAIL;
  });
}

}  // namespace vexo
