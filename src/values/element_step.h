// The step between two neighbouring values in the arithmetic of their element type, as the
// spacing tests take it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "values/element_types.h"

namespace vexo {

/// later - earlier as a double: 8- and 16-bit values exactly (in 32-bit arithmetic), 32- and
/// 64-bit integers wrapping in their width (a falling unsigned step becomes a large positive
/// number, so an evenly falling unsigned run still steps evenly), floats in float, doubles in
/// double; 64-bit results are rounded to the nearest double.
template <class T>
double StepInElementType(T later, T earlier) {
  static_assert(kIsElementType<T>, "not an element type of the typed families");
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(static_cast<T>(later - earlier));
  } else if constexpr (sizeof(T) < sizeof(int32_t)) {
    return static_cast<double>(static_cast<int32_t>(later) - static_cast<int32_t>(earlier));
  } else {
    // Wraps without the undefined overflow of signed arithmetic.
    using U = std::make_unsigned_t<T>;
    return static_cast<double>(static_cast<T>(static_cast<U>(static_cast<U>(later) - static_cast<U>(earlier))));
  }
}

}  // namespace vexo
