#!/usr/bin/env python3
"""Reads an exported raster file with GDAL and netCDF4-python and prints what each sees as
JSON: GDAL's size, band count, geotransform, per-band no-data and pixels; netCDF4's type,
dimensions, chunking, filters, attributes and raw values of the data variable."""
import json
import math
import sys

import netCDF4
from osgeo import gdal


def number(v):
    v = float(v)
    return None if math.isnan(v) else v


def main():
    path, variable = sys.argv[1], sys.argv[2]
    out = {}
    gdal.UseExceptions()
    ds = gdal.Open(f'NETCDF:"{path}":{variable}')
    out["gdal"] = {
        "columns": ds.RasterXSize,
        "rows": ds.RasterYSize,
        "bands": ds.RasterCount,
        "geotransform": list(ds.GetGeoTransform()),
        "no_data": [ds.GetRasterBand(b + 1).GetNoDataValue() for b in range(ds.RasterCount)],
        "pixels": [[number(v) for v in ds.GetRasterBand(b + 1).ReadAsArray().ravel().tolist()]
                   for b in range(ds.RasterCount)],
    }
    ds = None
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_maskandscale(False)
        var = nc.variables[variable]
        chunking = var.chunking()
        out["netcdf"] = {
            "dtype": str(var.dtype),
            "dimensions": list(var.dimensions),
            "chunking": chunking if chunking == "contiguous" else list(chunking),
            "filters": {k: v for k, v in var.filters().items() if k in ("zlib", "shuffle", "complevel")},
            "attributes": {k: (getattr(var, k).tolist() if hasattr(getattr(var, k), "tolist") else getattr(var, k))
                           for k in var.ncattrs()},
            "values": [number(v) for v in var[:].ravel().tolist()],
            "globals": nc.ncattrs(),
        }
    print(json.dumps(out))


if __name__ == "__main__":
    main()
