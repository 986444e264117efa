// nchost table FILE [VARIABLE ...] [--rows DIM,...] [--select DIM=INDEX ...] [--where CLAUSE]
// [--head N]
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/table.h"
#include "host/arrays.h"
#include "host/workspace.h"

/// Opens a table view of a file (the default one, or the view of the VARIABLEs over the row
/// dimensions, all dimensions of the first variable by default, with the given selections and
/// index 0 of every other dimension), showing the build's progress, and prints its fields,
/// its row count, the count of the rows the clause selects and the first N of them (10 by
/// default); 0, or 1 with one line on standard error (2 for arguments it does not take). The
/// module is registered already.
int Table(const std::vector<std::string>& args);

/// The table view that `nchost table` opens for FILE [VARIABLE ...] [--rows DIM,...]
/// [--select DIM=INDEX ...], its build's progress on the terminal; `workspace` keeps the file's
/// workspace. Null with `error` when the view cannot be opened, or the arguments are not taken
/// (`usage` then true).
ComPtr<ITable> OpenTableView(const std::vector<std::string>& args, ComPtr<IWorkspace>& workspace, std::string& error,
                             bool& usage);
