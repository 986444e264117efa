#!/usr/bin/env python3
"""Reads an exported catalog file with xarray and netCDF4-python and prints JSON: xarray's
decoded data variable (dimensions, values with missing cells as null) and its dimension
coordinates (dates as ISO texts, texts as themselves); netCDF4's chunking and filters."""
import json
import math
import sys

import netCDF4
import numpy
import xarray


def value(v):
    if isinstance(v, numpy.datetime64):
        return str(numpy.datetime_as_string(v, unit="s"))
    if isinstance(v, (bytes, str)):
        return v.decode() if isinstance(v, bytes) else v
    v = float(v)
    return None if math.isnan(v) else v


def main():
    path, variable = sys.argv[1], sys.argv[2]
    out = {}
    with xarray.open_dataset(path) as ds:
        data = ds[variable]
        out["xarray"] = {
            "dimensions": list(data.dims),
            "values": [value(v) for v in data.values.ravel().tolist()],
            "indexes": {name: [value(v) for v in ds.indexes[name].values] for name in data.dims
                        if name in ds.indexes},
        }
    with netCDF4.Dataset(path) as nc:
        var = nc.variables[variable]
        chunking = var.chunking()
        out["netcdf"] = {
            "chunking": chunking if chunking == "contiguous" else list(chunking),
            "filters": {k: v for k, v in var.filters().items() if k in ("zlib", "shuffle", "complevel")},
        }
    print(json.dumps(out))


if __name__ == "__main__":
    main()
