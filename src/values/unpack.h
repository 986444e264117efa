// The unpack rule of the typed families: fill and missing values, scale and offset, applied
// to one element value and kept in the element type.
#pragma once

#include "values/narrowing.h"

namespace vexo {

/// What the dispatcher fetched for a variable: its no-data pair (first, second), scale and
/// offset, and whether scale and offset apply.
struct UnpackParameters {
  double first_nodata = 0.0;
  double second_nodata = 0.0;
  double scale = 1.0;
  double offset = 0.0;
  bool apply = false;
};

/// One value unpacked: a NaN becomes the first no-data value; with `apply`, a value equal to
/// neither no-data value (exact comparison; a NaN no-data value equals nothing) becomes
/// value * scale + offset; both narrowed to T. Any other value is returned as it is.
template <class T>
constexpr T Unpack(T value, const UnpackParameters& p) {
  const double d = ToDouble(value);
  if (d != d) return NarrowTo<T>(p.first_nodata);
  if (p.apply && d != p.second_nodata && d != p.first_nodata) return NarrowTo<T>(d * p.scale + p.offset);
  return value;
}

}  // namespace vexo
