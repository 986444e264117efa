// The host's band statistics: the accumulator that a band scan feeds one value at a time,
// and the statistics object a band hands out (minimum, maximum, mean, standard deviation).
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_StatisticsAccumulator = make_guid("{B9C4358C-78B8-11D2-AE60-080009EC732A}");
inline constexpr CLSID CLSID_RasterStatistics = make_guid("{8446EB83-3251-4F20-8B79-1D5421E39D4A}");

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

/// The reading side of the accumulator. Before any value was added every figure is a quiet
/// NaN (the count 0). The standard deviation is the population's (the mean square deviation
/// from the mean, divided by the count). Every getter gives E_POINTER for a null out.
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
