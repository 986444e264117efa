// Point feature views on a generated file: every point and field against a python3-netcdf4
// reading of the same cells, both insertions alike, the count and extent of the set-up, the
// lazy build, envelope searches against a brute-force filter, cancel, and names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "com/stream.h"
#include "host/features.h"
#include "host/persist.h"
#include "nimbara/testing.h"
#include "host/progress.h"
#include "host/query_filter.h"
#include "host/raster_dataset.h"
#include "tables/table_fixture.h"

namespace {
using namespace nimbara::test;

// lon and lat over (y, x), lon packed; a fill and a NaN coordinate, a cell whose numeric
// variable is null while the text is not, and a Z per row.
constexpr char kCdl[] = R"(netcdf f {
dimensions:
  y = 3 ; x = 4 ; strlen = 3 ;
variables:
  short lon(y, x) ; lon:scale_factor = 0.5 ; lon:add_offset = 100. ; lon:_FillValue = -999s ;
  double lat(y, x) ; lat:_FillValue = -99. ;
  float depth(y) ;
  float v(y, x) ; v:_FillValue = -1.f ;
  int w(y, x) ; w:missing_value = 7 ;
  char name(x, strlen) ;
data:
  lon = 0, 2, 4, 6, 8, -999, 12, 14, 16, 18, 20, 22 ;
  lat = 10, 10.5, 11, 11.5, 12, 12.5, NaN, 13.5, 14, 14.5, 15, 15.5 ;
  depth = 1.5, 2.5, 3.5 ;
  v = 1, -1, 3, 4, 5, 6, 7, 8, -1, NaN, 11, 12 ;
  w = 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ;
  name = "ab", "cde", "f", "" ;
}
)";

// Independently of the module: the points the view of v and w over (y, x) at (lon, lat, depth)
// gives, by the rules: no point where every variable is null, nor where x or y is no place.
constexpr char kReference[] = R"(
import sys, math
import numpy
import netCDF4
ds = netCDF4.Dataset(sys.argv[1])
variables = sys.argv[2].split(',')
lon = ds['lon'][:]; lat = ds['lat'][:]; depth = ds['depth'][:]
def g(a): return '%.17g' % a
def cell(name, iy, ix):
  var = ds[name]
  if var.dtype == 'S1':
    return False, 'BSTR:' + str(netCDF4.chartostring(var[:])[ix])  # text is never null
  value = var[iy, ix]
  if numpy.ma.is_masked(value) or math.isnan(float(value)): return True, 'null'
  kind = 'R4:' + g(float(value)) if var.dtype == numpy.float32 else 'I4:' + str(int(value))
  return False, kind
fid = 0
for iy in range(3):
  for ix in range(4):
    cells = [cell(name, iy, ix) for name in variables]
    if sum(1 for null, _ in cells if null) >= len(variables): continue
    x = lon[iy, ix]; y = lat[iy, ix]
    if numpy.ma.is_masked(x) or numpy.ma.is_masked(y) or math.isnan(float(x)) or math.isnan(float(y)): continue
    fid += 1
    print('%d %s %s %s | I4:%d I4:%d %s' % (fid, g(float(x)), g(float(y)), g(float(depth[iy])), iy + 1, ix + 1,
                                       ' '.join(text for _, text in cells)))
)";

// For the shell command lines: quotes keep a path with spaces as one argument. A text that holds a
// single quote itself must not be passed, since nothing is escaped.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A final newline ends the last line and starts no empty one, so "a\nb\n" gives two lines, as the
// print calls of the scripts need. Empty lines in between are kept, and empty text gives no lines
// at all.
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

// Seventeen significant digits tell any two doubles apart, and the Python scripts format with the
// same "%.17g", so comparing the texts compares the values exactly.
std::string G(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.17g", value);
  return buffer;
}

// A float is widened to double and printed by G, as the reference script does with float(value),
// so both sides show the same digits. The other types go through CellText, whose prefixes must
// match the script's I4:, BSTR: and null.
std::string CellG(const VARIANT& value) {
  if (value.vt == VT_R4) return "R4:" + G(value.fltVal);
  return CellText(value);
}

// Each test gets its own fixture object, and with it a new directory, file and workspace, so a
// class built or cached in one test's workspace is not the one another test opens.
class FeatureView : public ::testing::Test {
 protected:
  // The fatal assertion at the end keeps the test body from running when the workspace did not
  // open, so the tests use opened_ without checking it again.
  void SetUp() override {
    RegisterModule();
    file_ = dir_.path() / "f.nc";
    Ncgen(kCdl, file_);
    opened_ = OpenThroughFactory(file_);
    ASSERT_TRUE(opened_.workspace);
  }

