// The feature class's own answers: ids out of range or absent, the lazy build under two
// threads, its extent grown and recomputed, its spatial reference altered, and the fixed
// answers the host reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <sstream>
#include <cmath>
#include <thread>
#include <vector>

#include "com/safearray.h"
#include "host/coordinate_systems.h"
#include "host/spatial_reference_settings.h"
#include "host/features.h"
#include "host/indexes.h"
#include "host/metadata.h"
#include "host/native_type.h"
#include "host/enumerators.h"
#include "host/query_filter.h"
#include "host/raster_dataset.h"
#include "nimbara/testing.h"
#include "qmbase/vexo_services.h"
#include "tables/table_fixture.h"

namespace {
using namespace nimbara::test;

// The sixth cell, at lat 20 and lon 120, holds the fill value, so the 3 by 4 grid gives 11 points,
// not 12. Ids are handed out without a gap: cells 1 to 5 keep their place as id, and from the
// seventh cell on the id is one less, so id 6 holds the value 7.
constexpr char kCdl[] = R"(netcdf g {
dimensions:
  lat = 3 ; lon = 4 ;
variables:
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  float t(lat, lon) ; t:_FillValue = -9.f ;
data:
  lat = 10, 20, 30 ;
  lon = 0, 120, 240, 350 ;
  t = 1, 2, 3, 4, 5, -9, 7, 8, 9, 10, 11, 12 ;
}
)";

// Each test starts with a newly opened class whose points are not stored yet; the first search
// stores them. Tests that change the extent, the reference or the fields therefore do not affect
// one another. opened_ keeps the workspace alive even when a test releases features_.
class FeatureClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_.path() / "g.nc");
    opened_ = OpenThroughFactory(dir_.path() / "g.nc");
    ASSERT_TRUE(opened_.workspace);
    features_ = Open();
    ASSERT_TRUE(features_);
  }

  // Opens through the view's own name object, not through the workspace. The view must have its
  // variables, X, Y, row dimensions and name before OpenDataset is called. The name t_points comes
  // back later as the browse name.
  ComPtr<IFeatureClass> Open() {
    ComPtr<IMDDatasetView> view = ListView(2, opened_.name.get());
    const auto points = view.As<IMDFeatureClassView>();
    points->put_Variables(StringList({u"t"}).get());
    points->put_XName(Bstr(u"lon").get());
    points->put_YName(Bstr(u"lat").get());
    points->put_RowDimensions(StringList({u"lat", u"lon"}).get());
    view.As<IDatasetName>()->put_Name(Bstr(u"t_points").get());
    ComPtr<IUnknown> opened;
    EXPECT_EQ(view.As<IName>()->OpenDataset(opened.put()), S_OK);
    return opened.As<IFeatureClass>();
  }

  // Counts the rows in the scratch class behind the view, because asking features_ itself could
  // start the very build that is being asked about. Attach takes over the reference FeatureScratch
  // returns without adding another. A failed count leaves -1, which reads as not built.
  bool Built() {
    LONGLONG stored = -1;
    ComPtr<IUnknown> scratch = ComPtr<IUnknown>::Attach(vexo::testing::FeatureScratch(features_.get()));
    EXPECT_EQ(scratch.As<IFeatureClass>()->FeatureCount(nullptr, &stored), S_OK);
    return stored > 0;
  }

  // The order is xmin, ymin, xmax, ymax. GetDomain, used further down, gives both x bounds first,
  // so the two kinds of list cannot be compared directly.
  static std::vector<double> Corners(IEnvelope* envelope) {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    return {xmin, ymin, xmax, ymax};
  }

  // A missing extent gives an empty vector, so a comparison with four numbers fails plainly and no
  // null pointer is followed.
  std::vector<double> Extent() {
    ComPtr<IEnvelope> extent;
    EXPECT_EQ(features_.As<IGeoDataset>()->get_Extent(extent.put()), S_OK);
    return extent ? Corners(extent.get()) : std::vector<double>{};
  }

  TempDir dir_;
  OpenedFile opened_;
  ComPtr<IFeatureClass> features_;
};

TEST_F(FeatureClassTest, RowsByIdAnswerOutOfRangeAndAbsentIds) {
  ComPtr<IFeature> feature;
  // 2147483648 is 2^31, one more than a LONG can hold. It gets a different code from 99, which is
  // in range but belongs to no point.
  EXPECT_EQ(features_->GetFeature(2147483648LL, feature.put()), static_cast<HRESULT>(0x80040959));
  EXPECT_FALSE(feature);
  EXPECT_EQ(features_->GetFeature(99, feature.put()), static_cast<HRESULT>(0x80040952));
  ASSERT_EQ(features_->GetFeature(6, feature.put()), S_OK) << "the cell at the fill value takes no id";
  qm::Variant value;
  // Field 4 is t, after FID, Shape, lat and lon. The text carries the variant type as well as the
  // value, so a 7 returned as a double would not pass.
  feature->get_Value(4, &value);
  EXPECT_EQ(CellText(value), "R4:7");

  ComPtr<IFeatureCursor> cursor;
  // The id list may be a single I4 in place of an array; the cursor then gives that one row and
  // ends with S_FALSE.
  ASSERT_EQ(features_->GetFeatures(qm::Variant::I4(3), VARIANT_FALSE, cursor.put()), S_OK);
  ASSERT_EQ(cursor->NextFeature(feature.put()), S_OK);
  LONG oid = 0;
  feature->get_OID(&oid);
  EXPECT_EQ(oid, 3);
  EXPECT_EQ(cursor->NextFeature(feature.put()), S_FALSE);
}

