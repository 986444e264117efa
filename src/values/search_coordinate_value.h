// SearchCoordinateValue: the index at which a value lies in a variable, usually a coordinate
// variable. The whole variable is read once; an exact match is looked for first, otherwise the
// values are walked to the index at which the value would fall. Values are compared unpacked,
// and for a time variable as a monotonic day count of their dates.
#pragma once

#include <ncVar.h>

#include <cstdint>
#include <vector>

#include "com/variant.h"
#include "host/property_set.h"
#include "values/unpack.h"

namespace vexo {

/// The days from 1899-12-30 of an OLE date as one increasing number: the day plus the time of
/// day (before 1899-12-30 the DATE double itself does not order by time: -1.25 is later than
/// -1.0). NaN for a value that is not finite.
double MonotonicDays(double ole_date);

/// GetValueIndex's dispatcher of SearchCoordinateValue: the member of the variable's stored type
/// searches the hyperslab (start, count) for `target`, reading the stored type and comparing
/// values unpacked into `effective_type` (the stored type when no member serves it).
/// - The target is changed in place to VT_DATE (time variables) and then to VT_R8.
/// - Exact search: time values compare as MonotonicDays of their dates (`ValueToDate` of a
///   NetCDFUtil with `time_description`); other values compare in the effective type with the
///   target narrowed to it (a NaN target, or one outside an integer type, is never found
///   exactly).
/// - Walk otherwise: on an ascending axis the index of the last value not above the target (0
///   below the first, n-1 above the last); on a descending one (last value below the first) 0
///   for a target above every value, n-1 below every value, else the first index i >= 1 whose
///   value lies below the target. A NaN value, and a time value that does not become a date,
///   is skipped; a NaN first value gives 0.
/// -1 when nothing is found, for a type no member serves (NC_STRING, user-defined types), when
/// the read fails, the values exceed 2^31-1 or the target cannot be changed. Throws
/// HResultError(E_OUTOFMEMORY) when the buffers exceed the memory budget. The caller holds
/// NetCDFAccessLock.
int32_t SearchCoordinateValueByType(int stored_type, int effective_type, const netCDF::NcVar& variable,
                                    const std::vector<size_t>& start, const std::vector<size_t>& count,
                                    const UnpackParameters& unpack, VARIANT& target, IPropertySet* time_description,
                                    bool is_time);

}  // namespace vexo
