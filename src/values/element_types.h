// The element types of the typed value transfer: one row per family member, in member
// order, with the netCDF type ids it serves and the VARTYPE ReadValuesToArray hands out.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "com/variant.h"
#include "values/element_variant.h"

namespace vexo {

/// The member's element types, in member order (member 1 first).
template <class... T>
struct TypeList {};
using ElementTypes = TypeList<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double>;

/// One row of the element table.
struct ElementRow {
  int member;             // 1..10
  int type_id;            // the netCDF type the member reads in its own type
  VARTYPE array_vartype;  // VARTYPE of a value handed to the host's variant array
  size_t size;            // bytes of one element
};

inline constexpr ElementRow kElementTable[] = {
    {1, NC_BYTE, VT_I4, 1},  // NC_CHAR is served by this member too
    {2, NC_UBYTE, VT_UI1, 1},  {3, NC_SHORT, VT_I2, 2}, {4, NC_USHORT, VT_UI2, 2},
    {5, NC_INT, VT_I4, 4},     {6, NC_UINT, VT_UI4, 4}, {7, NC_INT64, VT_I8, 8},
    {8, NC_UINT64, VT_UI8, 8}, {9, NC_FLOAT, VT_R4, 4}, {10, NC_DOUBLE, VT_R8, 8},
};

namespace element_detail {
template <class T, class... U>
constexpr int PositionIn(TypeList<U...>) {
  int position = 0;
  int found = 0;
  ((++position, found = (found == 0 && std::is_same_v<T, U>) ? position : found), ...);
  return found;
}
}  // namespace element_detail

/// Member number of an element type (0 for a type that is no element type).
template <class T>
constexpr int MemberOf() {
  return element_detail::PositionIn<T>(ElementTypes{});
}

template <class T>
inline constexpr bool kIsElementType = MemberOf<T>() != 0;

/// The element-table row of an element type.
template <class T>
constexpr const ElementRow& ElementRowOf() {
  static_assert(kIsElementType<T>, "not an element type of the typed families");
  return kElementTable[MemberOf<T>() - 1];
}

namespace element_detail {
template <class... U>
constexpr bool TableMatchesTypes(TypeList<U...>) {
  int member = 0;
  return ((++member, kElementTable[member - 1].member == member && kElementTable[member - 1].size == sizeof(U)) && ...);
}
static_assert(TableMatchesTypes(ElementTypes{}), "the element table and the element types disagree");
}  // namespace element_detail

/// Member that serves a netCDF type id: NC_BYTE and NC_CHAR go to member 1, ids 3 to 11 by
/// the table; 0 for every other id (NC_STRING and user-defined types included).
constexpr int MemberOfTypeId(int type_id) {
  if (type_id == NC_CHAR) return 1;
  for (const ElementRow& row : kElementTable) {
    if (row.type_id == type_id) return row.member;
  }
  return 0;
}

/// Calls `f.template operator()<T>()` with the element type of the member that serves
/// `type_id` (a generic lambda `[&]<class T>() {...}`). Returns false, calling nothing, when
/// no member serves the id; the dispatcher then gives its own answer.
template <class F>
bool DispatchOnType(int type_id, F&& f) {
  switch (MemberOfTypeId(type_id)) {
    case 1:
      f.template operator()<int8_t>();
      return true;
    case 2:
      f.template operator()<uint8_t>();
      return true;
    case 3:
      f.template operator()<int16_t>();
      return true;
    case 4:
      f.template operator()<uint16_t>();
      return true;
    case 5:
      f.template operator()<int32_t>();
      return true;
    case 6:
      f.template operator()<uint32_t>();
      return true;
    case 7:
      f.template operator()<int64_t>();
      return true;
    case 8:
      f.template operator()<uint64_t>();
      return true;
    case 9:
      f.template operator()<float>();
      return true;
    case 10:
      f.template operator()<double>();
      return true;
    default:
      return false;
  }
}

/// As DispatchOnType, but NC_CHAR goes to `char` (the library's text read) instead of member 1:
/// for reads that hand the stored bytes out as they are.
template <class F>
bool DispatchOnStoredType(int type_id, F&& f) {
  if (type_id == NC_CHAR) {
    f.template operator()<char>();
    return true;
  }
  return DispatchOnType(type_id, std::forward<F>(f));
}

/// The VARIANT of one element value as ReadValuesToArray hands it to the host: the row's
/// VARTYPE; signed 8-bit values become VT_I4, sign-extended.
template <class T>
VARIANT ArrayVariant(T value) {
  qm::Variant v = std::is_same_v<T, int8_t> ? qm::Variant::I4(static_cast<int32_t>(value)) : ElementVariant(value);
  VARIANT out;
  v.DetachTo(&out);
  return out;
}

}  // namespace vexo