TEST_F(FeatureClassTest, TwoFirstSearchesBuildOnce) {
  EXPECT_FALSE(Built());
  std::vector<LONGLONG> counts(2, -1);
  std::vector<std::thread> threads;
  // counts has its full size before the first thread starts, and each thread writes its own
  // element, so the vector needs no lock. i is captured by value because the loop moves on while
  // the thread runs; everything else is shared by reference, and the join below keeps it alive
  // long enough.
  for (size_t i = 0; i < counts.size(); ++i) {
    threads.emplace_back([&, i] {
      ComPtr<IQueryFilter> filter;
      qm::QmCreateInstance(CLSID_QueryFilter, filter.put());
      filter->put_WhereClause(Bstr(u"t > 0").get());
      features_->FeatureCount(filter.get(), &counts[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // All eleven stored values are above 0, so the filter drops none. If both threads had stored the
  // points, the counts could reach 22.
  EXPECT_EQ(counts, std::vector<LONGLONG>({11, 11})) << "one build: each point once";
}

TEST_F(FeatureClassTest, ExtentGrowsAndIsRecomputedFromThePoints) {
  EXPECT_EQ(Extent(), std::vector<double>({0, 10, 350, 30}));
  // A null geometry is accepted and ignored, unlike a null passed to AlterSpatialReference or
  // AddField, which gives E_POINTER.
  EXPECT_EQ(QueryAs<IFeatureClassImpl>(features_.get())->GrowExtent(nullptr), S_OK);
  ComPtr<IPoint> point;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Point, point.put()), S_OK);
  EXPECT_EQ(QueryAs<IFeatureClassImpl>(features_.get())->GrowExtent(point.As<IGeometry>().get()), S_OK)
      << "an empty point changes nothing";
  EXPECT_EQ(Extent(), std::vector<double>({0, 10, 350, 30}));
  // The point (-5, 40) lies outside to the left and above, so it moves xmin from 0 to -5 and ymax
  // from 30 to 40 and leaves the other two bounds alone. UpdateExtent then works from the stored
  // points only, so the growth is lost again.
  point->PutCoords(-5, 40);
  EXPECT_EQ(QueryAs<IFeatureClassImpl>(features_.get())->GrowExtent(point.As<IGeometry>().get()), S_OK);
  EXPECT_EQ(Extent(), std::vector<double>({-5, 10, 350, 40}));
  EXPECT_EQ(QueryAs<IFeatureClassManage>(features_.get())->UpdateExtent(), S_OK);
  EXPECT_EQ(Extent(), std::vector<double>({0, 10, 350, 30}));
}

// The class's reference goes from held to same to other. An equal reference is ignored. A
// different one does two things: the outgoing object receives its XY origin, M and Z settings, and
// the class returns the new object from then on. Objects are compared by pointer, since two equal
// references would otherwise look alike.
TEST_F(FeatureClassTest, AlterSpatialReferenceKeepsAnEqualOneAndTakesAnother) {
  ComPtr<ISpatialReference> held;
  ASSERT_EQ(features_.As<IGeoDataset>()->get_SpatialReference(held.put()), S_OK);
  ASSERT_TRUE(held) << "lat and lon in degrees give a geographic system";
  ComPtr<ISpatialReferenceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  // The same system made again from its text, with the same settings.
  qm::BString text;
  ASSERT_EQ(QueryAs<IProjectionTextExport>(held.get())->ExportToText(text.put(), nullptr), S_OK);
  ComPtr<ISpatialReference> same;
  ASSERT_EQ(factory->CreateFromText(text.get(), same.put(), nullptr), S_OK);
  double a = 0, b = 0, c = 0, d = 0;
  // Equality covers the settings as well as the system, so each one is carried over from held. A
  // pair or the domain is written only if held has it, because a and b may still contain numbers
  // from an earlier getter.
  if (held->GetSettingPair1(&a, &b) == S_OK) same->SetSettingPair1(a, b);
  if (held->GetSettingPair2(&a, &b) == S_OK) same->SetSettingPair2(a, b);
  if (held->GetDomain(&a, &b, &c, &d) == S_OK) same->SetDomain(a, b, c, d);
  ASSERT_EQ(held->GetXYOrigin(&a, &b, &c), S_OK);
  same->SetXYOrigin(a, b, c);
  const auto alter = QueryAs<IGeoDatasetSchemaEdit>(features_.get());
  EXPECT_EQ(alter->AlterSpatialReference(nullptr), E_POINTER);
  EXPECT_EQ(alter->AlterSpatialReference(same.get()), S_OK);
  ComPtr<ISpatialReference> after;
  features_.As<IGeoDataset>()->get_SpatialReference(after.put());
  EXPECT_EQ(after.get(), held.get()) << "an equal reference changes nothing";

  // Taken before the next call so that the growth of the list can be measured: three more entries
  // on held, one each for XY origin, M and Z.
  const std::vector<std::string> calls_before = platform::RecordedSettings(held.get());
  same->SetMSettings(0.5, 2);
  EXPECT_EQ(alter->AlterSpatialReference(same.get()), S_OK);
  EXPECT_EQ(platform::RecordedSettings(held.get()).size(), calls_before.size() + 3)
      << "a reference that differs in one setting only is another one: XY origin, M and Z are copied";
  features_.As<IGeoDataset>()->get_SpatialReference(after.put());
  EXPECT_EQ(after.get(), same.get());

  ComPtr<ISpatialReference> other;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, other.put()), S_OK);
  other->SetXYOrigin(7, 8, 0.25);
  other->SetMSettings(0.5, 2);
  other->SetZSettings(-3, 4);
  other->SetSettingPair1(9, 9);
  EXPECT_EQ(alter->AlterSpatialReference(other.get()), S_OK);
  // same already has entries from the settings made on it above, so only the last three are
  // compared. They carry the values of other, while the pair 9 9 set on other is not among them.
  std::vector<std::string> calls = platform::RecordedSettings(same.get());
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            std::vector<std::string>({"xyorigin 7 8 0.25", "msettings 0.5 2", "zsettings -3 4"}))
      << "the held reference took the settings, the two-value pairs excepted";
  after.reset();
  features_.As<IGeoDataset>()->get_SpatialReference(after.put());
  EXPECT_EQ(after.get(), other.get());
}

