// VariantChangeTypeEx for the conversions the module makes:
// - VT_EMPTY becomes 0, VARIANT_FALSE, the DATE 0 or an empty text; VT_NULL becomes nothing but
//   VT_NULL (DISP_E_TYPEMISMATCH);
// - numbers (VT_I1 ... VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_BOOL, VT_DATE) become each other;
//   a value the target cannot hold is DISP_E_OVERFLOW. A real becomes an integer by truncation
//   toward zero (this system's choice; -0.5 gives 0, NaN overflows), VARIANT_TRUE is -1 (all bits
//   set for unsigned targets), a DATE is its double and a double is a DATE only inside the years
//   100 to 9999;
// - numbers and text: reals with 15 significant digits (VT_R4 with 7), the exponent form as %G
//   picks it ("1E+20"), the profile's decimal separator; text is read with blanks around it;
// - dates and text: the profile's short date and time pictures, the date alone at midnight;
//   text in the profile's day order or as yyyy-mm-dd, each with an optional h:mm[:ss[.fff...]]
//   [marker]; a fraction of the second is kept to the microsecond.
// The user-locale profile serves every LCID. On failure the destination is left as it was.
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "com/bstr.h"
#include "com/dates.h"
#include "com/guard.h"
#include "com/number_text.h"
#include "com/variant.h"
#include "qmbase/string.h"
#include "win/date_format.h"
#include "win/locale_profile.h"

