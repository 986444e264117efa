// The host's in-memory workspace on SQLite: its factory and names, tables made from field
// collections, row buffers, buffered and unbuffered insert cursors, reading rows back,
// deleting tables; and the UID object that carries a table's class id.
#include "host/memory_workspace.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "host/names.h"
#include "host/query_filter.h"
#include "host/uid.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "memory_table_fixture.h"

namespace {
using namespace nimbara::test;
using platform::kAlreadyExists;
using platform::kNoSuchRow;

// The attribute table of a band: object id, value and count, none of them nullable.
ComPtr<IFields> AttributeFields() {
  // The order fixes the indexes used below: 0 object id, 1 value, 2 count. Although the id is not
  // nullable, a row may be inserted with a null id and then gets an automatic one from the table.
  return MakeFields({{u"OID", platform::kFieldTypeObjectId, false},
                     {u"Value", platform::kFieldTypeInteger, false},
                     {u"Count", platform::kFieldTypeInteger, false}});
}

LONGLONG CountRows(ITable* table) {
  // Starts at -1 so that a failed call is not mistaken for an empty table.
  LONGLONG count = -1;
  EXPECT_EQ(table->CountRows(nullptr, &count), S_OK);
  return count;
}

// Reads one row back as its values in field order and checks that the row reports the id asked
// for. A missing row gives an empty vector, so callers that index into the result check its size
// first. get_OID works with 32 bits, so rows with wider ids go through IdsOf instead.
std::vector<qm::Variant> ReadRow(ITable* table, LONGLONG oid) {
  std::vector<qm::Variant> values;
  ComPtr<IRow> row;
  EXPECT_EQ(table->GetRowByOID(oid, row.put()), S_OK);
  if (!row) return values;
  LONG stored_oid = -1;
  EXPECT_EQ(row->get_OID(&stored_oid), S_OK);
  EXPECT_EQ(stored_oid, oid);
  ComPtr<IFields> fields;
  EXPECT_EQ(row->get_Fields(fields.put()), S_OK);
  LONG n = 0;
  EXPECT_EQ(fields->get_FieldCount(&n), S_OK);
  for (LONG i = 0; i < n; ++i) {
    qm::Variant value;
    EXPECT_EQ(row->get_Value(i, &value), S_OK);
    values.push_back(value);
  }
  return values;
}

// Unpacks rows whose fields are all 32-bit integers, so that a row compares with a plain list such
// as {2, 100000}. A value of another type, null included, fails the check.
std::vector<LONG> AsLongs(const std::vector<qm::Variant>& values) {
  std::vector<LONG> out;
  for (const qm::Variant& v : values) {
    EXPECT_EQ(v.vt, VT_I4);
    out.push_back(v.lVal);
  }
  return out;
}

// Takes IUnknown and asks for IDataset itself, so the caller need not hold that interface. An
// object without it fails the expectation and gives an empty name.
std::u16string NameOf(IUnknown* dataset) {
  qm::BString name;
  ComPtr<IDataset> as_dataset = QueryAs<IDataset>(dataset);
  EXPECT_TRUE(as_dataset);
  if (as_dataset) {
    EXPECT_EQ(as_dataset->get_Name(name.put()), S_OK);
  }
  return std::u16string(name.view());
}

TEST(MemoryWorkspaceFactory, EveryCreateMakesANewWorkspaceThatItsNameOpens) {
  ComPtr<IWorkspaceName> first = CreateWorkspaceName(u"MemWS");
  ComPtr<IWorkspaceName> second = CreateWorkspaceName(u"MemWS");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Held as IUnknown because COM identifies an object by that interface's pointer; comparing the
  // raw pointers then tells whether two opens reached the same workspace.
  ComPtr<IUnknown> a, a_again, b;
  ASSERT_EQ(first.As<IName>()->OpenDataset(a.put()), S_OK);
  ASSERT_EQ(first.As<IName>()->OpenDataset(a_again.put()), S_OK);
  ASSERT_EQ(second.As<IName>()->OpenDataset(b.put()), S_OK);
  EXPECT_EQ(a.get(), a_again.get()) << "a name opens the workspace it was made for";
  EXPECT_NE(a.get(), b.get()) << "the same name makes another workspace";

  // Tables of the same name live in each.
  ComPtr<ITable> in_a = NewTable(a.As<IFeatureWorkspace>().get(), u"SelfBand", AttributeFields().get());
  ComPtr<ITable> in_b = NewTable(b.As<IFeatureWorkspace>().get(), u"SelfBand", AttributeFields().get());
  EXPECT_TRUE(in_a);
  EXPECT_TRUE(in_b);

  qm::BString text;
  EXPECT_EQ(first->get_BrowseName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"MemWS");
  EXPECT_EQ(first->get_PathName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"");
  ComPtr<IWorkspaceFactory> factory;
  EXPECT_EQ(first->get_WorkspaceFactory(factory.put()), S_OK);
  EXPECT_TRUE(factory);
}

TEST(MemoryWorkspaceFactory, GivesFreshNamesAndRefusesWhatItCannotMake) {
  ComPtr<IWorkspaceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_MemoryWorkspaceFactory, factory.put()), S_OK);
  ComPtr<IWorkspaceFactoryNaming> naming = factory.As<IWorkspaceFactoryNaming>();
  ASSERT_TRUE(naming);
  qm::BString one, two;
  ASSERT_EQ(naming->GetNewName(one.put()), S_OK);
  ASSERT_EQ(naming->GetNewName(two.put()), S_OK);
  EXPECT_FALSE(one.IsEmpty());
  EXPECT_NE(one.view(), two.view());
  EXPECT_EQ(naming->GetNewName(nullptr), E_POINTER);

  ComPtr<IWorkspaceName> name;
  EXPECT_EQ(factory->Create(nullptr, qm::BString(u"").get(), nullptr, 0, name.put()), E_INVALIDARG);
  EXPECT_FALSE(name);
  // `one` is a valid name, which leaves the null output as the reason for the refusal.
  EXPECT_EQ(factory->Create(nullptr, one.get(), nullptr, 0, nullptr), E_POINTER);
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(factory->Open(nullptr, workspace.put()), E_NOTIMPL);
  EXPECT_FALSE(workspace);
}

