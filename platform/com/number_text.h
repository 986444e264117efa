// Number texts as Automation writes and reads them, with a decimal separator taken from the
// user-locale profile and never from the process locale (std::to_chars / std::from_chars).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// A real written with at most `significant_digits` significant digits in the form printf's %G
/// picks (0.1, 123.5, 1E+20, 1E-05), with `decimal_separator` as the point. -0 is written as
/// 0; NaN and the infinities as "NaN", "Infinity" and "-Infinity".
std::u16string FormatReal(double value, int significant_digits, char16_t decimal_separator);
/// The shortest text that reads back as the same double, '.' as the point (std::to_chars):
/// 0.1, 1e+20, -0, nan, inf.
std::u16string FormatShortest(double value);
std::u16string FormatInteger(int64_t value);
std::u16string FormatUnsigned(uint64_t value);

/// A number read from text: an integer text keeps its exact value when it fits 64 bits.
struct ParsedNumber {
  enum class Kind { kSigned, kUnsigned, kReal };
  Kind kind = Kind::kReal;
  int64_t signed_value = 0;
  uint64_t unsigned_value = 0;
  double real_value = 0.0;
};

enum class NumberParse { kOk, kNotANumber, kOverflow };

/// Reads [sign] digits [point digits] [e [sign] digits] with blanks (spaces, tabs) around it.
/// The point is `decimal_separator`, or also '.' when `also_dot`. No thousands separators,
/// no NaN or infinity. A real beyond the double range is kOverflow; one below it reads as 0.
NumberParse ParseNumberText(std::u16string_view text, char16_t decimal_separator, bool also_dot, ParsedNumber* out);

}  // namespace platform
