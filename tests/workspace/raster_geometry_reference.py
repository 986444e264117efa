"""Reference raster geometry of the grids of a netCDF file from what the CF conventions make of
their coordinates, and, with mode "gdal", the geotransform that Debian's GDAL gives the same grids.

usage: raster_geometry_reference.py cf|gdal FILE...

A grid is a data variable over at least two dimensions: x is its last dimension and y the one
before, and, where its "coordinates" attribute names a two-dimensional longitude and latitude,
also that pair. Its CF geometry: an axis without a coordinate variable numbers its cells 0, 1, ...
with cells of 1; an axis with one is a list of cell centres, which must be numbers, none missing
(masked or NaN), strictly monotonic and evenly spaced (every step within 1 % of their mean). The
cell size is the step, (last - first) / (n - 1), 0 for a single centre; the extent runs from the
first to the last centre (centres, not edges). A two-dimensional longitude and latitude are a
regular grid only when the longitude varies along x alone and the latitude along y alone.

For each file a line "FILE path", then one line per grid:
  cf:   CASE var x y OK columns rows cell_width cell_height xmin ymin xmax ymax tol_w tol_h tol_x tol_y
        CASE var x y FAIL reason      (no CF geometry: the module must refuse the grid too)
        CASE var x y NOCF reason      (no CF geometry, and the module answers one on purpose)
  gdal: GDAL var x y columns rows cell_width cell_height xmin ymin xmax ymax tol_w tol_h tol_x tol_y
        NOGDAL var x y reason
The tolerances: a cell size is known up to the spread of the axis's steps around their mean (the
module reports one step of the axis), an extent up to the rounding of the values' own type.
GDAL's extent is turned from outer edges into centres. Exit status 77 when a module the mode
needs is absent.
"""
import sys

try:
    import netCDF4
    import numpy
except ImportError:
    sys.exit(77)

EVEN = 0.01  # the relative spread of steps that still counts as evenly spaced


class NoGeometry(Exception):
    pass


class ModuleDiffers(Exception):
    """A grid without a CF geometry to which the module gives one by its own rule."""


def listed(ds, name):
    for var in ds.variables.values():
        if "coordinates" in var.ncattrs():
            if any(n.lower() == name.lower() for n in str(var.getncattr("coordinates")).split(" ")):
                return True
    return False


def centres(var):
    """The cell centres of a coordinate variable as doubles, and the epsilon of their type."""
    if var.dtype == str or var.dtype.kind in "SU":
        raise NoGeometry("text coordinates")
    data = var[...]
    if var.dtype.kind in "iu" and "_FillValue" not in var.ncattrs() and "missing_value" not in var.ncattrs():
        # The module takes the values of an integer axis without a declared no-data value as
        # they are; netCDF4 would mask its type's default fill value.
        data = numpy.ma.getdata(data)
    if numpy.ma.count_masked(data) > 0:
        if "_FillValue" not in var.ncattrs() and "missing_value" not in var.ncattrs():
            raise ModuleDiffers("unwritten_coordinates")  # the module reads netCDF's default fill as values
        raise NoGeometry("a missing coordinate")
    values = numpy.ma.getdata(data).astype(numpy.float64)
    if numpy.isnan(values).any():
        raise NoGeometry("a NaN coordinate")
    kind = numpy.ma.getdata(data).dtype
    eps = float(numpy.finfo(kind).eps) if kind.kind == "f" else float(numpy.finfo(numpy.float64).eps)
    return values, eps


def axis(values, eps):
    """(step, first centre, last centre, step tolerance, extent tolerance) of an evenly spaced axis."""
    values = values.reshape(-1)
    rounding = 4.0 * eps * float(numpy.max(numpy.abs(values)))
    if values.size == 1:
        return 0.0, values[0], values[0], rounding, rounding
    steps = numpy.diff(values)
    if not (numpy.all(steps > 0) or numpy.all(steps < 0)):
        raise NoGeometry("not strictly monotonic")
    mean = abs(values[-1] - values[0]) / (values.size - 1)
    spread = float(numpy.max(numpy.abs(numpy.abs(steps) - mean)))
    if spread > EVEN * mean:
        raise NoGeometry("uneven steps")
    return mean, min(values[0], values[-1]), max(values[0], values[-1]), spread + rounding, rounding


def regular_pair(ds, lon, lat):
    """The 1-D centres of a 2-D longitude and latitude over (y, x), when they form a regular grid."""
    x_values, x_eps = centres(ds.variables[lon])
    y_values, y_eps = centres(ds.variables[lat])
    # Equal within the rounding of the type: a longitude that changes along y is curvilinear.
    if not (numpy.allclose(x_values, x_values[0:1, :], rtol=0, atol=4 * x_eps * numpy.abs(x_values).max())
            and numpy.allclose(y_values, y_values[:, 0:1], rtol=0, atol=4 * y_eps * numpy.abs(y_values).max())):
        raise ModuleDiffers("curvilinear")  # the module takes the first row and the first column
    return (x_values[0, :], x_eps), (y_values[:, 0], y_eps)


