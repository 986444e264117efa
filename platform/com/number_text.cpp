/*
 * Turns numbers into UTF-16 text and back by way of <charconv>, which works on plain chars. The
 * formatters write into a stack buffer and widen the result, and FormatReal then puts in its own
 * separator and exponent letter. ParseNumberText goes the other way: it checks the grammar itself
 * while building a char copy in C form, then converts that copy, as a 64-bit integer if it can and
 * as a double otherwise.
 */
#include "com/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace platform {
namespace {

// Widens char by char, which is right only for ASCII; to_chars writes nothing else.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string FormatReal(double value, int significant_digits, char16_t decimal_separator) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  // -0.0 compares equal to 0.0, so it is caught here; to_chars would write it as "-0".
  if (value == 0.0) return u"0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant_digits);
  std::u16string text = Widen(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
  // to_chars writes a lower-case 'e' and a '.': with a comma as separator, 1e+20 becomes 1E+20 and
  // 123.5 becomes 123,5.
  for (char16_t& c : text) {
    if (c == u'e') c = u'E';
    if (c == u'.') c = decimal_separator;
  }
  return text;
}

std::u16string FormatShortest(double value) {
  char buffer[32];  // the longest shortest double, "-2.2250738585072014e-308", has 24
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::u16string FormatInteger(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::u16string FormatUnsigned(uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// *out is written only together with kOk, so a caller's value survives a failed parse.
NumberParse ParseNumberText(std::u16string_view text, char16_t decimal_separator, bool also_dot, ParsedNumber* out) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;

  // The C form of the text for from_chars, built while the grammar is checked.
  std::string c_form;
  size_t i = begin;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    // Only the minus is copied: from_chars does not accept a leading plus, though it does accept
    // one in the exponent.
    if (negative) c_form += '-';
    ++i;
  }
  size_t integer_digits = 0;  // without leading zeros
  size_t leading_fraction_zeros = 0;
  bool any_digit = false;
  bool nonzero_seen = false;
  while (i < end && IsDigit(text[i])) {
    // Counts from the first nonzero digit on: "007" counts 1 and "100" counts 3. The count serves
    // only to judge the magnitude of an out-of-range real.
    if (text[i] != u'0' || nonzero_seen) {
      nonzero_seen = true;
      ++integer_digits;
    }
    c_form += static_cast<char>(text[i++]);
    any_digit = true;
  }
  bool is_integer = true;
  if (i < end && (text[i] == decimal_separator || (also_dot && text[i] == u'.'))) {
    is_integer = false;
    c_form += '.';
    ++i;
    while (i < end && IsDigit(text[i])) {
      if (!nonzero_seen) {
        if (text[i] == u'0')
          ++leading_fraction_zeros;
        else
          nonzero_seen = true;
      }
      c_form += static_cast<char>(text[i++]);
      any_digit = true;
    }
  }
  // "5." and ".5" both pass, but a lone sign, a lone point or blank text has no digit and stops
  // here.
  if (!any_digit) return NumberParse::kNotANumber;
  long exponent = 0;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    is_integer = false;
    c_form += 'e';
    ++i;
    bool exponent_negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
      exponent_negative = text[i] == u'-';
      c_form += static_cast<char>(text[i++]);
    }
    if (i >= end || !IsDigit(text[i])) return NumberParse::kNotANumber;
    while (i < end && IsDigit(text[i])) {
      // Growth stops once the value reaches 100000, so it stays below a million and a long row of
      // digits cannot overflow it. The text copy still receives every digit.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
      c_form += static_cast<char>(text[i++]);
    }
    if (exponent_negative) exponent = -exponent;
  }
  // Anything left over, such as the second group in "12 3", rejects the whole text.
  if (i != end) return NumberParse::kNotANumber;

  ParsedNumber number;
  const char* first = c_form.data();
  const char* last = c_form.data() + c_form.size();
  // A minus selects the signed type, so "-0" is kSigned 0. An integer that does not fit, such as
  // 18446744073709551616, falls through and is read as a real.
  if (is_integer) {
    if (negative) {
      int64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc()) {
        number.kind = ParsedNumber::Kind::kSigned;
        number.signed_value = v;
        *out = number;
        return NumberParse::kOk;
      }
    } else {
      uint64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc()) {
        number.kind = ParsedNumber::Kind::kUnsigned;
        number.unsigned_value = v;
        *out = number;
        return NumberParse::kOk;
      }
    }
  }
  number.kind = ParsedNumber::Kind::kReal;
  const auto result = std::from_chars(first, last, number.real_value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports underflow and overflow alike; the decimal magnitude tells them apart.
    const long magnitude = integer_digits > 0 ? static_cast<long>(integer_digits) - 1 + exponent
                                              : exponent - static_cast<long>(leading_fraction_zeros) - 1;
    // "1e400" has magnitude 1 - 1 + 400 = 400 and overflows; "0.001e-400" has -400 - 2 - 1 = -403
    // and reads as zero, keeping its sign.
    if (magnitude >= 0) return NumberParse::kOverflow;
    number.real_value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return NumberParse::kNotANumber;
  }
  *out = number;
  return NumberParse::kOk;
}

}  // namespace platform
