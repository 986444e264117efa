// A table of the in-memory workspace is one SQLite table with synthetic names: the table is
// t<N>, its fields the columns c0, c1, ... in field order, so no name given from outside
// ever reaches SQL text; the object keeps the real names. An object-id field is the rowid
// itself (INTEGER PRIMARY KEY): an object id put into a row buffer becomes the row's id and a
// taken one is refused; without one the ids go from 1 in insertion order. Ids are 64-bit: one
// that fits 32 bits is handed out as VT_I4 (and by IRow::get_OID), a larger one as VT_I8 (and
// by IRowObjectId64 only). Values are converted to their field's type when they are put into
// a row buffer and bound as parameters when the row is inserted. Dates are kept as linear day
// numbers (whole days since 1899-12-30 plus the time of day), which order as the dates do. A
// search's where clause is translated into SQL of our own (host/where_clause.h) and prepared
// under an authorizer that allows only reads of the one table. A buffered insert cursor is one
// prepared insert in one transaction, committed at Flush and at the cursor's final release.
#include "host/memory_table.h"

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/memory_workspace.h"
#include "host/object_id_set.h"
#include "host/query_filter.h"
#include "host/where_clause.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace platform::memory {
namespace {

// Answered by the tables' own row buffers and rows, so an insert can read their values.
constexpr IID kRowDataImplementation = make_guid("{407CD778-6FBC-493F-91C8-B7841B5F42B7}");

// How each storable field type is kept: its column declaration and the VARTYPE its values
// are converted to.
struct ColumnKind {
  LONG field_type;
  const char* declaration;
  VARTYPE vartype;
};
constexpr ColumnKind kColumnKinds[] = {
    {kFieldTypeSmallInteger, "INTEGER", VT_I2},
    {kFieldTypeInteger, "INTEGER", VT_I4},
    {kFieldTypeSingle, "REAL", VT_R4},
    {kFieldTypeDouble, "REAL", VT_R8},
    {kFieldTypeString, "TEXT", VT_BSTR},
    {kFieldTypeDate, "REAL", VT_DATE},
    {kFieldTypeObjectId, "INTEGER PRIMARY KEY", VT_I8},
    {kFieldTypeBigInteger, "INTEGER", VT_I8},
};

const ColumnKind* KindOf(LONG field_type) {
  for (const ColumnKind& kind : kColumnKinds) {
    if (kind.field_type == field_type) return &kind;
  }
  return nullptr;
}

struct Column {
  std::u16string name;
  std::u16string alias;
  LONG length = 0;
  LONG precision = 0;
  LONG scale = 0;
  VARIANT_BOOL nullable = VARIANT_TRUE;
  const ColumnKind* kind = nullptr;

  bool IsOid() const { return kind->field_type == kFieldTypeObjectId; }
};

std::string ColumnName(size_t index) { return "c" + std::to_string(index); }

bool FitsLong(int64_t id) { return id >= std::numeric_limits<LONG>::min() && id <= std::numeric_limits<LONG>::max(); }

// An object id as a field value: VT_I4 when it fits 32 bits, as the host's ids always did.
qm::Variant ObjectIdValue(int64_t id) {
  return FitsLong(id) ? qm::Variant::I4(static_cast<int32_t>(id)) : qm::Variant::I8(id);
}

// The description of one given field, taken once: later edits of the caller's field do not
// change the table.
HRESULT ReadColumn(IField* field, Column& column) {
  if (field == nullptr) return E_INVALIDARG;
  qm::BString name, alias;
  LONG type = -1;
  HRESULT hr = S_OK;
  if (FAILED(hr = field->get_Name(name.put())) || FAILED(hr = field->get_AliasName(alias.put())) ||
      FAILED(hr = field->get_Type(&type)) || FAILED(hr = field->get_Length(&column.length)) ||
      FAILED(hr = field->get_Precision(&column.precision)) || FAILED(hr = field->get_Scale(&column.scale)) ||
      FAILED(hr = field->get_IsNullable(&column.nullable)))
    return hr;
  if (name.IsEmpty()) return E_INVALIDARG;
  column.kind = KindOf(type);
  if (column.kind == nullptr) return E_INVALIDARG;
  column.name.assign(name.view());
  column.alias.assign(alias.view());
  return S_OK;
}

// The table's own field collection, made from its columns.
HRESULT MakeFields(const std::vector<Column>& columns, ComPtr<IFields>& out) {
  ComPtr<IFieldsEdit> edit;
  HRESULT hr = qm::QmCreateInstance(CLSID_Fields, edit.put());
  if (FAILED(hr)) return hr;
  for (const Column& column : columns) {
    ComPtr<IFieldEdit> field;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_Field, field.put()))) return hr;
    qm::BString name(column.name), alias(column.alias);
    if (FAILED(hr = field->put_Name(name.get())) || FAILED(hr = field->put_AliasName(alias.get())) ||
        FAILED(hr = field->put_Type(column.kind->field_type)) || FAILED(hr = field->put_Length(column.length)) ||
        FAILED(hr = field->put_Precision(column.precision)) || FAILED(hr = field->put_Scale(column.scale)) ||
        FAILED(hr = field->put_IsNullable(column.nullable)))
      return hr;
    ComPtr<IField> as_field = field.As<IField>();
    if (FAILED(hr = edit->AddField(as_field.get()))) return hr;
  }
  return edit.As(&out);
}

