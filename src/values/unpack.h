// The one unpacking rule of every read that applies a variable's packing: stored values are
// read in their stored type, compared with the no-data values in that type, scaled in double
// and narrowed to the effective type. Only what a stored NaN becomes differs between families.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "values/narrowing.h"

namespace vexo {

/// What the dispatcher fetched for a variable: its no-data pair (first, second), scale and
/// offset, and whether scale and offset apply. A no-data value the variable lacks is NaN.
struct UnpackParameters {
  double first_nodata = 0.0;
  double second_nodata = 0.0;
  double scale = 1.0;
  double offset = 0.0;
  bool apply = false;
};

/// What a stored NaN becomes.
enum class NanRule {
  kFirstNoData,  // the first no-data value, narrowed to the effective type (the shared rule)
  kKeep,         // NaN itself, narrowed to the effective type (GetValue, the coordinate walk)
};

/// `x` as a value of the stored type S when it stands for one exactly: float types take x
/// rounded to float; integer types only an integral x inside their range (40000 is no short,
/// 0.5 no int). NaN stands for no value.
template <class S>
constexpr std::optional<S> StoredValueOf(double x) {
  static_assert(kIsElementType<S>, "not an element type of the typed families");
  if (x != x) return std::nullopt;
  if constexpr (std::is_floating_point_v<S>) {
    return NarrowTo<S>(x);
  } else {
    if (std::trunc(x) != x) return std::nullopt;
    // Both bounds are exact doubles: -2^(n-1) or 0, and 2^n or 2^(n-1) for the upper limit.
    constexpr double kLow = static_cast<double>(std::numeric_limits<S>::min());
    constexpr double kHighExclusive = static_cast<double>(std::numeric_limits<S>::max() / 2 + 1) * 2.0;
    if (x < kLow || x >= kHighExclusive) return std::nullopt;
    return static_cast<S>(x);
  }
}

/// Unpacks stored values of type S into the effective type E. Build one per read and apply it
/// to every value; it holds the no-data values already converted to S.
template <class S, class E>
class Unpacker {
  static_assert(kIsElementType<S> && kIsElementType<E>, "not element types of the typed families");

 public:
  Unpacker(const UnpackParameters& p, NanRule nan)
      : first_(StoredValueOf<S>(p.first_nodata)),
        second_(StoredValueOf<S>(p.second_nodata)),
        scale_(p.scale),
        offset_(p.offset),
        apply_(p.apply),
        nan_value_(nan == NanRule::kFirstNoData ? NarrowTo<E>(p.first_nodata)
                                                : NarrowTo<E>(std::numeric_limits<double>::quiet_NaN())) {}

  /// True for a NaN and for a value equal to either no-data value (compared in S).
  bool IsNoData(S stored) const {
    if constexpr (std::is_floating_point_v<S>) {
      if (stored != stored) return true;
    }
    return (first_ && stored == *first_) || (second_ && stored == *second_);
  }

  /// One value: a NaN by the rule; a no-data value unscaled, converted to E; with scale and
  /// offset stored x scale + offset in double, narrowed to E; otherwise the stored value as E.
  E operator()(S stored) const {
    if constexpr (std::is_floating_point_v<S>) {
      if (stored != stored) return nan_value_;
    }
    if (apply_ && !IsNoData(stored)) return NarrowTo<E>(ToDouble(stored) * scale_ + offset_);
    return Convert(stored);
  }

  /// Unpacks `n` values from `in` into `out`; when `nodata` is not null, nodata[i] becomes 1
  /// for a NaN or no-data cell and 0 otherwise. `in` and `out` may be the same buffer when S
  /// and E are the same type.
  void Apply(const S* in, size_t n, E* out, uint8_t* nodata = nullptr) const {
    if (nodata) {
      ForEach(in, n, [out, nodata](size_t i, E value, bool missing) {
        out[i] = value;
        nodata[i] = static_cast<uint8_t>(missing);
      });
    } else {
      ForEach(in, n, [out](size_t i, E value, bool) { out[i] = value; });
    }
  }

