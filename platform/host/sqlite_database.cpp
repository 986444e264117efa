/*
 * Runs SQL against private in-memory SQLite databases and turns the outcomes into HRESULTs. Open
 * makes and restricts a connection; Prepare or PrepareSearch then fills a Statement, which is
 * bound, stepped, read, and Reset before its next use. Text from a where clause belongs in
 * PrepareSearch, where an authorizer checks it during compilation. The connection takes no lock of
 * its own, so callers hold the Database's mutex around statements too.
 */
#include "host/sqlite_database.h"

#include <sqlite3.h>

#include <unistd.h>

#include <new>
#include <utility>

#include "com/guard.h"
#include "host/memory_workspace.h"

namespace platform::sqlite {

// The constraint cases are extended codes, which arrive only because Open switches them on; a
// plain SQLITE_CONSTRAINT would fall through to E_FAIL, as other constraints such as CHECK do.
HRESULT ToHResult(int code) {
  switch (code) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return S_OK;
    case SQLITE_NOMEM:
      return E_OUTOFMEMORY;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
      return kAlreadyExists;
    case SQLITE_CONSTRAINT_NOTNULL:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

Statement::Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test a self-move would leave a finalized handle here, to be finalized again by
  // the destructor.
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}
Statement::~Statement() { sqlite3_finalize(statement_); }

int Statement::BindNull(int parameter) { return sqlite3_bind_null(statement_, parameter); }
int Statement::BindInt64(int parameter, int64_t value) { return sqlite3_bind_int64(statement_, parameter, value); }
int Statement::BindDouble(int parameter, double value) { return sqlite3_bind_double(statement_, parameter, value); }
int Statement::BindText(int parameter, std::u16string_view text) {
  // Native-endian UTF-16, copied by SQLite; the byte count keeps embedded NULs.
  return sqlite3_bind_text16(statement_, parameter, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                             SQLITE_TRANSIENT);
}
int Statement::Step() { return sqlite3_step(statement_); }
// Both calls are needed: sqlite3_reset keeps the bound values, so a parameter left unbound next
// time would reuse the previous one. Its result only repeats the last Step's error.
void Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
int64_t Statement::Int64(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(statement_, column); }
// SQL NULL and empty text both come back empty, so ask IsNull first to tell them apart. SQLite
// gives the size in bytes: 6 bytes make 3 UTF-16 units.
std::u16string Statement::Text(int column) const {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
  const int bytes = sqlite3_column_bytes16(statement_, column);
  if (text == nullptr || bytes <= 0) return {};
  return std::u16string(text, static_cast<size_t>(bytes) / sizeof(char16_t));
}

namespace {
// A quarter of physical memory: 4194304 pages of 4096 bytes are 16 GiB, giving 4 GiB. When sysconf
// cannot tell, the result 0 means no limit to SQLite.
long long DefaultStoreLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<long long>(pages) * page_size / 4 : 0;
}
// Every store of the process shares one limit, set when the platform is loaded: a table view
// larger than memory fails its inserts instead of exhausting the machine.
const bool limited = (sqlite3_hard_heap_limit64(DefaultStoreLimit()), true);
}  // namespace

HRESULT Database::Open(std::shared_ptr<Database>& out) {
  out.reset();

  sqlite3* connection = nullptr;
  // Each ":memory:" open is a database of its own; this object's mutex serialises its use.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(":memory:", &connection, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite may hand back a connection even when opening fails, and it has to be closed.
    sqlite3_close(connection);
    return code == SQLITE_NOMEM ? E_OUTOFMEMORY : E_FAIL;
  }
  sqlite3_extended_result_codes(connection, 1);
  // Searches take where clauses from outside: double-quoted texts are names only, no extension
  // loads, bounded statements, and LIKE compares exactly, as '=' does.
  sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(connection, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
  sqlite3_limit(connection, SQLITE_LIMIT_EXPR_DEPTH, 256);
  sqlite3_limit(connection, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50000);
  sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
  if (sqlite3_exec(connection, "PRAGMA case_sensitive_like = 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(connection);
    return E_FAIL;
  }
  const HRESULT hr = platform::Guard([&]() -> HRESULT {
    out.reset(new Database(connection));
    return S_OK;
  });
  if (FAILED(hr)) sqlite3_close(connection);
  return hr;
}

// The v2 close tolerates statements not yet finalized: the connection lingers until the last one
// goes, so a Statement may outlive its Database.
Database::~Database() { sqlite3_close_v2(connection_); }

HRESULT Database::Execute(const std::string& sql) {
  return ToHResult(sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr));
}