// A value for a column: VT_EMPTY and VT_NULL are no value, anything else is changed to the
// column's VARTYPE (a value that cannot be is refused with the change's code).
HRESULT ToColumnValue(const Column& column, const VARIANT& value, qm::Variant& out) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    out = qm::Variant::Null();
    return S_OK;
  }
  qm::Variant changed;
  HRESULT hr = VariantChangeTypeEx(&changed, &value, LOCALE_USER_DEFAULT, 0, column.kind->vartype);
  if (FAILED(hr)) return hr;
  out = column.IsOid() ? ObjectIdValue(changed.llVal) : std::move(changed);
  return S_OK;
}

int BindValue(sqlite::Statement& statement, int parameter, const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
      return statement.BindInt64(parameter, value.iVal);
    case VT_I4:
      return statement.BindInt64(parameter, value.lVal);
    case VT_I8:
      return statement.BindInt64(parameter, value.llVal);
    case VT_R4:
      return statement.BindDouble(parameter, value.fltVal);
    case VT_R8:
      return statement.BindDouble(parameter, value.dblVal);
    case VT_DATE:
      return statement.BindDouble(parameter, where::DayNumberOfDate(value.date));
    case VT_BSTR:
      return statement.BindText(parameter, BstrView(value.bstrVal));
    default:
      return statement.BindNull(parameter);
  }
}

// The stored value of `column` at result column `index`, as the column's VARTYPE.
qm::Variant ReadValue(const sqlite::Statement& statement, int index, const Column& column) {
  if (statement.IsNull(index)) return qm::Variant::Null();
  if (column.IsOid()) return ObjectIdValue(statement.Int64(index));
  switch (column.kind->vartype) {
    case VT_I2:
      return qm::Variant::I2(static_cast<int16_t>(statement.Int64(index)));
    case VT_I4:
      return qm::Variant::I4(static_cast<int32_t>(statement.Int64(index)));
    case VT_I8:
      return qm::Variant::I8(statement.Int64(index));
    case VT_R4:
      return qm::Variant::R4(static_cast<float>(statement.Double(index)));
    case VT_DATE:
      return qm::Variant::Date(where::DateOfDayNumber(statement.Double(index)));
    case VT_BSTR: {
      const std::u16string text = statement.Text(index);
      qm::Variant value = qm::Variant::Text(text);
      if (value.bstrVal == nullptr) throw std::bad_alloc();
      return value;
    }
    default:
      return qm::Variant::R8(statement.Double(index));
  }
}

class MemoryTable;

// The values of a row buffer or a row, and the table they belong to.
struct RowData {
  ComPtr<MemoryTable> table;
  std::vector<qm::Variant> values;
};

class MemoryTable final : public platform::Object<ITable, IDataset> {
 public:
  MemoryTable(ComPtr<IWorkspace> workspace, std::shared_ptr<Storage> storage, std::u16string name, std::string sql_name,
              std::vector<Column> columns, ComPtr<IFields> fields)
      : workspace_(std::move(workspace)),
        storage_(std::move(storage)),
        name_(std::move(name)),
        sql_name_(std::move(sql_name)),
        columns_(std::move(columns)),
        fields_(std::move(fields)) {}

