// An element value as a VARIANT of its own type. The one place that says which VARTYPE
// carries which element type; the library's own element types (signed char, long long,
// unsigned long long) go by their widths.
#pragma once

#include <type_traits>

#include "qmbase/string.h"

namespace vexo {

/// int8 VT_I1, uint8 VT_UI1, int16 VT_I2, uint16 VT_UI2, int32 VT_I4, uint32 VT_UI4,
/// int64 VT_I8, uint64 VT_UI8, float VT_R4, double VT_R8.
template <class T>
qm::Variant ElementVariant(T value) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                "an element type (char is text, not a number)");
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (sizeof(T) == 4)
      return qm::Variant::R4(value);
    else
      return qm::Variant::R8(static_cast<double>(value));
  } else if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1) return qm::Variant::I1(static_cast<int8_t>(value));
    if constexpr (sizeof(T) == 2) return qm::Variant::I2(static_cast<int16_t>(value));
    if constexpr (sizeof(T) == 4) return qm::Variant::I4(static_cast<int32_t>(value));
    if constexpr (sizeof(T) == 8) return qm::Variant::I8(static_cast<int64_t>(value));
  } else {
    if constexpr (sizeof(T) == 1) return qm::Variant::UI1(static_cast<uint8_t>(value));
    if constexpr (sizeof(T) == 2) return qm::Variant::UI2(static_cast<uint16_t>(value));
    if constexpr (sizeof(T) == 4) return qm::Variant::UI4(static_cast<uint32_t>(value));
    if constexpr (sizeof(T) == 8) return qm::Variant::UI8(static_cast<uint64_t>(value));
  }
}

}  // namespace vexo
