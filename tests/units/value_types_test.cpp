// Values of a given type: a text read as a value of a variable's element type, and the
// default no-data value of each host field kind.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Two VARIANTs of the same VARTYPE holding the same number.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  // Besides making values of different types unequal, this ensures that the member read below is
  // the one that both variants hold.
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    // No number to compare; this case serves the rows where no value is produced.
    case VT_EMPTY:
      return true;
    case VT_I1:
      return a.cVal == b.cVal;
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_I2:
      return a.iVal == b.iVal;
    case VT_UI2:
      return a.uiVal == b.uiVal;
    case VT_I4:
      return a.lVal == b.lVal;
    case VT_UI4:
      return a.ulVal == b.ulVal;
    case VT_I8:
      return a.llVal == b.llVal;
    case VT_UI8:
      return a.ullVal == b.ullVal;
    case VT_R4:
      // Plain equality, exact and without a tolerance. A NaN would never match, so such a row
      // would need its own check.
      return a.fltVal == b.fltVal;
    case VT_R8:
      return a.dblVal == b.dblVal;
    // Types without a case, such as texts, count as different even when they hold the same thing.
    default:
      return false;
  }
}

TEST(ParseValue, TheTextTakesTheVariablesElementType) {
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  TempDir dir;
  // One variable for each element type, so a variable's name in the table below selects the type
  // under test. Only the types matter; no data is written.
  Ncgen(R"(netcdf types {
dimensions: n = 1 ;
variables:
  char c(n) ; byte b(n) ; ubyte ub(n) ; short s(n) ; ushort us(n) ; int i(n) ; uint ui(n) ;
  int64 i64(n) ; uint64 u64(n) ; float f(n) ; double d(n) ; string str(n) ;
}
)",
        dir / "types.nc");
  auto connection = Connected(dir / "types.nc");
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  struct Case {
    const char16_t* variable;
    const char16_t* text;
    HRESULT hr;
    qm::Variant value;
  };
  // Integers are parsed wide and then cut to the element's size: 300 - 256 = 44 for a char and
  // 70000 - 65536 = 4464 for a short. A char maps to the signed VT_I1 and a byte to the unsigned
  // VT_UI1, so -1 becomes 255. A name that isn't in the file is treated like an int.
  const Case cases[] = {
      {u"c", u"65", S_OK, qm::Variant::I1(65)},
      {u"c", u"300", S_OK, qm::Variant::I1(44)},  // the low byte
      {u"b", u"-1", S_OK, qm::Variant::UI1(255)},
      {u"s", u"-1234", S_OK, qm::Variant::I2(-1234)},
      {u"s", u"70000", S_OK, qm::Variant::I2(4464)},  // the low 16 bits
      {u"us", u"65535", S_OK, qm::Variant::UI2(65535)},
      {u"i", u"42 metres", S_OK, qm::Variant::I4(42)},  // the leading integer
      {u"i", u"5000000000", S_OK, qm::Variant::I4(2147483647)},  // a long saturates
      {u"i", u"north", S_OK, qm::Variant::I4(0)},
      {u"absent", u"7", S_OK, qm::Variant::I4(7)},
      {u"ui", u"4000000000", S_OK, qm::Variant::UI4(4000000000u)},
      {u"ui", u"-1", S_OK, qm::Variant::UI4(4294967295u)},
      {u"i64", u"-5000000000", S_OK, qm::Variant::I8(-5000000000)},
      {u"u64", u"-1", S_OK, qm::Variant::UI8(std::numeric_limits<uint64_t>::max())},  // widened with its sign
      {u"f", u"0.1", S_OK, qm::Variant::R4(0.1f)},
      {u"d", u"2.5e3", S_OK, qm::Variant::R8(2500)},
      {u"ub", u"7", S_FALSE, qm::Variant()},   // no mapping, as documented
      {u"str", u"7", S_FALSE, qm::Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.variable) + " " + qm::Utf16ToUtf8(c.text));
    qm::Variant value = qm::Variant::R8(99);
    // Leaves the variant VT_EMPTY, so the rows with a value must set the type themselves and the
    // S_FALSE rows must leave or make it empty.
    VariantClear(&value);
    EXPECT_EQ(util->ParseValue(ws.get(), Bstr(std::u16string_view(c.variable)).get(),
                               Bstr(std::u16string_view(c.text)).get(), &value),
              c.hr);
    // Checked apart from the value, since SameValue gives only true or false and wouldn't show
    // which type came back.
    EXPECT_EQ(value.vt, c.value.vt);
    EXPECT_TRUE(SameValue(value, c.value));
  }
  qm::Variant value;
  // A missing workspace is an error, unlike a missing variable, which falls back to VT_I4.
  EXPECT_EQ(util->ParseValue(nullptr, Bstr(u"i").get(), Bstr(u"1").get(), &value), E_FAIL);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

// Kinds 0 to 3 have a numeric default; the other numbers tried succeed too, but with a text of
// length 0.
TEST(GetDefaultNoData, EachFieldKindHasItsValue) {
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  struct Case {
    LONG kind;
    VARTYPE vt;
    // Comparing bit patterns makes the floating-point rows exact and lets one column serve
    // integers, floats and doubles.
    uint64_t bits;  // of the value, by its size
  };
  const Case cases[] = {
      {0, VT_I4, 0x10000},      // 65536, kept as the host has it
      {1, VT_I4, 0x7FFFFFFF},
      {2, VT_R4, 0xFF7FFFFF},   // the lowest float
      {3, VT_R8, 0xFFEFFFFFFFFFFFFF},  // the lowest double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    qm::Variant value;
    EXPECT_EQ(util->GetDefaultNoData(c.kind, &value), S_OK);
    EXPECT_EQ(value.vt, c.vt);
    uint64_t bits = 0;
    if (c.vt == VT_R8) {
      std::memcpy(&bits, &value.dblVal, 8);
    } else {
      // The four-byte types go through a 32-bit variable and are then widened, so the upper half
      // of bits is zero whatever the byte order.
      uint32_t low = 0;
      // The cast gives both branches of the conditional a common pointer type; float* and LONG*
      // have none by themselves.
      std::memcpy(&low, c.vt == VT_R4 ? static_cast<const void*>(&value.fltVal) : &value.lVal, 4);
      bits = low;
    }
    EXPECT_EQ(bits, c.bits);
  }
  for (LONG kind : {4, 5, -1, 99}) {
    SCOPED_TRACE(kind);
    qm::Variant value;
    EXPECT_EQ(util->GetDefaultNoData(kind, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    // SysStringLen also gives 0 for a null BSTR, so the pointer needs its own check to show that a
    // string was really allocated.
    EXPECT_NE(value.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(value.bstrVal), 0u);
  }
  EXPECT_EQ(util->GetDefaultNoData(0, nullptr), E_POINTER);
}

}  // namespace