  const std::vector<Column>& columns() const { return columns_; }
  const ComPtr<IFields>& fields() const { return fields_; }
  /// The fields a where clause may name, with their SQL columns (the object id is the rowid).
  std::vector<where::FieldColumn> ClauseFields() const {
    std::vector<where::FieldColumn> out;
    for (size_t i = 0; i < columns_.size(); ++i)
      out.push_back({columns_[i].name, columns_[i].IsOid() ? std::string("rowid") : ColumnName(i),
                     columns_[i].kind->field_type});
    return out;
  }
  const std::string& sql_name() const { return sql_name_; }
  std::mutex& mutex() { return storage_->database->mutex(); }
  sqlite::Database& database() { return *storage_->database; }
  /// Under mutex().
  bool deleted() const { return deleted_; }
  /// Releases a table whose storage was never made (under mutex()).
  void Abandon() {
    deleted_ = true;
    Release();
  }

  // IClass
  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    return fields_->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return GiveCopy(fields_, fields); }

  // ITable
  HRESULT get_Indexes(IIndexes** indexes) override { return NotImplemented(indexes); }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* has_oid) override {
    return GiveValue<VARIANT_BOOL>(OidColumn() < columns_.size() ? VARIANT_TRUE : VARIANT_FALSE, has_oid);
  }
  /// The object-id field's name; an empty text when the table has none.
  HRESULT get_OIDFieldName(BSTR* name) override {
    const size_t oid = OidColumn();
    return GiveText(oid < columns_.size() ? std::u16string_view(columns_[oid].name) : std::u16string_view(), name);
  }
  HRESULT get_CLSID(IUID** clsid) override { return NotImplemented(clsid); }
  HRESULT get_ExtensionClassID(IUID** clsid) override { return NotImplemented(clsid); }
  HRESULT get_Extension(IUnknown** extension) override { return NotImplemented(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT CreateRow(IRow** row) override { return NotImplemented(row); }
  HRESULT GetRowByOID(LONGLONG oid, IRow** row) override;
  HRESULT GetRowsByOIDs(VARIANT, VARIANT_BOOL, ICursor** cursor) override { return NotImplemented(cursor); }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override;
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override { return NotImplemented(cursor); }
  HRESULT OpenInsertCursor(VARIANT_BOOL use_buffering, ICursor** cursor) override;
  HRESULT SelectRows(IQueryFilter*, LONG, LONG, IWorkspace*, ISelectionSet** selection) override {
    return NotImplemented(selection);
  }

  // IDataset
  HRESULT get_Name(BSTR* name) override { return GiveText(name_, name); }
  HRESULT get_FullName(IName** name) override { return NotImplemented(name); }
  HRESULT get_BrowseName(BSTR* name) override { return NotImplemented(name); }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR* category) override { return NotImplemented(category); }
  HRESULT get_Subsets(IEnumDataset** subsets) override { return NotImplemented(subsets); }
  /// The workspace of the table (which the table keeps alive).
  HRESULT get_Workspace(IWorkspace** workspace) override { return GiveCopy(workspace_, workspace); }
  HRESULT get_PropertySet(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override { return NotImplemented(copy); }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return GiveValue<VARIANT_BOOL>(VARIANT_TRUE, can); }
  /// Removes the table's storage and rows; later operations on it fail with E_FAIL. Insert
  /// cursors still held then refuse their rows. Deleting again changes nothing.
  HRESULT Delete() override {
    std::lock_guard lock(mutex());
    return DropLocked();
  }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 protected:
  ~MemoryTable() override {
    // Nothing can reach the rows of a table nobody holds. (The last release orders this read
    // after any Delete; an abandoned table is released with the lock held.)
    if (deleted_) return;
    std::lock_guard lock(mutex());
    (void)DropLocked();  // a failing drop leaves only unreachable storage behind
  }

 private:
  size_t OidColumn() const {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].IsOid()) return i;
    }
    return columns_.size();
  }

  HRESULT DropLocked() {
    if (deleted_) return S_OK;
    HRESULT hr = database().Execute("DROP TABLE " + sql_name_);
    if (FAILED(hr)) return hr;
    deleted_ = true;
    std::vector<std::u16string>& names = storage_->table_names;
    for (auto it = names.begin(); it != names.end(); ++it) {
      if (*it == name_) {
        names.erase(it);
        break;
      }
    }
    return S_OK;
  }

  ComPtr<IWorkspace> workspace_;
  std::shared_ptr<Storage> storage_;
  std::u16string name_;
  std::string sql_name_;
  std::vector<Column> columns_;
  ComPtr<IFields> fields_;
  bool deleted_ = false;  // guarded by mutex()
};