HRESULT Database::Prepare(const std::string& sql, Statement& out) {
  Statement prepared;
  const int code =
      sqlite3_prepare_v2(connection_, sql.c_str(), static_cast<int>(sql.size()), &prepared.statement_, nullptr);
  if (code != SQLITE_OK) return ToHResult(code);
  out = std::move(prepared);
  return S_OK;
}

namespace {
struct SearchRules {
  const std::string* table;
  const std::vector<std::string>* functions;
};

// SQLite calls this for each action while compiling; a denial makes the prepare fail with
// SQLITE_AUTH. Function names are upper-cased over ASCII before the lookup, so "upper" matches an
// allowed "UPPER", while the table name must match exactly. Actions without a case, such as
// writes, are denied.
int AuthorizeSearch(void* data, int action, const char* first, const char* second, const char*, const char*) {
  const auto* rules = static_cast<const SearchRules*>(data);
  switch (action) {
    case SQLITE_SELECT:
      return SQLITE_OK;
    case SQLITE_READ:
      return first != nullptr && *rules->table == first ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION: {
      if (second == nullptr) return SQLITE_DENY;
      std::string name(second);
      for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (name == "LIKE") return SQLITE_OK;
      for (const std::string& allowed : *rules->functions)
        if (allowed == name) return SQLITE_OK;
      return SQLITE_DENY;
    }
    default:
      return SQLITE_DENY;
  }
}
}  // namespace

HRESULT Database::PrepareSearch(const std::string& sql, const std::string& table,
                                const std::vector<std::string>& functions, Statement& out) {
  SearchRules rules{&table, &functions};
  sqlite3_set_authorizer(connection_, AuthorizeSearch, &rules);
  Statement prepared;
  const char* tail = nullptr;
  const int code = sqlite3_prepare_v3(connection_, sql.c_str(), static_cast<int>(sql.size()), 0,
                                      &prepared.statement_, &tail);
  // Removed before any return: rules lives on this stack frame, and later inserts on the
  // connection would be denied.
  sqlite3_set_authorizer(connection_, nullptr, nullptr);
  // tail points past the first statement, so "SELECT 1; SELECT 2" leaves " SELECT 2" and is
  // refused.
  if (code == SQLITE_AUTH || (code == SQLITE_OK && (tail == nullptr || *tail != '\0'))) return E_INVALIDARG;
  if (code != SQLITE_OK) return code == SQLITE_NOMEM ? E_OUTOFMEMORY : E_INVALIDARG;
  out = std::move(prepared);
  return S_OK;
}

// Holds for the whole connection, so read it under the same lock as the insert, before another
// insert replaces it.
int64_t Database::LastInsertRowid() const { return sqlite3_last_insert_rowid(connection_); }

// Later calls join the transaction already open, so a run of inserts shares one BEGIN until
// Commit.
HRESULT Database::BeginBuffered() {
  if (sqlite3_get_autocommit(connection_) == 0) return S_OK;  // a transaction is open
  return Execute("BEGIN");
}

HRESULT Database::Commit() {
  if (sqlite3_get_autocommit(connection_) != 0) return S_OK;
  return Execute("COMMIT");
}

}  // namespace platform::sqlite

namespace platform {
// Zero or less restores the default; passed straight through, 0 would lift the limit and a
// negative number would change nothing.
void SetStoreMemoryLimit(long long bytes) { sqlite3_hard_heap_limit64(bytes > 0 ? bytes : sqlite::DefaultStoreLimit()); }
}  // namespace platform
