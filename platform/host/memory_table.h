// The tables of the in-memory workspace (inside the platform only).
#pragma once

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

}  // namespace platform::memory