// The operations of a row buffer over RowData; a row adds its object id.
template <class Interface, class... More>
class RowValues : public platform::Object<Interface, More...>, public RowData {
 public:
  explicit RowValues(ComPtr<MemoryTable> owner) { table = std::move(owner); }

  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    if (!HasField(index)) return E_INVALIDARG;
    return VariantCopy(value, &values[static_cast<size_t>(index)]);
  }
  HRESULT put_Value(LONG index, VARIANT value) override {
    if (!HasField(index)) return E_INVALIDARG;
    return Guard([&] {
      return ToColumnValue(table->columns()[static_cast<size_t>(index)], value, values[static_cast<size_t>(index)]);
    });
  }
  HRESULT get_Fields(IFields** fields) override { return table->get_Fields(fields); }

 protected:
  bool HasField(LONG index) const { return index >= 0 && static_cast<size_t>(index) < values.size(); }
  void* QueryOther(REFIID iid) override {
    if (iid == kRowDataImplementation) return static_cast<RowData*>(this);
    if constexpr (!std::is_same_v<Interface, IRowBuffer>) {
      if (iid == IRowBuffer::iid) return static_cast<IRowBuffer*>(this);
    }
    return nullptr;
  }
};

class RowBuffer final : public RowValues<IRowBuffer> {
 public:
  using RowValues::RowValues;
};

class StoredRow final : public RowValues<IRow, IRowObjectId64> {
 public:
  StoredRow(ComPtr<MemoryTable> owner, int64_t oid) : RowValues(std::move(owner)), oid_(oid) {}
  /// A recycled row takes the next row's id.
  void set_oid(int64_t oid) { oid_ = oid; }

  /// E_FAIL (0) for an id beyond 32 bits, which only get_OID64 hands out.
  HRESULT get_OID(LONG* oid) override {
    if (oid == nullptr) return E_POINTER;
    *oid = 0;
    if (!FitsLong(oid_)) return E_FAIL;
    *oid = static_cast<LONG>(oid_);
    return S_OK;
  }
  HRESULT get_OID64(LONGLONG* oid) override { return GiveValue<LONGLONG>(oid_, oid); }
  HRESULT get_Table(ITable** out) override {
    if (out == nullptr) return E_POINTER;
    *out = table.get();
    (*out)->AddRef();
    return S_OK;
  }

 private:
  int64_t oid_;
};

class InsertCursor final : public platform::Object<ICursor> {
 public:
  InsertCursor(ComPtr<MemoryTable> table, sqlite::Statement insert, bool buffered)
      : table_(std::move(table)), insert_(std::move(insert)), buffered_(buffered) {}

  HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }
  HRESULT FindField(BSTR name, LONG* index) override { return table_->FindField(name, index); }
  HRESULT NextRow(IRow** row) override { return NotImplemented(row); }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }

  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) override {
    if (oid != nullptr) VariantInit(oid);
    if (buffer == nullptr) return E_POINTER;
    // Only buffers and rows of this very table are taken.
    void* found = nullptr;
    if (FAILED(buffer->QueryInterface(kRowDataImplementation, &found))) return E_INVALIDARG;
    const RowData* data = static_cast<RowData*>(found);
    buffer->Release();  // the reference of that query; the caller holds its own
    if (data->table.get() != table_.get()) return E_INVALIDARG;

    std::lock_guard lock(table_->mutex());
    if (table_->deleted()) return E_FAIL;
    sqlite::Database& database = table_->database();
    HRESULT hr = buffered_ ? database.BeginBuffered() : S_OK;
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < data->values.size(); ++i) {
      const int code = BindValue(insert_, static_cast<int>(i) + 1, data->values[i]);
      if (code != SQLITE_OK) {
        insert_.Reset();
        return sqlite::ToHResult(code);
      }
    }
    const int code = insert_.Step();
    insert_.Reset();
    if (code != SQLITE_DONE) return FAILED(hr = sqlite::ToHResult(code)) ? hr : E_FAIL;
    if (oid != nullptr) ObjectIdValue(database.LastInsertRowid()).DetachTo(oid);
    return S_OK;
  }

  HRESULT Flush() override {
    if (!buffered_) return S_OK;
    std::lock_guard lock(table_->mutex());
    return table_->database().Commit();
  }

 protected:
  ~InsertCursor() override {
    if (buffered_) (void)Flush();  // a commit in memory has nothing left to fail on
  }

 private:
  ComPtr<MemoryTable> table_;
  sqlite::Statement insert_;
  bool buffered_;
};

