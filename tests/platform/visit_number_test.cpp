// VisitNumber hands each numeric VARTYPE on in its own C++ type, with its value, and nothing else.
#include "com/visit_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace {

// Names the exact C++ type at compile time, with no conversion between types of equal size. Where
// int64_t is long, a long long would give "other" and fail its row, although both have 64 bits.
template <class T>
std::string TypeName() {
  if constexpr (std::is_same_v<T, int8_t>) return "int8";
  if constexpr (std::is_same_v<T, uint8_t>) return "uint8";
  if constexpr (std::is_same_v<T, int16_t>) return "int16";
  if constexpr (std::is_same_v<T, uint16_t>) return "uint16";
  if constexpr (std::is_same_v<T, int32_t>) return "int32";
  if constexpr (std::is_same_v<T, uint32_t>) return "uint32";
  if constexpr (std::is_same_v<T, int64_t>) return "int64";
  if constexpr (std::is_same_v<T, uint64_t>) return "uint64";
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, double>) return "double";
  return "other";
}

TEST(VisitNumber, EachNumericVartypeInItsOwnTypeAndNothingElse) {
  struct Row {
    const char* label;
    VARIANT value;
    std::string type;  // empty: not a number
    double number;
  };
  // Starts from a zeroed VARIANT, sets the tag, and lets the callback write the union member that
  // belongs to it.
  auto make = [](VARTYPE vt, auto set) {
    VARIANT v{};
    v.vt = vt;
    set(v);
    return v;
  };
  // Most values would change in a wrong type: 250 read as a signed byte is -6, 4000000000 does not
  // fit int32, and 2^63 does not fit int64. They are all exact as doubles, so plain equality works
  // below.
  const Row rows[] = {
      {"VT_I1 keeps its sign", make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), "int8", -5},
      {"VT_UI1", make(VT_UI1, [](VARIANT& v) { v.bVal = 250; }), "uint8", 250},
      {"VT_I2", make(VT_I2, [](VARIANT& v) { v.iVal = -300; }), "int16", -300},
      {"VT_UI2", make(VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }), "uint16", 65000},
      {"VT_I4", make(VT_I4, [](VARIANT& v) { v.lVal = -70000; }), "int32", -70000},
      {"VT_INT", make(VT_INT, [](VARIANT& v) { v.intVal = 7; }), "int32", 7},
      {"VT_UI4", make(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), "uint32", 4000000000.0},
      {"VT_UINT", make(VT_UINT, [](VARIANT& v) { v.uintVal = 3000000000u; }), "uint32", 3000000000.0},
      {"VT_I8", make(VT_I8, [](VARIANT& v) { v.llVal = -(int64_t{1} << 40); }), "int64", -1099511627776.0},
      {"VT_UI8", make(VT_UI8, [](VARIANT& v) { v.ullVal = uint64_t{1} << 63; }), "uint64", 9223372036854775808.0},
      {"VT_R4", make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), "float", 1.5},
      {"VT_R8", make(VT_R8, [](VARIANT& v) { v.dblVal = -2.25; }), "double", -2.25},
      {"VT_EMPTY", make(VT_EMPTY, [](VARIANT&) {}), "", 0},
      {"VT_BOOL is no number", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), "", 0},
      {"VT_DATE is no number", make(VT_DATE, [](VARIANT& v) { v.date = 1.0; }), "", 0},
      {"VT_BSTR", make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // These starting values are also what the rows without a number expect, so a visitor called
    // for VT_BOOL or VT_DATE would show in the type.
    std::string type;
    double number = 0;
    // The visitor takes its argument by value, so decltype(x) is the plain type without a
    // reference or const.
    const bool visited = VisitNumber(row.value, [&](auto x) {
      type = TypeName<decltype(x)>();
      number = static_cast<double>(x);
    });
    EXPECT_EQ(visited, !row.type.empty());
    // The separate test of the tag has to agree with what VisitNumber really visits.
    EXPECT_EQ(IsNumberVartype(row.value.vt), !row.type.empty());
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(number, row.number);
  }
}

}  // namespace