TEST(MemoryTable, HoldsTheRowsOfABandAttributeTable) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  // A row class id goes into the create call here, where the NewTable helper passes null; both
  // ways make a table.
  ComPtr<IUID> row_class;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UID, row_class.put()), S_OK);
  ASSERT_EQ(row_class->put_Value(qm::Variant::Text(u"{F94F7533-9FDF-11D0-BEC7-00805F7C4268}")), S_OK);
  ComPtr<ITable> table;
  ASSERT_EQ(workspace->CreateTable(qm::BString(u"Band_1").get(), AttributeFields().get(), row_class.get(), nullptr,
                                   qm::BString(u"").get(), table.put()),
            S_OK);
  EXPECT_EQ(NameOf(table.get()), u"Band_1");
  EXPECT_EQ(CountRows(table.get()), 0);

  LONG oid_index = -1, value_index = -1, count_index = -1;
  EXPECT_EQ(table->FindField(qm::BString(u"OID").get(), &oid_index), S_OK);
  // The field is called Value, so this lookup succeeds only if case is ignored.
  EXPECT_EQ(table->FindField(qm::BString(u"value").get(), &value_index), S_OK);
  EXPECT_EQ(table->FindField(qm::BString(u"Count").get(), &count_index), S_OK);
  EXPECT_EQ(oid_index, 0);
  EXPECT_EQ(value_index, 1);
  EXPECT_EQ(count_index, 2);
  VARIANT_BOOL has_oid = VARIANT_FALSE;
  qm::BString oid_name;
  EXPECT_EQ(table->get_HasOID(&has_oid), S_OK);
  EXPECT_EQ(table->get_OIDFieldName(oid_name.put()), S_OK);
  EXPECT_EQ(has_oid, VARIANT_TRUE);
  EXPECT_EQ(oid_name.view(), u"OID");

  // The rows of values 7 (40 cells), -2 (3 cells) and 5 (1 cell), sorted, with their positions
  // as object ids, through an unbuffered cursor.
  ComPtr<ICursor> cursor = InsertCursor(table.get(), false);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(buffer);
  // The first id is 0, which has to be stored as given and not taken as a request for an automatic
  // id.
  const std::vector<std::vector<LONG>> rows = {{0, -2, 3}, {1, 5, 1}, {2, 7, 40}};
  // One buffer carries all three rows. Each insert has to store the values of that moment, since
  // the next round overwrites them.
  for (const std::vector<LONG>& row : rows) {
    LONG oid = -1;
    ASSERT_EQ(Insert(cursor.get(), buffer.get(),
                     {qm::Variant::I4(row[0]), qm::Variant::I4(row[1]), qm::Variant::I4(row[2])}, &oid),
              S_OK);
    EXPECT_EQ(oid, row[0]);
  }
  EXPECT_EQ(cursor->Flush(), S_OK);
  EXPECT_EQ(CountRows(table.get()), 3);
  for (const std::vector<LONG>& row : rows) {
    SCOPED_TRACE("OID " + std::to_string(row[0]));
    EXPECT_EQ(AsLongs(ReadRow(table.get(), row[0])), row);
  }
}