// A filter geometry in the class's own reference searches as one without; one in another
// reference is projected first, which the stand-in cannot do between different systems.
TEST_F(FeatureClassTest, AFilterGeometryInAnotherReferenceIsProjectedFirst) {
  ComPtr<ISpatialReference> own, other;
  features_.As<IGeoDataset>()->get_SpatialReference(own.put());
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, other.put()), S_OK);
  // A box with no reference is taken to be in the class's own, so the first two rows agree. In the
  // third the search fails and the count stays 0; the box is not applied with its coordinates
  // unprojected.
  const struct {
    ISpatialReference* reference;
    HRESULT expected;
    LONGLONG count;
  } rows[] = {{nullptr, S_OK, 5}, {own.get(), S_OK, 5}, {other.get(), E_FAIL, 0}};
  for (const auto& row : rows) {
    ComPtr<IEnvelope> box;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, box.put()), S_OK);
    // x from 100 to 360 takes in longitudes 120, 240 and 350, and y from 0 to 20 takes in
    // latitudes 10 and 20, the upper edge included. That is six cells, less the one at the fill
    // value: 5.
    box->PutCoords(100, 0, 360, 20);
    box->putref_SpatialReference(row.reference);
    ComPtr<IQueryFilter> filter;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
    filter.As<ISpatialFilterGeometry>()->putref_Geometry(box.get());
    LONGLONG count = 0;
    EXPECT_EQ(features_->FeatureCount(filter.get(), &count), row.expected);
    EXPECT_EQ(count, row.count);
  }
}

// Rows handed out in the class's own reference (or without one) come back; in another one they
// would need a projection the stand-in does not make, and the call fails instead.
TEST_F(FeatureClassTest, ProjectedRowsInTheirOwnOrAnotherReference) {
  ComPtr<ISpatialReference> own, other;
  features_.As<IGeoDataset>()->get_SpatialReference(own.put());
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, other.put()), S_OK);
  const auto util = QueryAs<IFeatureClassUtil>(features_.get());
  // The cast gives both entries of the list the same type; with a bare nullptr the compiler could
  // not deduce the element type.
  for (ISpatialReference* reference : {static_cast<ISpatialReference*>(nullptr), own.get()}) {
    ComPtr<IFeature> feature;
    EXPECT_EQ(util->GetFeatureProjected(2, reference, feature.put()), S_OK);
    ComPtr<IFeatureCursor> cursor;
    EXPECT_EQ(util->GetFeaturesProjected(qm::Variant::I4(2), VARIANT_FALSE, reference, cursor.put()), S_OK);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->NextFeature(feature.put()), S_OK);
  }
  // These start empty, apart from the ones used in the loop, so a row or cursor found in them
  // could only have come from the failed calls.
  ComPtr<IFeature> feature;
  EXPECT_EQ(util->GetFeatureProjected(2, other.get(), feature.put()), E_FAIL);
  EXPECT_FALSE(feature);
  ComPtr<IFeatureCursor> cursor;
  EXPECT_EQ(util->GetFeaturesProjected(qm::Variant::I4(2), VARIANT_FALSE, other.get(), cursor.put()), E_FAIL);
  EXPECT_FALSE(cursor);
}

// The class's going away tells the workspace's factory, which keeps the workspace that lives
// on: the same path opens the same workspace.
TEST_F(FeatureClassTest, ReleasingTheClassKeepsItsWorkspaceFound) {
  // Drops the fixture's reference to the class while opened_ still holds the workspace. Since that
  // object stays alive, its address cannot be reused, and an equal pointer below means the same
  // workspace.
  features_ = nullptr;
  const OpenedFile again = OpenThroughFactory(dir_.path() / "g.nc");
  EXPECT_EQ(again.workspace.get(), opened_.workspace.get());
}

