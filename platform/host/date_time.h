// The host's date-time object: calendar fields of one instant, as text and as a VT_DATE.
#pragma once

#include "com/variant.h"

inline constexpr CLSID CLSID_DateTime = make_guid("{E1721810-8210-45B1-8590-FC4C911FBA20}");

/// Fields are stored as they are set; whether they name a date is decided when the text is
/// asked for. A new object holds 1899-12-30 00:00:00 (the VT_DATE 0). Operations nothing
/// calls answer E_NOTIMPL.
struct IDateTime : IUnknown {
  static constexpr IID iid = make_guid("{66810D21-8DE0-44EE-B26E-465AC09F161F}");
  virtual HRESULT get_Year(SHORT* year) = 0;      // 1
  virtual HRESULT put_Year(SHORT year) = 0;       // 2
  virtual HRESULT get_Month(SHORT* month) = 0;    // 3
  virtual HRESULT put_Month(SHORT month) = 0;     // 4
  virtual HRESULT get_Day(SHORT* day) = 0;        // 5
  virtual HRESULT put_Day(SHORT day) = 0;         // 6
  virtual HRESULT get_Hour(SHORT* hour) = 0;      // 7
  virtual HRESULT put_Hour(SHORT hour) = 0;       // 8
  virtual HRESULT get_Minute(SHORT* minute) = 0;  // 9
  virtual HRESULT put_Minute(SHORT minute) = 0;   // 10
  virtual HRESULT get_Second(SHORT* second) = 0;  // 11
  virtual HRESULT put_Second(SHORT second) = 0;   // 12
  virtual HRESULT Reserved13() = 0;               // 13
  /// The part of the second below one second, in nanoseconds (0 to 999,999,999).
  virtual HRESULT put_Nanoseconds(LONG nanoseconds) = 0;  // 14
  virtual HRESULT Reserved15() = 0;                       // 15
  virtual HRESULT Reserved16() = 0;                       // 16
  virtual HRESULT Reserved17() = 0;                       // 17
  virtual HRESULT Reserved18() = 0;                       // 18
  virtual HRESULT Reserved19() = 0;                       // 19
  virtual HRESULT Reserved20() = 0;                       // 20
  virtual HRESULT Reserved21() = 0;                       // 21
  virtual HRESULT Reserved22() = 0;                       // 22
  virtual HRESULT Reserved23() = 0;                       // 23
  virtual HRESULT Reserved24() = 0;                       // 24
  virtual HRESULT Reserved25() = 0;                       // 25
  virtual HRESULT Reserved26() = 0;                       // 26
  /// "YYYY-MM-DD hh:mm:ss", then "." and the fraction of the second in seven digits with its
  /// trailing zeros dropped when that fraction is not zero. `flags` is not read. E_POINTER for
  /// a null out; E_FAIL, with a null text, when the fields name no date of the Gregorian
  /// calendar in the years 100 to 9999 (February 30, an hour of 24, ...). The caller owns the
  /// text.
  virtual HRESULT GetText(LONG flags, BSTR* text) = 0;  // 27
  virtual HRESULT Reserved28() = 0;                     // 28
  virtual HRESULT Reserved29() = 0;                     // 29
  virtual HRESULT Reserved30() = 0;                     // 30
  virtual HRESULT Reserved31() = 0;                     // 31
  virtual HRESULT Reserved32() = 0;                     // 32
  virtual HRESULT Reserved33() = 0;                     // 33
  virtual HRESULT Reserved34() = 0;                     // 34
  /// Every field from a VT_DATE (the time of day to the microsecond). E_INVALIDARG, with the
  /// fields unchanged, for another VARTYPE or a date outside the years 100 to 9999.
  virtual HRESULT SetDate(VARIANT date) = 0;  // 35

 protected:
  ~IDateTime() = default;
};
