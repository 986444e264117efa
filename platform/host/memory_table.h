// The tables of the in-memory workspace (inside the platform only).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/sqlite_database.h"
#include "host/table.h"
#include "host/workspace.h"

namespace platform::memory {

/// What the tables of one workspace share: the database and the names of its live tables
/// (both used under the database's mutex).
struct Storage {
  std::shared_ptr<sqlite::Database> database;
  std::vector<std::u16string> table_names;
};

/// A new empty table of `workspace` in `storage` (see IFeatureWorkspace::CreateTable for the
/// codes).
[[nodiscard]] HRESULT CreateTable(const ComPtr<IWorkspace>& workspace, const std::shared_ptr<Storage>& storage,
                                  std::u16string_view name, IFields* fields, ITable** table);

/// A B-tree index on two fields of a table of the in-memory workspace (made once; later
/// inserts keep it). E_INVALIDARG for another table or a field outside it; E_FAIL once the
/// table is deleted.
[[nodiscard]] HRESULT IndexFields(ITable* table, LONG first, LONG second);

/// The object ids, ascending, of the rows of a table of the in-memory workspace that the
/// filter's where clause and object ids keep, in one pass (an index on the fields the clause
/// restricts answers it). The search's codes.
[[nodiscard]] HRESULT SelectIds(ITable* table, IQueryFilter* filter, std::vector<int64_t>& ids);

}  // namespace platform::memory