  /// Calls sink(i, value, missing) for each of the `n` values of `in`, in order: `value` is
  /// what the rule makes of in[i], `missing` whether in[i] is a NaN or equals a no-data value.
  /// The sink is inlined into the loop, so a caller can put the values where they go in the
  /// same pass; it must not write the unpacker. With kMissingValues false the sink uses no
  /// value of a missing cell, and the value it is given for one is unspecified.
  template <bool kMissingValues = true, class Sink>
  void ForEach(const S* in, size_t n, Sink&& sink) const {
    // One loop per case, each without a branch or comparison per value that the case does not
    // need, so that the compiler can vectorize the common ones (no scale, one no-data value, a
    // float type). Two equal no-data values are one comparison.
    const bool has_first = first_.has_value(), has_second = second_.has_value();
    const bool two = has_first && has_second && !(*first_ == *second_);
    const S only = has_first ? *first_ : (has_second ? *second_ : S{});
    if constexpr (kNarrowSource && std::is_same_v<E, float>) {
      if (apply_ && ScaledInFloatRange()) {
        if (two) return Loop<true, 2, kMissingValues, true>(in, n, *first_, *second_, sink);
        if (has_first || has_second) return Loop<true, 1, kMissingValues, true>(in, n, only, only, sink);
        return Loop<true, 0, kMissingValues, true>(in, n, only, only, sink);
      }
    }
    if (apply_) {
      if (two) return Loop<true, 2, kMissingValues>(in, n, *first_, *second_, sink);
      if (has_first || has_second) return Loop<true, 1, kMissingValues>(in, n, only, only, sink);
      return Loop<true, 0, kMissingValues>(in, n, only, only, sink);
    }
    if (two) return Loop<false, 2, kMissingValues>(in, n, *first_, *second_, sink);
    if (has_first || has_second) return Loop<false, 1, kMissingValues>(in, n, only, only, sink);
    return Loop<false, 0, kMissingValues>(in, n, only, only, sink);
  }

 private:
  // An 8- or 16-bit integer: few enough values that scaling them may be bounded up front.
  static constexpr bool kNarrowSource = std::is_integral_v<S> && sizeof(S) <= 2;

  // Every stored value of an 8- or 16-bit type scales to far inside the float range (and
  // scale and offset are finite), so that narrowing the result to float is a plain rounding.
  bool ScaledInFloatRange() const {
    const double bound = 65536.0 * std::fabs(scale_) + std::fabs(offset_);
    return bound < 1.0e37;  // false for a NaN or an infinity
  }

  // kNoData: how many distinct no-data values the comparison needs (0; 1: `first`; 2).
  // kInFloatRange: ScaledInFloatRange holds, and NarrowTo<float> of a scaled value is its cast.
  template <bool kApply, int kNoData, bool kMissingValues, bool kInFloatRange = false, class Sink>
  void Loop(const S* in, size_t n, const S first, const S second, Sink& sink) const {
    // The members are read once, before the loop: a sink may write through a byte pointer,
    // which may alias them.
    const double scale = scale_, offset = offset_;
    const E nan_value = nan_value_;
    for (size_t i = 0; i < n; ++i) {
      const S v = in[i];
      bool is_nan = false;
      if constexpr (std::is_floating_point_v<S>) is_nan = v != v;
      bool missing = is_nan;
      if constexpr (kNoData >= 1) missing = missing | (v == first);
      if constexpr (kNoData >= 2) missing = missing | (v == second);
      E value;
      if constexpr (kApply && kInFloatRange) {
        const E scaled = static_cast<E>(ToDouble(v) * scale + offset);
        value = kMissingValues && missing ? Convert(v) : scaled;
      } else if constexpr (kApply && kMissingValues) {
        value = missing ? Convert(v) : NarrowTo<E>(ToDouble(v) * scale + offset);
      } else if constexpr (kApply) {
        value = NarrowTo<E>(ToDouble(v) * scale + offset);
      } else {
        value = Convert(v);
      }
      if constexpr (std::is_floating_point_v<S> && kMissingValues) value = is_nan ? nan_value : value;
      sink(i, value, missing);
    }
  }

  static E Convert(S stored) {
    if constexpr (std::is_same_v<S, E>) {
      return stored;  // never through a double: 64-bit values above 2^53 stay exact
    } else {
      return NarrowTo<E>(ToDouble(stored));
    }
  }

  std::optional<S> first_;
  std::optional<S> second_;
  double scale_;
  double offset_;
  bool apply_;
  E nan_value_;
};

/// The shared rule on one value kept in its own type (NaN becomes the first no-data value).
template <class T>
T Unpack(T value, const UnpackParameters& p) {
  return Unpacker<T, T>(p, NanRule::kFirstNoData)(value);
}

}  // namespace vexo
