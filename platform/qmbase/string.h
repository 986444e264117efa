// The framework's text types: String (a wide text), BString (owner of a BSTR) and
// Variant (owner of a VARIANT).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "com/bstr.h"
#include "com/variant.h"
#include "qmbase/utf.h"

struct IStream;

namespace qm {

class NIMBARA_PLATFORM_API String {
 public:
  String() = default;
  // A null pointer gives an empty text; otherwise reading stops at the first zero unit, unlike the
  // view constructor, which keeps embedded zeros.
  String(const char16_t* text) : text_(text ? text : u"") {}
  String(std::u16string text) : text_(std::move(text)) {}
  String(std::u16string_view text) : text_(text) {}
  static String FromUtf8(std::string_view utf8) { return String(Utf8ToUtf16(utf8)); }
  static String FromBstr(BSTR text) { return String(BstrView(text)); }

  bool IsEmpty() const { return text_.empty(); }
  size_t Length() const { return text_.size(); }
  const char16_t* c_str() const { return text_.c_str(); }
  const std::u16string& str() const { return text_; }
  std::u16string& str() { return text_; }
  std::u16string_view view() const { return text_; }
  // The view borrows text_: it dangles once this String is changed or destroyed, so do not keep
  // one taken from a temporary.
  operator std::u16string_view() const { return text_; }
  std::string ToUtf8() const { return Utf16ToUtf8(text_); }
  /// A new BSTR copy; the caller owns it.
  BSTR AllocBstr() const { return SysAllocString(std::u16string_view(text_)); }

  void Clear() { text_.clear(); }
  String& operator+=(std::u16string_view more) {
    text_ += more;
    return *this;
  }
  bool EqualsNoCase(std::u16string_view other) const;
  /// The text as one string record of a stream (qmbase/stream.h); the first failing write's code.
  HRESULT Write(IStream* stream) const;
  /// Replaces the text by the string record read from the stream; E_FAIL for a damaged record
  /// (the text unchanged), else the first failing read's code.
  HRESULT Read(IStream* stream);
  /// ASCII lower case (what the host folds in names and keys).
  String ToLower() const;
  /// Reads a leading decimal integer as strtol does (0 when there is none).
  long long ToLong() const;
  /// Reads a leading decimal number with '.' as the point (0.0 when there is none).
  double ToDouble() const;

  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend bool operator==(const String& a, std::u16string_view b) { return a.text_ == b; }
  // Null compares equal to an empty text, matching the constructor from a pointer.
  friend bool operator==(const String& a, const char16_t* b) { return a.text_ == std::u16string_view(b ? b : u""); }
  // Orders by unit value, not by language: "Z" (0x5A) sorts before "a" (0x61).
  friend bool operator<(const String& a, const String& b) { return a.text_ < b.text_; }

