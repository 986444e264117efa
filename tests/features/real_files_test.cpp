// Feature views of real files written by others: every point (object id, x, y and every
// field) equals what python3-netcdf4 reads of the same cells by the rules of the views, and
// both insertions give the same points.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/features.h"
#include "nimbara/testing.h"
#include "tables/table_fixture.h"

namespace {
using namespace nimbara::test;

// args: file, variables, x, y, row dimensions, selections (dim=index, comma-separated or "-").
// Cells in row-major order over the first variable's row dimensions; a dimension of a column
// takes the cell's index along the first variable's dimension of that name, else its selected
// index or 0. Variables: masked or NaN is null, a text never; no point when all are null or
// when x or y is masked or NaN. Row dimensions: the stored value, or 1 + the index when bare.
constexpr char kReference[] = R"(
import sys, math, itertools
import numpy, netCDF4
ds = netCDF4.Dataset(sys.argv[1])
variables = sys.argv[2].split(','); xname = sys.argv[3]; yname = sys.argv[4]
rows = [r for r in sys.argv[5].split(',') if r]
selected = dict((s.split('=')[0], int(s.split('=')[1])) for s in sys.argv[6].split(',') if '=' in s)
first = ds[variables[0]].dimensions
iterated = [d for d in first if d in rows and d not in selected]
sizes = [len(ds.dimensions[d]) for d in iterated]
def g(v): return '%.9g' % v
def element(name, at, masked):
  var = ds[name]; var.set_auto_maskandscale(masked)
  index = tuple(at.get(d, selected.get(d, 0)) for d in var.dimensions)
  return var[index] if index else var[...]
def number(value):
  if numpy.ma.is_masked(value): return None
  v = float(value)
  return None if math.isnan(v) else v
fid = 0
for cell in itertools.product(*[range(n) for n in sizes]):
  at = dict(zip(iterated, cell))
  fields = []
  nulls = 0
  for name in rows:
    fields.append(str(at.get(name, selected.get(name, 0)) + 1) if name not in ds.variables else g(float(element(name, at, False))))
  for name in variables:
    var = ds[name]
    if var.dtype == 'S1':
      text = netCDF4.chartostring(element(name, dict(at), True)) if len(var.dimensions) > 1 else ''
      fields.append(str(text)); continue
    v = number(element(name, at, True))
    nulls += v is None
    fields.append('null' if v is None else g(v))
  if nulls >= len(variables): continue
  def axis(name):
    if name not in ds.variables: return float(at.get(name, selected.get(name, 0)))
    return number(element(name, at, True))
  x = axis(xname); y = axis(yname)
  if x is None or y is None: continue
  fid += 1
  print('|'.join([str(fid), g(x), g(y)] + fields))
)";

// Nine significant digits, the same format as the script's g(), so that both sides can be compared
// as text. Nine are enough to tell any two 32-bit floats apart: 0.1f gives 0.100000001 and not
// 0.1.
std::string G(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.9g", value);
  return buffer;
}

// Writes a value the way the script prints it: "null" for a missing one, text as UTF-8, and every
// number through G, integers included, as the script also converts to float first. A type without
// a case becomes "vt" and its number, which makes the comparison fail with the type in view
// instead of passing over it.
std::string Field(const VARIANT& v) {
  switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
      return "null";
    case VT_BSTR:
      return qm::Utf16ToUtf8(BstrView(v.bstrVal));
    case VT_R4:
      return G(v.fltVal);
    case VT_R8:
      return G(v.dblVal);
    case VT_I1:
      return G(v.cVal);
    case VT_UI1:
      return G(v.bVal);
    case VT_I2:
      return G(v.iVal);
    case VT_I4:
      return G(v.lVal);
    case VT_I8:
      return G(static_cast<double>(v.llVal));
    default:
      return "vt" + std::to_string(v.vt);
  }
}

