// libFuzzer target: where clauses for the in-memory workspace's searches. Any input must end
// in a search or E_INVALIDARG without a crash, sanitizer report or hang; the SQL a clause
// becomes holds only the translator's own words, synthetic names and parameters; and the
// table's fields and rows are unchanged after every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "host/fields.h"
#include "host/memory_workspace.h"
#include "host/names.h"
#include "host/query_filter.h"
#include "host/table.h"
#include "host/where_clause.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// One table serves every input of the process, along with the column mapping handed straight to
// Translate and the table's contents as text from before the first clause. Nothing rebuilds it
// between inputs, so each run relies on the previous one having left the rows alone.
struct Fixture {
  ComPtr<ITable> table;
  // Must list the same names and types as the specs in MakeTable.
  std::vector<platform::where::FieldColumn> fields;
  std::string snapshot;
};

// Calls abort instead of assert, so the checks survive NDEBUG builds and libFuzzer records the
// input as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

ComPtr<ITable> MakeTable() {
  ComPtr<IFieldsEdit> edit;
  Check(SUCCEEDED(qm::QmCreateInstance(CLSID_Fields, edit.put())));
  // Position here is the field index that put_Value uses below. A name with a space and one that
  // is an SQL keyword are included because neither could stand unquoted in SQL.
  const std::pair<const char16_t*, LONG> specs[] = {
      {u"OID", platform::kFieldTypeObjectId}, {u"i", platform::kFieldTypeInteger},
      {u"f", platform::kFieldTypeSingle},     {u"t", platform::kFieldTypeString},
      {u"dt", platform::kFieldTypeDate},      {u"two words", platform::kFieldTypeDouble},
      {u"select", platform::kFieldTypeSmallInteger}};
  for (const auto& [name, type] : specs) {
    ComPtr<IFieldEdit> field;
    Check(SUCCEEDED(qm::QmCreateInstance(CLSID_Field, field.put())));
    field->put_Name(qm::BString(name).get());
    field->put_Type(type);
    Check(SUCCEEDED(edit->AddField(field.As<IField>().get())));
  }
  ComPtr<IWorkspaceFactory> factory;
  Check(SUCCEEDED(qm::QmCreateInstance(CLSID_MemoryWorkspaceFactory, factory.put())));
  ComPtr<IWorkspaceName> name;
  Check(SUCCEEDED(factory->Create(nullptr, qm::BString(u"fuzz").get(), nullptr, 0, name.put())));
  ComPtr<IUnknown> opened;
  Check(SUCCEEDED(name.As<IName>()->OpenDataset(opened.put())));
  ComPtr<ITable> table;
  Check(SUCCEEDED(opened.As<IFeatureWorkspace>()->CreateTable(qm::BString(u"nctab").get(),
                                                              edit.As<IFields>().get(), nullptr, nullptr,
                                                              qm::BString(u"").get(), table.put())));
  ComPtr<ICursor> cursor;
  ComPtr<IRowBuffer> buffer;
  Check(SUCCEEDED(table->OpenInsertCursor(VARIANT_TRUE, cursor.put())));
  Check(SUCCEEDED(table->CreateRowBuffer(buffer.put())));
  // Even rows hold a text with a quote in it, and the dates fall on both sides of day zero: r = 1
  // gives -999.75, r = 4 gives 2001. Field 0 is left unset, since InsertRow hands back the object
  // id.
  for (int r = 0; r < 5; ++r) {
    buffer->put_Value(1, qm::Variant::I4(r));
    buffer->put_Value(2, qm::Variant::R4(r * 1.5f));
    buffer->put_Value(3, qm::Variant::Text(r % 2 ? u"ab" : u"x'y"));
    buffer->put_Value(4, qm::Variant::Date(r * 1000.25 - 2000));
    buffer->put_Value(5, qm::Variant::R8(-r));
    buffer->put_Value(6, qm::Variant::I2(static_cast<int16_t>(r % 3)));
    qm::Variant oid;
    Check(SUCCEEDED(cursor->InsertRow(buffer.get(), &oid)));
  }
  return table;
}