TEST(MemoryTable, NamesWithQuotesBlanksAndKeywordsStayNames) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  // Names that would change SQL pasted into it, and names of the workspace's own SQL names.
  const std::u16string names[] = {
      u"Robert'); DROP TABLE t1;--", u"\"select\"", u"My Table", u"t1", u"sqlite_master", u"[c0]", u"x` OR 1=1",
  };
  // Keeps the tables alive until the end of the test. A released table gives up its rows and its
  // name, so without this the counts and the duplicate-name check below would have nothing to
  // find.
  std::vector<ComPtr<ITable>> tables;
  for (const std::u16string& name : names) {
    SCOPED_TRACE(qm::String(name).ToUtf8());
    // The awkward name serves three times, as table name, as name of field 3 and as the text
    // stored in field 2, and has to survive unchanged in each place.
    ComPtr<IFields> fields = MakeFields({{u"\"OID\"", platform::kFieldTypeObjectId, false},
                                         {u"group", platform::kFieldTypeInteger},
                                         {u"c1", platform::kFieldTypeString},
                                         {name, platform::kFieldTypeDouble},
                                         {u"a b'--", platform::kFieldTypeInteger}});
    ComPtr<ITable> table = NewTable(workspace.get(), name, fields.get());
    ASSERT_TRUE(table);
    EXPECT_EQ(NameOf(table.get()), name);
    LONG index = -1;
    EXPECT_EQ(table->FindField(qm::BString(name).get(), &index), S_OK);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(table->FindField(qm::BString(u"a b'--").get(), &index), S_OK);
    EXPECT_EQ(index, 4);

    ComPtr<ICursor> cursor = InsertCursor(table.get(), true);
    ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
    LONG oid = -1;
    // The null id asks for an automatic one. It is 1 in every round, since each round makes its
    // own table.
    ASSERT_EQ(Insert(cursor.get(), buffer.get(),
                     {qm::Variant::Null(), qm::Variant::I4(7), qm::Variant::Text(name), qm::Variant::R8(2.5),
                      qm::Variant::I4(-1)},
                     &oid),
              S_OK);
    cursor = nullptr;  // the final release commits
    EXPECT_EQ(oid, 1);
    const std::vector<qm::Variant> row = ReadRow(table.get(), oid);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].lVal, 1);
    EXPECT_EQ(row[1].lVal, 7);
    ASSERT_EQ(row[2].vt, VT_BSTR);
    EXPECT_EQ(BstrView(row[2].bstrVal), name);
    EXPECT_EQ(row[3].dblVal, 2.5);
    EXPECT_EQ(row[4].lVal, -1);
    tables.push_back(table);
  }
  // Counted only after all tables are filled, so a row that landed in an earlier table would show
  // up as a count of 2.
  for (const ComPtr<ITable>& table : tables) EXPECT_EQ(CountRows(table.get()), 1) << "no table reached another";

  ComPtr<ITable> again;
  // Differs from the earlier My Table only in case, so the create is refused and the output stays
  // null.
  EXPECT_EQ(workspace->CreateTable(qm::BString(u"my table").get(), AttributeFields().get(), nullptr, nullptr, nullptr,
                                   again.put()),
            kAlreadyExists)
      << "names compare without regard to case";
  EXPECT_FALSE(again);
}

TEST(MemoryTable, BufferedAndUnbufferedCursorsStoreEveryRowInInsertionOrder) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  ComPtr<IFields> fields =
      MakeFields({{u"OID", platform::kFieldTypeObjectId, false}, {u"n", platform::kFieldTypeInteger}});
  ComPtr<ITable> first = NewTable(workspace.get(), u"first", fields.get());
  ComPtr<ITable> second = NewTable(workspace.get(), u"second", fields.get());
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);

  // Two buffered cursors of one workspace interleave, one flushes midway; an unbuffered one
  // writes beside them.
  ComPtr<ICursor> a = InsertCursor(first.get(), true);
  ComPtr<ICursor> b = InsertCursor(second.get(), true);
  ComPtr<ICursor> c = InsertCursor(first.get(), false);
  ComPtr<IRowBuffer> first_buffer = RowBuffer(first.get());
  ComPtr<IRowBuffer> second_buffer = RowBuffer(second.get());
  std::vector<LONG> first_ids, second_ids;
  // Traced for the first table: i = 0 gives id 1 through a and id 2 through c, and i = 1 goes on
  // with id 3. Cursor c adds rows at i = 0, 500, 1000 and 1500, which makes 2004 rows in all
  // against 2000 in the second table.
  for (LONG i = 0; i < 2000; ++i) {
    LONG oid = -1;
    ASSERT_EQ(Insert(a.get(), first_buffer.get(), {qm::Variant::Null(), qm::Variant::I4(i)}, &oid), S_OK);
    first_ids.push_back(oid);
    ASSERT_EQ(Insert(b.get(), second_buffer.get(), {qm::Variant::Null(), qm::Variant::I4(-i)}, &oid), S_OK);
    second_ids.push_back(oid);
    // Flushes one buffered cursor but not the other, then keeps inserting through both; neither
    // may lose rows or restart its ids.
    if (i == 999) {
      EXPECT_EQ(a->Flush(), S_OK);
    }
    if (i % 500 == 0) {
      ASSERT_EQ(Insert(c.get(), first_buffer.get(), {qm::Variant::Null(), qm::Variant::I4(100000 + i)}, &oid), S_OK);
      first_ids.push_back(oid);
    }
  }
  // All three cursors are released before counting, because the final release stores what a
  // buffered cursor still holds.
  a = nullptr;
  b = nullptr;
  c = nullptr;
  ASSERT_EQ(CountRows(first.get()), 2004);
  ASSERT_EQ(CountRows(second.get()), 2000);
  // Cursors a and c write to the same table, so ids without gaps show that both draw on one
  // sequence. The order of `first_ids` is the order of the inserts.
  for (size_t i = 0; i < first_ids.size(); ++i) ASSERT_EQ(first_ids[i], static_cast<LONG>(i) + 1) << "ids from 1";
  for (size_t i = 0; i < second_ids.size(); ++i) ASSERT_EQ(second_ids[i], static_cast<LONG>(i) + 1);
  // Id 2 is the first row of c, with 100000 + 0. Id 2004 is the last row of a, with i = 1999,
  // because c last wrote at 1500.
  EXPECT_EQ(AsLongs(ReadRow(first.get(), 2)), (std::vector<LONG>{2, 100000}));
  EXPECT_EQ(AsLongs(ReadRow(first.get(), 2004)), (std::vector<LONG>{2004, 1999}));
  EXPECT_EQ(AsLongs(ReadRow(second.get(), 2000)), (std::vector<LONG>{2000, -1999}));
}