HRESULT MemoryTable::CreateRowBuffer(IRowBuffer** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = nullptr;
  {
    std::lock_guard lock(mutex());
    if (deleted_) return E_FAIL;
  }
  return Guard([&] {
    ComPtr<RowBuffer> made = ComPtr<RowBuffer>::Attach(new RowBuffer(ComPtr<MemoryTable>(this)));
    made->values.resize(columns_.size(), qm::Variant::Null());
    *buffer = made.Detach();
    return S_OK;
  });
}

HRESULT MemoryTable::OpenInsertCursor(VARIANT_BOOL use_buffering, ICursor** cursor) {
  if (cursor == nullptr) return E_POINTER;
  *cursor = nullptr;
  return Guard([&]() -> HRESULT {
    std::string names, parameters;
    for (size_t i = 0; i < columns_.size(); ++i) {
      names += (i ? ", " : "") + ColumnName(i);
      parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    std::lock_guard lock(mutex());
    if (deleted_) return E_FAIL;
    sqlite::Statement insert;
    HRESULT hr =
        database().Prepare("INSERT INTO " + sql_name_ + " (" + names + ") VALUES (" + parameters + ")", insert);
    if (FAILED(hr)) return hr;
    *cursor = new InsertCursor(ComPtr<MemoryTable>(this), std::move(insert), use_buffering != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT MemoryTable::GetRowByOID(LONGLONG oid, IRow** row) {
  if (row == nullptr) return E_POINTER;
  *row = nullptr;
  return Guard([&]() -> HRESULT {
    std::string names;
    for (size_t i = 0; i < columns_.size(); ++i) names += ColumnName(i) + ", ";
    std::lock_guard lock(mutex());
    if (deleted_) return E_FAIL;
    sqlite::Statement select;
    HRESULT hr = database().Prepare("SELECT " + names + "rowid FROM " + sql_name_ + " WHERE rowid = ?1", select);
    if (FAILED(hr)) return hr;
    if (int code = select.BindInt64(1, oid); code != SQLITE_OK) return sqlite::ToHResult(code);
    const int code = select.Step();
    if (code == SQLITE_DONE) return kNoSuchRow;
    if (code != SQLITE_ROW) return FAILED(hr = sqlite::ToHResult(code)) ? hr : E_FAIL;
    ComPtr<StoredRow> made = ComPtr<StoredRow>::Attach(new StoredRow(ComPtr<MemoryTable>(this), oid));
    made->values.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
      made->values.push_back(ReadValue(select, static_cast<int>(i), columns_[i]));
    *row = made.Detach();
    return S_OK;
  });
}

// ---- searches ----

// What a filter asks of a search, with its SQL made and checked.
struct SearchPlan {
  std::string sql;  // ?1.. the literals, then the row id bound last
  std::string where_sql;  // the where clause's own SQL, over the same literals
  std::vector<where::Literal> literals;
  std::vector<bool> fetched;  // per column: a sub-field (the object id always is)
  bool by_ids = false;
  std::vector<int64_t> ids;  // ascending, each once
};

constexpr int kRowsPerFetch = 256;

HRESULT BindLiterals(sqlite::Statement& statement, const std::vector<where::Literal>& literals) {
  for (size_t i = 0; i < literals.size(); ++i) {
    const where::Literal& literal = literals[i];
    const int parameter = static_cast<int>(i) + 1;
    int code = SQLITE_OK;
    switch (literal.kind) {
      case where::Literal::kInteger:
        code = statement.BindInt64(parameter, literal.integer);
        break;
      case where::Literal::kReal:
        code = statement.BindDouble(parameter, literal.real);
        break;
      case where::Literal::kText:
        code = statement.BindText(parameter, literal.text);
        break;
    }
    if (code != SQLITE_OK) return sqlite::ToHResult(code);
  }
  return S_OK;
}

// The filter's sub-fields: "*" (or nothing) fetches every field; names are matched without
// regard to case, blanks around them ignored; an unknown name is refused.
HRESULT ReadSubFields(std::u16string_view text, const std::vector<Column>& columns, std::vector<bool>& fetched) {
  auto trim = [](std::u16string_view t) {
    while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
    return t;
  };
  text = trim(text);
  fetched.assign(columns.size(), text.empty() || text == u"*");
  if (fetched.empty() || fetched[0] == true) return S_OK;
  size_t begin = 0;
  for (;;) {
    const size_t comma = text.find(u',', begin);
    const std::u16string_view name = trim(text.substr(begin, comma == std::u16string_view::npos ? text.npos : comma - begin));
    if (name == u"*") {
      fetched.assign(columns.size(), true);
    } else {
      bool found = false;
      for (size_t i = 0; i < columns.size(); ++i) {
        if (qm::EqualsNoCase(columns[i].name, name)) fetched[i] = found = true;
      }
      if (!found) return E_INVALIDARG;
    }
    if (comma == std::u16string_view::npos) break;
    begin = comma + 1;
  }
  for (size_t i = 0; i < columns.size(); ++i) fetched[i] = fetched[i] || columns[i].IsOid();
  return S_OK;
}

HRESULT PlanSearch(MemoryTable& table, IQueryFilter* filter, SearchPlan& plan) {
  qm::BString where_text, sub_fields;
  ComPtr<IUnknown> ids;
  if (filter != nullptr) {
    HRESULT hr = filter->get_WhereClause(where_text.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = filter->get_SubFields(sub_fields.put()))) return hr;
    if (const auto definition = QueryAs<IQueryFilterDefinition>(filter)) {
      if (FAILED(hr = definition->get_ObjectIdSet(ids.put()))) return hr;
    }
  }
  HRESULT hr = ReadSubFields(sub_fields.view(), table.columns(), plan.fetched);
  if (FAILED(hr)) return hr;
  where::Translation translation;
  if (FAILED(hr = where::Translate(where_text.view(), table.ClauseFields(), translation))) return hr;
  plan.literals = std::move(translation.literals);
  plan.where_sql = std::move(translation.sql);
  if (ids) {
    const auto set = QueryAs<IObjectIdSet>(ids.get());
    if (!set) return E_INVALIDARG;
    LONG count = 0;
    if (FAILED(hr = set->get_Count(&count))) return hr;
    plan.by_ids = true;
    for (LONG i = 0; i < count; ++i) {
      LONGLONG id = 0;
      if (FAILED(hr = set->get_Id(i, &id))) return hr;
      plan.ids.push_back(id);
    }
  }
  std::string names;
  for (size_t i = 0; i < table.columns().size(); ++i) names += ColumnName(i) + ", ";
  const std::string id_parameter = "?" + std::to_string(plan.literals.size() + 1);
  plan.sql = "SELECT " + names + "rowid FROM " + table.sql_name() + " WHERE " +
             (plan.by_ids ? "rowid = " + id_parameter : "rowid > " + id_parameter) + " AND (" + plan.where_sql +
             ") ORDER BY rowid LIMIT " + std::to_string(kRowsPerFetch);
  // Checked now, so that a refused clause fails the search and not its first row.
  sqlite::Statement check;
  std::lock_guard lock(table.mutex());
  if (table.deleted()) return E_FAIL;
  return table.database().PrepareSearch(plan.sql, table.sql_name(), where::AllowedFunctions(), check);
}

// The rows of a search, ascending by object id, fetched a few hundred at a time so that no
// statement stays open between calls (the table may be deleted meanwhile: the cursor ends).
class SearchCursor final : public platform::Object<ICursor> {
 public:
  SearchCursor(ComPtr<MemoryTable> table, SearchPlan plan, bool recycling)
      : table_(std::move(table)), plan_(std::move(plan)), recycling_(recycling) {}

  HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }
  HRESULT FindField(BSTR name, LONG* index) override { return table_->FindField(name, index); }
  /// The next row (S_OK), or a null row and S_FALSE after the last one. With recycling the
  /// same row object is handed out again, holding the next row's values.
  HRESULT NextRow(IRow** row) override {
    if (row == nullptr) return E_POINTER;
    *row = nullptr;
    return Guard([&]() -> HRESULT {
      if (rows_.empty() && !done_) {
        const HRESULT hr = Fetch();
        if (FAILED(hr)) return hr;
      }
      if (rows_.empty()) return S_FALSE;
      Fetched next = std::move(rows_.front());
      rows_.pop_front();
      ComPtr<StoredRow> made;
      if (recycling_ && recycled_) {
        made = recycled_;
        made->set_oid(next.oid);
      } else {
        made = ComPtr<StoredRow>::Attach(new StoredRow(table_, next.oid));
        if (recycling_) recycled_ = made;
      }
      made->values = std::move(next.values);
      *row = made.Detach();
      return S_OK;
    });
  }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT* oid) override {
    if (oid != nullptr) VariantInit(oid);
    return E_NOTIMPL;
  }
  HRESULT Flush() override { return E_NOTIMPL; }

 private:
  struct Fetched {
    int64_t oid = 0;
    std::vector<qm::Variant> values;
  };

  HRESULT Fetch() {
    std::lock_guard lock(table_->mutex());
    if (table_->deleted()) {
      done_ = true;
      return S_OK;
    }
    sqlite::Statement statement;
    HRESULT hr = table_->database().PrepareSearch(plan_.sql, table_->sql_name(), where::AllowedFunctions(), statement);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = BindLiterals(statement, plan_.literals))) return hr;
    const int id_parameter = static_cast<int>(plan_.literals.size()) + 1;
    const size_t n = table_->columns().size();
    auto take = [&]() -> HRESULT {
      for (;;) {
        const int code = statement.Step();
        if (code == SQLITE_DONE) return S_OK;
        if (code != SQLITE_ROW) return FAILED(hr = sqlite::ToHResult(code)) ? hr : E_FAIL;
        Fetched row;
        const int64_t id = statement.Int64(static_cast<int>(n));
        row.oid = id;
        last_ = id;
        row.values.reserve(n);
        for (size_t i = 0; i < n; ++i)
          row.values.push_back(plan_.fetched[i] ? ReadValue(statement, static_cast<int>(i), table_->columns()[i])
                                                : qm::Variant::Null());
        rows_.push_back(std::move(row));
      }
    };
    if (plan_.by_ids) {
      for (int k = 0; k < kRowsPerFetch && next_id_ < plan_.ids.size(); ++k) {
        if (int code = statement.BindInt64(id_parameter, plan_.ids[next_id_++]); code != SQLITE_OK)
          return sqlite::ToHResult(code);
        if (FAILED(hr = take())) return hr;
        statement.Reset();
        if (FAILED(hr = BindLiterals(statement, plan_.literals))) return hr;
      }
      done_ = next_id_ >= plan_.ids.size();
      return S_OK;
    }
    if (int code = statement.BindInt64(id_parameter, last_); code != SQLITE_OK) return sqlite::ToHResult(code);
    const size_t before = rows_.size();
    if (FAILED(hr = take())) return hr;
    done_ = rows_.size() - before < static_cast<size_t>(kRowsPerFetch);
    return S_OK;
  }

  ComPtr<MemoryTable> table_;
  SearchPlan plan_;
  bool recycling_;
  int64_t last_ = std::numeric_limits<int64_t>::min();
  size_t next_id_ = 0;
  bool done_ = false;
  std::deque<Fetched> rows_;
  ComPtr<StoredRow> recycled_;
};