 private:
  std::u16string text_;
};

NIMBARA_PLATFORM_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
NIMBARA_PLATFORM_API std::u16string ToLowerAscii(std::u16string_view text);

/// Owner of one BSTR.
class BString {
 public:
  BString() = default;
  explicit BString(std::u16string_view text) : b_(SysAllocString(text)) {}
  explicit BString(const char16_t* text) : b_(SysAllocString(text)) {}
  // Copies by stored length, so embedded zeros survive; a null source stays null.
  BString(const BString& other) : b_(other.b_ ? SysAllocStringLen(other.b_, SysStringLen(other.b_)) : nullptr) {}
  BString(BString&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  // Taking `other` by value serves both copy and move assignment. After the swap its destructor
  // frees the old BSTR, and self-assignment works because the copy is made first.
  BString& operator=(BString other) noexcept {
    std::swap(b_, other.b_);
    return *this;
  }
  ~BString() { SysFreeString(b_); }

  // Takes over `owned` without copying, so the caller must not free it afterwards.
  static BString Attach(BSTR owned) {
    BString s;
    s.b_ = owned;
    return s;
  }
  // The caller must now free the result with SysFreeString; the null left behind keeps the
  // destructor from freeing it too.
  BSTR Detach() { return std::exchange(b_, nullptr); }
  BSTR get() const { return b_; }
  // For out parameters: the held BSTR is freed first, since the callee overwrites the pointer and
  // it would leak. What the callee stores is then owned here.
  BSTR* put() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  std::u16string_view view() const { return BstrView(b_); }
  // A null BSTR has length 0, so it counts as empty too.
  bool IsEmpty() const { return SysStringLen(b_) == 0; }
  std::string ToUtf8() const { return Utf16ToUtf8(view()); }

 private:
  BSTR b_ = nullptr;
};

/// Owner of one VARIANT; usable wherever a VARIANT* is asked for.
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  // The default constructor runs first because VariantCopy clears its destination, which must
  // already hold a valid type.
  Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }
  Variant(const VARIANT& other) : Variant() { VariantCopy(this, &other); }
  Variant& operator=(const Variant& other) {
    if (this != &other) VariantCopy(this, &other);
    return *this;
  }
  // Moves by copying the raw structure, then marks the source empty. It must be VariantInit here:
  // VariantClear would free the BSTR or release the interface that this object now holds.
  Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }
  Variant& operator=(Variant&& other) noexcept {
    // Without this test a self-move would clear the value before copying it.
    if (this != &other) {
      VariantClear(this);
      static_cast<VARIANT&>(*this) = other;
      VariantInit(&other);
    }
    return *this;
  }
  ~Variant() { VariantClear(this); }

  void Clear() { VariantClear(this); }
  /// Hands the VARIANT's contents to a caller's VARIANT and leaves this one empty.
  void DetachTo(VARIANT* out) {
    *out = *this;
    // Ownership has passed to `out`, so this is reset without freeing. The old contents of `out`
    // are overwritten, not cleared; pass one that owns nothing.
    VariantInit(this);
  }

  // These factories pair a type tag with the union member that belongs to it. A mismatch would
  // make readers, and VariantClear, misread the value.
  static Variant I1(int8_t v) { return Make(VT_I1, [&](VARIANT& x) { x.cVal = static_cast<CHAR>(v); }); }
  static Variant UI1(uint8_t v) { return Make(VT_UI1, [&](VARIANT& x) { x.bVal = v; }); }
  static Variant I2(int16_t v) { return Make(VT_I2, [&](VARIANT& x) { x.iVal = v; }); }
  static Variant UI2(uint16_t v) { return Make(VT_UI2, [&](VARIANT& x) { x.uiVal = v; }); }
  static Variant I4(int32_t v) { return Make(VT_I4, [&](VARIANT& x) { x.lVal = v; }); }
  static Variant UI4(uint32_t v) { return Make(VT_UI4, [&](VARIANT& x) { x.ulVal = v; }); }
  static Variant I8(int64_t v) { return Make(VT_I8, [&](VARIANT& x) { x.llVal = v; }); }
  static Variant UI8(uint64_t v) { return Make(VT_UI8, [&](VARIANT& x) { x.ullVal = v; }); }
  static Variant R4(float v) { return Make(VT_R4, [&](VARIANT& x) { x.fltVal = v; }); }
  static Variant R8(double v) { return Make(VT_R8, [&](VARIANT& x) { x.dblVal = v; }); }
  static Variant Date(double v) { return Make(VT_DATE, [&](VARIANT& x) { x.date = v; }); }
  static Variant Bool(bool v) {
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored directly.
    return Make(VT_BOOL, [&](VARIANT& x) { x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; });
  }
  static Variant Text(std::u16string_view v) {
    // The new BSTR belongs to the Variant, whose destructor frees it through VariantClear.
    return Make(VT_BSTR, [&](VARIANT& x) { x.bstrVal = SysAllocString(v); });
  }
  // VT_NULL is a database-style null, distinct from the VT_EMPTY of a default-constructed Variant.
  static Variant Null() { return Make(VT_NULL, [](VARIANT&) {}); }

 private:
  template <class F>
  static Variant Make(VARTYPE vt, F&& fill) {
    Variant v;
    v.vt = vt;
    fill(v);
    return v;
  }
};
// Variant must add no fields or virtual functions, so that an array of them has the layout of a
// VARIANT array.
static_assert(sizeof(Variant) == sizeof(VARIANT));

}  // namespace qm
