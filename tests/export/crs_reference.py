#!/usr/bin/env python3
"""Compares the CF grid mapping that an export wrote with the source's coordinate system as
pyproj reads its projection text (the data variable's vexo_pe_string): a 5 x 5 grid of the
exported x and y coordinates is carried from the projection text's CRS into CRS.from_cf of the
grid-mapping attributes. Prints JSON: whether the file has each, and the largest distance
moved, in the CRS's units."""
import json
import math
import sys

import netCDF4
from pyproj import CRS, Transformer


def main():
    path, variable, x_name, y_name = sys.argv[1:5]
    with netCDF4.Dataset(path) as f:
        data = f.variables[variable]
        name = getattr(data, "grid_mapping", None)
        text = getattr(data, "vexo_pe_string", None)
        result = {"grid_mapping": name is not None and name in f.variables, "text": text is not None, "moved": None}
        if result["grid_mapping"] and result["text"]:
            mapping = f.variables[name]
            written = CRS.from_cf({k: getattr(mapping, k) for k in mapping.ncattrs()})
            source = CRS.from_user_input(text)
            xs, ys = f.variables[x_name][:], f.variables[y_name][:]
            pick = lambda v: [float(v[round(i * (len(v) - 1) / 4)]) for i in range(5)]
            px = [x for x in pick(xs) for _ in range(5)]
            py = [y for _ in range(5) for y in pick(ys)]
            tx, ty = Transformer.from_crs(source, written, always_xy=True).transform(px, py)
            result["moved"] = max(math.hypot(u - x, v - y) for u, v, x, y in zip(tx, ty, px, py))
    print(json.dumps(result))


if __name__ == "__main__":
    main()