/// E_INVALIDARG for a where clause or sub-field the table refuses (nothing is run), E_FAIL for
/// a deleted table.
HRESULT MemoryTable::SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  if (cursor == nullptr) return E_POINTER;
  *cursor = nullptr;
  return Guard([&] {
    SearchPlan plan;
    const HRESULT hr = PlanSearch(*this, filter, plan);
    if (FAILED(hr)) return hr;
    *cursor = new SearchCursor(ComPtr<MemoryTable>(this), std::move(plan), recycling != VARIANT_FALSE);
    return S_OK;
  });
}

/// The rows the filter lets through (all for a null filter); the search's failure, count 0.
HRESULT MemoryTable::CountRows(IQueryFilter* filter, LONGLONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (filter != nullptr) {
    ComPtr<ICursor> cursor;
    HRESULT hr = SearchRows(filter, VARIANT_TRUE, cursor.put());
    if (FAILED(hr)) return hr;
    LONGLONG n = 0;
    for (;;) {
      ComPtr<IRow> row;
      hr = cursor->NextRow(row.put());
      if (FAILED(hr)) return hr;
      if (hr != S_OK) break;
      ++n;
    }
    *count = n;
    return S_OK;
  }
  std::lock_guard lock(mutex());
  if (deleted_) return E_FAIL;
  sqlite::Statement select;
  HRESULT hr = database().Prepare("SELECT count(*) FROM " + sql_name_, select);
  if (FAILED(hr)) return hr;
  if (select.Step() != SQLITE_ROW) return E_FAIL;
  *count = select.Int64(0);
  return S_OK;
}

}  // namespace

