"""Reference pixels of a raster view of a netCDF variable, computed from the stored values by
the rules of the module (not by its code), with netCDF4's own masking and scaling off.

usage: pixel_reference.py FILE VARIABLE XNAME YNAME [DIM=INDEX ...]

Prints the dtype of the values, the rows and the columns of the raster, then one line per
cell in raster order (top row first, x fastest): "m" for a cell that holds no data, else its
value as an exact decimal.

Rules: x and y are the dimensions the names stand for (two listed two-dimensional coordinate
variables give the last two dimensions of the x variable); every other dimension is read at its
selected index (0 when it has none, or when the index lies outside it). A cell holds no data
when it is NaN or equals missing_value or _FillValue (one standing in for the other; neither
gives the default of the pixel type), compared in the stored type. Other cells are
stored * scale_factor + add_offset in float64, rounded once into the type of scale_factor
(or of add_offset when only that is given). The rows run from the last y index when most y
values lie above the first (or when y has no variable); x before y in the variable transposes.
Exit status 77 when netCDF4 or numpy is absent.
"""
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
    if array.size == 0:
        return None
    return float(array[0]), array.dtype


def listed_names(ds):
    names = set()
    for var in ds.variables.values():
        if "coordinates" in var.ncattrs():
            text = var.getncattr("coordinates")
            if isinstance(text, bytes):
                text = text.decode()
            if isinstance(text, str):
                names.update(part.lower() for part in text.split(" ") if part)
    return names


def find(ds, name):
    for key in ds.variables:
        if key == name:
            return ds.variables[key]
    return None


def xy_dimensions(ds, x, y):
    listed = listed_names(ds)
    if x.lower() in listed and y.lower() in listed and find(ds, x) is not None:
        dims = find(ds, x).dimensions
        if len(dims) >= 2:
            return dims[-1], dims[-2]
    return x, y


def y_increasing(ds, y):
    var = find(ds, y)
    if var is None:
        return True  # the direction of an axis without values counts as increasing
    var.set_auto_maskandscale(False)
    values = numpy.asarray(var[...]).reshape(-1).astype(numpy.float64)
    if values.size == 0:
        return True
    up = int(numpy.count_nonzero(values[1:] > values[0]))
    down = values.size - 1 - up
    return not down > up


def matches(stored, value, dtype):
    """Cells equal to a no-data value compared in the stored type."""
    if dtype.kind == "f":
        return stored == dtype.type(value)
    info = numpy.iinfo(dtype)
    if value != int(value) or value < info.min or value > info.max:
        return numpy.zeros(stored.shape, dtype=bool)
    return stored == dtype.type(int(value))


def main():
    path, name, x_name, y_name = sys.argv[1:5]
    selections = {}
    for item in sys.argv[5:]:
        dimension, index = item.split("=")
        selections[dimension.lower()] = int(index)
    with netCDF4.Dataset(path) as ds:
        var = find(ds, name)
        var.set_auto_maskandscale(False)
        stored_type = numpy.dtype(var.dtype)
        x_dim, y_dim = xy_dimensions(ds, x_name, y_name)
        index = []
        for dimension, length in zip(var.dimensions, var.shape):
            if dimension.lower() in (x_dim.lower(), y_dim.lower()):
                index.append(slice(None))
            else:
                chosen = max(selections.get(dimension.lower(), 0), 0)
                index.append(chosen if chosen < length else 0)
        stored = numpy.asarray(var[tuple(index)])
        dims = [d.lower() for d in var.dimensions]
        if dims.index(x_dim.lower()) < dims.index(y_dim.lower()):
            stored = stored.T  # rows are y, columns x

        missing = attribute(var, "missing_value")
        fill = attribute(var, "_FillValue")
        first = missing or fill
        second = fill or missing
        if first is None:
            first = second = (DEFAULT_NODATA[stored_type.name], stored_type)
        masked = matches(stored, first[0], stored_type) | matches(stored, second[0], stored_type)
        if stored_type.kind == "f":
            masked |= numpy.isnan(stored)

        scale = attribute(var, "scale_factor")
        offset = attribute(var, "add_offset")
        if scale is None and offset is None:
            values = stored
        else:
            effective = (scale or offset)[1]
            s = scale[0] if scale else 1.0
            o = offset[0] if offset else 0.0
            with numpy.errstate(invalid="ignore", over="ignore"):
                values = (stored.astype(numpy.float64) * s + o).astype(effective)

        if y_increasing(ds, y_name):
            values = values[::-1]
            masked = masked[::-1]
        rows, columns = values.shape
        print(values.dtype.name)
        print(rows, columns)
        out = []
        for value, no_data in zip(values.reshape(-1), masked.reshape(-1)):
            out.append("m" if no_data else repr(float(value)))
        print("\n".join(out))


main()