namespace {

using platform::UserLocaleProfile;

// One carrier for all numeric sources, so that a target needs one conversion and not one per
// source type. Only the member named by kind holds the value; the others stay 0. The unsigned kind
// is needed for values above INT64_MAX, since the narrower types all fit int64_t.
struct Number {
  enum class Kind { kSigned, kUnsigned, kReal };
  Kind kind = Kind::kSigned;
  int64_t signed_value = 0;
  uint64_t unsigned_value = 0;
  double real_value = 0.0;
  // Set only for VT_BOOL, so that ToInteger can tell VARIANT_TRUE from an ordinary -1: into VT_UI1
  // the first gives 255 and the second overflows.
  bool from_bool = false;
};

Number Signed(int64_t v) { return Number{Number::Kind::kSigned, v, 0, 0.0, false}; }
Number Unsigned(uint64_t v) { return Number{Number::Kind::kUnsigned, 0, v, 0.0, false}; }
Number Real(double v) { return Number{Number::Kind::kReal, 0, 0, v, false}; }

// The value of a numeric VARIANT (VT_EMPTY counts as 0); nothing for any other VARTYPE.
std::optional<Number> ReadNumber(const VARIANT& v) {
  // The switch is on the whole vt, so a value with VT_BYREF or VT_ARRAY falls to the default and
  // yields nothing.
  switch (v.vt) {
    case VT_EMPTY:
      return Signed(0);
    case VT_I1:
      return Signed(static_cast<int8_t>(v.cVal));
    case VT_UI1:
      return Signed(v.bVal);
    case VT_I2:
      return Signed(v.iVal);
    case VT_UI2:
      return Signed(v.uiVal);
    case VT_I4:
      return Signed(v.lVal);
    case VT_INT:
      return Signed(v.intVal);
    case VT_UI4:
      return Signed(v.ulVal);
    case VT_UINT:
      return Signed(v.uintVal);
    case VT_I8:
      return Signed(v.llVal);
    case VT_UI8:
      return Unsigned(v.ullVal);
    case VT_R4:
      return Real(v.fltVal);
    case VT_R8:
      return Real(v.dblVal);
    case VT_DATE:
      return Real(v.date);
    case VT_BOOL: {
      // Any non-zero boolVal counts as true and is normalised to -1, so a stored 1 converts like
      // VARIANT_TRUE.
      Number n = Signed(v.boolVal != 0 ? -1 : 0);
      n.from_bool = true;
      return n;
    }
    default:
      return std::nullopt;
  }
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double AsDouble(const Number& n) {
  switch (n.kind) {
    case Number::Kind::kSigned:
      return static_cast<double>(n.signed_value);
    case Number::Kind::kUnsigned:
      return static_cast<double>(n.unsigned_value);
    case Number::Kind::kReal:
      break;
  }
  return n.real_value;
}

// Tests the value in its own kind, without truncation, so 0.25 is not zero and turns into
// VARIANT_TRUE. NaN also counts as non-zero, and -0.0 as zero.
bool IsZero(const Number& n) {
  switch (n.kind) {
    case Number::Kind::kSigned:
      return n.signed_value == 0;
    case Number::Kind::kUnsigned:
      return n.unsigned_value == 0;
    case Number::Kind::kReal:
      break;
  }
  return n.real_value == 0.0;
}

// The integer VARTYPEs: their limits, and the first real above the largest value (a power of
// two, so exact in a double).
struct IntegerType {
  VARTYPE vt;
  int64_t min;
  uint64_t max;
  // Compared with >=, because max itself may not be exact in a double: UINT64_MAX would round up
  // to 2^64 and let 2^64 through.
  double real_limit;
};
constexpr IntegerType kIntegerTypes[] = {
    {VT_I1, INT8_MIN, INT8_MAX, 0x1p7}, {VT_UI1, 0, UINT8_MAX, 0x1p8},         {VT_I2, INT16_MIN, INT16_MAX, 0x1p15},
    {VT_UI2, 0, UINT16_MAX, 0x1p16},    {VT_I4, INT32_MIN, INT32_MAX, 0x1p31}, {VT_INT, INT32_MIN, INT32_MAX, 0x1p31},
    {VT_UI4, 0, UINT32_MAX, 0x1p32},    {VT_UINT, 0, UINT32_MAX, 0x1p32},      {VT_I8, INT64_MIN, INT64_MAX, 0x1p63},
    {VT_UI8, 0, UINT64_MAX, 0x1p64},
};

// Null means that the target is not an integer type, which NumberToVariant takes as the sign to
// try its other targets.
const IntegerType* FindIntegerType(VARTYPE vt) {
  for (const IntegerType& t : kIntegerTypes)
    if (t.vt == vt) return &t;
  return nullptr;
}

// Keeps the low bits that fit the target, relying on the range check in ToInteger to have ruled
// out any loss. Bits 0xFFFFFFFFFFFFFFFE stored as VT_I2 give -2.
void StoreInteger(VARTYPE vt, uint64_t bits, VARIANT* out) {
  out->vt = vt;
  switch (vt) {
    case VT_I1:
      out->cVal = static_cast<CHAR>(static_cast<int8_t>(bits));
      break;
    case VT_UI1:
      out->bVal = static_cast<BYTE>(bits);
      break;
    case VT_I2:
      out->iVal = static_cast<SHORT>(bits);
      break;
    case VT_UI2:
      out->uiVal = static_cast<USHORT>(bits);
      break;
    case VT_I4:
      out->lVal = static_cast<LONG>(bits);
      break;
    case VT_INT:
      out->intVal = static_cast<INT>(bits);
      break;
    case VT_UI4:
      out->ulVal = static_cast<ULONG>(bits);
      break;
    case VT_UINT:
      out->uintVal = static_cast<UINT>(bits);
      break;
    case VT_I8:
      out->llVal = static_cast<LONGLONG>(bits);
      break;
    default:
      out->ullVal = bits;
      break;
  }
}

HRESULT ToInteger(const Number& n, const IntegerType& type, VARIANT* out) {
  uint64_t bits = 0;  // two's complement of the value
  switch (n.kind) {
    case Number::Kind::kSigned:
      if (n.from_bool && n.signed_value == -1 && type.min == 0) {
        bits = type.max;  // VARIANT_TRUE keeps all its bits in an unsigned type
      } else {
        if (n.signed_value < type.min) return DISP_E_OVERFLOW;
        // The test for a positive value comes first because a negative one would wrap to a huge
        // unsigned number and fail against max.
        if (n.signed_value > 0 && static_cast<uint64_t>(n.signed_value) > type.max) return DISP_E_OVERFLOW;
        bits = static_cast<uint64_t>(n.signed_value);
      }
      break;
    case Number::Kind::kUnsigned:
      if (n.unsigned_value > type.max) return DISP_E_OVERFLOW;
      bits = n.unsigned_value;
      break;
    case Number::Kind::kReal: {
      if (std::isnan(n.real_value)) return DISP_E_OVERFLOW;
      const double whole = std::trunc(n.real_value);
      // The check follows truncation, so for VT_UI1 255.9 is stored as 255, while 256.0 overflows
      // and -0.9 gives 0. Each min is 0 or a negated power of two, hence exact as a double.
      if (whole < static_cast<double>(type.min) || whole >= type.real_limit) return DISP_E_OVERFLOW;
      // A negative double cast straight to an unsigned type is undefined, so it goes through
      // int64_t: -3.7 becomes -3 and then its two's complement bits. Values from 2^63 up need the
      // direct cast.
      bits = whole < 0 ? static_cast<uint64_t>(static_cast<int64_t>(whole)) : static_cast<uint64_t>(whole);
      break;
    }
  }
  StoreInteger(type.vt, bits, out);
  return S_OK;
}

// ---- dates and text -------------------------------------------------------------------------

HRESULT DateToText(DATE date, const UserLocaleProfile& profile, std::u16string* text) {
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(date, &st)) return DISP_E_OVERFLOW;
  std::optional<std::u16string> day = platform::FormatDatePicture(profile.short_date, st, profile);
  if (!day) return E_FAIL;
  if (st.wHour != 0 || st.wMinute != 0 || st.wSecond != 0) {
    std::optional<std::u16string> time = platform::FormatTimePicture(profile.time_format, st, profile);
    if (!time) return E_FAIL;
    *day += u' ';
    *day += *time;
  }
  *text = std::move(*day);
  return S_OK;
}

class DateScanner {
 public:
  explicit DateScanner(std::u16string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : text_[pos_]; }
  bool Accept(char16_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  size_t SkipBlanks() {
    const size_t start = pos_;
    while (!AtEnd() && (text_[pos_] == u' ' || text_[pos_] == u'\t')) ++pos_;
    return pos_ - start;
  }
  /// 1 to `max_digits` decimal digits; the count read goes to *digits.
  bool Number(size_t max_digits, unsigned* value, size_t* digits = nullptr) {
    size_t n = 0;
    unsigned v = 0;
    while (!AtEnd() && n < max_digits && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
      v = v * 10 + static_cast<unsigned>(text_[pos_++] - u'0');
      ++n;
    }
    if (n == 0) return false;
    *value = v;
    if (digits) *digits = n;
    return true;
  }
  /// The digits of a decimal fraction (at least one) as microseconds, rounded; digits after
  /// the ninth do not count.
  bool Fraction(int64_t* microsecond) {
    int64_t nanosecond = 0;
    size_t n = 0;
    while (!AtEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
      if (n < 9) nanosecond = nanosecond * 10 + (text_[pos_] - u'0');
      ++pos_;
      ++n;
    }
    if (n == 0) return false;
    for (; n < 9; ++n) nanosecond *= 10;
    *microsecond = (nanosecond + 500) / 1000;
    return true;
  }
  /// A marker word (compared without regard to case); empty words never match.
  bool AcceptWord(std::u16string_view word) {
    if (word.empty() || text_.size() - pos_ < word.size()) return false;
    if (!qm::EqualsNoCase(text_.substr(pos_, word.size()), word)) return false;
    pos_ += word.size();
    return true;
  }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

bool IsDateSeparator(char16_t c) { return c == u'/' || c == u'.' || c == u'-'; }

std::optional<DATE> TextToDate(std::u16string_view text, const UserLocaleProfile& profile) {
  DateScanner scan(text);
  scan.SkipBlanks();
  unsigned field[3] = {};
  size_t digits[3] = {};
  char16_t separator[2] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      separator[i - 1] = scan.Peek();
      if (!IsDateSeparator(separator[i - 1])) return std::nullopt;
      scan.Accept(separator[i - 1]);
    }
    if (!scan.Number(4, &field[i], &digits[i])) return std::nullopt;
  }
  unsigned year = 0, month = 0, day = 0;
  size_t year_digits = 0;
  const bool iso = digits[0] == 4 && separator[0] == u'-' && separator[1] == u'-';
  if (iso || profile.date_order == platform::DateOrder::kYearMonthDay) {
    year = field[0], month = field[1], day = field[2], year_digits = digits[0];
  } else if (profile.date_order == platform::DateOrder::kYearDayMonth) {
    year = field[0], day = field[1], month = field[2], year_digits = digits[0];
  } else if (profile.date_order == platform::DateOrder::kDayMonthYear) {
    day = field[0], month = field[1], year = field[2], year_digits = digits[2];
  } else {
    month = field[0], day = field[1], year = field[2], year_digits = digits[2];
  }
  if (year_digits <= 2) year += year < 30 ? 2000 : 1900;  // the usual two-digit year window

