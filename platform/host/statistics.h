// The host's band statistics: the accumulator that a band scan feeds one value at a time,
// and the statistics object a band hands out (minimum, maximum, mean, standard deviation).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "com/variant.h"

inline constexpr CLSID CLSID_StatisticsAccumulator = make_guid("{B9C4358C-78B8-11D2-AE60-080009EC732A}");
inline constexpr CLSID CLSID_RasterStatistics = make_guid("{8446EB83-3251-4F20-8B79-1D5421E39D4A}");

namespace platform {
/// The accumulation the accumulator runs, inline for code that measures against it. Values
/// are summed in blocks of kBlock, each block about its own first value, and the blocks are
/// merged into a running count, mean and sum of squared deviations by the pairwise formulas:
/// the relative error of a block's squared deviations stays within about kBlock roundings,
/// however far the values lie from 0 (a plain sum of squares of values near 1e6 cancels
/// every digit of the deviation). A value costs no division and no allocation. NaN is no
/// value.
class RunningStatistics {
 public:
  static constexpr int32_t kBlock = 1024;

  void Add(double value) {
    if (std::isnan(value)) return;
    if (block_count_ == 0) block_origin_ = value;
    const double d = value - block_origin_;
    block_sum_ += d;
    block_squares_ += d * d;
    if (value < minimum_) minimum_ = value;
    if (value > maximum_) maximum_ = value;
    if (++block_count_ == kBlock) MergeBlock();
  }

  struct Figures {
    int64_t count = 0;
    double minimum = std::numeric_limits<double>::quiet_NaN();
    double maximum = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
    double deviation = std::numeric_limits<double>::quiet_NaN();  // the population's
  };
  /// NaN figures (count 0) before any value.
  Figures Read() const {
    Merged all = Merge(merged_, Block());
    Figures f;
    f.count = all.count;
    if (all.count > 0) {
      f.minimum = minimum_;
      f.maximum = maximum_;
      f.mean = all.mean;
      f.deviation = std::sqrt(std::max(all.squares, 0.0) / static_cast<double>(all.count));
    }
    return f;
  }

 private:
  struct Merged {
    int64_t count = 0;
    double mean = 0.0;
    double squares = 0.0;  // sum of squared deviations from the mean
  };
  Merged Block() const {
    Merged b;
    b.count = block_count_;
    if (block_count_ > 0) {
      const double n = block_count_;
      b.mean = block_origin_ + block_sum_ / n;
      b.squares = block_squares_ - block_sum_ * (block_sum_ / n);
    }
    return b;
  }
  static Merged Merge(const Merged& a, const Merged& b) {
    if (b.count == 0) return a;
    if (a.count == 0) return b;
    Merged m;
    m.count = a.count + b.count;
    const double delta = b.mean - a.mean;
    const double share = static_cast<double>(b.count) / static_cast<double>(m.count);
    m.mean = a.mean + delta * share;
    m.squares = a.squares + b.squares + delta * delta * static_cast<double>(a.count) * share;
    return m;
  }
  void MergeBlock() {
    merged_ = Merge(merged_, Block());
    block_count_ = 0;
    block_sum_ = 0.0;
    block_squares_ = 0.0;
  }

  Merged merged_;
  int32_t block_count_ = 0;
  double block_origin_ = 0.0;
  double block_sum_ = 0.0;
  double block_squares_ = 0.0;
  double minimum_ = std::numeric_limits<double>::infinity();
  double maximum_ = -std::numeric_limits<double>::infinity();
};
}  // namespace platform

/// The feeding side of the accumulator. The scan calls operations 1 and 4; 2 and 3 hold their
/// places and answer E_NOTIMPL. Feeding is meant for one thread at a time; a value costs no
/// allocation.
struct IStatisticsAccumulator : IUnknown {
  static constexpr IID iid = make_guid("{B9C43589-78B8-11D2-AE60-080009EC732A}");
  /// Starts a new accumulation: every figure is cleared. `expected_count` tells how many
  /// values will follow (negative when unknown); the accumulation keeps no values, so it
  /// needs no room and the number changes nothing. S_OK.
  virtual HRESULT Initialize(LONG expected_count) = 0;  // 1
  virtual HRESULT Reserved2() = 0;                      // 2
  virtual HRESULT Reserved3() = 0;                      // 3
  /// Adds one value; a NaN is no value and is not counted. S_OK.
  virtual HRESULT AddValue(double value) = 0;  // 4

 protected:
  ~IStatisticsAccumulator() = default;
};

/// The reading side of the accumulator (platform::RunningStatistics::Read). Before any value
/// was added every figure is a quiet NaN (the count 0). The standard deviation is the
/// population's (the sum of squared deviations from the mean, divided by the count). Every
/// getter gives E_POINTER for a null out.
struct IStatisticsResults : IUnknown {
  static constexpr IID iid = make_guid("{B9C4358A-78B8-11D2-AE60-080009EC732A}");
  virtual HRESULT get_Count(LONGLONG* count) = 0;                // 1
  virtual HRESULT get_Minimum(double* minimum) = 0;              // 2
  virtual HRESULT get_Maximum(double* maximum) = 0;              // 3
  virtual HRESULT Reserved4() = 0;                               // 4
  virtual HRESULT get_Mean(double* mean) = 0;                    // 5
  virtual HRESULT get_StandardDeviation(double* deviation) = 0;  // 6

 protected:
  ~IStatisticsResults() = default;
};

/// The statistics a band hands out: four figures and whether they are valid (a new object:
/// all 0, not valid). Getters give E_POINTER for a null out; 9 and 10 answer E_NOTIMPL.
struct IRasterStatistics : IUnknown {
  static constexpr IID iid = make_guid("{7E7E6103-FA34-11D1-8D22-0000F8780535}");
  virtual HRESULT get_Minimum(double* value) = 0;            // 1
  virtual HRESULT put_Minimum(double value) = 0;             // 2
  virtual HRESULT get_Maximum(double* value) = 0;            // 3
  virtual HRESULT put_Maximum(double value) = 0;             // 4
  virtual HRESULT get_Mean(double* value) = 0;               // 5
  virtual HRESULT put_Mean(double value) = 0;                // 6
  virtual HRESULT get_StandardDeviation(double* value) = 0;  // 7
  virtual HRESULT put_StandardDeviation(double value) = 0;   // 8
  virtual HRESULT Reserved9() = 0;                           // 9
  virtual HRESULT Reserved10() = 0;                          // 10
  virtual HRESULT get_IsValid(VARIANT_BOOL* valid) = 0;      // 11
  /// Any value other than 0 is true.
  virtual HRESULT put_IsValid(VARIANT_BOOL valid) = 0;  // 12

 protected:
  ~IRasterStatistics() = default;
};
