// nchost table FILE [VARIABLE ...] [--rows DIM,...] [--select DIM=INDEX ...] [--where CLAUSE]
// [--head N]
#pragma once

#include <string>
#include <vector>

/// Opens a table view of a file (the default one, or the view of the VARIABLEs over the row
/// dimensions, all dimensions of the first variable by default, with the given selections and
/// index 0 of every other dimension), showing the build's progress, and prints its fields,
/// its row count, the count of the rows the clause selects and the first N of them (10 by
/// default); 0, or 1 with one line on standard error (2 for arguments it does not take). The
/// module is registered already.
int Table(const std::vector<std::string>& args);
