// Element value <-> double for the typed families. Narrowing truncates toward zero and
// never clamps: a value outside the range wraps or takes the fixed out-of-range result the
// stored files and peers of this module were written with.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "com/visit_number.h"
#include "values/element_types.h"

namespace vexo {

namespace narrowing_detail {
inline constexpr double kTwo31 = 2147483648.0;           // 2^31
inline constexpr double kTwo63 = 9223372036854775808.0;  // 2^63

/// x truncated toward zero; -2^31 when the result is outside int32 (NaN included).
constexpr int32_t TruncateToInt32(double x) {
  // Every x strictly between -2^31 - 1 and 2^31 truncates into range.
  if (x > -kTwo31 - 1.0 && x < kTwo31) return static_cast<int32_t>(x);
  return std::numeric_limits<int32_t>::min();
}

/// x truncated toward zero; -2^63 when the result is outside int64 (NaN included).
constexpr int64_t TruncateToInt64(double x) {
  // No double lies strictly between -2^63 - 2048 and -2^63, so -2^63 is the lower bound.
  if (x >= -kTwo63 && x < kTwo63) return static_cast<int64_t>(x);
  return std::numeric_limits<int64_t>::min();
}
}  // namespace narrowing_detail

/// A double narrowed to an element type:
/// 8/16-bit: truncated to int32 (out of range or NaN: -2^31), low 8 or 16 bits kept;
/// int32: truncated (out of range or NaN: -2^31);
/// uint32: truncated to int64 (out of range or NaN: -2^63), low 32 bits kept;
/// int64: truncated (out of range or NaN: -2^63);
/// uint64: at or above 2^63, 2^63 + the truncated rest; below, the truncated int64 modulo 2^64;
/// float: rounded to nearest, beyond the float range the signed infinity, NaN stays NaN;
/// double: unchanged.
template <class T>
constexpr T NarrowTo(double x) {
  static_assert(kIsElementType<T>, "not an element type of the typed families");
  using namespace narrowing_detail;
  if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t>) {
    return static_cast<T>(TruncateToInt32(x));  // modular for the narrower types
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(x)));
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return TruncateToInt64(x);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    constexpr uint64_t kHigh = uint64_t{1} << 63;
    if (x >= kTwo63) return static_cast<uint64_t>(TruncateToInt64(x - kTwo63)) + kHigh;
    return static_cast<uint64_t>(TruncateToInt64(x));
  } else if constexpr (std::is_same_v<T, float>) {
    // From the largest float plus half its last place on, rounding to nearest leaves the
    // float range: the signed infinity, so the cast never meets a value beyond the range.
    constexpr double kOverflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    if (x >= kOverflow) return std::numeric_limits<float>::infinity();
    if (x <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);  // NaN stays NaN
  } else {
    return x;
  }
}

/// An element value as a double: exact up to 32 bits, 64-bit values rounded to nearest.
template <class T>
constexpr double ToDouble(T value) {
  static_assert(kIsElementType<T>, "not an element type of the typed families");
  return static_cast<double>(value);
}

/// The VARIANT's number (the VARTYPEs VisitNumber hands on) in the element type T: an integer
/// as C++ converts it (two's complement low bits, or one rounding into a floating T), a
/// floating value through NarrowTo; nothing for every other VARTYPE.
template <class T>
std::optional<T> VariantElement(const VARIANT& v) {
  std::optional<T> value;
  VisitNumber(v, [&](auto x) {
    if constexpr (std::is_floating_point_v<decltype(x)>) {
      value = NarrowTo<T>(static_cast<double>(x));
    } else {
      value = static_cast<T>(x);
    }
  });
  return value;
}

}  // namespace vexo
