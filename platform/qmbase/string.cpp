/*
 * Folds ASCII case and reads numbers for String. Case folding goes unit by unit through
 * LowerAscii, so letters outside A-Z keep their case. The number readers first narrow the text to
 * bytes with '?' for a non-ASCII unit, which ends the number there.
 */
#include "qmbase/string.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qm {
namespace {
char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = LowerAscii(c);
  return out;
}

// The qm:: is needed: without it the name finds this one-argument member and does not compile.
bool String::EqualsNoCase(std::u16string_view other) const { return qm::EqualsNoCase(text_, other); }

String String::ToLower() const { return String(ToLowerAscii(text_)); }

long long String::ToLong() const {
  std::string narrow;
  for (char16_t c : text_) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  // Overflow clamps to the limits of long long; "12px" gives 12.
  return std::strtoll(narrow.c_str(), nullptr, 10);
}

double String::ToDouble() const {
  // Parsed in the C locale's form whatever the process locale is.
  std::string narrow;
  for (char16_t c : text_) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  size_t i = 0;
  while (i < narrow.size() && (narrow[i] == ' ' || narrow[i] == '\t')) ++i;
  size_t j = i;
  if (j < narrow.size() && (narrow[j] == '+' || narrow[j] == '-')) ++j;
  while (j < narrow.size() && ((narrow[j] >= '0' && narrow[j] <= '9') || narrow[j] == '.')) ++j;
  // An exponent counts only when a digit follows: "2e5" is kept whole, while "2em" leaves j at the
  // 'e' and gives 2.
  if (j < narrow.size() && (narrow[j] == 'e' || narrow[j] == 'E')) {
    size_t k = j + 1;
    if (k < narrow.size() && (narrow[k] == '+' || narrow[k] == '-')) ++k;
    if (k < narrow.size() && narrow[k] >= '0' && narrow[k] <= '9') {
      while (k < narrow.size() && narrow[k] >= '0' && narrow[k] <= '9') ++k;
      j = k;
    }
  }
  std::string number = narrow.substr(i, j - i);
  if (number.empty()) return 0.0;
  // from_chars accepts a leading minus but rejects a plus.
  if (number[0] == '+') number.erase(0, 1);
  double v = 0.0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  (void)end;
  // A lone sign or an out-of-range value such as "1e999" gives 0.0.
  return ec == std::errc() ? v : 0.0;
}
}  // namespace qm
