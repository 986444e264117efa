#!/usr/bin/python3
"""The georeferencing of a written raster as independent readers see it: the independent
reference of the CF writers (cf_writers_test.cpp).

Usage: cf_reference.py FILE VARIABLE CENTER_LONGITUDE CENTER_LATITUDE

Prints JSON with, for each reader, the eastings and northings of a 5 x 5 grid of points two
degrees apart around the centre, projected from the reader's own geographic system:
"from_cf": pyproj's CRS.from_cf of the attributes of the variable the data variable's
grid_mapping names (null when it names none); "from_text": pyproj's reading of the data
variable's vexo_pe_string (null when it has none); "gdal": GDAL's netCDF driver on the data
variable: "kind" ("projected", "geographic" or "none"), "datum", "points" and "geotransform";
"xarray": xarray's decoded reading of the file: the data variable's "values" (missing_value
masked as null), its "grid_mapping" attribute, "x" and "y", and "mapping_sizes", the size of
every variable it holds beside those three.
"""
import json
import sys

import netCDF4
import numpy
import pyproj
import xarray
from osgeo import gdal, osr

gdal.UseExceptions()
gdal.PushErrorHandler("CPLQuietErrorHandler")


def points(crs, lon0, lat0):
    forward = pyproj.Transformer.from_crs(crs.geodetic_crs, crs, always_xy=True)
    out = []
    for dlon in range(-4, 5, 2):
        for dlat in range(-4, 5, 2):
            x, y = forward.transform(lon0 + dlon, lat0 + dlat)
            out.append([x, y])
    return out


def plain(value):
    if isinstance(value, numpy.ndarray):
        return [plain(v) for v in value.tolist()]
    if isinstance(value, numpy.generic):
        return value.item()
    return value


def main():
    path, variable, lon0, lat0 = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    result = {"from_cf": None, "from_text": None}
    with netCDF4.Dataset(path) as dataset:
        data = dataset.variables[variable]
        names = data.ncattrs()
        if "grid_mapping" in names:
            mapping = dataset.variables[data.getncattr("grid_mapping")]
            attributes = {name: plain(mapping.getncattr(name)) for name in mapping.ncattrs()}
            result["from_cf"] = points(pyproj.CRS.from_cf(attributes), lon0, lat0)
        if "vexo_pe_string" in names:
            result["from_text"] = points(pyproj.CRS(data.getncattr("vexo_pe_string")), lon0, lat0)
    raster = gdal.Open('NETCDF:"%s":%s' % (path, variable))
    reference = raster.GetSpatialRef()
    seen = {"kind": "none", "datum": None, "points": None, "geotransform": list(raster.GetGeoTransform())}
    if reference is not None:
        seen["kind"] = "projected" if reference.IsProjected() else "geographic" if reference.IsGeographic() else "other"
        seen["datum"] = reference.GetAttrValue("DATUM")
        if reference.IsProjected():
            seen["points"] = points(pyproj.CRS(reference.ExportToWkt()), lon0, lat0)
    result["gdal"] = seen
    with xarray.open_dataset(path) as dataset:
        data = dataset[variable]
        values = data.values
        result["xarray"] = {
            "values": [[None if numpy.isnan(v) else float(v) for v in row] for row in values.tolist()],
            "grid_mapping": data.attrs.get("grid_mapping", data.encoding.get("grid_mapping")),
            "x": plain(dataset["x"].values),
            "y": plain(dataset["y"].values),
            "mapping_sizes": {name: int(dataset[name].size) for name in dataset.variables
                              if name not in (variable, "x", "y")},
        }
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