TEST(MemoryTable, KeepsGivenObjectIdsAndRefusesDuplicates) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  ComPtr<ITable> table = NewTable(workspace.get(), u"ids", AttributeFields().get());
  ASSERT_TRUE(table);
  // Both rounds use one table, so the second shifts its ids by 100 to stay clear of the first.
  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
    ComPtr<ICursor> cursor = InsertCursor(table.get(), buffered);
    ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
    const LONG base = buffered ? 100 : 0;
    LONG oid = -1;
    ASSERT_EQ(
        Insert(cursor.get(), buffer.get(), {qm::Variant::I4(base + 5), qm::Variant::I4(1), qm::Variant::I4(1)}, &oid),
        S_OK);
    EXPECT_EQ(oid, base + 5);
    // The id is already taken by the row just inserted. No Flush has been called on the buffered
    // cursor by then, and the duplicate is still refused at once.
    EXPECT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::I4(base + 5), qm::Variant::I4(2), qm::Variant::I4(2)}),
              kAlreadyExists);
    // The refused row must not use up an id: after 5 the automatic id is 6, and after 105 it is
    // 106.
    ASSERT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::Null(), qm::Variant::I4(3), qm::Variant::I4(3)}, &oid),
              S_OK);
    EXPECT_EQ(oid, base + 6) << "ids go on after the largest";
    // Reads while the cursor is still open and without a Flush; even a buffered row has to be
    // visible through its table.
    EXPECT_EQ(AsLongs(ReadRow(table.get(), base + 5)), (std::vector<LONG>{base + 5, 1, 1}))
        << "the refused row left no trace";
  }
  EXPECT_EQ(CountRows(table.get()), 4);
  ComPtr<IRow> row;
  EXPECT_EQ(table->GetRowByOID(7, row.put()), kNoSuchRow);
  EXPECT_FALSE(row);
}

// A row's 64-bit id: what each way of reading it hands out (get_OID fails beyond 32 bits).
struct WideId {
  // Kept as a result and not checked in IdsOf, because failure is the expected answer for ids
  // beyond 32 bits.
  HRESULT narrow_result;
  LONG narrow;
  LONGLONG wide;
  VARTYPE field_type;
  LONGLONG field;
};
// Collects the id from get_OID, get_OID64 and field 0. Everything is copied out, so the result
// stays valid when a recycled row moves on. A field of neither integer type leaves -1.
WideId IdsOf(IRow* row) {
  WideId out{E_UNEXPECTED, -1, -1, VT_EMPTY, -1};
  out.narrow_result = row->get_OID(&out.narrow);
  const ComPtr<IRowObjectId64> wide = QueryAs<IRowObjectId64>(row);
  EXPECT_TRUE(wide);
  if (wide) {
    EXPECT_EQ(wide->get_OID64(&out.wide), S_OK);
  }
  qm::Variant value;
  EXPECT_EQ(row->get_Value(0, &value), S_OK);
  out.field_type = value.vt;
  out.field = value.vt == VT_I4 ? value.lVal : value.vt == VT_I8 ? value.llVal : -1;
  return out;
}

TEST(MemoryTable, ObjectIdsAre64BitAndThoseBeyond32BitsComeOnlyAsWideIds) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  ComPtr<ITable> table = NewTable(workspace.get(), u"wide", AttributeFields().get());
  ASSERT_TRUE(table);
  ComPtr<ICursor> cursor = InsertCursor(table.get(), false);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  const qm::Variant zero = qm::Variant::I4(0);
  struct Case {
    const char* label;
    qm::Variant given;  // the id put into the buffer; null for the next automatic one
    LONGLONG id;
  };
  // The order matters. An automatic id is one above the largest in the table, so the null case has
  // to follow INT32_MAX to get 2^31; after 2^40 it would get 2^40 + 1. The last value, -2^31 - 1,
  // is the first one below the 32-bit range.
  const std::vector<Case> cases = {
      {"the largest 32-bit id", qm::Variant::I4(INT32_MAX), INT32_MAX},
      {"the automatic id after it", qm::Variant::Null(), 1LL << 31},
      {"a given id of 2^40", qm::Variant::I8(1LL << 40), 1LL << 40},
      {"the smallest 32-bit id", qm::Variant::I4(INT32_MIN), INT32_MIN},
      {"below it", qm::Variant::I8(-(1LL << 31) - 1), -(1LL << 31) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Insert(cursor.get(), buffer.get(), {c.given, zero, zero}), S_OK);
    qm::Variant given_back;
    ASSERT_EQ(buffer->put_Value(0, c.given), S_OK);
    // Every case is inserted twice. A given id is refused the second time, while a null id simply
    // gets another automatic one, here 2^31 + 1.
    EXPECT_EQ(cursor->InsertRow(buffer.get(), &given_back), c.given.vt == VT_NULL ? S_OK : kAlreadyExists);
    // Ids that fit come back as a LONG and as VT_I4. For others get_OID fails and sets 0, and the
    // field value turns to VT_I8.
    const bool fits = c.id >= INT32_MIN && c.id <= INT32_MAX;
    ComPtr<IRow> row;
    ASSERT_EQ(table->GetRowByOID(c.id, row.put()), S_OK);
    const WideId ids = IdsOf(row.get());
    EXPECT_EQ(ids.narrow_result, fits ? S_OK : E_FAIL);
    EXPECT_EQ(ids.narrow, fits ? static_cast<LONG>(c.id) : 0);
    EXPECT_EQ(ids.wide, c.id);
    EXPECT_EQ(ids.field_type, fits ? VT_I4 : VT_I8);
    EXPECT_EQ(ids.field, c.id);
  }
  // The second automatic row took 2^31 + 1; the given ids were refused the second time.
  EXPECT_EQ(CountRows(table.get()), 6);

  // A search hands out the same ids, in ascending order, through a recycled row too.
  for (VARIANT_BOOL recycling : {VARIANT_FALSE, VARIANT_TRUE}) {
    ComPtr<ICursor> rows;
    ASSERT_EQ(table->SearchRows(nullptr, recycling, rows.put()), S_OK);
    std::vector<LONGLONG> ids;
    // With recycling the cursor may hand out the same row object each time, so the id is read
    // before the next call to NextRow.
    for (ComPtr<IRow> row; rows->NextRow(row.put()) == S_OK;) ids.push_back(IdsOf(row.get()).wide);
    // The list is sorted by id and not by insertion: the two negative ids were put in last and
    // come first.
    EXPECT_EQ(ids, (std::vector<LONGLONG>{-(1LL << 31) - 1, INT32_MIN, INT32_MAX, 1LL << 31, (1LL << 31) + 1,
                                          1LL << 40}));
  }
  // A where clause compares the ids at their full width.
  ComPtr<IQueryFilter> filter;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  ASSERT_EQ(filter->put_WhereClause(qm::BString(u"OID >= 2147483648").get()), S_OK);
  ComPtr<ICursor> above;
  ASSERT_EQ(table->SearchRows(filter.get(), VARIANT_FALSE, above.put()), S_OK);
  std::vector<LONGLONG> ids;
  for (ComPtr<IRow> row; above->NextRow(row.put()) == S_OK;) ids.push_back(IdsOf(row.get()).wide);
  EXPECT_EQ(ids, (std::vector<LONGLONG>{1LL << 31, (1LL << 31) + 1, 1LL << 40}));

  ComPtr<IRow> row;
  EXPECT_EQ(table->GetRowByOID(1LL << 41, row.put()), kNoSuchRow);
  // A signed 64-bit integer ends near 9.22e18, so the put itself fails and no insert is needed to
  // see it.
  EXPECT_EQ(buffer->put_Value(0, qm::Variant::R8(1e19)), DISP_E_OVERFLOW) << "beyond 64 bits";
}

