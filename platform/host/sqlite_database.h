// The in-memory workspace's one adapter to SQLite (inside the platform only): a private
// in-memory connection with its lock, prepared statements, and SQLite's result codes as
// HRESULTs. SQL text handed here is made by the workspace alone, from fixed words and
// synthetic names; every value is bound as a parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

/// The HRESULT of a SQLite result code: S_OK for SQLITE_OK, SQLITE_ROW and SQLITE_DONE,
/// E_OUTOFMEMORY, kAlreadyExists for a primary key or unique value that is taken,
/// E_INVALIDARG for a missing required value, else E_FAIL.
[[nodiscard]] HRESULT ToHResult(int code);

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  explicit operator bool() const { return statement_ != nullptr; }
  // Parameters count from 1, columns from 0. Binding answers a SQLite code.
  [[nodiscard]] int BindNull(int parameter);
  [[nodiscard]] int BindInt64(int parameter, int64_t value);
  [[nodiscard]] int BindDouble(int parameter, double value);
  [[nodiscard]] int BindText(int parameter, std::u16string_view text);
  /// SQLITE_ROW, SQLITE_DONE or an error code.
  [[nodiscard]] int Step();
  /// Ready for the next use: reset, parameters cleared.
  void Reset();

  [[nodiscard]] bool IsNull(int column) const;
  [[nodiscard]] int64_t Int64(int column) const;
  [[nodiscard]] double Double(int column) const;
  [[nodiscard]] std::u16string Text(int column) const;

 private:
  friend class Database;
  sqlite3_stmt* statement_ = nullptr;
};

/// One private in-memory database. Shared by a workspace, its tables and their cursors; every
/// use holds mutex().
class Database {
 public:
  /// A new empty database; E_OUTOFMEMORY or E_FAIL when it cannot be opened.
  [[nodiscard]] static HRESULT Open(std::shared_ptr<Database>& out);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  std::mutex& mutex() { return mutex_; }
  /// Runs statements that take no parameters.
  [[nodiscard]] HRESULT Execute(const std::string& sql);
  [[nodiscard]] HRESULT Prepare(const std::string& sql, Statement& out);
  /// Prepares a search made from a where clause: the statement must be the whole text and
  /// may only read the table `table` and call `functions` (upper-case names) and LIKE;
  /// anything else the authorizer refuses (E_INVALIDARG).
  [[nodiscard]] HRESULT PrepareSearch(const std::string& sql, const std::string& table,
                                      const std::vector<std::string>& functions, Statement& out);
  [[nodiscard]] int64_t LastInsertRowid() const;
  /// Opens a transaction for buffered inserts unless one is open.
  [[nodiscard]] HRESULT BeginBuffered();
  /// Commits the open transaction, if any.
  [[nodiscard]] HRESULT Commit();
  /// A number no other table of this database had (for its synthetic SQL name).
  int64_t NextTableNumber() { return ++tables_made_; }

 private:
  explicit Database(sqlite3* connection) : connection_(connection) {}

  std::mutex mutex_;
  sqlite3* connection_;
  int64_t tables_made_ = 0;
};

}  // namespace platform::sqlite
