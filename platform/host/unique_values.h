// The host's unique values of a band: each distinct 32-bit integer value with the number of
// cells that hold it.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_UniqueValues = make_guid("{9C81F1C7-792B-467E-AC80-069E4FDF4DEF}");

/// Values are counted in a hash map as they come; the indexed operations see them in
/// ascending order of the value, ordered once after the last addition, then each index in
/// constant time. Adding is meant for one thread at a time, reading may run on several.
/// Operations 1, 3 and 4 hold their places and answer E_NOTIMPL. Getters give E_POINTER
/// for a null out.
struct IUniqueValues : IUnknown {
  static constexpr IID iid = make_guid("{B2768AB2-E583-4CCF-831D-36237C2F520A}");
  virtual HRESULT Reserved1() = 0;  // 1
  /// Counts `count` more cells holding `value`. E_INVALIDARG for a negative count,
  /// E_OUTOFMEMORY.
  virtual HRESULT AddValue(LONG value, LONG count) = 0;  // 2
  virtual HRESULT Reserved3() = 0;                       // 3
  virtual HRESULT Reserved4() = 0;                       // 4
  /// The `index`-th value in ascending order, as VT_I4. E_INVALIDARG (VT_EMPTY) outside
  /// 0 .. count - 1.
  virtual HRESULT get_UniqueValue(LONG index, VARIANT* value) = 0;  // 5
  /// The number of cells of the `index`-th value. E_INVALIDARG (0) outside 0 .. count - 1,
  /// DISP_E_OVERFLOW (0) when it does not fit 32 bits.
  virtual HRESULT get_UniqueCount(LONG index, LONG* count) = 0;  // 6
  /// The number of distinct values. DISP_E_OVERFLOW (0) when it does not fit 32 bits.
  virtual HRESULT get_Count(LONG* count) = 0;  // 7
  /// The smallest and the largest value; 0 while no value was added.
  virtual HRESULT get_Minimum(LONG* value) = 0;  // 8
  virtual HRESULT get_Maximum(LONG* value) = 0;  // 9

 protected:
  ~IUniqueValues() = default;
};
