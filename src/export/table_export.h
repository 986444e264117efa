// The table export: a host table written into a new CF netCDF-4 file at the workspace's path,
// its records laid on dimensions made from dimension fields (by default one "RecordID" of the
// row count), each dimension field with a coordinate variable of its distinct values, every
// variable field a data variable over the record dimensions.
#pragma once

#include "com/unknown.h"
#include "host/forward.h"

namespace vexo {

class NetCDFWorkspace;

/// S_OK when the file was written; E_FAIL for a null argument (nothing created), a file that
/// cannot be created, a source without ITable, a failed count, collection or write, a dimension
/// field of text or of no netCDF type, a name or type the library refuses, or a cancel (the file
/// keeps what was written); 0x80040959 (logged) for a row count or a grid beyond 2^31 - 1.
/// With empty `dim_fields` the object-id field name and an empty unit are appended to the
/// caller's arrays.
[[nodiscard]] HRESULT ExportTable(NetCDFWorkspace& workspace, IUnknown* table, IStringArray* var_fields,
                                  IStringArray* var_units, IStringArray* dim_fields, IStringArray* dim_units);

}  // namespace vexo