TEST_F(FeatureClassTest, FixedAnswers) {
  LONG index = 0;
  const auto impl = QueryAs<IFeatureClassImpl>(features_.get());
  // S_FALSE is a success code, so a caller that tests only for failure must also look at the
  // value: -1 for the index, or an empty pointer for the field.
  EXPECT_EQ(impl->get_AreaFieldIndex(&index), S_FALSE);
  EXPECT_EQ(index, -1);
  ComPtr<IField> field;
  EXPECT_EQ(features_->get_AreaField(field.put()), S_FALSE);
  EXPECT_FALSE(field);
  EXPECT_EQ(impl->get_ShapeFieldIndex(&index), S_OK);
  EXPECT_EQ(index, 1);
  ComPtr<IPropertySet> metadata;
  EXPECT_EQ(QueryAs<IMetadata>(features_.get())->get_Metadata(metadata.put()), static_cast<HRESULT>(0x80040203));
  const auto dataset = features_.As<IDataset>();
  EXPECT_EQ(dataset->put_BrowseName(Bstr(u"").get()), S_OK);
  qm::BString browse;
  EXPECT_EQ(dataset->get_BrowseName(browse.put()), S_OK);
  EXPECT_EQ(browse.ToUtf8(), "t_points") << "an empty browse name gives the name";
  qm::BString category;
  EXPECT_EQ(dataset->get_Category(category.put()), S_OK);
  EXPECT_EQ(category.ToUtf8(), "NetCDF Feature Class");
  ComPtr<IEnumDataset> subsets;
  // Although there are no subsets, S_FALSE comes with an enumerator and not with null, so a caller
  // can go on to use it.
  EXPECT_EQ(dataset->get_Subsets(subsets.put()), S_FALSE);
  EXPECT_TRUE(subsets);
  ComPtr<IEnumRelationshipClass> relationships;
  EXPECT_EQ(features_->get_RelationshipClasses(0, relationships.put()), S_FALSE);
  ASSERT_TRUE(relationships);
  // The address is only a non-null starting value and is never followed. It shows that Next writes
  // null at the end and does not leave the argument as it was. native below is set up in the same
  // way.
  IRelationshipClass* relationship = reinterpret_cast<IRelationshipClass*>(&relationships);
  EXPECT_EQ(relationships->Next(&relationship), S_FALSE);
  EXPECT_EQ(relationship, nullptr) << "an empty enumerator";
  ComPtr<IIndexes> indexes;
  ASSERT_EQ(features_->get_Indexes(indexes.put()), S_OK);
  LONG index_count = -1;
  EXPECT_EQ(indexes->get_IndexCount(&index_count), S_OK);
  EXPECT_EQ(index_count, 0);
  ComPtr<IFieldEdit> added;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Field, added.put()), S_OK);
  added->put_Name(Bstr(u"note").get());
  added->put_Type(4);
  EXPECT_EQ(features_->AddField(added.As<IField>().get()), S_OK);
  EXPECT_EQ(features_->FindField(Bstr(u"note").get(), &index), S_OK);
  EXPECT_EQ(index, 5) << "after FID, Shape, lat, lon and t";
  // The field is taken out again before the points are counted and read below, so those calls work
  // on the original five fields.
  EXPECT_EQ(features_->DeleteField(added.As<IField>().get()), S_OK);
  EXPECT_EQ(features_->AddField(nullptr), E_POINTER);
  EXPECT_EQ(features_->DeleteField(nullptr), E_POINTER);
  LONGLONG points = 0;
  EXPECT_EQ(features_->FeatureCount(nullptr, &points), S_OK);
  ComPtr<IFeature> feature;
  ASSERT_EQ(features_->GetFeature(1, feature.put()), S_OK) << "the points are built as before";
  // The netCDF workspace keeps no native types of its datasets.
  INativeType* native = reinterpret_cast<INativeType*>(&relationships);
  EXPECT_EQ(QueryAs<INativeTypeInfo>(features_.get())->get_NativeType(&native), S_OK);
  EXPECT_EQ(native, nullptr);
  // QueryInterface is called directly here, so an interface the class does not answer fails on its
  // own result code.
  for (const IID& iid : {ITableCapabilities::iid, ITableUtil::iid, IFeatureClassUtil::iid,
                         IFeatureClassDrawImpl::iid, IMetadataEdit::iid, IClassImpl::iid}) {
    ComPtr<IUnknown> answered;
    EXPECT_EQ(features_->QueryInterface(iid, answered.put_void()), S_OK);
  }
}

}  // namespace

namespace {

// Opens a feature view of `variable` at (x, y) over `rows` of a file made from `cdl`.
struct Opened {
  HRESULT hr = E_FAIL;
  ComPtr<IFeatureClass> features;
};

// Returns the result of the open without asserting it, because one test below expects a refusal.
// After a failure features is empty, so callers check hr first.
Opened OpenView(const OpenedFile& file, const std::u16string& variable, const std::u16string& x,
                const std::u16string& y, const std::vector<std::u16string>& rows) {
  ComPtr<IMDDatasetView> view = ListView(2, file.name.get());
  const auto points = view.As<IMDFeatureClassView>();
  points->put_Variables(StringList({variable}).get());
  points->put_XName(Bstr(x).get());
  points->put_YName(Bstr(y).get());
  points->put_RowDimensions(StringList(rows).get());
  view.As<IDatasetName>()->put_Name(Bstr(u"p").get());
  Opened opened;
  ComPtr<IUnknown> dataset;
  opened.hr = view.As<IName>()->OpenDataset(dataset.put());
  opened.features = dataset.As<IFeatureClass>();
  return opened;
}

// A missing extent gives four zeros here, whereas the fixture's Extent gives an empty vector.
std::vector<double> ExtentOf(IFeatureClass* features) {
  ComPtr<IEnvelope> extent;
  QueryAs<IGeoDataset>(features)->get_Extent(extent.put());
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  if (extent) extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  return {xmin, ymin, xmax, ymax};
}

// Gives one text per point in cursor order, "x,y row", where row is field 2, the first row
// dimension after FID and Shape. Anything other than S_OK ends the loop, so an error partway shows
// up as a list that is too short.
std::vector<std::string> Xs(IFeatureClass* features) {
  std::vector<std::string> out;
  ComPtr<IFeatureCursor> cursor;
  if (FAILED(features->Search(nullptr, VARIANT_FALSE, cursor.put()))) return out;
  for (;;) {
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    ComPtr<IGeometry> shape;
    feature->get_Shape(shape.put());
    double x = 0, y = 0;
    shape.As<IPoint>()->QueryCoords(&x, &y);
    qm::Variant row;
    feature->get_Value(2, &row);
    out.push_back(Shortest(x) + "," + Shortest(y) + " " + CellText(row));
  }
  return out;
}

// Coordinates stored as signed bytes, in both formats: -1 is -1, not 255.
TEST(FeatureSetUp, ByteCoordinatesAreSigned) {
  RegisterModule();
  TempDir dir;
  for (const std::string kind : {"classic", "nc4"}) {
    SCOPED_TRACE(kind);
    const fs::path path = dir.path() / (kind + ".nc");
    Ncgen(R"(netcdf b {
dimensions: n = 3 ;
variables: byte lon(n) ; byte lat(n) ; float v(n) ;
data: lon = -1, 5, -128 ; lat = 1, 2, 3 ; v = 1, 2, 3 ;
}
)",
          path, kind);
    const OpenedFile file = OpenThroughFactory(path);
    const Opened opened = OpenView(file, u"v", u"lon", u"lat", {u"n"});
    ASSERT_EQ(opened.hr, S_OK);
    // Read as unsigned, -1 would be 255 and -128 would be 128, and the x range would run from 5 to
    // 255. The dimension n has no variable, so its row values count 1, 2, 3.
    EXPECT_EQ(ExtentOf(opened.features.get()), std::vector<double>({-128, 1, 5, 3}));
    EXPECT_EQ(Xs(opened.features.get()), std::vector<std::string>({"-1,1 I4:1", "5,2 I4:2", "-128,3 I4:3"}));
  }
}

