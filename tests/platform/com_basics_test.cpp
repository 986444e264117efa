// GUID texts, BSTRs, VARIANT copies and SAFEARRAYs, wsprintfW and UTF-8.
#include <gtest/gtest.h>

#include "com/bstr.h"
#include "com/guid.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "qmbase/string.h"
#include "qmbase/utf.h"
#include "win/format.h"

namespace {

TEST(Guid, TextFormsAndBytewiseComparison) {
  // Parsed at compile time, so a field that make_guid misreads breaks the build at the
  // static_assert. Input may be lower case; GuidToText writes upper case.
  constexpr GUID g = make_guid("{434116cc-611e-44be-a194-e4594c2fc926}");
  static_assert(g.Data1 == 0x434116CC && g.Data2 == 0x611E && g.Data4[7] == 0x26);
  EXPECT_EQ(GuidToText(g), u"{434116CC-611E-44BE-A194-E4594C2FC926}");
  GUID parsed{};
  EXPECT_TRUE(GuidFromText(u"434116CC-611E-44BE-A194-E4594C2FC926", parsed));
  EXPECT_TRUE(parsed == g);
  EXPECT_FALSE(GuidFromText(u"{434116CC-611E-44BE-A194-E4594C2FC92}", parsed));
  EXPECT_FALSE(GuidFromText(u"{434116CC+611E-44BE-A194-E4594C2FC926}", parsed));
  // 38 characters with braces and hyphens plus the terminator make 39; one less gives 0 instead of
  // a cut text.
  OLECHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(g, buffer, 39), 39);
  EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);
}

TEST(Bstr, LengthPrefixedAndNulTerminated) {
  // The length is passed, not searched for, so the NUL in the middle counts: 3 characters, 6
  // bytes, and a terminator after them at index 3.
  BSTR b = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], u'\0');
  EXPECT_EQ(BstrView(b), std::u16string_view(u"a\0b", 3));
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // Null in gives null out, but an empty text gives a real BSTR of length 0 that must be freed.
  EXPECT_EQ(SysAllocString(static_cast<const OLECHAR*>(nullptr)), nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Variant, CopiesAreDeepAndClearFreesWhatIsOwned) {
  qm::Variant text = qm::Variant::Text(u"hello");
  qm::Variant copy(text);
  ASSERT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(BstrView(copy.bstrVal), u"hello");

  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG i = 0;
  // The array stores its own copy of the element, so text and number keep what they own.
  SafeArrayPutElement(array, &i, &text);
  i = 1;
  qm::Variant number = qm::Variant::R8(2.5);
  SafeArrayPutElement(array, &i, &number);
  qm::Variant holder;
  // Filled by hand, so holder now refers to the array and the test does not destroy it separately.
  holder.vt = VT_ARRAY | VT_VARIANT;
  holder.parray = array;
  qm::Variant array_copy(holder);
  ASSERT_NE(array_copy.parray, array);
  qm::Variant element;
  i = 0;
  ASSERT_EQ(SafeArrayGetElement(array_copy.parray, &i, &element), S_OK);
  EXPECT_EQ(BstrView(element.bstrVal), u"hello");
  // Two elements from lower bound 0 end at index 1, so 2 is refused.
  i = 2;
  EXPECT_EQ(SafeArrayGetElement(array_copy.parray, &i, &element), DISP_E_BADINDEX);
  LONG lo = -1, hi = -1;
  SafeArrayGetLBound(array_copy.parray, 1, &lo);
  SafeArrayGetUBound(array_copy.parray, 1, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
}

TEST(Wsprintf, TheFormatsTheModuleUses) {
  char16_t buffer[1024];
  const struct {
    const char* label;
    int length;
    // Has to own its text, because the rows share one buffer. Braces evaluate left to right, so
    // each row formats first and copies the buffer before the next row overwrites it.
    std::u16string text;
  } rows[] = {
      {"class id", wsprintfW(buffer, u"{%08lX-%04X-%02X%02X}", 0x434116CCu, 0x611E, 0xA1, 0x04), buffer},
      {"progid", wsprintfW(buffer, u"%s.%s.%ld", u"vexo", u"NetCDFUtil", 1), buffer},
      {"widths", wsprintfW(buffer, u"%d|%5d|%-4d|%05d", -7, 42, 3, -42), buffer},
      {"percent", wsprintfW(buffer, u"100%% of %u", 4000000000u), buffer},
  };
  const std::u16string expected[] = {u"{434116CC-611E-A104}", u"vexo.NetCDFUtil.1", u"-7|   42|3   |-0042",
                                     u"100% of 4000000000"};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(rows[i].text, expected[i]);
    EXPECT_EQ(rows[i].length, static_cast<int>(expected[i].size()));
  }
  // The host's limit of 1024 characters, terminator included.
  std::u16string long_text(2000, u'x');
  EXPECT_EQ(wsprintfW(buffer, u"%s", long_text.c_str()), 1023);
}

TEST(Utf, InvalidBytesBecomeReplacementCharacters) {
  const struct {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"ascii", "abc", u"abc"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"surrogate encoded", "\xED\xA0\x80", u"\uFFFD"},
      {"cut sequence", "\xE2\x82", u"\uFFFD"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(qm::Utf8ToUtf16(row.utf8), row.utf16);
    // The separate length function must count replacements as the conversion does: C0 AF gives 2,
    // the cut E2 82 gives 1.
    EXPECT_EQ(qm::Utf16LengthOfUtf8(row.utf8), row.utf16.size());
  }
  EXPECT_EQ(qm::Utf16ToUtf8(u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
  // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(qm::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(String, CaseAndNumberReaders) {
  EXPECT_TRUE(qm::String(u"DATABASE").EqualsNoCase(u"database"));
  EXPECT_EQ(qm::String(u"MiXeD_1").ToLower(), qm::String(u"mixed_1"));
  // Both number readers skip leading blanks and stop at the first character that does not fit. A
  // text with no number reads as 0.0, the same as a real zero.
  EXPECT_EQ(qm::String(u"  -42abc").ToLong(), -42);
  EXPECT_DOUBLE_EQ(qm::String(u" 2.5e3x").ToDouble(), 2500.0);
  EXPECT_DOUBLE_EQ(qm::String(u"abc").ToDouble(), 0.0);
}

}  // namespace
