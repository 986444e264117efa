#!/usr/bin/python3
"""The root group of a netCDF file as JSON, read by Debian's netCDF4 module for Python: the
independent reference of the workspace's queries on real files (real_files_test.cpp).

Usage: netcdf_dump.py FILE MAX_VALUES

Prints {"dimensions": [{"name", "length"}], "attributes": [ATTRIBUTE], "variables":
[{"name", "type", "dimensions", "attributes", "values"}]}, everything in file order. An
ATTRIBUTE is {"name", "type", "values"}: a text attribute's values are its bytes ("char") or
its strings ("string"); numbers are exact (64-bit integers as integers, floats widened to
double), NaN and infinities as the texts "NaN", "Infinity", "-Infinity". A variable's values
are its stored values (no masking, scaling or unsigned reinterpretation), row-major, for
numeric variables of at most MAX_VALUES values; null otherwise. Types are netCDF's names
(byte, char, short, int, float, double, ubyte, ushort, uint, int64, uint64, string), or
"user" for a user-defined type. netCDF4 drops the NUL characters of a text attribute (but of
a _FillValue).
"""
import ctypes
import ctypes.util
import json
import math
import sys

import netCDF4
import numpy

TYPE_NAMES = {1: "byte", 2: "char", 3: "short", 4: "int", 5: "float", 6: "double", 7: "ubyte",
              8: "ushort", 9: "uint", 10: "int64", 11: "uint64", 12: "string"}
NUMPY_NAMES = {"int8": "byte", "int16": "short", "int32": "int", "float32": "float",
               "float64": "double", "uint8": "ubyte", "uint16": "ushort", "uint32": "uint",
               "int64": "int64", "uint64": "uint64"}
NC_GLOBAL = -1

# netCDF4 reads text and string attributes both as str; their type comes from the library
# the module loaded (the same netCDF-C).
library = ctypes.CDLL(ctypes.util.find_library("netcdf"))


def attribute_type(group_id, variable_id, name):
    code = ctypes.c_int(0)
    if library.nc_inq_atttype(group_id, variable_id, name.encode("utf-8"), ctypes.byref(code)) != 0:
        raise RuntimeError("no type for attribute " + name)
    return TYPE_NAMES.get(code.value, "user")


def number(value):
    if isinstance(value, (numpy.integer, int)):
        return int(value)
    value = float(value)
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "Infinity" if value > 0 else "-Infinity"
    return value


def attributes(owner, group_id, variable_id):
    result = []
    for name in owner.ncattrs():
        kind = attribute_type(group_id, variable_id, name)
        if kind == "char":
            # latin-1 keeps every byte; a _FillValue comes back as the bytes themselves
            value = owner.getncattr(name, encoding="latin-1")
            values = list(value if isinstance(value, bytes) else value.encode("latin-1"))
        elif kind == "string":
            value = owner.getncattr(name)
            values = [value] if isinstance(value, str) else list(value)
        elif kind == "user":
            values = None
        else:
            values = [number(v) for v in numpy.atleast_1d(owner.getncattr(name)).reshape(-1)]
        result.append({"name": name, "type": kind, "values": values})
    return result


def variable_type(variable):
    if variable.datatype == str:
        return "string"
    if not isinstance(variable.datatype, numpy.dtype):
        return "user"
    if variable.datatype.kind == "S":
        return "char"
    return NUMPY_NAMES[variable.datatype.name]


def main():
    path, most_values = sys.argv[1], int(sys.argv[2])
    with netCDF4.Dataset(path) as dataset:
        dataset.set_auto_maskandscale(False)
        dataset.set_always_mask(False)
        variables = []
        for name, variable in dataset.variables.items():
            kind = variable_type(variable)
            values = None
            if kind in NUMPY_NAMES.values() and variable.size <= most_values:
                values = [number(v) for v in numpy.asarray(variable[...]).reshape(-1)]
            variables.append({"name": name, "type": kind, "dimensions": list(variable.dimensions),
                              "attributes": attributes(variable, dataset._grpid, variable._varid),
                              "values": values})
        dump = {"dimensions": [{"name": n, "length": len(d)} for n, d in dataset.dimensions.items()],
                "attributes": attributes(dataset, dataset._grpid, NC_GLOBAL),
                "variables": variables}
    json.dump(dump, sys.stdout, allow_nan=False)


if __name__ == "__main__":
    main()