// A bare dimension as X places its points at 0 .. size - 1, and the set-up's range says so;
// the same dimension as a row dimension counts from 1.
TEST(FeatureSetUp, ABareAxisLiesAtItsZeroBasedIndices) {
  RegisterModule();
  TempDir dir;
  Ncgen(R"(netcdf b {
dimensions: n = 3 ;
variables: float lat(n) ; float v(n) ;
data: lat = 7, 8, 9 ; v = 1, 2, 3 ;
}
)",
        dir.path() / "b.nc");
  const OpenedFile file = OpenThroughFactory(dir.path() / "b.nc");
  // n is passed twice, as X and as the row dimension. The third point therefore has x 2 from the
  // zero-based index, y 9 from lat, and a row value of 3.
  const Opened opened = OpenView(file, u"v", u"n", u"lat", {u"n"});
  ASSERT_EQ(opened.hr, S_OK);
  EXPECT_EQ(ExtentOf(opened.features.get()), std::vector<double>({0, 7, 2, 9}));
  EXPECT_EQ(Xs(opened.features.get()), std::vector<std::string>({"0,7 I4:1", "1,8 I4:2", "2,9 I4:3"}));
}

// A view of 2^32 cells is refused at its open with the host's count code, and logged.
TEST(FeatureSetUp, AViewBeyondTwoToThe31CellsFailsItsOpen) {
  RegisterModule();
  TempDir dir;
  Ncgen(R"(netcdf big {
dimensions: y = 65536 ; x = 65536 ;
variables: byte v(y, x) ;
}
)",
        dir.path() / "big.nc");
  const OpenedFile file = OpenThroughFactory(dir.path() / "big.nc");
  // 65536 times 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so the cell count has to be
  // taken in a wider type for the limit to be noticed. The code is the one GetFeature gives for an
  // id beyond a LONG.
  const Opened opened = OpenView(file, u"v", u"x", u"y", {u"y", u"x"});
  EXPECT_EQ(opened.hr, static_cast<HRESULT>(0x80040959));
  EXPECT_FALSE(opened.features);
}

}  // namespace

namespace {

// The spatial reference fitted to the extent: an unknown system's domain is the extent grown
// by twice its width and height; a zero-width extent grows to a zero-width domain; an extent
// that is not finite leaves the domain as the reader set it (growing it would overflow).
TEST(FeatureSetUp, AnUnknownSystemsDomainIsTheExtentGrownByTwiceItsSize) {
  RegisterModule();
  TempDir dir;
  // For the box, x from 0 to 10 is 10 wide and moves out by 20 on each side, to -20 and 30; y from
  // 5 to 7 is 2 high and moves out by 4, to 1 and 11. In the last row both x values equal the fill
  // value, so no x range can be found.
  const struct {
    const char* label;
    const char* x_values;
    const char* y_values;
    bool set;
    std::vector<double> domain;  // xmin, xmax, ymin, ymax
  } rows[] = {
      {"a box", "0, 10", "5, 7", true, {-20, 30, 1, 11}},
      {"zero width", "4, 4", "5, 7", true, {4, 4, 1, 11}},
      {"no qualifying x", "-9, -9", "5, 7", false, {}},
  };
  int file = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row gets a file name of its own, since the factory finds an open workspace by its path.
    const fs::path path = dir.path() / ("u" + std::to_string(file++) + ".nc");
    Ncgen(std::string("netcdf u {\ndimensions: n = 2 ;\nvariables: double x(n) ; x:_FillValue = -9. ; double y(n) ; "
                      "float v(n) ;\ndata: x = ") +
              row.x_values + " ; y = " + row.y_values + " ; v = 1, 2 ;\n}\n",
          path);
    const OpenedFile opened_file = OpenThroughFactory(path);
    const Opened opened = OpenView(opened_file, u"v", u"x", u"y", {u"n"});
    ASSERT_EQ(opened.hr, S_OK);
    ComPtr<ISpatialReference> reference;
    QueryAs<IGeoDataset>(opened.features.get())->get_SpatialReference(reference.put());
    // A skip returns from the whole test, so the remaining rows do not run either.
    if (!reference || !QueryAs<IUnknownCoordinateSystem>(reference.get())) GTEST_SKIP() << "x and y without units give no unknown system";
    std::vector<double> domain(4, 0);
    const HRESULT hr = reference->GetDomain(&domain[0], &domain[1], &domain[2], &domain[3]);
    if (row.set) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(domain, row.domain);
    } else {
      // The reader's own bounds are not fixed here: either no domain is set, or all four numbers
      // are finite.
      for (double bound : domain) EXPECT_TRUE(hr != S_OK || std::isfinite(bound)) << bound;
    }
  }
}

}  // namespace

