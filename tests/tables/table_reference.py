"""Reference rows of a table view of a netCDF file, computed from the stored values by the rules
of the table views (not by the module's code), with netCDF4's masking and scaling off, and the
row order and row-dimension values checked against xarray's to_dataframe.

usage: table_reference.py FILE VARIABLES ROWS [DIM=INDEX ...]
  VARIABLES and ROWS are comma-separated lists (ROWS may be empty).

Prints one line per row, the fields after the object id joined by "|": "null", an integer, a
float32 as %.9g, a float64 as %.17g, a date as "D" and its days since 1899-12-30 as %.6f, or
a text. Exit status 77 when a module is absent, 3 when xarray orders the rows otherwise.

Rules: the rows are the index combinations of the first variable's dimensions that are row
dimensions, in its dimension order, the last fastest. Every column's dimension takes the
row's index along the first variable's dimension of that name, else its selected index (the
last selection of that name) or 0. A row dimension's field is its coordinate variable's
stored value (no masking or scaling; null for text), or for a dimension without variable its
1-based index. A variable's cell is null for NaN or a value equal to missing_value or
_FillValue (one standing in for the other; without either the default of the host pixel type,
none for 64-bit types), compared in the stored type; otherwise stored * scale_factor +
add_offset in float64 rounded once into the type of scale_factor. Unsigned 32- and 64-bit values
keep their bits in the signed host field. A character variable's text runs along its last
dimension (null over one dimension), a string variable's is its element. Values of variables
with time units are dates. A name already given earlier in the lists gets no field.
"""
import datetime
import re
import sys

try:
    import cftime
    import netCDF4
    import numpy
    import xarray
except ImportError:
    sys.exit(77)

DEFAULT_NODATA = {
    "int8": 127.0, "uint8": 255.0, "int16": 32767.0, "uint16": 65535.0,
    "int32": 2147483647.0, "uint32": 4294967295.0,
    "float32": -float(numpy.finfo(numpy.float32).max), "float64": -float(numpy.finfo(numpy.float64).max),
}
TIME_UNITS = re.compile(r"^\s*\w+\s+since\s+", re.IGNORECASE)
EPOCH = datetime.datetime(1899, 12, 30)


def attribute(var, name):
    if name not in var.ncattrs():
        return None
    value = numpy.asarray(var.getncattr(name)).reshape(-1)
    return (float(value[0]), value.dtype) if value.size and value.dtype.kind in "iuf" else None


def stored_value_of(value, dtype):
    """The value as one of the stored type, or None when it stands for none."""
    if value != value:
        return None
    if dtype.kind == "f":
        return dtype.type(value)
    info = numpy.iinfo(dtype)
    if value != int(value) or value < info.min or value > info.max:
        return None
    return dtype.type(int(value))


def time_units(var):
    units = var.getncattr("units") if "units" in var.ncattrs() else None
    return units if isinstance(units, str) and TIME_UNITS.match(units) else None


def date_text(var, value):
    calendar = var.getncattr("calendar") if "calendar" in var.ncattrs() else "standard"
    when = cftime.num2date(float(value), time_units(var), calendar, only_use_cftime_datetimes=True)
    real = datetime.datetime(when.year, when.month, when.day, when.hour, when.minute, when.second, when.microsecond)
    delta = real - EPOCH
    return "D%.6f" % (delta.days + (delta.seconds + delta.microseconds / 1e6) / 86400.0)


def number_text(value):
    value = numpy.asarray(value)
    if value.dtype == numpy.float32:
        return "%.9g" % float(value)
    if value.dtype.kind == "f":
        return "%.17g" % float(value)
    if value.dtype == numpy.uint32:
        return str(int(value.astype(numpy.int32)))
    if value.dtype == numpy.uint64:
        return str(int(value.astype(numpy.int64)))
    return str(int(value))


