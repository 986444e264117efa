// Helpers of the workspace query tests: the host's arrays as plain vectors, and the
// workspace's query interfaces of a connection.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "support/test_support.h"

namespace nimbara::test {

/// The texts of a string array, as UTF-8; empty for a null array.
inline std::vector<std::string> Names(IStringArray* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  LONG count = 0;
  EXPECT_EQ(list->get_Count(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    qm::BString text;
    EXPECT_EQ(list->get_Element(i, text.put()), S_OK);
    out.push_back(text.ToUtf8());
  }
  return out;
}

/// The values of a variant array (deep copies); empty for a null array.
inline std::vector<qm::Variant> Values(IVariantArray* array) {
  std::vector<qm::Variant> out;
  if (array == nullptr) return out;
  LONG count = 0;
  EXPECT_EQ(array->get_Count(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    qm::Variant v;
    EXPECT_EQ(array->get_Element(i, &v), S_OK);
    out.push_back(std::move(v));
  }
  return out;
}

/// A numeric VARIANT as a double (NaN for anything else).
inline double AsDouble(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1:
      return v.cVal;
    case VT_UI1:
      return v.bVal;
    case VT_I2:
      return v.iVal;
    case VT_UI2:
      return v.uiVal;
    case VT_I4:
      return v.lVal;
    case VT_UI4:
      return v.ulVal;
    case VT_I8:
      return static_cast<double>(v.llVal);
    case VT_UI8:
      return static_cast<double>(v.ullVal);
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    default:
      return std::nan("");
  }
}

inline std::string Text(const VARIANT& v) { return v.vt == VT_BSTR ? qm::Utf16ToUtf8(BstrView(v.bstrVal)) : ""; }

}  // namespace nimbara::test