  // Builds an unopened name; one object is reached through its view, feature class and dataset
  // interfaces. The row dimensions are y, then x, which makes x run fastest and gives the point
  // order the reference script's nested loops expect. The first variable matters too: the count of
  // the set-up is taken from it.
  ComPtr<IDatasetName> Name(const std::vector<std::u16string>& variables = {u"v", u"w", u"name"}) {
    ComPtr<IMDDatasetView> view = ListView(2, opened_.name.get());
    const auto features = view.As<IMDFeatureClassView>();
    features->put_Variables(StringList(variables).get());
    features->put_XName(Bstr(u"lon").get());
    features->put_YName(Bstr(u"lat").get());
    features->put_RowDimensions(StringList({u"y", u"x"}).get());
    features->put_ZName(Bstr(u"depth").get());
    const auto name = view.As<IDatasetName>();
    name->put_Name(Bstr(u"points").get());
    return name;
  }

  // Every call makes a new name object, though equal settings lead to the same cached class. The
  // check is not fatal, because a function that returns a value cannot use ASSERT; the tests
  // therefore assert the result before using it.
  ComPtr<IFeatureClass> Open(const std::vector<std::u16string>& variables = {u"v", u"w", u"name"}) {
    ComPtr<IUnknown> opened;
    EXPECT_EQ(Name(variables).As<IName>()->OpenDataset(opened.put()), S_OK);
    return opened.As<IFeatureClass>();
  }

  // Writes each point in the format of the reference script, so that whole lists can be compared.
  // The first cell gives "1 100 10 1.5 | I4:1 I4:1 R4:1 null BSTR:ab": id, x = 0 * 0.5 + 100, y,
  // z, the 1-based y and x indexes, then v, w (null at its missing value 7) and name.
  static std::vector<std::string> Points(IFeatureClass* features, IQueryFilter* filter = nullptr) {
    std::vector<std::string> out;
    ComPtr<IFeatureCursor> cursor;
    EXPECT_EQ(features->Search(filter, VARIANT_FALSE, cursor.put()), S_OK);
    if (!cursor) return out;
    for (;;) {
      ComPtr<IFeature> feature;
      // Any result but S_OK ends the list, an error as well as the end of the cursor. A failure
      // midway thus shows up only as missing lines, which the callers catch by comparing the list
      // or its size.
      if (cursor->NextFeature(feature.put()) != S_OK) break;
      LONG oid = 0;
      feature->get_OID(&oid);
      ComPtr<IGeometry> shape;
      EXPECT_EQ(feature->get_Shape(shape.put()), S_OK);
      const auto point = shape.As<IPoint>();
      double x = 0, y = 0, z = 0;
      point->QueryCoords(&x, &y);
      point->get_Z(&z);
      std::string line = std::to_string(oid) + " " + G(x) + " " + G(y) + " " + G(z) + " |";
      ComPtr<IFields> fields;
      features->get_Fields(fields.put());
      LONG count = 0;
      fields->get_FieldCount(&count);
      // Fields 0 and 1 are left out because the id and the shape are already in the line; the
      // columns after the bar start with the row dimensions.
      for (LONG field = 2; field < count; ++field) {
        qm::Variant value;
        feature->get_Value(field, &value);
        line += " " + CellG(value);
      }
      out.push_back(line);
    }
    return out;
  }

  // The names are joined by commas without spaces and go unquoted as one argument; their order
  // sets the order of the columns, so it must be the order given to Open.
  std::vector<std::string> Reference(const std::string& variables) {
    const fs::path script = dir_.path() / "reference.py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python reads it.
    std::ofstream(script) << kReference;
    return Lines(
        RunCommand(Python3() + " " + Quoted(script.string()) + " " + Quoted(file_.string()) + " " + variables));
  }

  // Members are destroyed in reverse order, so the workspace in opened_ is released before the
  // directory that holds its file.
  TempDir dir_;
  fs::path file_;
  OpenedFile opened_;
};

