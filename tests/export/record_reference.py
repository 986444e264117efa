#!/usr/bin/python3
"""A file written by a record export, as three independent readers see it, printed as JSON.

Usage: record_reference.py FILE

{"netcdf4": {"dimensions": {NAME: {"size", "unlimited"}},
             "variables": {NAME: {"type", "dimensions", "attributes": [[NAME, TYPE, VALUE]], "values"}}},
 "xarray": {"variables": {NAME: {"dimensions", "values"}}, "indexes": [NAME]},
 "gdal": {"arrays": {NAME: {"dimensions", "values"}}}}

netCDF4 reads stored values (no masking or scaling); a char variable's values are its slots
as texts (UTF-8, cut at the first zero byte). An attribute's TYPE is the numpy type of its
value, "str" for text. xarray decodes as open_dataset does by default (missing_value masked to
NaN, day units to dates, printed as ISO texts to the second). GDAL's multidimensional API reads
every numeric array. Numbers are exact; NaN is "NaN".
"""
import json
import math
import sys

import netCDF4
import numpy
import xarray
from osgeo import gdal


def plain(value):
    if isinstance(value, (numpy.integer, int)):
        return int(value)
    if isinstance(value, numpy.datetime64):
        return "NaT" if numpy.isnat(value) else str(value.astype("datetime64[s]"))
    if isinstance(value, (bytes, numpy.bytes_)):
        return value.decode("utf-8")
    if isinstance(value, str):
        return value
    value = float(value)
    return "NaN" if math.isnan(value) else value


def flat(array):
    return [plain(v) for v in numpy.asarray(array).reshape(-1)]


def netcdf4_view(path):
    out = {"dimensions": {}, "variables": {}}
    with netCDF4.Dataset(path) as ds:
        ds.set_auto_maskandscale(False)
        for name, dim in ds.dimensions.items():
            out["dimensions"][name] = {"size": len(dim), "unlimited": dim.isunlimited()}
        for name, var in ds.variables.items():
            attributes = []
            for a in var.ncattrs():
                value = var.getncattr(a)
                kind = "str" if isinstance(value, str) else numpy.asarray(value).dtype.name
                attributes.append([a, kind, plain(value) if numpy.ndim(value) == 0 else flat(value)])
            if var.dtype == numpy.dtype("S1"):
                raw = numpy.asarray(var[:])
                width = raw.shape[-1] if raw.ndim else 0
                slots = raw.reshape(-1, width) if width else numpy.zeros((0, 0), "S1")
                values = [b"".join(s).split(b"\0")[0].decode("utf-8") for s in slots] if width else []
            else:
                values = flat(var[:])
            out["variables"][name] = {"type": var.dtype.name if var.dtype != numpy.dtype("S1") else "char",
                                      "dimensions": list(var.dimensions), "attributes": attributes,
                                      "values": values}
    return out


def xarray_view(path):
    out = {"variables": {}, "indexes": []}
    with xarray.open_dataset(path) as ds:
        for name, var in ds.variables.items():
            values = [] if var.dtype.kind in "SU" or var.dtype == object else flat(var.values)
            out["variables"][name] = {"dimensions": list(var.dims), "values": values}
        out["indexes"] = sorted(ds.indexes.keys())
    return out


def gdal_view(path):
    out = {"arrays": {}}
    ds = gdal.OpenEx(path, gdal.OF_MULTIDIM_RASTER)
    root = ds.GetRootGroup()
    for name in root.GetMDArrayNames() or []:
        array = root.OpenMDArray(name)
        if array.GetDataType().GetClass() != gdal.GEDTC_NUMERIC:
            continue
        dims = [d.GetName() for d in array.GetDimensions()]
        sizes = [d.GetSize() for d in array.GetDimensions()]
        values = [] if 0 in sizes else flat(array.ReadAsArray())
        out["arrays"][name] = {"dimensions": dims, "values": values}
    return out


if __name__ == "__main__":
    gdal.UseExceptions()
    path = sys.argv[1]
    print(json.dumps({"netcdf4": netcdf4_view(path), "xarray": xarray_view(path), "gdal": gdal_view(path)}))
