"""Reference raster geometry of the grids of a netCDF file, computed from the stored
coordinate values by the rules of the module (not by its code), and, with mode "gdal", the
geotransform that Debian's GDAL gives the same grids.

usage: raster_geometry_reference.py rules|gdal FILE...

For each file a line "FILE path", then one line per grid (a data variable over at least two dimensions; x is its last dimension and y
the one before, and, where its "coordinates" attribute names a two-dimensional longitude and
latitude, also that pair):
  rules: CASE var x y OK columns rows cell_width cell_height xmin ymin xmax ymax
         CASE var x y FAIL reason
  gdal:  GDAL var x y columns rows cell_width cell_height xmin ymin xmax ymax
         NOGDAL var x y reason
Exit status 77 when a module the mode needs is absent.
"""
import math
import re
import sys

try:
    import netCDF4
    import numpy
except ImportError:
    sys.exit(77)

# Default no-data values by stored type (those of the host's pixel types).
DEFAULT_NODATA = {
    "int8": 127.0, "uint8": 255.0, "int16": 32767.0, "uint16": 65535.0,
    "int32": 2147483647.0, "uint32": 4294967295.0,
    "float32": -float(numpy.finfo(numpy.float32).max), "float64": -float(numpy.finfo(numpy.float64).max),
}
DECIMAL = re.compile(r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$")


class Unscannable(Exception):
    pass


def stored_dtype(var):
    if var.dtype.kind == "S":  # text characters: signed bytes
        return numpy.dtype("int8")
    return numpy.dtype(var.dtype)


def attribute(var, name):
    """A numeric attribute as (value, dtype); text counts only as one decimal number (a double)."""
    if name not in var.ncattrs():
        return None
    value = var.getncattr(name)
    if isinstance(value, (str, bytes)):
        text = value.decode() if isinstance(value, bytes) else value
        text = text.split("\0")[0]
        return (float(text), numpy.dtype("float64")) if DECIMAL.match(text) else None
    array = numpy.asarray(value).reshape(-1)
    return float(array[0]), array.dtype


def narrow(x, dtype):
    """A double narrowed to an element type: truncation toward zero, wrapping; floats rounded."""
    if dtype == numpy.float64:
        return float(x)
    if dtype == numpy.float32:
        return float(numpy.float32(x)) if math.isfinite(x) or math.isnan(x) else x
    bits = dtype.itemsize * 8
    if math.isnan(x) or math.isinf(x):
        whole = -(2 ** 31) if bits <= 32 else -(2 ** 63)
    else:
        whole = math.trunc(x)
    if bits <= 32 and not -(2 ** 31) <= whole < 2 ** 31:
        whole = -(2 ** 31)
    if bits == 64 and dtype.kind == "i" and not -(2 ** 63) <= whole < 2 ** 63:
        whole = -(2 ** 63)
    whole %= 2 ** bits
    if dtype.kind == "i" and whole >= 2 ** (bits - 1):
        whole -= 2 ** bits
    return float(whole)


def in_stored_type(x, dtype):
    """The no-data value as a stored value: floats rounded to the type, integers only exact."""
    if x is None or math.isnan(x):
        return None
    if dtype.kind == "f":
        return float(dtype.type(x))
    if x != math.trunc(x):
        return None
    info = numpy.iinfo(dtype)
    return x if info.min <= x <= info.max else None


def unpacked(var, raw):
    """The values of a coordinate variable as the module hands them to its scan."""
    stored = stored_dtype(var)
    scale, offset = attribute(var, "scale_factor"), attribute(var, "add_offset")
    apply = scale is not None or offset is not None
    effective = (scale or offset)[1] if apply else stored
    scale_value = scale[0] if scale else 1.0
    offset_value = offset[0] if offset else 0.0
    missing, fill = attribute(var, "missing_value"), attribute(var, "_FillValue")
    if missing is None and fill is None:
        if stored.name not in DEFAULT_NODATA:
            raise Unscannable("no no-data pair for " + stored.name)
        missing = fill = (DEFAULT_NODATA[stored.name], stored)
    missing = missing or fill
    fill = fill or missing
    nodata = [in_stored_type(missing[0], stored), in_stored_type(fill[0], stored)]
    values = []
    for v in raw:
        d = float(v)
        if math.isnan(d):
            values.append(narrow(missing[0], effective))
        elif apply and d not in nodata:
            values.append(narrow(d * scale_value + offset_value, effective))
        else:
            values.append(narrow(d, effective))
    return values


def runs(var, scan_dimension, other_name):
    """The runs of a scan: along the scan dimension, one per row of a dimension that bears the
    other axis' name, every other dimension at index 0."""
    dims = [d.lower() for d in var.dimensions]
    if var.dtype.kind == "S":
        raise Unscannable("text coordinates")
    data = numpy.asarray(var[...])
    row = max((i for i, d in enumerate(dims) if d == other_name.lower()), default=None)
    scan = max((i for i, d in enumerate(dims) if d == scan_dimension.lower()), default=None)
    rows = range(data.shape[row]) if row is not None and data.ndim >= 2 else [0]
    for r in rows:
        index = [0] * data.ndim
        if scan is not None:
            index[scan] = slice(None)
        if row is not None and data.ndim >= 2:
            index[row] = r
        yield numpy.asarray(data[tuple(index)]).reshape(-1)


def scan(var, scan_dimension, other_name):
    values, steps = [], []
    previous = None
    for run in runs(var, scan_dimension, other_name):
        run_values = unpacked(var, run)
        for a, b in zip(run_values, run_values[1:]):
            d = abs(b - a)
            if not math.isfinite(d):
                raise Unscannable("a step that is not finite")
            if previous is not None and not (d - d / 100.0 <= previous <= d / 100.0 + d):
                raise Unscannable("uneven steps")
            previous = d
            steps.append(d)
        values.extend(run_values)
    if not values:
        raise Unscannable("no values")
    return min(values), max(values), (previous if previous is not None else 0.0), steps


def listed(ds, name):
    for var in ds.variables.values():
        if "coordinates" in var.ncattrs():
            if any(n.lower() == name.lower() for n in str(var.getncattr("coordinates")).split(" ")):
                return True
    return False


def size(ds, name):
    if name in ds.dimensions:
        return len(ds.dimensions[name])
    if name in ds.variables:
        return int(numpy.prod([len(ds.dimensions[d]) for d in ds.variables[name].dimensions]))
    raise Unscannable("no size for " + name)


def geometry(ds, x, y):
    x_dimension, y_dimension = x, y
    if listed(ds, x) and listed(ds, y) and x in ds.variables and len(ds.variables[x].dimensions) >= 2:
        x_dimension, y_dimension = ds.variables[x].dimensions[-1], ds.variables[x].dimensions[-2]
    columns, rows = size(ds, x_dimension), size(ds, y_dimension)
    if columns <= 0 or rows <= 0:
        raise Unscannable("an empty dimension")
    if x not in ds.variables or y not in ds.variables:
        return columns, rows, 1.0, 1.0, 0.0, 0.0, float(columns - 1), float(rows - 1), None
    xmin, xmax, cell_width, x_steps = scan(ds.variables[x], x_dimension, y)
    ymin, ymax, cell_height, y_steps = scan(ds.variables[y], y_dimension, x)
    even = bool(x_steps) and bool(y_steps) and len(set(x_steps)) == 1 and len(set(y_steps)) == 1
    return columns, rows, cell_width, cell_height, xmin, ymin, xmax, ymax, even


def grids(ds):
    bounds = {str(v.getncattr("bounds")) for v in ds.variables.values() if "bounds" in v.ncattrs()}
    for name, var in ds.variables.items():
        if len(var.dimensions) < 2 or name in bounds or listed(ds, name):
            continue
        yield name, var.dimensions[-1], var.dimensions[-2]
        if "coordinates" in var.ncattrs():
            pair = [n for n in str(var.getncattr("coordinates")).split(" ")
                    if n in ds.variables and len(ds.variables[n].dimensions) >= 2]
            if len(pair) == 2:
                east = [n for n in pair if str(getattr(ds.variables[n], "units", "")).startswith("degrees_east")]
                if east:
                    lon = east[0]
                    lat = pair[1] if pair[0] == lon else pair[0]
                    yield name, lon, lat


def number(x):
    return repr(float(x))


def main():
    mode, gdal = sys.argv[1], None
    if mode == "gdal":
        try:
            from osgeo import gdal
        except ImportError:
            sys.exit(77)
        gdal.UseExceptions()
        gdal.PushErrorHandler("CPLQuietErrorHandler")
    for path in sys.argv[2:]:
        print("FILE", path)
        reference(mode, path, gdal)


def reference(mode, path, gdal):
    with netCDF4.Dataset(path) as ds:
        ds.set_auto_maskandscale(False)
        for name, x, y in grids(ds):
            try:
                g = geometry(ds, x, y)
            except Unscannable as why:
                if mode == "rules":
                    print("CASE", name, x, y, "FAIL", str(why).replace(" ", "_"))
                else:
                    print("NOGDAL", name, x, y, "no_geometry")
                continue
            if mode == "rules":
                print("CASE", name, x, y, "OK", g[0], g[1], *map(number, g[2:8]))
                continue
            axes = [ds.variables[n] for n in (x, y) if n in ds.variables]
            if len(axes) < 2 or any(len(a.dimensions) > 1 for a in axes):
                print("NOGDAL", name, x, y, "numbered_or_two_dimensional_coordinates")
                continue
            if any(a in v.ncattrs() for v in axes for a in ("scale_factor", "add_offset")):
                # GDAL applies a double scale_factor of a coordinate variable but not a float one.
                print("NOGDAL", name, x, y, "packed_coordinates")
                continue
            if not g[8]:
                print("NOGDAL", name, x, y, "steps_not_all_the_same_double")
                continue
            try:
                raster = gdal.Open('NETCDF:"%s":%s' % (path, name))
                t = raster.GetGeoTransform(can_return_null=True)
            except RuntimeError:
                t = None
            if t is None or t[2] != 0 or t[4] != 0:
                print("NOGDAL", name, x, y, "no_geotransform")
                continue
            columns, rows = raster.RasterXSize, raster.RasterYSize
            # GDAL's origin is the outer edge of the outermost cell; the module gives centres.
            x_edges = sorted([t[0], t[0] + columns * t[1]])
            y_edges = sorted([t[3], t[3] + rows * t[5]])
            w, h = abs(t[1]), abs(t[5])
            print("GDAL", name, x, y, columns, rows, number(w), number(h),
                  number(x_edges[0] + w / 2), number(y_edges[0] + h / 2),
                  number(x_edges[1] - w / 2), number(y_edges[1] - h / 2))


main()