// The second list also reverses v and w, so the columns have to follow the order asked for and not
// that of the file.
TEST_F(FeatureView, PointsEqualTheReferenceOnBothInsertions) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  // With a text variable no cell is all null; without it two cells give no point.
  for (const std::vector<std::u16string>& variables :
       {std::vector<std::u16string>{u"v", u"w", u"name"}, std::vector<std::u16string>{u"w", u"v"}}) {
    std::string joined;
    for (const std::u16string& name : variables) joined += (joined.empty() ? "" : ",") + qm::Utf16ToUtf8(name);
    const std::vector<std::string> expected = Reference(joined);
    // Of 12 cells, the one with the fill lon and the one with the NaN lat have no place, which
    // leaves 10. Without the text variable, the second and ninth cells drop out as well, since v
    // and w are both null there: 8.
    ASSERT_EQ(expected.size(), variables.size() == 3 ? 10u : 8u) << joined;
    const ComPtr<IFeatureClass> features = Open(variables);
    ASSERT_TRUE(features);
    EXPECT_EQ(Points(features.get()), expected) << joined;

    // The row-by-row insertion of the same view.
    ComPtr<IUnknown> rebuilt;
    // The rebuilt class is held against the reference and not against the first class, so a
    // mistake common to both insertions would still show.
    ASSERT_EQ(vexo::testing::RebuildFeatures(features.get(), true, rebuilt.put()), S_OK);
    EXPECT_EQ(Points(rebuilt.As<IFeatureClass>().get()), expected) << joined;
  }
}

// The 10 counted here and the 10 points of the view agree by chance. The set-up counts the cells
// of the first variable, v, that are not at its fill value, whereas the points lose two cells for
// their coordinates.
TEST_F(FeatureView, CountAndExtentAreThoseOfTheSetUp) {
  const ComPtr<IFeatureClass> features = Open();
  ASSERT_TRUE(features);
  // v: 12 cells, two at its _FillValue; the NaN cell counts.
  LONGLONG count = 0;
  EXPECT_EQ(features->FeatureCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 10);
  ComPtr<IEnvelope> extent;
  // The x range comes from the packed values 0 and 22, unpacked as 0 * 0.5 + 100 = 100 and 22 *
  // 0.5 + 100 = 111. Were the fill -999 let in, xmin would be far below 100.
  ASSERT_EQ(features.As<IGeoDataset>()->get_Extent(extent.put()), S_OK);
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0, zmin = 0, zmax = 0;
  extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  extent->get_ZMin(&zmin);
  extent->get_ZMax(&zmax);
  // lon unpacked (its fill left out), lat without its NaN.
  EXPECT_EQ(std::vector<double>({xmin, ymin, xmax, ymax, zmin, zmax}),
            std::vector<double>({100, 10, 111, 15.5, 1.5, 3.5}));

  // The same figures from numpy: the first variable's stored cells that are neither of its
  // no-data values (NaN counts), and each axis's unpacked range without no-data and NaN.
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  const fs::path script = dir_.path() / "figures.py";
  // Masking is off for the count, so that v is compared as stored and its NaN, which equals no
  // no-data value, is counted. It is on again for the axes, which need unpacking and their fills
  // masked; masked_invalid then takes out the NaN.
  std::ofstream(script) << "import sys, numpy, netCDF4\n"
                           "ds = netCDF4.Dataset(sys.argv[1]); ds.set_auto_maskandscale(False)\n"
                           "v = ds['v'][...]\n"
                           "nodata = [getattr(ds['v'], a) for a in ('missing_value', '_FillValue') if a in ds['v'].ncattrs()]\n"
                           "print(int(numpy.sum(~numpy.isin(v, nodata))))\n"
                           "ds.set_auto_maskandscale(True)\n"
                           "for name in ('lon', 'lat', 'depth'):\n"
                           "  a = numpy.ma.masked_invalid(ds[name][...].astype('f8'))\n"
                           "  print('%.17g %.17g' % (a.min(), a.max()))\n";
  const std::vector<std::string> figures =
      Lines(RunCommand(Python3() + " " + Quoted(script.string()) + " " + Quoted(file_.string())));
  // One text for each line the script prints, in its order: count, lon, lat, depth. Two numbers of
  // at most 24 characters and a space fit well within 80.
  char line[4][80];
  std::snprintf(line[0], sizeof(line[0]), "%lld", static_cast<long long>(count));
  std::snprintf(line[1], sizeof(line[1]), "%.17g %.17g", xmin, xmax);
  std::snprintf(line[2], sizeof(line[2]), "%.17g %.17g", ymin, ymax);
  std::snprintf(line[3], sizeof(line[3]), "%.17g %.17g", zmin, zmax);
  EXPECT_EQ(figures, std::vector<std::string>(line, line + 4));
}