  unsigned hour = 0, minute = 0, second = 0;
  int64_t microsecond = 0;  // the fraction of the second, rounded to the microsecond
  const size_t blanks = scan.SkipBlanks();
  if (!scan.AtEnd()) {
    if (blanks == 0) return std::nullopt;
    if (!scan.Number(2, &hour) || !scan.Accept(u':') || !scan.Number(2, &minute)) return std::nullopt;
    if (scan.Accept(u':')) {
      if (!scan.Number(2, &second)) return std::nullopt;
      if (scan.Accept(u'.') && !scan.Fraction(&microsecond)) return std::nullopt;
    }
    scan.SkipBlanks();
    const bool am = scan.AcceptWord(profile.am) || scan.AcceptWord(u"AM");
    const bool pm = !am && (scan.AcceptWord(profile.pm) || scan.AcceptWord(u"PM"));
    if (am || pm) {
      if (hour < 1 || hour > 12) return std::nullopt;
      hour = hour % 12 + (pm ? 12 : 0);
    }
    scan.SkipBlanks();
    if (!scan.AtEnd()) return std::nullopt;
  }
  if (year > 9999 || month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  DATE date = 0.0;
  if (!SystemTimeToVariantTime(&st, &date)) return std::nullopt;
  if (microsecond == 0) return date;
  // The fraction keeps what a DATE holds (about a microsecond in the present era), more than
  // the milliseconds of a system time.
  int64_t ole_day = platform::OleDayFromCivil(year, month, day);
  int64_t of_day = ((int64_t{hour} * 60 + minute) * 60 + second) * 1'000'000 + microsecond;
  if (of_day >= platform::kMicrosecondsPerDay) {
    ++ole_day;
    of_day -= platform::kMicrosecondsPerDay;
  }
  if (ole_day > platform::kLastOleDay) return std::nullopt;
  return platform::JoinOleDate(ole_day, of_day);
}

// ---- the conversions ------------------------------------------------------------------------

HRESULT StoreText(std::u16string_view text, VARIANT* out) {
  BSTR b = SysAllocString(text);
  if (b == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

// source is passed besides n because Number has lost the original type, and the text depends on
// it: VT_DATE, VT_R4 and VT_R8 all arrive as kReal, and VT_EMPTY as an ordinary 0.
HRESULT NumberToText(const Number& n, VARTYPE source, WORD flags, const UserLocaleProfile& profile, VARIANT* out) {
  switch (source) {
    case VT_DATE: {
      std::u16string text;
      const HRESULT hr = DateToText(n.real_value, profile, &text);
      return FAILED(hr) ? hr : StoreText(text, out);
    }
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) return StoreText(IsZero(n) ? u"False" : u"True", out);
      return StoreText(IsZero(n) ? u"0" : u"-1", out);
    case VT_R4:
      // The float was widened to a double, so more digits would show noise: 0.1f holds about
      // 0.100000001490116, and 7 digits bring back 0.1.
      return StoreText(platform::FormatReal(n.real_value, 7, profile.decimal_separator), out);
    case VT_R8:
      return StoreText(platform::FormatReal(n.real_value, 15, profile.decimal_separator), out);
    case VT_EMPTY:
      return StoreText(u"", out);
    default:
      break;
  }
  return StoreText(n.kind == Number::Kind::kUnsigned ? platform::FormatUnsigned(n.unsigned_value)
                                                     : platform::FormatInteger(n.signed_value),
                   out);
}

HRESULT NumberToVariant(const Number& n, VARTYPE source, VARTYPE target, WORD flags, const UserLocaleProfile& profile,
                        VARIANT* out) {
  if (const IntegerType* type = FindIntegerType(target)) return ToInteger(n, *type, out);
  switch (target) {
    // Infinity and NaN skip the range test and pass into the float; only finite values can
    // overflow.
    case VT_R4: {
      const double v = AsDouble(n);
      // 0x1.ffffffp127 is halfway between FLT_MAX and 2^128: from there on a float rounds to
      // infinity.
      if (std::isfinite(v) && std::fabs(v) >= 0x1.ffffffp127) return DISP_E_OVERFLOW;
      out->vt = VT_R4;
      out->fltVal = static_cast<float>(v);
      return S_OK;
    }
    case VT_R8:
      out->vt = VT_R8;
      out->dblVal = AsDouble(n);
      return S_OK;
    case VT_DATE: {
      const double v = AsDouble(n);
      if (!platform::IsOleDateInRange(v)) return DISP_E_OVERFLOW;
      out->vt = VT_DATE;
      out->date = v;
      return S_OK;
    }
    case VT_BOOL:
      out->vt = VT_BOOL;
      out->boolVal = IsZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
      return S_OK;
    case VT_BSTR:
      return NumberToText(n, source, flags, profile, out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT TextToVariant(std::u16string_view text, VARTYPE target, WORD flags, const UserLocaleProfile& profile,
                      VARIANT* out) {
  // Text for a date is read only as a date: the text 45000 is a type mismatch, though the number
  // 45000 converts to VT_DATE.
  if (target == VT_DATE) {
    const std::optional<DATE> date = TextToDate(text, profile);
    if (!date) return DISP_E_TYPEMISMATCH;
    out->vt = VT_DATE;
    out->date = *date;
    return S_OK;
  }
  // Falls through when the word is neither True nor False, so 0 and 5 are read as numbers and give
  // VARIANT_FALSE and VARIANT_TRUE.
  if (target == VT_BOOL) {
    std::u16string_view word = text;
    while (!word.empty() && (word.front() == u' ' || word.front() == u'\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == u' ' || word.back() == u'\t')) word.remove_suffix(1);
    if (qm::EqualsNoCase(word, u"True") || qm::EqualsNoCase(word, u"False")) {
      out->vt = VT_BOOL;
      out->boolVal = qm::EqualsNoCase(word, u"True") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  platform::ParsedNumber parsed;
  switch (platform::ParseNumberText(text, profile.decimal_separator, false, &parsed)) {
    case platform::NumberParse::kNotANumber:
      return DISP_E_TYPEMISMATCH;
    case platform::NumberParse::kOverflow:
      return DISP_E_OVERFLOW;
    case platform::NumberParse::kOk:
      break;
  }
  Number n;
  switch (parsed.kind) {
    case platform::ParsedNumber::Kind::kSigned:
      n = Signed(parsed.signed_value);
      break;
    case platform::ParsedNumber::Kind::kUnsigned:
      n = Unsigned(parsed.unsigned_value);
      break;
    case platform::ParsedNumber::Kind::kReal:
      n = Real(parsed.real_value);
      break;
  }
  // VT_R8 is a nominal source: it would matter only for a VT_BSTR target, and Convert has already
  // copied text to text.
  return NumberToVariant(n, VT_R8, target, flags, profile, out);
}

// Separates two failures: a type missing here, or one carrying VT_ARRAY or VT_BYREF, is
// DISP_E_BADVARTYPE, while one listed without a conversion, such as VT_CY, ends as
// DISP_E_TYPEMISMATCH.
bool IsKnownTarget(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// The converted value into `out` (an empty VARIANT); nothing is written on failure.
HRESULT Convert(const VARIANT& source, WORD flags, VARTYPE target, qm::Variant* out) {
  // Comes before the other tests, so an equal type is copied even when it is no known target, such
  // as an array, and VT_NULL to VT_NULL succeeds.
  if (source.vt == target) return VariantCopy(out, &source);
  if (!IsKnownTarget(target)) return DISP_E_BADVARTYPE;
  if (source.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (target == VT_EMPTY) return S_OK;
  if (target == VT_NULL) {
    if (source.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  const UserLocaleProfile profile = platform::UserLocale();
  if (source.vt == VT_BSTR) return TextToVariant(BstrView(source.bstrVal), target, flags, profile, out);
  const std::optional<Number> n = ReadNumber(source);
  if (!n) return DISP_E_TYPEMISMATCH;
  return NumberToVariant(*n, source.vt, target, flags, profile, out);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANT* destination, const VARIANT* source, LCID, WORD flags, VARTYPE target) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  return platform::Guard([&]() -> HRESULT {
    qm::Variant result;
    const HRESULT hr = Convert(*source, flags, target, &result);
    if (FAILED(hr)) return hr;
    // Clearing first is safe when destination == source: the source has been read.
    VariantClear(destination);
    result.DetachTo(destination);
    return S_OK;
  });
}