TEST(MemoryTable, ConvertsValuesToTheFieldTypesWhenTheyArePut) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  ComPtr<IFields> fields = MakeFields({{u"OID", platform::kFieldTypeObjectId, false},
                                       {u"small", platform::kFieldTypeSmallInteger},
                                       {u"integer", platform::kFieldTypeInteger},
                                       {u"single", platform::kFieldTypeSingle},
                                       {u"double", platform::kFieldTypeDouble},
                                       {u"text", platform::kFieldTypeString},
                                       {u"date", platform::kFieldTypeDate},
                                       {u"big", platform::kFieldTypeBigInteger}});
  ComPtr<ITable> table = NewTable(workspace.get(), u"kinds", fields.get());
  ASSERT_TRUE(table);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  ASSERT_TRUE(buffer);

  struct Put {
    const char* label;
    LONG field;
    qm::Variant given;
    HRESULT expected;
  };
  // Joined from pieces because a string built from a plain literal ends at the first NUL. The last
  // piece starts with a character that takes two UTF-16 units.
  const std::u16string text = std::u16string(u"Gr\u00fc\u00dfe ") + u'\0' + u"\U0001F600 nach NUL";
  // The puts run in this order on one buffer. Each refused value for fields 1 to 3 follows an
  // accepted one for the same field, so the reads afterwards show whether the earlier value
  // survived.
  const Put puts[] = {
      {"text into a small integer", 1, qm::Variant::Text(u" 42 "), S_OK},
      {"too large for a small integer", 1, qm::Variant::I4(40000), DISP_E_OVERFLOW},
      {"a double into an integer", 2, qm::Variant::R8(-7.9), S_OK},
      {"not a number", 2, qm::Variant::Text(u"seven"), DISP_E_TYPEMISMATCH},
      {"a double into a single", 3, qm::Variant::R8(0.1), S_OK},
      {"too large for a single", 3, qm::Variant::R8(1e40), DISP_E_OVERFLOW},
      {"a single into a double", 4, qm::Variant::R4(0.5f), S_OK},
      {"text with a NUL and beyond the BMP", 5, qm::Variant::Text(text), S_OK},
      {"a day number into a date", 6, qm::Variant::R8(45000.25), S_OK},
      {"beyond 32 bits", 7, qm::Variant::I8((1LL << 40) + 3), S_OK},
      {"no such field", 8, qm::Variant::I4(1), E_INVALIDARG},
      {"no such field below", -1, qm::Variant::I4(1), E_INVALIDARG},
  };
  for (const Put& p : puts) {
    SCOPED_TRACE(p.label);
    EXPECT_EQ(buffer->put_Value(p.field, p.given), p.expected);
  }
  // One entry per field index. Field 0 is VT_NULL because nothing was put into it; the others show
  // the field's type and not that of the given value: text became VT_I2, a single became VT_R8.
  const VARTYPE expected_types[] = {VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_DATE, VT_I8};
  for (LONG i = 0; i < 8; ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    qm::Variant value;
    ASSERT_EQ(buffer->get_Value(i, &value), S_OK);
    EXPECT_EQ(value.vt, expected_types[i]) << "a refused value keeps the one before";
  }

  ComPtr<ICursor> cursor = InsertCursor(table.get(), false);
  qm::Variant oid;
  ASSERT_EQ(cursor->InsertRow(buffer.get(), &oid), S_OK);
  const std::vector<qm::Variant> row = ReadRow(table.get(), oid.lVal);
  ASSERT_EQ(row.size(), 8u);
  // Starts at 1 because field 0 was null in the buffer and holds the table's id in the stored row.
  for (LONG i = 1; i < 8; ++i) EXPECT_EQ(row[static_cast<size_t>(i)].vt, expected_types[i]) << "field " << i;
  // The text had blanks on both sides, and the later 40000 was refused since a 16-bit integer ends
  // at 32767.
  EXPECT_EQ(row[1].iVal, 42);
  // -7.9 is cut toward zero; rounding would give -8.
  EXPECT_EQ(row[2].lVal, -7);
  // The double 0.1 loses precision when it is stored as a single, so the check compares with 0.1f.
  EXPECT_EQ(row[3].fltVal, 0.1f);
  EXPECT_EQ(row[4].dblVal, 0.5);
  EXPECT_EQ(BstrView(row[5].bstrVal), text);
  EXPECT_EQ(row[6].date, 45000.25);
  EXPECT_EQ(row[7].llVal, (1LL << 40) + 3);

  // A row with nothing set holds nulls (the object id comes from the table).
  ComPtr<IRowBuffer> empty = RowBuffer(table.get());
  ASSERT_EQ(cursor->InsertRow(empty.get(), &oid), S_OK);
  const std::vector<qm::Variant> nulls = ReadRow(table.get(), oid.lVal);
  ASSERT_EQ(nulls.size(), 8u);
  EXPECT_EQ(nulls[0].vt, VT_I4);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(nulls[i].vt, VT_NULL) << "field " << i;
}