TEST_F(FeatureView, CountRowsWithoutFilterBuildsNothingAndAWhereClauseBuilds) {
  const ComPtr<IFeatureClass> features = Open();
  ASSERT_TRUE(features);
  LONGLONG count = 0;
  EXPECT_EQ(features.As<ITable>()->CountRows(nullptr, &count), S_OK);
  EXPECT_EQ(count, 10);
  // Starts at -1 so that a call that leaves it alone cannot pass for an empty class. It has to be
  // read before the filtered count below, which builds the points.
  LONGLONG stored = -1;
  EXPECT_EQ(ComPtr<IUnknown>::Attach(vexo::testing::FeatureScratch(features.get())).As<IFeatureClass>()->FeatureCount(nullptr, &stored), S_OK);
  EXPECT_EQ(stored, 0);  // nothing built
  ComPtr<IQueryFilter> filter;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  filter->put_WhereClause(Bstr(u"w > 4").get());
  EXPECT_EQ(features.As<ITable>()->CountRows(filter.get(), &count), S_OK);
  // w is above 4 in five cells that are not null (5, 6, 8, 9, 10), but the cell with 5 has the NaN
  // lat and gives no point.
  EXPECT_EQ(count, 4);
  // Whatever fields the caller's filter fetches, the count fetches the ids only, and the
  // caller's filter keeps its own.
  for (const char16_t* fields : {u"w", u"fid", u"FID", u"*"}) {
    filter->put_SubFields(Bstr(fields).get());
    EXPECT_EQ(features.As<ITable>()->CountRows(filter.get(), &count), S_OK);
    EXPECT_EQ(count, 4);
    qm::BString kept;
    filter->get_SubFields(kept.put());
    EXPECT_EQ(kept.view(), std::u16string_view(fields));
  }
}

// The expected lines are picked from the text of an unfiltered search, so this test relies on the
// line format of Points and on the default variable order v, w, name.
TEST_F(FeatureView, EnvelopeSearchesEqualABruteForceFilter) {
  const ComPtr<IFeatureClass> features = Open();
  ASSERT_TRUE(features);
  const std::vector<std::string> all = Points(features.get());
  struct Search {
    double xmin, ymin, xmax, ymax;
    bool point;      // the filter's geometry is the point (xmin, ymin)
    bool w_above_4;  // with the where clause "w > 4"
  };
  // The bounds count as inside: the envelope shrunk to (108, 14) finds the ninth cell. The point
  // (108, 14.5) finds nothing, as 14.5 lies at x = 109, where the next point search finds its cell
  // with w = 8.
  const Search searches[] = {
      {100, 10, 105, 12, false, false}, {101, 0, 200, 14, false, false}, {0, 0, 1, 1, false, false},
      {108, 14, 108, 14, false, false}, {101, 0, 200, 15, false, true},  {108, 14.5, 0, 0, true, false},
      {109, 14.5, 0, 0, true, true},    {0, 0, 0, 0, true, false},
      // Negative, tiny and open bounds.
      {-1000, -1e300, 105, 12, false, false}, {100.5, 1e-300, 1e300, 13.5, false, true},
      {-HUGE_VAL, 12, HUGE_VAL, HUGE_VAL, false, false},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(::testing::Message() << search.xmin << "," << search.ymin << " point " << search.point << " where "
                                      << search.w_above_4);
    // A point search is an envelope of no size, so the zeros in the table's xmax and ymax are not
    // used for it.
    const double xmax = search.point ? search.xmin : search.xmax;
    const double ymax = search.point ? search.ymin : search.ymax;
    std::vector<std::string> expected;
    for (const std::string& line : all) {
      double x = 0, y = 0;
      int w = 0;
      std::sscanf(line.c_str(), "%*d %lf %lf", &x, &y);
      const size_t bar = line.find('|');
      // Skips the y and x indexes and v, each one word even when null, and reads w. A null w does
      // not match "I4:", so nothing is converted and has_w is false, just as a where clause does
      // not select a null.
      const bool has_w = std::sscanf(line.c_str() + bar, "| %*s %*s %*s I4:%d", &w) == 1;
      if (x < search.xmin || x > xmax || y < search.ymin || y > ymax) continue;
      if (search.w_above_4 && !(has_w && w > 4)) continue;
      expected.push_back(line);
    }
    ComPtr<IUnknown> geometry;
    if (search.point) {
      ComPtr<IPoint> point;
      ASSERT_EQ(qm::QmCreateInstance(CLSID_Point, point.put()), S_OK);
      point->PutCoords(search.xmin, search.ymin);
      geometry = point.As<IUnknown>();
    } else {
      ComPtr<IEnvelope> envelope;
      ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, envelope.put()), S_OK);
      envelope->PutCoords(search.xmin, search.ymin, search.xmax, search.ymax);
      geometry = envelope.As<IUnknown>();
    }
    ComPtr<IQueryFilter> filter;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
    if (search.w_above_4) filter->put_WhereClause(Bstr(u"w > 4").get());
    ASSERT_EQ(filter.As<ISpatialFilterGeometry>()->putref_Geometry(geometry.get()), S_OK);
    // Comparing the lists also checks the order: a spatial search has to return its points in the
    // order of the unfiltered one.
    EXPECT_EQ(Points(features.get(), filter.get()), expected);
    LONGLONG count = -1;
    EXPECT_EQ(features->FeatureCount(filter.get(), &count), S_OK);
    EXPECT_EQ(count, static_cast<LONGLONG>(expected.size()));
  }
}