HRESULT CreateTable(const ComPtr<IWorkspace>& workspace, const std::shared_ptr<Storage>& storage,
                    std::u16string_view name, IFields* fields, ITable** table) {
  if (table == nullptr) return E_POINTER;
  *table = nullptr;
  if (fields == nullptr) return E_POINTER;
  if (name.empty()) return E_INVALIDARG;
  return Guard([&]() -> HRESULT {
    LONG count = 0;
    HRESULT hr = fields->get_FieldCount(&count);
    if (FAILED(hr)) return hr;
    if (count < 1) return E_INVALIDARG;  // SQLite keeps no table without a column
    std::vector<Column> columns(static_cast<size_t>(count));
    std::string declarations;
    bool has_oid = false;
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IField> field;
      if (FAILED(hr = fields->get_Field(i, field.put()))) return hr;
      Column& column = columns[static_cast<size_t>(i)];
      if (FAILED(hr = ReadColumn(field.get(), column))) return hr;
      if (column.IsOid()) {
        if (has_oid) return E_INVALIDARG;
        has_oid = true;
      }
      for (LONG j = 0; j < i; ++j) {
        if (qm::EqualsNoCase(columns[static_cast<size_t>(j)].name, column.name)) return E_INVALIDARG;
      }
      declarations += (i ? ", " : "") + ColumnName(static_cast<size_t>(i)) + " " + column.kind->declaration;
      if (!column.IsOid() && column.nullable == VARIANT_FALSE) declarations += " NOT NULL";
    }
    ComPtr<IFields> own_fields;
    if (FAILED(hr = MakeFields(columns, own_fields))) return hr;

    std::lock_guard lock(storage->database->mutex());
    for (const std::u16string& taken : storage->table_names) {
      if (qm::EqualsNoCase(taken, name)) return kAlreadyExists;
    }
    std::string sql_name = "t" + std::to_string(storage->database->NextTableNumber());
    std::u16string listed(name);
    storage->table_names.reserve(storage->table_names.size() + 1);
    auto* made =
        new MemoryTable(workspace, storage, std::u16string(name), sql_name, std::move(columns), std::move(own_fields));
    storage->table_names.push_back(std::move(listed));  // room reserved: nothing throws once the table exists
    if (FAILED(hr = storage->database->Execute("CREATE TABLE " + sql_name + " (" + declarations + ")"))) {
      storage->table_names.pop_back();
      made->Abandon();
      return hr;
    }
    *table = made;
    return S_OK;
  });
}

