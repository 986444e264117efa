// The point feature class export: a host feature class written into a new CF netCDF-4 file at
// the workspace's path. Its records lie on dimensions made from dimension fields (by default
// one "RecordID" of the feature count), each dimension field with a coordinate variable of its
// distinct values; the points become x, y (and z, m) coordinate variables; every variable
// field a data variable. Every variable takes the CF georeferencing of the class's spatial
// reference.
#pragma once

#include "com/unknown.h"
#include "host/forward.h"

namespace vexo {

class NetCDFWorkspace;

/// S_OK when the file was written; E_FAIL for a null argument or a source without
/// IFeatureClass (nothing created), a file that cannot be created, a source without
/// IGeoDataset, a failed count, collection, geometry or write, a dimension field of text or of
/// no netCDF type, a name or type the library refuses, a grid beyond 2^31 - 1 cells (logged), or
/// a cancel (the file keeps what was written); 0x80040959 (logged) for a feature count beyond
/// 2^31 - 1, the file holding its global attributes only. With empty
/// `dim_fields` the object-id field name and an empty unit are appended to the caller's arrays.
[[nodiscard]] HRESULT ExportFeatureClass(NetCDFWorkspace& workspace, IUnknown* feature_class,
                                         IStringArray* var_fields, IStringArray* var_units,
                                         IStringArray* coord_names, IStringArray* coord_units,
                                         IStringArray* dim_fields, IStringArray* dim_units);

}  // namespace vexo
