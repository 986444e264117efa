#!/usr/bin/env python3
"""Where a mosaic item of another coordinate system lands in the mosaic's grid, computed with
pyproj alone: the item's extent carried from its CRS into the mosaic's (the bounds of the
densified edges), its top-left corner rounded to the nearest cell. Arguments: the item's and the
mosaic's projection text files, then for each item its xmin ymin xmax ymax, after a lone "--"
the mosaic's xmin ymax cell-width cell-height. Prints JSON: one {"c0", "r0", "bounds", "margin"}
per item, "margin" being how far the rounded positions lie from a half cell (too close is no
fair test)."""
import json
import sys

from pyproj import CRS, Transformer


def main():
    item_wkt, mosaic_wkt = (open(p).read() for p in sys.argv[1:3])
    rest = sys.argv[3:]
    cut = rest.index("--")
    numbers = [float(v) for v in rest[:cut]]
    xmin, ymax, width, height = (float(v) for v in rest[cut + 1:])
    transformer = Transformer.from_crs(CRS.from_wkt(item_wkt), CRS.from_wkt(mosaic_wkt), always_xy=True)
    out = []
    for k in range(0, len(numbers), 4):
        bounds = transformer.transform_bounds(*numbers[k:k + 4], densify_pts=21)
        column = (bounds[0] - xmin) / width
        row = (ymax - bounds[3]) / height
        margin = min(abs(abs(v - int(v)) - 0.5) for v in (column, row))
        out.append({"c0": round(column), "r0": round(row), "bounds": list(bounds), "margin": margin})
    print(json.dumps(out))


if __name__ == "__main__":
    main()
