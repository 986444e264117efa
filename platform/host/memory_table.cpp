// A table of the in-memory workspace is one SQLite table with synthetic names: the table is
// t<N>, its fields the columns c0, c1, ... in field order, so no name given from outside
// ever reaches SQL text; the object keeps the real names. An object-id field is the rowid
// itself (INTEGER PRIMARY KEY): an object id put into a row buffer becomes the row's id and a
// taken one is refused; without one the ids go from 1 in insertion order. Values are
// converted to their field's type when they are put into a row buffer and bound as
// parameters when the row is inserted. A buffered insert cursor is one prepared insert in
// one transaction, committed at Flush and at the cursor's final release.
#include "host/memory_table.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/object.h"
#include "host/memory_workspace.h"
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
    {kFieldTypeObjectId, "INTEGER PRIMARY KEY", VT_I4},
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
  out = std::move(changed);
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
      return statement.BindDouble(parameter, value.date);
    case VT_BSTR:
      return statement.BindText(parameter, BstrView(value.bstrVal));
    default:
      return statement.BindNull(parameter);
  }
}

// The stored value of `column` at result column `index`, as the column's VARTYPE.
qm::Variant ReadValue(const sqlite::Statement& statement, int index, const Column& column) {
  if (statement.IsNull(index)) return qm::Variant::Null();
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
      return qm::Variant::Date(statement.Double(index));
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
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return fields_.CopyTo(fields);
  }

  // ITable
  HRESULT get_Indexes(IIndexes** indexes) override { return NotImplemented(indexes); }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* has_oid) override {
    if (has_oid == nullptr) return E_POINTER;
    *has_oid = OidColumn() < columns_.size() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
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
  HRESULT SearchRows(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override { return NotImplemented(cursor); }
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
  HRESULT get_Workspace(IWorkspace** workspace) override {
    if (workspace == nullptr) return E_POINTER;
    return workspace_.CopyTo(workspace);
  }
  HRESULT get_PropertySet(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override { return NotImplemented(copy); }
  HRESULT CanDelete(VARIANT_BOOL* can) override {
    if (can == nullptr) return E_POINTER;
    *can = VARIANT_TRUE;
    return S_OK;
  }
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
template <class Interface>
class RowValues : public platform::Object<Interface>, public RowData {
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
    try {
      return ToColumnValue(table->columns()[static_cast<size_t>(index)], value, values[static_cast<size_t>(index)]);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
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

class StoredRow final : public RowValues<IRow> {
 public:
  StoredRow(ComPtr<MemoryTable> owner, LONG oid) : RowValues(std::move(owner)), oid_(oid) {}

  HRESULT get_OID(LONG* oid) override {
    if (oid == nullptr) return E_POINTER;
    *oid = oid_;
    return S_OK;
  }
  HRESULT get_Table(ITable** out) override {
    if (out == nullptr) return E_POINTER;
    *out = table.get();
    (*out)->AddRef();
    return S_OK;
  }

 private:
  LONG oid_;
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
    const int64_t id = database.LastInsertRowid();
    if (id < std::numeric_limits<LONG>::min() || id > std::numeric_limits<LONG>::max()) {
      // An id the host cannot carry (after an explicit id of 2^31 - 1): the row is taken back.
      sqlite::Statement take_back;
      if (SUCCEEDED(database.Prepare("DELETE FROM " + table_->sql_name() + " WHERE rowid = ?1", take_back)) &&
          take_back.BindInt64(1, id) == SQLITE_OK)
        (void)take_back.Step();  // a delete of the row just made does not fail in memory
      return kOidOutOfRange;
    }
    if (oid != nullptr) {
      oid->vt = VT_I4;
      oid->lVal = static_cast<LONG>(id);
    }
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
  try {
    ComPtr<RowBuffer> made = ComPtr<RowBuffer>::Attach(new RowBuffer(ComPtr<MemoryTable>(this)));
    made->values.resize(columns_.size(), qm::Variant::Null());
    *buffer = made.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MemoryTable::OpenInsertCursor(VARIANT_BOOL use_buffering, ICursor** cursor) {
  if (cursor == nullptr) return E_POINTER;
  *cursor = nullptr;
  try {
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
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MemoryTable::GetRowByOID(LONGLONG oid, IRow** row) {
  if (row == nullptr) return E_POINTER;
  *row = nullptr;
  if (oid < std::numeric_limits<LONG>::min() || oid > std::numeric_limits<LONG>::max()) return kOidOutOfRange;
  try {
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
    ComPtr<StoredRow> made =
        ComPtr<StoredRow>::Attach(new StoredRow(ComPtr<MemoryTable>(this), static_cast<LONG>(oid)));
    made->values.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
      made->values.push_back(ReadValue(select, static_cast<int>(i), columns_[i]));
    *row = made.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

/// Query filters are not read yet: a filter gives E_NOTIMPL.
HRESULT MemoryTable::CountRows(IQueryFilter* filter, LONGLONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (filter != nullptr) return E_NOTIMPL;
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
  try {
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
    auto* made =
        new MemoryTable(workspace, storage, std::u16string(name), sql_name, std::move(columns), std::move(own_fields));
    try {
      storage->table_names.emplace_back(name);
    } catch (const std::bad_alloc&) {
      made->Abandon();
      throw;
    }
    if (FAILED(hr = storage->database->Execute("CREATE TABLE " + sql_name + " (" + declarations + ")"))) {
      storage->table_names.pop_back();
      made->Abandon();
      return hr;
    }
    *table = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace platform::memory