// Every field of every row, as one text.
std::string Snapshot(ITable* table) {
  std::string text;
  ComPtr<IFields> fields;
  table->get_Fields(fields.put());
  LONG count = 0;
  fields->get_FieldCount(&count);
  text += std::to_string(count) + ";";
  ComPtr<ICursor> cursor;
  Check(SUCCEEDED(table->SearchRows(nullptr, VARIANT_FALSE, cursor.put())));
  for (;;) {
    ComPtr<IRow> row;
    // Compares with S_OK because S_FALSE also counts as success and would keep a SUCCEEDED loop
    // running.
    if (cursor->NextRow(row.put()) != S_OK) break;
    for (LONG i = 0; i < count; ++i) {
      qm::Variant value, shown;
      row->get_Value(i, &value);
      // A value that does not convert to text adds nothing, but its bar is still written, so the
      // later fields keep their places.
      if (SUCCEEDED(VariantChangeType(&shown, &value, 0, VT_BSTR)) && shown.vt == VT_BSTR)
        text += qm::Utf16ToUtf8(BstrView(shown.bstrVal));
      text += "|";
    }
  }
  return text;
}

// Built once, on the first call, and never deleted, so no destructor runs at exit; the static
// pointer keeps it reachable for leak checks.
Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* made = new Fixture;
    made->table = MakeTable();
    made->fields = {{u"OID", "rowid", platform::kFieldTypeObjectId}, {u"i", "c1", platform::kFieldTypeInteger},
                    {u"f", "c2", platform::kFieldTypeSingle},         {u"t", "c3", platform::kFieldTypeString},
                    {u"dt", "c4", platform::kFieldTypeDate},          {u"two words", "c5", platform::kFieldTypeDouble},
                    {u"select", "c6", platform::kFieldTypeSmallInteger}};
    // Has to come after MakeTable and before any clause runs, as it is the reference for every
    // later comparison.
    made->snapshot = Snapshot(made->table.get());
    return made;
  }();
  return *fixture;
}

// Plain ASCII ranges keep the locale out and avoid isalnum, which is undefined for negative char
// values.
bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The SQL holds only the translator's words: operators, parentheses, parameters, the synthetic
// columns, its keywords and the allowed functions.
bool OnlyOwnWords(const std::string& sql) {
  static const std::vector<std::string> keywords = {"AND", "OR", "NOT", "IN", "BETWEEN", "LIKE", "ESCAPE", "IS", "NULL", "rowid"};
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    // Quotes and semicolons are not in this set, so a literal copied from the clause into the SQL
    // fails the check.
    if (std::string_view(" ()+-*/%|=<>!,").find(c) != std::string_view::npos) {
      ++i;
      continue;
    }
    // Takes the digits of a numbered parameter such as ?12 along with the mark; left over, they
    // would be read as a word and refused.
    if (c == '?') {
      ++i;
      while (i < sql.size() && sql[i] >= '0' && sql[i] <= '9') ++i;
      continue;
    }
    if (!IsWordChar(c)) return false;
    size_t end = i;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    const std::string word = sql.substr(i, end - i);
    // c5 passes, while c alone and c5x fail. The number is not compared with the fixture's
    // columns, so c99 passes too.
    bool known = word.size() >= 2 && word[0] == 'c' && word.find_first_not_of("0123456789", 1) == std::string::npos;
    for (const std::string& k : keywords) known |= word == k;
    for (const std::string& f : platform::where::AllowedFunctions()) known |= word == f;
    // A bare 1 is accepted only as the entire SQL; 1=1 is refused.
    if (word == "1" && sql == "1") known = true;
    if (!known) return false;
    i = end;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = TheFixture();
  const std::u16string clause = qm::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));

  platform::where::Translation translation;
  // A refused clause is a valid outcome; the words are checked only when translation succeeds.
  if (SUCCEEDED(platform::where::Translate(clause, fixture.fields, translation))) Check(OnlyOwnWords(translation.sql));

  ComPtr<IQueryFilter> filter;
  Check(SUCCEEDED(qm::QmCreateInstance(CLSID_QueryFilter, filter.put())));
  filter->put_WhereClause(qm::BString(clause).get());
  ComPtr<ICursor> cursor;
  const HRESULT hr = fixture.table->SearchRows(filter.get(), VARIANT_TRUE, cursor.put());
  Check(SUCCEEDED(hr) || hr == E_INVALIDARG);
  if (SUCCEEDED(hr)) {
    // Fetching rows makes the search evaluate the clause. Ten is above the five rows stored, and
    // it bounds a cursor that would not end.
    for (int n = 0; n < 10; ++n) {
      ComPtr<IRow> row;
      if (cursor->NextRow(row.put()) != S_OK) break;
    }
  }
  LONGLONG count = 0;
  (void)fixture.table->CountRows(filter.get(), &count);
  Check(Snapshot(fixture.table.get()) == fixture.snapshot);
  return 0;
}