namespace {

// Z and M written as read (a fill value included), their ranges in the extent (without it), a
// time row dimension's values as dates and a bare one's counting from 1.
TEST(FeatureSetUp, ZAndMAndATimeRowDimension) {
  RegisterModule();
  TempDir dir;
  Ncgen(R"(netcdf zm {
dimensions: time = 2 ; station = 2 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  float lon(station) ; float lat(station) ;
  float alt(station) ; alt:_FillValue = -1.f ;
  double mval(time) ;
  float v(time, station) ;
data:
  time = 0, 1.5 ; lon = 10, 20 ; lat = 50, 60 ; alt = -1, 300 ; mval = 7, 8 ;
  v = 1, 2, 3, 4 ;
}
)",
        dir.path() / "zm.nc");
  const OpenedFile file = OpenThroughFactory(dir.path() / "zm.nc");
  ComPtr<IMDDatasetView> view = ListView(2, file.name.get());
  const auto points = view.As<IMDFeatureClassView>();
  points->put_Variables(StringList({u"v"}).get());
  points->put_XName(Bstr(u"lon").get());
  points->put_YName(Bstr(u"lat").get());
  points->put_ZName(Bstr(u"alt").get());
  points->put_MName(Bstr(u"mval").get());
  // alt lies on station and mval on time, so a point takes its Z by station and its M by time. The
  // third row is time 1.5 at the first station: Z -1, M 8 and date 36526 + 1.5 = 36527.5.
  points->put_RowDimensions(StringList({u"time", u"station"}).get());
  view.As<IDatasetName>()->put_Name(Bstr(u"zm").get());
  ComPtr<IUnknown> opened;
  ASSERT_EQ(view.As<IName>()->OpenDataset(opened.put()), S_OK);
  const auto features = opened.As<IFeatureClass>();
  VARIANT_BOOL has = VARIANT_FALSE;
  QueryAs<IFeatureClassImpl>(features.get())->get_HasZ(&has);
  EXPECT_EQ(has, VARIANT_TRUE);
  QueryAs<IFeatureClassImpl>(features.get())->get_HasM(&has);
  EXPECT_EQ(has, VARIANT_TRUE);
  ComPtr<IEnvelope> extent;
  QueryAs<IGeoDataset>(features.get())->get_Extent(extent.put());
  double zmin = 0, zmax = 0, mmin = 0, mmax = 0;
  extent->get_ZMin(&zmin);
  extent->get_ZMax(&zmax);
  extent->get_MMin(&mmin);
  extent->get_MMax(&mmax);
  // Without the fill value 300 is the only Z left, so it is both minimum and maximum; counted in,
  // the -1 would become ZMin. mval has no fill value, and both its numbers count.
  EXPECT_EQ(std::vector<double>({zmin, zmax, mmin, mmax}), std::vector<double>({300, 300, 7, 8}))
      << "the range leaves the fill value out";

  std::vector<std::string> rows;
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(features->Search(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  for (;;) {
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    ComPtr<IGeometry> shape;
    feature->get_Shape(shape.put());
    const auto point = shape.As<IPoint>();
    double x = 0, y = 0, z = 0, m = 0;
    point->QueryCoords(&x, &y);
    point->get_Z(&z);
    point->get_M(&m);
    qm::Variant time, station;
    feature->get_Value(2, &time);
    feature->get_Value(3, &station);
    rows.push_back(Shortest(x) + " " + Shortest(y) + " " + Shortest(z) + " " + Shortest(m) + " " + CellText(time) +
                   " " + CellText(station));
  }
  // 2000-01-01 is day 36526 after 1899-12-30.
  EXPECT_EQ(rows, std::vector<std::string>({"10 50 -1 7 DATE:36526 I4:1", "20 60 300 7 DATE:36526 I4:2",
                                            "10 50 -1 8 DATE:36527.5 I4:1", "20 60 300 8 DATE:36527.5 I4:2"}));
}

}  // namespace

namespace {

// The spatial reference fitted to a view's extent, as the calls the reference received after
// the view's first one: the set-up moves its XY origin to the extent's lower left corner
// (keeping the third value); a geographic extent past -180 or 180 is told to the system; a system
// of no known kind takes the grown domain; any other its default steps, with M and Z as the
// view has them.
TEST(FeatureSetUp, TheSpatialReferenceIsFittedToTheExtent) {
  RegisterModule();
  TempDir dir;
  const char* geographic = R"(netcdf g {
dimensions: y = 2 ; x = 2 ;
variables: float lat(y) ; lat:units = "degrees_north" ; float lon(x) ; lon:units = "degrees_east" ;
  float h(y) ; float t(x) ; float v(y, x) ;
data: lat = 10, 30 ; lon = @LON@ ; h = 1, 2 ; t = 5, 6 ; v = 1, 2, 3, 4 ;
}
)";
  const char* unknown = R"(netcdf u {
dimensions: y = 2 ; x = 2 ;
variables: double lat(y) ; double lon(x) ; float h(y) ; float t(x) ; float v(y, x) ;
data: lat = 10, 30 ; lon = @LON@ ; h = 1, 2 ; t = 5, 6 ; v = 1, 2, 3, 4 ;
}
)";
  const char* projected = R"(netcdf p {
dimensions: y = 2 ; x = 2 ;
variables:
  int crs ; crs:grid_mapping_name = "transverse_mercator" ; crs:scale_factor_at_central_meridian = 0.9996 ;
    crs:longitude_of_central_meridian = 9. ; crs:latitude_of_projection_origin = 0. ; crs:false_easting = 500000. ;
    crs:false_northing = 0. ;
  double lat(y) ; lat:standard_name = "projection_y_coordinate" ; lat:units = "m" ;
  double lon(x) ; lon:standard_name = "projection_x_coordinate" ; lon:units = "m" ;
  float h(y) ; float t(x) ; float v(y, x) ; v:grid_mapping = "crs" ;