class View:
    def __init__(self, ds, variables, rows, selections):
        self.ds = ds
        self.first = ds.variables[variables[0]]
        self.first_dims = [d.lower() for d in self.first.dimensions]
        rows_lower = [r.lower() for r in rows]
        self.iterated = [d in rows_lower for d in self.first_dims]
        self.fixed = [selections.get(d, 0) for d in self.first_dims]
        self.selections = selections

    def index_of(self, dimension, row):
        name = dimension.lower()
        if name in self.first_dims:
            return row[self.first_dims.index(name)]
        return self.selections.get(name, 0)

    def rows(self):
        shape = [len(self.ds.dimensions[d]) if it else 1 for d, it in zip(self.first.dimensions, self.iterated)]
        for combination in numpy.ndindex(*shape) if shape else [()]:
            yield [c if it else f for c, it, f in zip(combination, self.iterated, self.fixed)]


def cell(view, var, row, coordinate):
    var.set_auto_maskandscale(False)
    dims = list(var.dimensions)
    if var.dtype == "S1" or (var.dtype != str and numpy.dtype(var.dtype).kind == "S"):
        if len(dims) < 2:
            return "null"
        if coordinate:
            return "null"
        index = tuple(view.index_of(d, row) for d in dims[:-1])
        chars = numpy.asarray(var[index]).reshape(-1)
        text = b"".join(c for c in chars.tolist()).split(b"\0")[0]
        return text.decode("utf-8")
    index = tuple(view.index_of(d, row) for d in dims)
    if var.dtype == str:
        return "null" if coordinate else str(var[index])
    stored = numpy.asarray(var[index]).reshape(())
    dtype = stored.dtype
    if coordinate:
        value = stored
    else:
        if dtype.kind == "f" and numpy.isnan(stored):
            return "null"
        missing, fill = attribute(var, "missing_value"), attribute(var, "_FillValue")
        first, second = missing or fill, fill or missing
        nodata = [] if first is None else [first[0], second[0]]
        if first is None and dtype.name in DEFAULT_NODATA:
            nodata = [DEFAULT_NODATA[dtype.name]]
        for candidate in nodata:
            as_stored = stored_value_of(candidate, dtype)
            if as_stored is not None and stored == as_stored:
                return "null"
        scale, offset = attribute(var, "scale_factor"), attribute(var, "add_offset")
        if scale is None and offset is None:
            value = stored
        else:
            target = (scale or offset)[1]
            value = numpy.asarray(float(stored) * (scale[0] if scale else 1.0) + (offset[0] if offset else 0.0))
            value = value.astype(target)
    if time_units(var):
        return date_text(var, value)
    return number_text(value)


def main():
    path = sys.argv[1]
    variables = [v for v in sys.argv[2].split(",") if v]
    rows = [r for r in sys.argv[3].split(",") if r]
    selections = {}
    for item in sys.argv[4:]:
        dimension, index = item.split("=")
        selections[dimension.lower()] = int(index)
    with netCDF4.Dataset(path) as ds:
        view = View(ds, variables, rows, selections)
        seen, columns = set(), []
        for name in rows + variables:
            if name.lower() in seen:
                continue
            seen.add(name.lower())
            columns.append((name, name in rows))
        lines, coordinates = [], []
        for row in view.rows():
            fields = []
            for name, is_row in columns:
                var = ds.variables.get(name)
                if is_row and var is None:
                    fields.append(str(view.index_of(name, row) + 1))
                else:
                    fields.append(cell(view, var, row, is_row))
            lines.append("|".join(fields))
            coordinates.append(tuple(row[k] for k, it in enumerate(view.iterated) if it))

    # xarray's frame of the first variable: the same rows in the same order.
    with xarray.open_dataset(path, decode_times=False, mask_and_scale=False) as xds:
        first = xds[variables[0]]
        picks = {d: view.fixed[k] for k, d in enumerate(first.dims) if not view.iterated[k]}
        frame = first.isel(picks).to_dataframe()
        iterated = [d for k, d in enumerate(first.dims) if view.iterated[k]]
        if len(frame) != len(lines):
            sys.exit(3)
        for position, expected in enumerate(coordinates):
            labels = frame.index[position] if isinstance(frame.index[position], tuple) else (frame.index[position],)
            labels = labels[: len(iterated)] if iterated else ()
            for d, label, k in zip(iterated, labels, expected):
                coordinate = xds[d].values[k] if d in xds.variables else k
                if not (label == coordinate or (label != label and coordinate != coordinate)):
                    sys.exit(3)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