TEST(MemoryTable, RefusesRowsWithoutRequiredValuesOrFromAnotherTable) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  ComPtr<ITable> table = NewTable(workspace.get(), u"strict", AttributeFields().get());
  ComPtr<ITable> other = NewTable(workspace.get(), u"other", AttributeFields().get());
  ASSERT_TRUE(table);
  ASSERT_TRUE(other);
  ComPtr<ICursor> cursor = InsertCursor(table.get(), true);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  // Only two values are given, so Count keeps the null of the fresh buffer.
  EXPECT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::Null(), qm::Variant::I4(4)}), E_INVALIDARG)
      << "Count may not be null";
  // The other table has the same fields, so the refusal rests on which table the buffer came from
  // and not on its layout.
  ComPtr<IRowBuffer> foreign = RowBuffer(other.get());
  ASSERT_EQ(Insert(cursor.get(), foreign.get(), {qm::Variant::Null(), qm::Variant::I4(1), qm::Variant::I4(1)}),
            E_INVALIDARG);
  EXPECT_EQ(cursor->InsertRow(nullptr, nullptr), E_POINTER);
  // Releases the buffered cursor first, so that a refused row it had kept back would now be stored
  // and counted.
  cursor = nullptr;
  EXPECT_EQ(CountRows(table.get()), 0);
  EXPECT_EQ(CountRows(other.get()), 0);
}

TEST(MemoryTable, DeleteRemovesTheRowsAlsoWhileAnInsertCursorIsHeld) {
  for (bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
    ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
    ASSERT_TRUE(workspace);
    ComPtr<ITable> table = NewTable(workspace.get(), u"SelfBand", AttributeFields().get());
    ComPtr<ITable> neighbour = NewTable(workspace.get(), u"Band_2", AttributeFields().get());
    ASSERT_TRUE(table);
    ComPtr<ICursor> cursor = InsertCursor(table.get(), buffered);
    ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
    ComPtr<ICursor> neighbour_cursor = InsertCursor(neighbour.get(), buffered);
    ComPtr<IRowBuffer> neighbour_buffer = RowBuffer(neighbour.get());
    // Both tables get one row and keep their cursors open. In the buffered round, no Flush has
    // been called when the delete comes.
    ASSERT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::I4(0), qm::Variant::I4(1), qm::Variant::I4(2)}), S_OK);
    ASSERT_EQ(Insert(neighbour_cursor.get(), neighbour_buffer.get(),
                     {qm::Variant::I4(0), qm::Variant::I4(1), qm::Variant::I4(2)}),
              S_OK);

    ComPtr<IDataset> dataset = table.As<IDataset>();
    VARIANT_BOOL can = VARIANT_FALSE;
    ASSERT_EQ(dataset->CanDelete(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    ASSERT_EQ(dataset->Delete(), S_OK);
    EXPECT_EQ(dataset->Delete(), S_OK) << "deleting again changes nothing";

    EXPECT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::I4(1), qm::Variant::I4(1), qm::Variant::I4(2)}), E_FAIL);
    // The insert fails but Flush still succeeds, so closing down a cursor after the delete reports
    // no error.
    EXPECT_EQ(cursor->Flush(), S_OK);
    LONGLONG count = -1;
    EXPECT_EQ(table->CountRows(nullptr, &count), E_FAIL);
    ComPtr<IRow> row;
    EXPECT_EQ(table->GetRowByOID(0, row.put()), E_FAIL);
    ComPtr<ICursor> late;
    EXPECT_EQ(table->OpenInsertCursor(VARIANT_TRUE, late.put()), E_FAIL);
    EXPECT_FALSE(late);

    // The neighbour keeps its rows and its cursor, and the name is free again.
    ASSERT_EQ(Insert(neighbour_cursor.get(), neighbour_buffer.get(),
                     {qm::Variant::I4(1), qm::Variant::I4(1), qm::Variant::I4(2)}),
              S_OK);
    neighbour_cursor = nullptr;
    // One row from before the delete and one from after it, both through the cursor that was open
    // all along.
    EXPECT_EQ(CountRows(neighbour.get()), 2);
    // The old table object and its cursor are still held, yet the name can be used again and the
    // new table starts empty.
    ComPtr<ITable> reborn = NewTable(workspace.get(), u"SelfBand", AttributeFields().get());
    ASSERT_TRUE(reborn);
    EXPECT_EQ(CountRows(reborn.get()), 0);
    cursor = nullptr;  // a cursor of the deleted table goes last
  }
}

