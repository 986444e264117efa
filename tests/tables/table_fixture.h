// Helpers of the table tests: a workspace over a generated file, name lists, and the rows of
// a built table as texts ("null", "I4:5", "R4:12.34", "DATE:36526.5", "BSTR:abc").
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "host/table.h"
#include "views/view_fixture.h"

namespace nimbara::test {

inline ComPtr<ILongArray> LongList(const std::vector<LONG>& values) {
  ComPtr<ILongArray> list;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_LongArray, list.put()), S_OK);
  for (LONG v : values) list->Add(v);
  return list;
}

template <class T>
std::string Shortest(T value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : "?";
}

/// A cell as a text: its VARTYPE and its value.
inline std::string CellText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "empty";
    case VT_NULL:
      return "null";
    case VT_I2:
      return "I2:" + std::to_string(v.iVal);
    case VT_I4:
      return "I4:" + std::to_string(v.lVal);
    case VT_I8:
      return "I8:" + std::to_string(v.llVal);
    case VT_R4:
      return "R4:" + Shortest(v.fltVal);
    case VT_R8:
      return "R8:" + Shortest(v.dblVal);
    case VT_DATE:
      return "DATE:" + Shortest(v.date);
    case VT_BSTR:
      return "BSTR:" + qm::Utf16ToUtf8(BstrView(v.bstrVal));
    default:
      return "vt" + std::to_string(v.vt);
  }
}

/// The field names of a table.
inline std::vector<std::string> FieldNames(ITable* table) {
  std::vector<std::string> names;
  ComPtr<IFields> fields;
  EXPECT_EQ(table->get_Fields(fields.put()), S_OK);
  LONG count = 0;
  fields->get_FieldCount(&count);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IField> field;
    fields->get_Field(i, field.put());
    qm::BString name;
    field->get_Name(name.put());
    names.push_back(name.ToUtf8());
  }
  return names;
}

/// Rows 1..count of a table, every field as CellText, the fields joined by " | ".
inline std::vector<std::string> RowTexts(ITable* table, LONGLONG count) {
  std::vector<std::string> rows;
  const size_t fields = FieldNames(table).size();
  for (LONGLONG oid = 1; oid <= count; ++oid) {
    ComPtr<IRow> row;
    EXPECT_EQ(table->GetRowByOID(oid, row.put()), S_OK) << "row " << oid;
    if (!row) break;
    std::string text;
    for (size_t i = 0; i < fields; ++i) {
      qm::Variant value;
      row->get_Value(static_cast<LONG>(i), &value);
      text += (i ? " | " : "") + CellText(value);
    }
    rows.push_back(text);
  }
  return rows;
}

}  // namespace nimbara::test