data: lat = 10, 30 ; lon = @LON@ ; h = 1, 2 ; t = 5, 6 ; v = 1, 2, 3, 4 ;
}
)";
  // The extent call appears only when a geographic x range goes beyond the limits: 0 to 360 and
  // 200 to 200 have it, while -180 to 180 lies exactly on them and has not. For the unknown system
  // x 0 to 10 grows by 20 to -20 and 30, and y 10 to 30 grows by 40 to -30 and 70. The M step
  // comes before the Z step.
  const struct {
    const char* label;
    const char* cdl;
    const char* lon;
    bool z_and_m;
    std::vector<std::string> calls;
  } rows[] = {
      {"geographic 0 to 360", geographic, "0, 360", false,
       {"xyorigin 0 10 1", "extent 0 10 360 30", "switch4 -1", "xy", "all"}},
      {"geographic -180 to 180", geographic, "-180, 180", false, {"xyorigin -180 10 1", "switch4 -1", "xy", "all"}},
      {"geographic zero width inside", geographic, "10, 10", false, {"xyorigin 10 10 1", "switch4 -1", "xy", "all"}},
      {"geographic zero width past 180", geographic, "200, 200", false,
       {"xyorigin 200 10 1", "extent 200 10 200 30", "switch4 -1", "xy", "all"}},
      {"unknown", unknown, "0, 10", false, {"xyorigin 0 10 1", "switch4 -1", "domain -20 30 -30 70"}},
      {"projected with Z and M", projected, "0, 10", true, {"xyorigin 0 10 1", "switch4 -1", "xy", "all", "m", "z"}},
  };
  int file = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::string cdl = row.cdl;
    // The 5 is the length of the marker @LON@, which occurs once in each of the three texts.
    cdl.replace(cdl.find("@LON@"), 5, row.lon);
    const fs::path path = dir.path() / ("f" + std::to_string(file++) + ".nc");
    Ncgen(cdl, path);
    const OpenedFile opened_file = OpenThroughFactory(path);
    ComPtr<IMDDatasetView> view = ListView(2, opened_file.name.get());
    const auto points = view.As<IMDFeatureClassView>();
    points->put_Variables(StringList({u"v"}).get());
    points->put_XName(Bstr(u"lon").get());
    points->put_YName(Bstr(u"lat").get());
    points->put_RowDimensions(StringList({u"y", u"x"}).get());
    // h and t are in every file but become Z and M only here, so the "m" and "z" calls are
    // expected in the last row alone.
    if (row.z_and_m) {
      points->put_ZName(Bstr(u"h").get());
      points->put_MName(Bstr(u"t").get());
    }
    view.As<IDatasetName>()->put_Name(Bstr(u"p").get());
    ComPtr<IUnknown> opened;
    ASSERT_EQ(view.As<IName>()->OpenDataset(opened.put()), S_OK);
    ComPtr<ISpatialReference> reference;
    QueryAs<IGeoDataset>(opened.get())->get_SpatialReference(reference.put());
    ASSERT_TRUE(reference);
    std::vector<std::string> calls = platform::RecordedSettings(reference.get());
    // Calls before this marker were made while the reference was being read and are left out. The
    // list is compared from the next entry to its very end, so an extra, missing or reordered call
    // fails the test.
    const auto first = std::find(calls.begin(), calls.end(), "switch2 0");
    ASSERT_NE(first, calls.end()) << "the view's first call";
    EXPECT_EQ(std::vector<std::string>(first + 1, calls.end()), row.calls);
    ComPtr<IEnvelope> extent;
    QueryAs<IGeoDataset>(opened.get())->get_Extent(extent.put());
    ComPtr<ISpatialReference> extent_reference;
    extent->get_SpatialReference(extent_reference.put());
    EXPECT_EQ(extent_reference.get(), reference.get()) << "the extent takes the reference";
  }
}

}  // namespace

