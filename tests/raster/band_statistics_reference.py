"""Reference statistics of raster band slices, computed with netCDF4 and numpy from the stored
values by the rules of the module (not by its code): automatic masking and scaling off; cells
holding the missing_value, the _FillValue (each standing in for the other, a default by the
stored type when neither is there) or NaN are left out; the rest is unpacked in float64
(value * scale_factor + add_offset) and rounded once to the effective type (the type of the
scale_factor, else of the add_offset, else the stored type).

usage: band_statistics_reference.py FILE CASE...
  CASE: variable|x|y|band dimension|band index|dim=index,dim=index  (empty fields allowed)
For each case:
  CASE n
  FIGURES count minimum maximum mean deviation   (population deviation; nan without cells)
  UNIQUE value count      (integer effective types only; values as signed low 32 bits, ascending)
  END
Exit status 77 when netCDF4 or numpy is absent.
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


def in_stored_type(x, dtype):
    """A no-data value as a stored value: floats rounded to the type, integers only exact."""
    if x is None or math.isnan(x):
        return None
    if dtype.kind == "f":
        return float(dtype.type(x))
    if x != math.trunc(x):
        return None
    info = numpy.iinfo(dtype)
    return int(x) if info.min <= x <= info.max else None


def narrow(x, dtype):
    """A double rounded once to an element type: truncation toward zero, wrapping; floats rounded."""
    if dtype == numpy.float64:
        return float(x)
    if dtype == numpy.float32:
        return float(numpy.float32(x))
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
    return whole


def listed(ds, name):
    for var in ds.variables.values():
        if "coordinates" in var.ncattrs():
            if any(n.lower() == name.lower() for n in str(var.getncattr("coordinates")).split(" ")):
                return True
    return False


def cells(ds, var, x, y, band, band_index, selections):
    """The stored values of the band's slice, flattened."""
    if listed(ds, x) or listed(ds, y):
        if x in ds.variables and len(ds.variables[x].dimensions) >= 2:
            x, y = ds.variables[x].dimensions[-1], ds.variables[x].dimensions[-2]
    dims = [d.lower() for d in var.dimensions]
    index = [0] * len(dims)
    index[dims.index(x.lower())] = slice(None)
    index[dims.index(y.lower())] = slice(None)
    band_position = dims.index(band.lower()) if band else None
    if band:
        index[band_position] = band_index
    for name, i in selections:
        if name.lower() in dims:
            p = dims.index(name.lower())
            # the band's own index wins over a selection of its dimension
            if p != band_position and max(i, 0) < var.shape[p] and index[p] == 0:
                index[p] = max(i, 0)
    var.set_auto_maskandscale(False)
    return numpy.asarray(var[tuple(index)]).reshape(-1)


def narrow_all(d, dtype):
    """narrow() over a float64 array: floats rounded once; integers of up to 32 bits truncated
    and wrapped, with -2^31 outside the signed 32-bit range (or for NaN)."""
    if dtype == numpy.float64:
        return d
    if dtype == numpy.float32:
        return d.astype(numpy.float32).astype(numpy.float64)
    if dtype.itemsize == 8:
        return numpy.asarray([narrow(v, dtype) for v in d.tolist()], dtype=object)
    bits = dtype.itemsize * 8
    whole = numpy.full(d.shape, -(2 ** 31), dtype=numpy.int64)
    inside = numpy.isfinite(d) & (d > -(2.0 ** 31) - 1) & (d < 2.0 ** 31)
    whole[inside] = numpy.trunc(d[inside]).astype(numpy.int64)
    whole %= 2 ** bits
    if dtype.kind == "i":
        whole[whole >= 2 ** (bits - 1)] -= 2 ** bits
    return whole


def band_values(var, raw):
    """The unpacked values of the cells that are neither NaN nor no-data, and their type."""
    stored = numpy.dtype(var.dtype)
    scale, offset = attribute(var, "scale_factor"), attribute(var, "add_offset")
    apply = scale is not None or offset is not None
    effective = (scale or offset)[1] if apply else stored
    scale_value = scale[0] if scale else 1.0
    offset_value = offset[0] if offset else 0.0
    if stored.itemsize == 8 and stored.kind in "iu":
        nodata = []  # 64-bit variables have no no-data pair
    else:
        missing, fill = attribute(var, "missing_value"), attribute(var, "_FillValue")
        if missing is None and fill is None:
            missing = fill = (DEFAULT_NODATA[stored.name], stored)
        missing = missing or fill
        fill = fill or missing
        nodata = [v for v in (in_stored_type(missing[0], stored), in_stored_type(fill[0], stored)) if v is not None]
    keep = numpy.ones(raw.shape, dtype=bool)
    if stored.kind == "f":
        keep &= ~numpy.isnan(raw)
    for value in nodata:
        keep &= raw != stored.type(value)
    kept = raw[keep]
    if not apply:
        return (kept.astype(object) if stored.itemsize == 8 else kept), effective
    return narrow_all(kept.astype(numpy.float64) * scale_value + offset_value, effective), effective


def low32(v):
    v = int(v) & 0xFFFFFFFF
    return v - 2 ** 32 if v >= 2 ** 31 else v


def main():
    with netCDF4.Dataset(sys.argv[1]) as ds:
        for n, case in enumerate(sys.argv[2:]):
            variable, x, y, band, band_index, selected = case.split("|")
            selections = [(s.split("=")[0], int(s.split("=")[1])) for s in selected.split(",") if s]
            var = ds.variables[variable]
            raw = cells(ds, var, x, y, band, int(band_index or 0), selections)
            values, effective = band_values(var, raw)
            print("CASE", n)
            data = numpy.asarray(values.tolist() if values.dtype == object else values, dtype=numpy.float64)
            if data.size:
                print("FIGURES", data.size, repr(float(data.min())), repr(float(data.max())),
                      repr(float(data.mean())), repr(float(data.std())))
            else:
                print("FIGURES 0 nan nan nan nan")
            if effective.kind in "iu":
                if values.dtype == object:
                    low = numpy.asarray([low32(v) for v in values.tolist()], dtype=numpy.int64)
                else:
                    low = values.astype(numpy.int64) & 0xFFFFFFFF
                    low[low >= 2 ** 31] -= 2 ** 32
                unique, counts = numpy.unique(low, return_counts=True)
                for value, count in zip(unique.tolist(), counts.tolist()):
                    print("UNIQUE", value, count)
            print("END")


main()