TEST(MemoryTable, KeepsItsWorkspaceAndItsOwnCopyOfTheFields) {
  ComPtr<IFieldsEdit> caller_fields = AttributeFields().As<IFieldsEdit>();
  ComPtr<ITable> table;
  {
    ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
    ASSERT_TRUE(workspace);
    table = NewTable(workspace.get(), u"SelfBand", caller_fields.As<IFields>().get());
  }  // the band holds only its table
  ASSERT_TRUE(table);
  ComPtr<IWorkspace> workspace;
  // The test's own workspace pointer is gone, so the way back leads through the table; creating a
  // second table shows that the workspace still works.
  ASSERT_EQ(table.As<IDataset>()->get_Workspace(workspace.put()), S_OK);
  ASSERT_TRUE(workspace);
  ComPtr<ITable> sibling = NewTable(workspace.As<IFeatureWorkspace>().get(), u"Band_2", AttributeFields().get());
  EXPECT_TRUE(sibling);

  // Later changes of the caller's fields do not reach the table.
  ComPtr<IField> value_field;
  ASSERT_EQ(caller_fields.As<IFields>()->get_Field(1, value_field.put()), S_OK);
  ASSERT_EQ(value_field.As<IFieldEdit>()->put_Name(qm::BString(u"Renamed").get()), S_OK);
  ComPtr<IFieldEdit> extra;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, extra.put()), S_OK);
  extra->put_Name(qm::BString(u"Extra").get());
  ASSERT_EQ(caller_fields->AddField(extra.As<IField>().get()), S_OK);
  ComPtr<IFields> fields;
  ASSERT_EQ(table->get_Fields(fields.put()), S_OK);
  LONG count = 0, index = -1;
  EXPECT_EQ(fields->get_FieldCount(&count), S_OK);
  // Still three fields, and Value is still found by its old name; a shared collection would give
  // four and no Value.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(table->FindField(qm::BString(u"Value").get(), &index), S_OK);
  EXPECT_EQ(index, 1);
  ComPtr<IField> own;
  ASSERT_EQ(fields->get_Field(0, own.put()), S_OK);
  LONG type = -1;
  // Starts as the opposite of the expected value, so a call that writes nothing would be noticed.
  VARIANT_BOOL nullable = VARIANT_TRUE;
  EXPECT_EQ(own->get_Type(&type), S_OK);
  EXPECT_EQ(own->get_IsNullable(&nullable), S_OK);
  EXPECT_EQ(type, platform::kFieldTypeObjectId);
  EXPECT_EQ(nullable, VARIANT_FALSE);

  // A released table takes its rows and its name with it.
  table = nullptr;
  EXPECT_TRUE(NewTable(workspace.As<IFeatureWorkspace>().get(), u"SelfBand", AttributeFields().get()));
}

