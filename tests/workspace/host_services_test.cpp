// Data elements, workspace properties and SQL syntax of the workspace.
#include <gtest/gtest.h>

#include "qmbase/string_array.h"
#include "storekit/sql_query.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Checks three sides of a workspace without calling Connect: ISQLSyntax, IWorkspaceProperties and
// IWorkspaceDataElements2. The tests make a fresh workspace through NewWorkspace and query it for
// the interface they need, so the one state that could pass between them is an injected create
// failure, which is cleared again. Where storekit::SqlQuery knows the answer, the expected value
// is asked of it and not written down here. Many out parameters start with a marker, so that a
// value the call wrote can be told from one it left alone.
constexpr HRESULT kBadColumnName = static_cast<HRESULT>(0x80040652);

// The workspace pointer is a temporary that is gone when this returns. The returned interface
// holds its own reference, and that is what keeps the object alive for the test.
ComPtr<ISQLSyntax> Syntax() { return QueryAs<ISQLSyntax>(NewWorkspace(u"/data/sample.nc").get()); }

// Keeps a null BSTR apart from an empty one, which gives "". The ParseColumnName rows depend on
// this: ".c" has an empty table, while a refused name has a null one.
std::string Text(BSTR b) { return b ? Utf8(b) : "<null>"; }