def geometry(ds, name, x, y):
    var = ds.variables[name]
    columns, rows = var.shape[-1], var.shape[-2]
    if columns <= 0 or rows <= 0:
        raise NoGeometry("an empty dimension")
    if x not in ds.variables or y not in ds.variables:
        return columns, rows, 1.0, 1.0, 0.0, 0.0, columns - 1.0, rows - 1.0, 0.0, 0.0, 0.0, 0.0
    if len(ds.variables[x].dimensions) == 2:
        (xs, x_eps), (ys, y_eps) = regular_pair(ds, x, y)
    else:
        (xs, x_eps), (ys, y_eps) = centres(ds.variables[x]), centres(ds.variables[y])
    if xs.size != columns or ys.size != rows:
        raise NoGeometry("coordinates of other sizes")
    w, x0, x1, tol_w, tol_x = axis(xs, x_eps)
    h, y0, y1, tol_h, tol_y = axis(ys, y_eps)
    return columns, rows, w, h, x0, y0, x1, y1, tol_w, tol_h, tol_x, tol_y


def grids(ds):
    bounds = {str(v.getncattr("bounds")) for v in ds.variables.values() if "bounds" in v.ncattrs()}
    for name, var in ds.variables.items():
        if len(var.dimensions) < 2 or name in bounds or listed(ds, name):
            continue
        yield name, var.dimensions[-1], var.dimensions[-2]
        if "coordinates" in var.ncattrs():
            pair = [n for n in str(var.getncattr("coordinates")).split(" ")
                    if n in ds.variables and len(ds.variables[n].dimensions) == 2]
            east = [n for n in pair if str(getattr(ds.variables[n], "units", "")).startswith("degrees_east")]
            if len(pair) == 2 and east:
                yield name, east[0], pair[1] if pair[0] == east[0] else pair[0]


def number(x):
    return repr(float(x))


def gdal_line(gdal, path, ds, name, x, y, g):
    """The GDAL line of a grid whose axes are its own dimensions' coordinate variables."""
    axes = [ds.variables[n] for n in (x, y) if n in ds.variables]
    if len(axes) < 2 or any(len(a.dimensions) != 1 for a in axes):
        return "NOGDAL %s %s %s numbered_or_two_dimensional_coordinates" % (name, x, y)
    if any(p in a.ncattrs() for a in axes for p in ("scale_factor", "add_offset")):
        # GDAL applies the packing of some coordinate variables (a short one with a double
        # scale_factor) and not of others (a float scale_factor, an int one).
        return "NOGDAL %s %s %s packed_coordinates" % (name, x, y)
    try:
        raster = gdal.Open('NETCDF:"%s":%s' % (path, name))
        t = raster.GetGeoTransform(can_return_null=True)
    except RuntimeError:
        t = None
    if t is None or t[2] != 0 or t[4] != 0:
        return "NOGDAL %s %s %s no_geotransform" % (name, x, y)
    columns, rows = raster.RasterXSize, raster.RasterYSize
    x_edges = sorted([t[0], t[0] + columns * t[1]])
    y_edges = sorted([t[3], t[3] + rows * t[5]])
    w, h = abs(t[1]), abs(t[5])
    # GDAL's edges are its origin plus whole cells of its step, each rounded in double.
    eps = float(numpy.finfo(numpy.float64).eps)
    tol_x = g[10] + 4 * columns * eps * w
    tol_y = g[11] + 4 * rows * eps * h
    return "GDAL %s %s %s %d %d %s" % (name, x, y, columns, rows, " ".join(map(number, (
        w, h, x_edges[0] + w / 2, y_edges[0] + h / 2, x_edges[1] - w / 2, y_edges[1] - h / 2,
        g[8], g[9], tol_x, tol_y))))


def reference(mode, path, gdal):
    with netCDF4.Dataset(path) as ds:
        for name, x, y in grids(ds):
            try:
                g = geometry(ds, name, x, y)
            except NoGeometry as why:
                print("CASE" if mode == "cf" else "NOGDAL", name, x, y,
                      "FAIL" if mode == "cf" else "no_geometry", str(why).replace(" ", "_"))
                continue
            except ModuleDiffers as why:
                print("CASE" if mode == "cf" else "NOGDAL", name, x, y,
                      "NOCF" if mode == "cf" else "no_geometry", str(why))
                continue
            if mode == "cf":
                print("CASE", name, x, y, "OK", g[0], g[1], *map(number, g[2:]))
            else:
                print(gdal_line(gdal, path, ds, name, x, y, g))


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


main()