TEST(MemoryTable, CreateRefusesWhatCannotBeStored) {
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  ASSERT_TRUE(workspace);
  struct Case {
    const char* label;
    std::u16string name;
    ComPtr<IFields> fields;
    HRESULT expected;
  };
  const Case cases[] = {
      {"no fields object", u"a", nullptr, E_POINTER},
      {"an empty name", u"", AttributeFields(), E_INVALIDARG},
      {"no field", u"a", MakeFields({}), E_INVALIDARG},
      {"a geometry field", u"a", MakeFields({{u"Shape", platform::kFieldTypeGeometry}}), E_INVALIDARG},
      {"another kind of the host", u"a", MakeFields({{u"Blob", 8}}), E_INVALIDARG},
      {"two object-id fields", u"a",
       MakeFields({{u"OID", platform::kFieldTypeObjectId}, {u"FID", platform::kFieldTypeObjectId}}), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ITable> table;
    EXPECT_EQ(workspace->CreateTable(qm::BString(c.name).get(), c.fields.get(), nullptr, nullptr, nullptr, table.put()),
              c.expected);
    EXPECT_FALSE(table);
  }
  EXPECT_EQ(
      workspace->CreateTable(qm::BString(u"a").get(), AttributeFields().get(), nullptr, nullptr, nullptr, nullptr),
      E_POINTER);
  EXPECT_TRUE(NewTable(workspace.get(), u"a", AttributeFields().get())) << "a refused create takes no name";

  // Filled with a non-null pointer that is never used as a feature class. It lets the check below
  // show that a refused create sets its output to null.
  IFeatureClass* feature_class = reinterpret_cast<IFeatureClass*>(&workspace);
  EXPECT_EQ(workspace->CreateFeatureClass(qm::BString(u"ncfeat").get(), AttributeFields().get(), nullptr, nullptr, 1,
                                          qm::BString(u"Shape").get(), nullptr, &feature_class),
            E_INVALIDARG)
      << "fields without the shape field";
  EXPECT_EQ(feature_class, nullptr);

  // Filters are read by a later step: a count with one is not answered yet.
  ComPtr<ITable> table = NewTable(workspace.get(), u"b", AttributeFields().get());
  LONGLONG count = -1;
  EXPECT_EQ(table->CountRows(reinterpret_cast<IQueryFilter*>(table.get()), &count), E_NOTIMPL);
  EXPECT_EQ(table->CountRows(nullptr, nullptr), E_POINTER);
}

TEST(MemoryTable, BandsOnSeveralThreadsFillTheirOwnTables) {
  constexpr int kThreads = 8;
  constexpr LONG kRows = 300;
  // Sized before the threads start, so each thread writes only its own element and no lock is
  // needed.
  std::vector<LONGLONG> counts(kThreads, -1);
  std::vector<std::thread> threads;
  ComPtr<IFeatureWorkspace> shared_workspace = NewWorkspace(u"Shared");
  ASSERT_TRUE(shared_workspace);
  std::vector<ComPtr<ITable>> shared_tables;
  // Made one after another before the threads start, so in the shared workspace the threads only
  // insert, each into a table of its own.
  for (int t = 0; t < kThreads; ++t)
    shared_tables.push_back(NewTable(shared_workspace.get(), u"Band_" + qm::String::FromUtf8(std::to_string(t)).str(),
                                     AttributeFields().get()));
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the thread runs; the vectors are
    // captured by reference and outlive the threads.
    threads.emplace_back([&, t] {
      // Each thread fills a table of a workspace of its own and one of the shared workspace.
      ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
      ComPtr<ITable> own = NewTable(workspace.get(), u"SelfBand", AttributeFields().get());
      for (ITable* table : {own.get(), shared_tables[static_cast<size_t>(t)].get()}) {
        // Even threads buffer and odd ones do not, so both kinds of cursor write to the shared
        // workspace side by side. The cursor ends with each pass, which stores its rows before the
        // count.
        ComPtr<ICursor> cursor = InsertCursor(table, t % 2 == 0);
        ComPtr<IRowBuffer> buffer = RowBuffer(table);
        for (LONG i = 0; i < kRows; ++i)
          EXPECT_EQ(Insert(cursor.get(), buffer.get(), {qm::Variant::I4(i), qm::Variant::I4(t), qm::Variant::I4(i)}),
                    S_OK);
      }
      counts[static_cast<size_t>(t)] = CountRows(own.get());
    });
  }
  // All threads must be joined before `counts` is read, and before the vector goes away:
  // destroying a std::thread that is still joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(counts[static_cast<size_t>(t)], kRows) << "thread " << t;
    EXPECT_EQ(CountRows(shared_tables[static_cast<size_t>(t)].get()), kRows) << "thread " << t;
  }
}

TEST(UID, CarriesOneClassIdAsItsText) {
  ComPtr<IUID> uid;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UID, uid.put()), S_OK);
  qm::Variant value;
  ASSERT_EQ(uid->get_Value(&value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(BstrView(value.bstrVal), u"{00000000-0000-0000-0000-000000000000}");

  struct Case {
    const char* label;
    qm::Variant given;
    HRESULT expected;
    std::u16string held;
  };
  // The cases run in order on one object. The two refused values therefore expect the text of the
  // bare case before them. Accepted ids come back in upper case with braces, whichever way they
  // were given.
  const Case cases[] = {
      {"braced", qm::Variant::Text(u"{f94f7533-9fdf-11d0-bec7-00805f7c4268}"), S_OK,
       u"{F94F7533-9FDF-11D0-BEC7-00805F7C4268}"},
      {"bare", qm::Variant::Text(u"7A566981-C114-11D2-8A28-006097AFF44E"), S_OK,
       u"{7A566981-C114-11D2-8A28-006097AFF44E}"},
      {"not a GUID", qm::Variant::Text(u"Table.Row"), E_INVALIDARG, u"{7A566981-C114-11D2-8A28-006097AFF44E}"},
      {"not a text", qm::Variant::I4(5), E_INVALIDARG, u"{7A566981-C114-11D2-8A28-006097AFF44E}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(uid->put_Value(c.given), c.expected);
    value.Clear();
    ASSERT_EQ(uid->get_Value(&value), S_OK);
    EXPECT_EQ(BstrView(value.bstrVal), c.held);
  }

  ComPtr<IUIDSetup> setup = uid.As<IUIDSetup>();
  ASSERT_TRUE(setup);
  const GUID row_class = make_guid("{52353152-891A-11D0-BEC6-00805F7C4268}");
  ASSERT_EQ(setup->SetGuid(&row_class, 3), S_OK);
  LONG subtype = -1;
  value.Clear();
  ASSERT_EQ(uid->get_Value(&value), S_OK);
  ASSERT_EQ(uid->get_SubType(&subtype), S_OK);
  EXPECT_EQ(BstrView(value.bstrVal), u"{52353152-891A-11D0-BEC6-00805F7C4268}");
  EXPECT_EQ(subtype, 3);
  ASSERT_EQ(uid->put_SubType(0), S_OK);
  ASSERT_EQ(uid->get_SubType(&subtype), S_OK);
  EXPECT_EQ(subtype, 0);
  EXPECT_EQ(setup->SetGuid(nullptr, 0), E_POINTER);
  EXPECT_EQ(uid->get_Value(nullptr), E_POINTER);
  EXPECT_EQ(uid->get_SubType(nullptr), E_POINTER);
}

}  // namespace