TEST(SqlSyntax, QualifyAndParseNames) {
  auto sql = Syntax();
  // The database argument does not show in the result: "db" with "t" gives "t". An empty table is
  // accepted and gives a null string, but an empty or null column is an error.
  const struct {
    const char* label;
    std::function<HRESULT(BSTR*)> call;
    HRESULT hr;
    const char* result;
  } rows[] = {
      {"table only", [&](BSTR* o) { return sql->QualifyTableName(Bstr(std::string("db")).get(), nullptr, Bstr(std::string("t")).get(), o); }, S_OK, "t"},
      {"empty table", [&](BSTR* o) { return sql->QualifyTableName(nullptr, nullptr, Bstr(std::string("")).get(), o); }, S_OK, "<null>"},
      {"table and column", [&](BSTR* o) { return sql->QualifyColumnName(Bstr(std::string("t")).get(), Bstr(std::string("c")).get(), o); }, S_OK, "t.c"},
      {"column alone", [&](BSTR* o) { return sql->QualifyColumnName(Bstr(std::string("")).get(), Bstr(std::string("c")).get(), o); }, S_OK, "c"},
      {"empty column", [&](BSTR* o) { return sql->QualifyColumnName(Bstr(std::string("t")).get(), Bstr(std::string("")).get(), o); }, kBadColumnName, "<null>"},
      {"null column", [&](BSTR* o) { return sql->QualifyColumnName(nullptr, nullptr, o); }, kBadColumnName, "<null>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The marker is no real string. The call must replace it, with null on failure too, because
    // Text reads it and SysFreeString frees it next.
    BSTR out = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(row.call(&out), row.hr);
    EXPECT_EQ(Text(out), row.result);
    SysFreeString(out);
  }

  // A table name is not split: "a.b" comes back whole as the table, and the markers show that
  // database and owner are not written. They must not be freed, so table alone is.
  BSTR database = reinterpret_cast<BSTR>(0x1), owner = reinterpret_cast<BSTR>(0x2), table = nullptr;
  EXPECT_EQ(sql->ParseTableName(Bstr(std::string("a.b")).get(), &database, &owner, &table), S_OK);
  EXPECT_EQ(database, reinterpret_cast<BSTR>(0x1)) << "left untouched";
  EXPECT_EQ(owner, reinterpret_cast<BSTR>(0x2));
  EXPECT_EQ(Text(table), "a.b");
  SysFreeString(table);
  EXPECT_EQ(sql->ParseTableName(nullptr, nullptr, nullptr, nullptr), E_POINTER);
  // Just the table pointer is required. After SysFreeString table still holds the old address, so
  // the null check below proves that this call wrote to it.
  EXPECT_EQ(sql->ParseTableName(nullptr, nullptr, nullptr, &table), S_OK);
  EXPECT_EQ(table, nullptr);
}

TEST(SqlSyntax, ParseColumnNameSplitsAtEveryDot) {
  auto sql = Syntax();
  // The part after the last dot is the column and everything before it is the table, so "o..c"
  // gives "o." and "c". Two dots are accepted, three are refused, and an empty column, as in "t.",
  // is refused as well.
  const struct {
    const char* name;
    HRESULT hr;
    const char* table;
    const char* column;
  } rows[] = {
      {"c", S_OK, "<null>", "c"},          {"t.c", S_OK, "t", "c"},          {"o.t.c", S_OK, "o.t", "c"},
      {".c", S_OK, "", "c"},               {"..c", S_OK, ".", "c"},          {"o..c", S_OK, "o.", "c"},
      {"a.b.c.d", kBadColumnName, "<null>", "<null>"}, {"t.", kBadColumnName, "<null>", "<null>"},
      {"", kBadColumnName, "<null>", "<null>"},        {"...", kBadColumnName, "<null>", "<null>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Unlike ParseTableName, this call sets database and owner to null, for good and refused names
    // alike, so their markers must be gone afterwards.
    BSTR database = reinterpret_cast<BSTR>(0x1), owner = reinterpret_cast<BSTR>(0x1), table = nullptr, column = nullptr;
    EXPECT_EQ(sql->ParseColumnName(Bstr(std::string(row.name)).get(), &database, &owner, &table, &column), row.hr);
    EXPECT_EQ(database, nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(Text(table), row.table);
    EXPECT_EQ(Text(column), row.column);
    SysFreeString(table);
    SysFreeString(column);
  }
}

TEST(SqlSyntax, TheDialectAnswersComeFromStorekit) {
  auto sql = Syntax();
  LONG value = 0;
  EXPECT_EQ(sql->GetSupportedPredicates(&value), S_OK);
  EXPECT_EQ(value, storekit::SqlQuery::GetSupportedPredicates());
  EXPECT_EQ(sql->GetSupportedClauses(&value), S_OK);
  EXPECT_EQ(value, storekit::SqlQuery::GetSupportedClauses());
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(sql->GetIdentifierCase(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE) << "identifiers ignore case";
  EXPECT_EQ(sql->GetDelimitedIdentifierCase(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(sql->GetStringComparisonCase(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE) << "= compares case-sensitively";

  int names = 0;
  // The range runs from below zero to 199 so that it includes codes storekit does not know. For
  // those the answer is S_FALSE with a null string, not an error code.
  for (LONG code = -2; code < 200; ++code) {
    qm::String expected;
    const bool known = storekit::SqlQuery::GetFunctionName(code, expected);
    BSTR name = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(sql->GetFunctionName(code, &name), known ? S_OK : S_FALSE);
    EXPECT_EQ(Text(name), known ? expected.ToUtf8() : "<null>");
    names += known;
    SysFreeString(name);
    char16_t c = 0;
    const bool special = storekit::SqlQuery::GetSpecialCharacter(code, c);
    BSTR text = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(sql->GetSpecialCharacter(code, &text), special ? S_OK : S_FALSE);
    EXPECT_EQ(Text(text), special ? qm::Utf16ToUtf8(std::u16string(1, c)) : "<null>");
    SysFreeString(text);
  }
  // Guards the loop above: if storekit knew no code at all, every row would still match, as
  // S_FALSE with null.
  EXPECT_GT(names, 5);

  qm::BString invalid, starting;
  EXPECT_EQ(sql->GetInvalidCharacters(invalid.put()), S_OK);
  EXPECT_EQ(invalid.view(), u"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:;");
  EXPECT_EQ(invalid.view().size(), 30u);
  EXPECT_EQ(sql->GetInvalidStartingCharacters(starting.put()), S_OK);
  EXPECT_EQ(starting.view(), invalid.view());
  EXPECT_EQ(sql->GetFunctionName(1, nullptr), E_POINTER);
  EXPECT_EQ(sql->GetKeywords(nullptr), E_POINTER);
}

TEST(SqlSyntax, KeywordsComeLastFirst) {
  qm::StringArray list;
  storekit::SqlQuery::GetKeywords(list);
  ASSERT_GT(list.Count(), 100u);
  ComPtr<IEnumBSTR> keywords;
  ASSERT_EQ(Syntax()->GetKeywords(keywords.put()), S_OK);
  // The test comes before the decrement, so a count of 3 visits 2, 1 and 0, and the unsigned index
  // is not used after it wraps. The enumerator must return the storekit list in this reverse
  // order.
  for (size_t i = list.Count(); i-- > 0;) {
    qm::BString keyword;
    ASSERT_EQ(keywords->Next(keyword.put()), S_OK);
    EXPECT_EQ(keyword.view(), list[i].view());
  }
  qm::BString end;
  EXPECT_EQ(keywords->Next(end.put()), S_FALSE);
}

TEST(WorkspaceProperties, TheFixedTable) {
  auto properties = QueryAs<IWorkspaceProperties>(NewWorkspace(u"/data/sample.nc").get());
  // The value column counts just for supported rows. A pair such as 1/5 still yields a property
  // object, but with S_FALSE, IsSupported false and an empty value.
  const struct {
    LONG group, type;
    bool supported, value;
  } rows[] = {
      {1, 0, true, false}, {1, 1, true, false}, {1, 2, true, false},  {1, 7, true, false},  {1, 16, true, false},
      {1, 3, true, true},  {1, 4, true, true},  {1, 5, false, false}, {1, 8, false, false}, {2, 1, true, false},
      {2, 5, true, false}, {2, 10, true, false}, {2, 6, false, false}, {2, 9, false, false}, {2, 11, false, false},
      {2, 0, false, false}, {3, 0, false, false}, {0, 3, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.group) + "/" + std::to_string(row.type));
    ComPtr<IWorkspaceProperty> property;
    ASSERT_EQ(properties->GetWorkspaceProperty(row.group, row.type, property.put()), row.supported ? S_OK : S_FALSE);
    ASSERT_TRUE(property);
    // Both flags start opposite to what an unsupported, read-only property reports, so a getter
    // that writes nothing is noticed there.
    VARIANT_BOOL supported = VARIANT_TRUE, read_only = VARIANT_FALSE;
    property->get_IsSupported(&supported);
    property->get_IsReadOnly(&read_only);
    EXPECT_EQ(supported, row.supported ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(read_only, VARIANT_TRUE);
    qm::Variant value;
    property->get_PropertyValue(&value);
    if (row.supported) {
      ASSERT_EQ(value.vt, VT_BOOL);
      EXPECT_EQ(value.boolVal, row.value ? VARIANT_TRUE : VARIANT_FALSE);
    } else {
      EXPECT_EQ(value.vt, VT_EMPTY);
    }
  }
  EXPECT_EQ(properties->GetWorkspaceProperty(1, 3, nullptr), E_POINTER);
  EXPECT_EQ(properties->SetWorkspaceProperty(nullptr), S_FALSE);

  // The injected code is E_FAIL, yet the caller sees E_OUTOFMEMORY: the method reports its own
  // code when the property object cannot be created. The injection is cleared so that it does not
  // reach later tests.
  qm::InjectCreateFailure(CLSID_WorkspaceProperty, E_FAIL);
  ComPtr<IWorkspaceProperty> property;
  EXPECT_EQ(properties->GetWorkspaceProperty(1, 3, property.put()), E_OUTOFMEMORY);
  qm::ClearInjectedFailures();
}

TEST(DataElements, ForwardedToTheHostsBuilder) {
  auto ws = NewWorkspace(u"/data/sample.nc");
  auto elements = QueryAs<IWorkspaceDataElements2>(ws.get());
  ComPtr<IUnknown> element;
  // The element arrives as IUnknown and must also answer to IDataElement. Its name is the full
  // path of the workspace, not just the file name.
  ASSERT_EQ(elements->GetWorkspaceDataElements(nullptr, element.put()), S_OK);
  auto named = element.As<IDataElement>();
  ASSERT_TRUE(named);
  qm::BString name;
  named->get_Name(name.put());
  EXPECT_EQ(name.view(), u"/data/sample.nc");
  EXPECT_EQ(elements->GetWorkspaceDataElementsEx(nullptr, element.put()), S_OK);
  EXPECT_EQ(elements->GetObjectDataElement(ws.get(), nullptr, element.put()), S_OK);

  // Here the translation goes the other way from the property test: the builder fails with
  // E_OUTOFMEMORY and the caller gets E_FAIL.
  qm::InjectCreateFailure(CLSID_DataElementsBuilder, E_OUTOFMEMORY);
  EXPECT_EQ(elements->GetWorkspaceDataElements(nullptr, element.put()), E_FAIL);
  qm::ClearInjectedFailures();
}

}  // namespace