// Opening builds no points, so it is the first search that runs the build and can be cancelled.
TEST_F(FeatureView, CancelAtTheTenthCellLeavesNoScratchClassAndTheNextSearchRebuilds) {
  const ComPtr<IFeatureClass> features = Open();
  ASSERT_TRUE(features);
  ComPtr<ITrackCancel> tracker;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
  // Nine polls pass and the tenth cancels. The tracker is given to the workspace only after Open,
  // so nothing done while opening can use up part of that count.
  ASSERT_EQ(platform::CancelAfter(tracker.get(), 9), S_OK);
  ASSERT_EQ(opened_.impl->putref_ProgressTracker(tracker.get()), S_OK);
  ComPtr<IFeatureCursor> cursor;
  EXPECT_EQ(features->Search(nullptr, VARIANT_FALSE, cursor.put()), E_ABORT);
  // The partly filled class must be gone, or a later search could take it for a finished one and
  // return too few points.
  EXPECT_FALSE(ComPtr<IUnknown>::Attach(vexo::testing::FeatureScratch(features.get())));
  // The tracker has to be taken off first, or it could cancel the rebuild as well. All 10 points
  // then show that the build started afresh.
  ASSERT_EQ(opened_.impl->putref_ProgressTracker(nullptr), S_OK);
  EXPECT_EQ(Points(features.get()).size(), 10u);
}

TEST_F(FeatureView, OpeningTwiceGivesTheCachedObjectAndTheFullNameReopensIt) {
  const ComPtr<IFeatureClass> first = Open();
  const ComPtr<IFeatureClass> second = Open();
  ASSERT_TRUE(first);
  // The same pointer, not just equal content: both opens used separate name objects with equal
  // settings.
  EXPECT_EQ(first.get(), second.get());
  ComPtr<IName> full;
  ASSERT_EQ(first.As<IDataset>()->get_FullName(full.put()), S_OK);
  ComPtr<IUnknown> again;
  ASSERT_EQ(full->OpenDataset(again.put()), S_OK);
  EXPECT_EQ(again.As<IFeatureClass>().get(), first.get());

  // The name saved and loaded into a new name object opens the cached object too, and the
  // object it opens names itself as before, so that a name saved again opens the same entry.
  auto saved = platform::CreateMemoryStream({}, {});
  ASSERT_EQ(QueryAs<IPersistStream>(full.get())->Save(saved.get(), TRUE), S_OK);
  ComPtr<IName> loaded;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFFeatureClassName, loaded.put()), S_OK);
  // Loads from a new stream over the saved bytes, so the result depends on those bytes alone and
  // not on where the saved stream stands after writing. Nothing else is set on the loaded name.
  ASSERT_EQ(QueryAs<IPersistStream>(loaded.get())
                ->Load(platform::CreateMemoryStream(platform::MemoryStreamBytes(saved.get()), {}).get()),
            S_OK);
  ComPtr<IUnknown> from_stream;
  ASSERT_EQ(loaded->OpenDataset(from_stream.put()), S_OK);
  EXPECT_EQ(from_stream.As<IFeatureClass>().get(), first.get());
  ComPtr<IName> full_again;
  ASSERT_EQ(from_stream.As<IDataset>()->get_FullName(full_again.put()), S_OK);
  qm::BString name, name_again;
  full.As<IDatasetName>()->get_Name(name.put());
  full_again.As<IDatasetName>()->get_Name(name_again.put());
  EXPECT_EQ(name_again.view(), name.view());
  EXPECT_EQ(name.view(), u"points");
}

// Replaces the lon set by Name with a name the file does not have. The error is expected from
// OpenDataset, not from the setter, and the out pointer must stay empty.
TEST_F(FeatureView, AnAxisThatIsNeitherVariableNorDimensionFailsTheOpen) {
  ComPtr<IDatasetName> name = Name();
  name.As<IMDFeatureClassView>()->put_XName(Bstr(u"nothing").get());
  ComPtr<IUnknown> opened;
  EXPECT_EQ(name.As<IName>()->OpenDataset(opened.put()), E_FAIL);
  EXPECT_FALSE(opened);
}

}  // namespace