namespace {

// A null cursor gives an empty list. A shape that is not a point is kept as 0, 0, so positions in
// the list still match the rows.
std::vector<std::array<double, 2>> ShapesOf(IFeatureCursor* cursor) {
  std::vector<std::array<double, 2>> out;
  for (; cursor;) {
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    ComPtr<IGeometry> shape;
    feature->get_Shape(shape.put());
    std::array<double, 2> xy{};
    if (const auto point = shape.As<IPoint>()) point->QueryCoords(&xy[0], &xy[1]);
    out.push_back(xy);
  }
  return out;
}

// Rows handed out in another system agree with pyproj's transformation of the same points
// between the two systems' texts: to 1 mm in metres, to 1e-9 degrees back.
TEST(FeatureProjection, ProjectedRowsAgreeWithPyproj) {
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  RegisterModule();
  TempDir dir;
  Ncgen(R"(netcdf g {
dimensions: y = 2 ; x = 3 ;
variables: float lat(y) ; lat:units = "degrees_north" ; float lon(x) ; lon:units = "degrees_east" ; float v(y, x) ;
data: lat = 45.5, 54.25 ; lon = 5.125, 9, 12.75 ; v = 1, 2, 3, 4, 5, 6 ;
}
)",
        dir.path() / "g.nc");
  // The central meridian is 9 and the false easting 500000, so longitude 9 of the first file lands
  // at x 500000, and the two x values here lie 100 km to either side of it.
  Ncgen(R"(netcdf p {
dimensions: y = 2 ; x = 2 ;
variables:
  int crs ; crs:grid_mapping_name = "transverse_mercator" ; crs:scale_factor_at_central_meridian = 0.9996 ;
    crs:longitude_of_central_meridian = 9. ; crs:latitude_of_projection_origin = 0. ; crs:false_easting = 500000. ;
    crs:false_northing = 0. ;
  double y(y) ; y:standard_name = "projection_y_coordinate" ; y:units = "m" ;
  double x(x) ; x:standard_name = "projection_x_coordinate" ; x:units = "m" ;
  float v(y, x) ; v:grid_mapping = "crs" ;
data: y = 5000000, 6000000 ; x = 400000, 600000 ; v = 1, 2, 3, 4 ;
}
)",
        dir.path() / "p.nc");
  const OpenedFile geographic_file = OpenThroughFactory(dir.path() / "g.nc");
  const OpenedFile projected_file = OpenThroughFactory(dir.path() / "p.nc");
  const Opened geographic = OpenView(geographic_file, u"v", u"lon", u"lat", {u"y", u"x"});
  const Opened projected = OpenView(projected_file, u"v", u"x", u"y", {u"y", u"x"});
  ASSERT_EQ(geographic.hr, S_OK);
  ASSERT_EQ(projected.hr, S_OK);
  ComPtr<ISpatialReference> from, to;
  QueryAs<IGeoDataset>(geographic.features.get())->get_SpatialReference(from.put());
  QueryAs<IGeoDataset>(projected.features.get())->get_SpatialReference(to.put());
  ASSERT_TRUE(from && to);
  qm::BString from_text, to_text;
  // pyproj gets the systems as the module itself writes them, so both sides work from the same
  // definitions and only the transformation is compared.
  QueryAs<IProjectionTextExport>(from.get())->ExportToText(from_text.put(), nullptr);
  QueryAs<IProjectionTextExport>(to.get())->ExportToText(to_text.put(), nullptr);

  const fs::path script = dir.path() / "reference.py";
  // The temporary stream closes at the end of the statement, so the script is on disk before it is
  // run; the files below rely on the same. always_xy keeps x, or longitude, first whatever axis
  // order a system declares, and 17 significant digits carry a double without loss.
  std::ofstream(script) << "import sys, pyproj\n"
                           "a = open(sys.argv[1]).read(); b = open(sys.argv[2]).read()\n"
                           "t = pyproj.Transformer.from_crs(pyproj.CRS.from_wkt(a), pyproj.CRS.from_wkt(b), always_xy=True)\n"
                           "for line in sys.stdin:\n"
                           "  x, y = map(float, line.split())\n"
                           "  print('%.17g %.17g' % t.transform(x, y))\n";
  std::ofstream(dir.path() / "from.wkt") << from_text.ToUtf8();
  std::ofstream(dir.path() / "to.wkt") << to_text.ToUtf8();

  // The pointers are borrowed from geographic, projected, from and to, which outlive the loop.
  struct Direction {
    const Opened* source;
    ISpatialReference* output;
    const char* wkt_from;
    const char* wkt_to;
    double tolerance;
  };
  // The tolerance is in the units of the output system: 1e-3 is a millimetre in metres, and 1e-9
  // degrees is about a tenth of a millimetre on the ground.
  for (const Direction& d : {Direction{&geographic, to.get(), "from.wkt", "to.wkt", 1e-3},
                             Direction{&projected, from.get(), "to.wkt", "from.wkt", 1e-9}}) {
    SCOPED_TRACE(d.wkt_from);
    ComPtr<IFeatureCursor> stored, moved;
    ASSERT_EQ(d.source->features->Search(nullptr, VARIANT_FALSE, stored.put()), S_OK);
    const auto original = ShapesOf(stored.get());
    std::string input;
    std::vector<LONG> ids;
    for (size_t i = 0; i < original.size(); ++i) {
      input += Shortest(original[i][0]) + " " + Shortest(original[i][1]) + "\n";
      // No cell in either file is a fill value, so ids run from 1 without a gap. Expected and
      // projected points are paired by position, which needs the search to return the rows in id
      // order.
      ids.push_back(static_cast<LONG>(i + 1));
    }
    std::ofstream(dir.path() / "points.txt") << input;
    const std::string expected_text =
        RunCommand(Python3() + " '" + script.string() + "' '" + (dir.path() / d.wkt_from).string() + "' '" +
                   (dir.path() / d.wkt_to).string() + "' < '" + (dir.path() / "points.txt").string() + "'");
    std::vector<std::array<double, 2>> expected;
    std::istringstream lines(expected_text);
    // Reading stops at the first text that is not a number, so an error message from Python leaves
    // too few points, and the size check below stops the test before any are compared.
    for (std::array<double, 2> xy{}; lines >> xy[0] >> xy[1];) expected.push_back(xy);
    ASSERT_EQ(expected.size(), original.size());

    // Here the ids go in as an array of LONG, where the tests above pass a single I4. The data
    // pointer is valid only between the access and unaccess calls, and the array must be unlocked
    // before it is handed on.
    qm::Variant list;
    list.vt = VT_ARRAY | VT_I4;
    list.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
    void* data = nullptr;
    SafeArrayAccessData(list.parray, &data);
    std::copy(ids.begin(), ids.end(), static_cast<LONG*>(data));
    SafeArrayUnaccessData(list.parray);
    ASSERT_EQ(QueryAs<IFeatureClassUtil>(d.source->features.get())
                  ->GetFeaturesProjected(list, VARIANT_FALSE, d.output, moved.put()),
              S_OK);
    const auto projected_points = ShapesOf(moved.get());
    ASSERT_EQ(projected_points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(projected_points[i][0], expected[i][0], d.tolerance) << i;
      EXPECT_NEAR(projected_points[i][1], expected[i][1], d.tolerance) << i;
    }
    ComPtr<IFeature> one;
    // The single-row call is checked as well: id 1 must land on the first expected point, as it
    // does through the cursor.
    ASSERT_EQ(QueryAs<IFeatureClassUtil>(d.source->features.get())->GetFeatureProjected(1, d.output, one.put()), S_OK);
    ComPtr<IGeometry> shape;
    one->get_Shape(shape.put());
    double x = 0, y = 0;
    shape.As<IPoint>()->QueryCoords(&x, &y);
    EXPECT_NEAR(x, expected[0][0], d.tolerance);
    EXPECT_NEAR(y, expected[0][1], d.tolerance);
  }
}

}  // namespace