// One line for each feature, shaped like the script's output: object id, x, y, then the fields,
// joined by "|". The id and the point are read by their own getters, so the loop over values
// starts at field 2. The features stay in cursor order, since the caller compares the lists
// element by element.
std::vector<std::string> Points(IFeatureClass* features) {
  std::vector<std::string> out;
  ComPtr<IFeatureCursor> cursor;
  EXPECT_EQ(features->Search(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  ComPtr<IFields> fields;
  features->get_Fields(fields.put());
  LONG count = 0;
  fields->get_FieldCount(&count);
  // The function returns a value, so a failed Search can only be recorded, not asserted; a cursor
  // left null then gives an empty list instead of a crash.
  for (; cursor;) {
    ComPtr<IFeature> feature;
    // Any result but S_OK ends the reading, so an error on the way shows up as missing lines in
    // the comparison.
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    LONG oid = 0;
    feature->get_OID(&oid);
    ComPtr<IGeometry> shape;
    feature->get_Shape(shape.put());
    double x = 0, y = 0;
    shape.As<IPoint>()->QueryCoords(&x, &y);
    std::string line = std::to_string(oid) + "|" + G(x) + "|" + G(y);
    for (LONG i = 2; i < count; ++i) {
      qm::Variant value;
      feature->get_Value(i, &value);
      line += "|" + Field(value);
    }
    out.push_back(line);
  }
  return out;
}

// Splits at newlines. The end of the last line does not start another one: "a\nb\n" gives "a" and
// "b", and empty output gives no lines, which equals what Points returns for no features. Empty
// lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find('\n', begin);
    out.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return out;
}

// Splits at commas: "lat,lon" gives u"lat" and u"lon", and an empty list gives nothing. Unlike
// Lines, the loop also runs with begin at the very end, so a trailing comma adds an empty last
// item.
std::vector<std::u16string> Wide(const std::string& list) {
  std::vector<std::u16string> out;
  size_t begin = 0;
  while (begin <= list.size() && !list.empty()) {
    const size_t comma = list.find(',', begin);
    out.push_back(qm::Utf8ToUtf16(list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin)));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return out;
}

TEST(FeatureRealFiles, PointsEqualTheReference) {
  NIMBARA_REQUIRE_TESTDATA(folder, "");
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  RegisterModule();
  TempDir dir;
  const fs::path script = dir.path() / "reference.py";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python is started on it.
  std::ofstream(script) << kReference;
  const struct {
    const char* cdl;
    const char* variables;
    const char* x;
    const char* y;
    const char* rows;
    const char* selection;  // "dim=index", or "-"
  } cases[] = {
      {"cdl/example_good.cdl", "P", "lon", "lat", "lat,lon", "frtime=1"},
      {"cdl/tst_bug321.cdl", "pr", "lon", "lat", "lat,lon", "time=1"},
      {"cdl/ref_tst_nans.cdl", "fvar,dvar", "dim", "dim", "dim", "-"},
      {"cdl/ref_tst_nans.cdl", "dvar", "dim", "fvar", "dim", "-"},
  };
  // Counts the finished cases and also names their files. Two cases share one CDL file, so a name
  // taken from the CDL would not be unique.
  int compared = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cdl) + " " + c.variables);
    const fs::path cdl = TestDataFile(c.cdl);
    if (cdl.empty()) continue;
    const fs::path nc = dir.path() / (std::to_string(compared) + ".nc");
    NcgenFile(cdl, nc);
    // The order of the arguments is that of sys.argv[1] to [6] in the script. The selection is
    // never left empty: without quotes an empty argument would vanish from the command line and
    // the script would find no sys.argv[6]. "-" holds no "=", so the script selects nothing.
    const std::vector<std::string> expected =
        Lines(RunCommand(Python3() + " '" + script.string() + "' '" + nc.string() + "' " + c.variables + " " + c.x +
                         " " + c.y + " " + c.rows + " " + c.selection));
    const OpenedFile file = OpenThroughFactory(nc);
    ComPtr<IMDDatasetView> view = ListView(2, file.name.get());
    const auto points = view.As<IMDFeatureClassView>();
    points->put_Variables(StringList(Wide(c.variables)).get());
    points->put_XName(Bstr(qm::Utf8ToUtf16(c.x)).get());
    points->put_YName(Bstr(qm::Utf8ToUtf16(c.y)).get());
    points->put_RowDimensions(StringList(Wide(c.rows)).get());
    const std::string selection = c.selection;
    // "frtime=1" becomes the dimension "frtime" and the index 1, the same split as in the script;
    // "-" has no "=" and leaves the view without a selection.
    if (const size_t equals = selection.find('='); equals != std::string::npos)
      view->SelectDimensionIndex(Bstr(qm::Utf8ToUtf16(selection.substr(0, equals))).get(),
                                 std::stoi(selection.substr(equals + 1)));
    view.As<IDatasetName>()->put_Name(Bstr(u"p").get());
    ComPtr<IUnknown> opened;
    ASSERT_EQ(view.As<IName>()->OpenDataset(opened.put()), S_OK);
    const auto features = opened.As<IFeatureClass>();
    // Order counts as well as content: with rows "lat,lon" the ids run with lon changing fastest,
    // as the script's itertools.product does.
    EXPECT_EQ(Points(features.get()), expected);
    ComPtr<IUnknown> rebuilt;
    // The features are built a second time, and must give the same ids, order and values as the
    // first insertion.
    ASSERT_EQ(vexo::testing::RebuildFeatures(features.get(), true, rebuilt.put()), S_OK);
    EXPECT_EQ(Points(rebuilt.As<IFeatureClass>().get()), expected) << "row by row";
    ++compared;
  }
  // CDL files that are not found are skipped above, so without this the test would pass with
  // nothing compared.
  EXPECT_GT(compared, 0);
}

}  // namespace