HRESULT IndexFields(ITable* table, LONG first, LONG second) {
  auto* own = dynamic_cast<MemoryTable*>(table);
  if (own == nullptr) return E_INVALIDARG;
  const LONG count = static_cast<LONG>(own->columns().size());
  if (first < 0 || second < 0 || first >= count || second >= count) return E_INVALIDARG;
  return Guard([&]() -> HRESULT {
    std::lock_guard lock(own->mutex());
    if (own->deleted()) return E_FAIL;
    const std::string index = own->sql_name() + "_" + ColumnName(static_cast<size_t>(first)) + "_" +
                              ColumnName(static_cast<size_t>(second));
    return own->database().Execute("CREATE INDEX IF NOT EXISTS " + index + " ON " + own->sql_name() + " (" +
                                   ColumnName(static_cast<size_t>(first)) + ", " +
                                   ColumnName(static_cast<size_t>(second)) + ")");
  });
}

HRESULT SelectIds(ITable* table, IQueryFilter* filter, std::vector<int64_t>& ids) {
  ids.clear();
  auto* own = dynamic_cast<MemoryTable*>(table);
  if (own == nullptr) return E_INVALIDARG;
  return Guard([&]() -> HRESULT {
    SearchPlan plan;
    HRESULT hr = PlanSearch(*own, filter, plan);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(own->mutex());
    if (own->deleted()) return S_OK;
    sqlite::Statement statement;
    const std::string sql = "SELECT rowid FROM " + own->sql_name() + " WHERE (" + plan.where_sql + ") ORDER BY rowid";
    if (FAILED(hr = own->database().PrepareSearch(sql, own->sql_name(), where::AllowedFunctions(), statement))) return hr;
    if (FAILED(hr = BindLiterals(statement, plan.literals))) return hr;
    size_t next = 0;  // into the plan's ascending ids
    for (;;) {
      const int code = statement.Step();
      if (code == SQLITE_DONE) return S_OK;
      if (code != SQLITE_ROW) return FAILED(hr = sqlite::ToHResult(code)) ? hr : E_FAIL;
      const int64_t id = statement.Int64(0);
      if (plan.by_ids) {
        while (next < plan.ids.size() && plan.ids[next] < id) ++next;
        if (next >= plan.ids.size()) return S_OK;
        if (plan.ids[next] != id) continue;
      }
      ids.push_back(id);
    }
  });
}

}  // namespace platform::memory
