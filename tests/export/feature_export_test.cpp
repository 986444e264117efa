// The feature class export: the module's point views of generated files written through the
// workspace's ExportFeatureClass, read back by ncdump, netCDF4, xarray and GDAL's
// multidimensional API, and compared with the points and values the view itself gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "export/record_fixture.h"
#include "host/coordinate_systems.h"
#include "host/features.h"
#include "host/raster_dataset.h"
#include "qmbase/vexo_services.h"
#include "tables/table_fixture.h"

namespace {

using namespace nimbara::test;

// Three longitudes, two latitudes, two times; one fill cell of t, so 11 points.
constexpr char kCdl[] = R"(netcdf p {
dimensions:
  time = 2 ; lat = 2 ; lon = 3 ; strlen = 4 ;
variables:
  double time(time) ; time:units = "days since 2000-01-01" ;
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  float t(time, lat, lon) ; t:_FillValue = -9.f ;
  int n(time, lat, lon) ;
  char label(lon, strlen) ;
data:
  time = 0, 1.5 ;
  lat = 10, 20 ;
  lon = 100, 110, 120 ;
  t = 1, 2, 3, 4, -9, 6, 7, 8, 9, 10, 11, 12 ;
  n = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;
  label = "ab", "cde", "f" ;
}
)";

// A field value as a number; a date (from 1899-12-30 on) as its day number.
double Number(const VARIANT& value) { return value.vt == VT_DATE ? value.date : AsDouble(value); }
// A value as the export writes it: a null as the no-data value.
double Written(const VARIANT& value) { return value.vt == VT_NULL ? -9999.0 : Number(value); }

// One point of the view, in cursor order: its coordinates and fields by name.
struct Point {
  double x = 0, y = 0, z = 0, m = 0;
  std::map<std::string, qm::Variant> fields;
};

std::vector<Point> PointsOf(IFeatureClass* features) {
  std::vector<Point> out;
  ComPtr<IFields> fields;
  EXPECT_EQ(features->get_Fields(fields.put()), S_OK);
  LONG count = 0;
  fields->get_FieldCount(&count);
  ComPtr<IFeatureCursor> cursor;
  EXPECT_EQ(features->Search(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  for (;;) {
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    Point point;
    ComPtr<IGeometry> shape;
    feature->get_Shape(shape.put());
    shape.As<IPoint>()->QueryCoords(&point.x, &point.y);
    shape.As<IPoint>()->get_Z(&point.z);
    shape.As<IPoint>()->get_M(&point.m);
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IField> field;
      fields->get_Field(i, field.put());
      qm::BString name;
      field->get_Name(name.put());
      qm::Variant value;
      feature->get_Value(i, &value);
      point.fields[qm::Utf16ToUtf8(name.view())] = std::move(value);
    }
    out.push_back(std::move(point));
  }
  return out;
}

// A feature view of `variables` at (x, y), z and m when named, over `rows`, with `selections`.
ComPtr<IFeatureClass> OpenPoints(const OpenedFile& file, const std::vector<std::u16string>& variables,
                                 const std::u16string& x, const std::u16string& y, const std::u16string& z,
                                 const std::vector<std::u16string>& rows, const std::u16string& m = u"",
                                 const std::vector<std::pair<std::u16string, LONG>>& selections = {}) {
  ComPtr<IMDDatasetView> view = ListView(2, file.name.get());
  const auto points = view.As<IMDFeatureClassView>();
  points->put_Variables(StringList(variables).get());
  points->put_XName(Bstr(x).get());
  points->put_YName(Bstr(y).get());
  if (!z.empty()) points->put_ZName(Bstr(z).get());
  if (!m.empty()) points->put_MName(Bstr(m).get());
  points->put_RowDimensions(StringList(rows).get());
  for (const auto& [dimension, index] : selections) view->SelectDimensionIndex(Bstr(dimension).get(), index);
  view.As<IDatasetName>()->put_Name(Bstr(u"points").get());
  ComPtr<IUnknown> opened;
  EXPECT_EQ(view.As<IName>()->OpenDataset(opened.put()), S_OK);
  return opened.As<IFeatureClass>();
}

// The points of v at (x, y), z when named, over `rows` of `file` made from `cdl`; `source` keeps
// the file open.
ComPtr<IFeatureClass> PointsOfCdl(const char* cdl, const fs::path& file, const std::u16string& x,
                                  const std::u16string& y, const std::u16string& z,
                                  const std::vector<std::u16string>& rows, OpenedFile& source) {
  Ncgen(cdl, file);
  source = OpenThroughFactory(file);
  EXPECT_TRUE(source.workspace);
  if (!source.workspace) return nullptr;
  return OpenPoints(source, {u"v"}, x, y, z, rows);
}

// Exports v of `features` on the dimension fields `dims` (empty units) with the geometry names
// `coords`.
HRESULT ExportV(INetCDFWorkspaceImpl* workspace, IFeatureClass* features, const std::vector<std::u16string>& coords,
                const std::vector<std::u16string>& dims) {
  const ComPtr<IStringArray> vars = Strings({u"v"}), none = Strings({}), names = Strings(coords);
  const ComPtr<IStringArray> fields = Strings(dims), units = Strings(std::vector<std::u16string>(dims.size()));
  return workspace->ExportFeatureClass(features, vars.get(), none.get(), names.get(), none.get(), fields.get(),
                                       units.get());
}

// A feature that hands every call to `inner` but has no shape.
class Shapeless final : public platform::Object<IFeature> {
 public:
  explicit Shapeless(ComPtr<IFeature> inner) : inner_(std::move(inner)) {}
  HRESULT get_Value(LONG index, VARIANT* value) override { return inner_->get_Value(index, value); }
  HRESULT put_Value(LONG index, VARIANT value) override { return inner_->put_Value(index, value); }
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }
  HRESULT get_OID(LONG* oid) override { return inner_->get_OID(oid); }
  HRESULT get_Table(ITable** table) override { return inner_->get_Table(table); }
  HRESULT get_Shape(IGeometry** shape) override {
    *shape = nullptr;
    return S_OK;
  }
  HRESULT putref_Shape(IGeometry* shape) override { return inner_->putref_Shape(shape); }
  HRESULT get_Extent(IEnvelope** extent) override { return inner_->get_Extent(extent); }

 private:
  ComPtr<IFeature> inner_;
};

// The features of `inner`, those of even object id without their shape.
class EvenShapeless final : public platform::Object<IFeatureCursor> {
 public:
  explicit EvenShapeless(ComPtr<IFeatureCursor> inner) : inner_(std::move(inner)) {}
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }
  HRESULT FindField(BSTR name, LONG* index) override { return inner_->FindField(name, index); }
  HRESULT NextFeature(IFeature** feature) override {
    const HRESULT hr = inner_->NextFeature(feature);
    LONG oid = 0;
    if (hr != S_OK || !*feature || FAILED((*feature)->get_OID(&oid)) || oid % 2 != 0) return hr;
    ComPtr<IFeature> held = ComPtr<IFeature>::Attach(*feature);
    *feature = platform::MakeObject<IFeature, Shapeless>(held).Detach();
    return S_OK;
  }
  HRESULT UpdateFeature(IFeature* feature) override { return inner_->UpdateFeature(feature); }
  HRESULT DeleteFeature() override { return inner_->DeleteFeature(); }
  HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* oid) override { return inner_->InsertFeature(buffer, oid); }
  HRESULT Flush() override { return inner_->Flush(); }

 private:
  ComPtr<IFeatureCursor> inner_;
};

// A row that hands every call to `inner` but answers its object id moved by `offset`, at 64 bits
// (the 32-bit id of a moved row fails beyond 32 bits, as the host's rows do).
class MovedIdRow final : public platform::Object<IRow, IRowObjectId64> {
 public:
  MovedIdRow(ComPtr<IRow> inner, LONGLONG offset) : inner_(std::move(inner)), offset_(offset) {}
  HRESULT get_Value(LONG index, VARIANT* value) override { return inner_->get_Value(index, value); }
  HRESULT put_Value(LONG index, VARIANT value) override { return inner_->put_Value(index, value); }
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }
  HRESULT get_OID(LONG* oid) override {
    LONGLONG id = 0;
    const HRESULT hr = get_OID64(&id);
    *oid = 0;
    if (FAILED(hr) || id < INT32_MIN || id > INT32_MAX) return FAILED(hr) ? hr : E_FAIL;
    *oid = static_cast<LONG>(id);
    return S_OK;
  }
  HRESULT get_Table(ITable** table) override { return inner_->get_Table(table); }
  HRESULT get_OID64(LONGLONG* oid) override {
    LONG id = 0;
    const HRESULT hr = inner_->get_OID(&id);
    *oid = id + offset_;
    return hr;
  }

 private:
  ComPtr<IRow> inner_;
  LONGLONG offset_;
};

// The rows of `inner`, their object ids moved by `offset`.
class MovedIdCursor final : public platform::Object<ICursor> {
 public:
  MovedIdCursor(ComPtr<ICursor> inner, LONGLONG offset) : inner_(std::move(inner)), offset_(offset) {}
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }
  HRESULT FindField(BSTR name, LONG* index) override { return inner_->FindField(name, index); }
  HRESULT NextRow(IRow** row) override {
    const HRESULT hr = inner_->NextRow(row);
    if (hr != S_OK || !*row) return hr;
    ComPtr<IRow> held = ComPtr<IRow>::Attach(*row);
    *row = platform::MakeObject<IRow, MovedIdRow>(held, offset_).Detach();
    return S_OK;
  }
  HRESULT UpdateRow(IRow* row) override { return inner_->UpdateRow(row); }
  HRESULT DeleteRow() override { return inner_->DeleteRow(); }
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) override { return inner_->InsertRow(buffer, oid); }
  HRESULT Flush() override { return inner_->Flush(); }

 private:
  ComPtr<ICursor> inner_;
  LONGLONG offset_;
};

// What a hooked feature class changes: its counts report `count` (without features, -1: its
// own), its searches of either interface fail once `searches` of them have been opened (-1:
// never), its features of even object id have no shape, it has no spatial reference, the rows
// of its table searches have their object ids moved by `id_offset`.
struct Hooks {
  LONGLONG count = -1;
  int searches = -1;
  bool even_shapeless = false;
  bool no_reference = false;
  LONGLONG id_offset = 0;
};

// A feature class that hands every call to `inner` (also answering ITable and IGeoDataset)
// but for its hooks.
class HookedFeatures final : public TableForwarder<IFeatureClass, ITable, IGeoDataset> {
 public:
  HookedFeatures(ComPtr<IFeatureClass> inner, Hooks hooks)
      : TableForwarder(inner.As<ITable>()), inner_(std::move(inner)), count_(hooks.count), searches_(hooks.searches),
        hooks_(hooks) {}
  HRESULT get_ObjectClassID(LONG* id) override { return inner_->get_ObjectClassID(id); }
  HRESULT get_RelationshipClasses(LONG role, IEnumRelationshipClass** classes) override {
    return inner_->get_RelationshipClasses(role, classes);
  }
  HRESULT get_AliasName(BSTR* name) override { return inner_->get_AliasName(name); }
  HRESULT get_ShapeType(LONG* type) override { return inner_->get_ShapeType(type); }
  HRESULT get_FeatureType(LONG* type) override { return inner_->get_FeatureType(type); }
  HRESULT get_ShapeFieldName(BSTR* name) override { return inner_->get_ShapeFieldName(name); }
  HRESULT get_AreaField(IField** field) override { return inner_->get_AreaField(field); }
  HRESULT get_LengthField(IField** field) override { return inner_->get_LengthField(field); }
  HRESULT get_FeatureDataset(IUnknown** dataset) override { return inner_->get_FeatureDataset(dataset); }
  HRESULT CreateFeature(IFeature** feature) override { return inner_->CreateFeature(feature); }
  HRESULT GetFeature(LONGLONG oid, IFeature** feature) override { return inner_->GetFeature(oid, feature); }
  HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    return inner_->GetFeatures(oids, recycling, cursor);
  }
  HRESULT get_FeatureClassID(LONG* id) override { return inner_->get_FeatureClassID(id); }
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override { return inner_->CreateFeatureBuffer(buffer); }
  HRESULT FeatureCount(IQueryFilter* filter, LONGLONG* count) override {
    return Counted(count) ? S_OK : inner_->FeatureCount(filter, count);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    if (Refused()) return E_UNEXPECTED;
    const HRESULT hr = inner_->Search(filter, recycling, cursor);
    if (FAILED(hr) || !hooks_.even_shapeless || !*cursor) return hr;
    ComPtr<IFeatureCursor> held = ComPtr<IFeatureCursor>::Attach(*cursor);
    *cursor = platform::MakeObject<IFeatureCursor, EvenShapeless>(held).Detach();
    return hr;
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    return inner_->Update(filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL buffering, IFeatureCursor** cursor) override { return inner_->Insert(buffering, cursor); }
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** selection) override {
    return inner_->Select(filter, type, option, container, selection);
  }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override {
    return Counted(count) ? S_OK : table_->CountRows(filter, count);
  }
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    if (Refused()) return E_UNEXPECTED;
    const HRESULT hr = table_->SearchRows(filter, recycling, cursor);
    if (FAILED(hr) || hooks_.id_offset == 0 || !*cursor) return hr;
    ComPtr<ICursor> held = ComPtr<ICursor>::Attach(*cursor);
    *cursor = platform::MakeObject<ICursor, MovedIdCursor>(held, hooks_.id_offset).Detach();
    return hr;
  }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (!hooks_.no_reference) return inner_.As<IGeoDataset>()->get_SpatialReference(reference);
    *reference = nullptr;
    return S_OK;
  }
  HRESULT get_Extent(IEnvelope** extent) override { return inner_.As<IGeoDataset>()->get_Extent(extent); }

 private:
  void* QueryOther(REFIID iid) override {
    if (iid == IClass::iid) return static_cast<IClass*>(static_cast<IFeatureClass*>(this));
    if (iid == IObjectClass::iid) return static_cast<IObjectClass*>(this);
    return nullptr;
  }
  bool Counted(LONGLONG* count) const {
    if (count_ < 0) return false;
    *count = count_;
    return true;
  }
  bool Refused() { return searches_ >= 0 && searches_-- == 0; }

  ComPtr<IFeatureClass> inner_;
  LONGLONG count_;
  int searches_;
  Hooks hooks_;
};

class FeatureExport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModule();
    Ncgen(kCdl, dir_ / "p.nc");
    source_ = OpenThroughFactory(dir_ / "p.nc");
    ASSERT_TRUE(source_.workspace);
    workspace_ = ExportWorkspace(out_);
    ASSERT_TRUE(workspace_);
  }

  // The points of t and n at (lon, lat), z from time, over every cell.
  ComPtr<IFeatureClass> Points(const std::u16string& z = u"time") {
    return OpenPoints(source_, {u"t", u"n"}, u"lon", u"lat", z, {u"time", u"lat", u"lon"});
  }

  HRESULT Export(IUnknown* features, const std::vector<std::u16string>& vars, const std::vector<std::u16string>& coords,
                 const std::vector<std::u16string>& dims, const std::vector<std::u16string>& var_units = {},
                 const std::vector<std::u16string>& dim_units = {}) {
    var_fields_ = Strings(vars);
    var_units_ = Strings(var_units);
    coord_names_ = Strings(coords);
    coord_units_ = Strings({});
    dim_fields_ = Strings(dims);
    dim_units_ = Strings(dim_units);
    return workspace_->ExportFeatureClass(features, var_fields_.get(), var_units_.get(), coord_names_.get(),
                                          coord_units_.get(), dim_fields_.get(), dim_units_.get());
  }

  static Json Variable(const Json& readers, const std::string& name) {
    return readers.at("netcdf4").at("variables").value(name, Json());
  }
  static Json AttributeNamed(const Json& variable, const std::string& name) {
    for (const Json& attribute : variable.at("attributes"))
      if (attribute.at(0) == name) return attribute.at(2);
    return Json();
  }

  TempDir dir_;
  fs::path out_ = dir_ / "out.nc";
  OpenedFile source_;
  ComPtr<INetCDFWorkspaceImpl> workspace_;
  ComPtr<IStringArray> var_fields_, var_units_, coord_names_, coord_units_, dim_fields_, dim_units_;
};

// Without dimension fields every point is one record of RecordID, in cursor order: x, y and z
// hold its coordinates, each variable its values, all with CF attributes of the geographic
// system; a named m without M values gets no variable.
TEST_F(FeatureExport, WithoutDimensionFieldsEachPointIsARecord) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<IFeatureClass> features =
      OpenPoints(source_, {u"t", u"n", u"label"}, u"lon", u"lat", u"time", {u"time", u"lat", u"lon"});
  ASSERT_TRUE(features);
  // The cell whose t is the fill is a point by its n, but the count is of t's cells: the
  // records are the first eleven points.
  std::vector<Point> points = PointsOf(features.get());
  ASSERT_EQ(points.size(), 12u);
  points.pop_back();
  ASSERT_EQ(Export(features.get(), {u"t", u"n", u"label"}, {u"x", u"y", u"z", u"m"}, {}), S_OK);
  EXPECT_EQ(Names(dim_fields_.get()), std::vector<std::string>{"FID"});

  const std::string header = Ncdump(out_);
  for (const char* line : {"RecordID = 11 ;", "double x(RecordID) ;", "double y(RecordID) ;", "double z(RecordID) ;",
                           "float t(RecordID) ;", "int n(RecordID) ;", "label_len = 3 ;",
                           "char label(RecordID, label_len) ;", ":Conventions = \"CF-1.0\" ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  EXPECT_EQ(header.find("double m("), std::string::npos) << "the shape has no M values";
  EXPECT_LT(header.find("double x("), header.find("float t("));

  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  Json xs = Json::array(), ys = Json::array(), zs = Json::array(), ts = Json::array(), ns = Json::array(),
       labels = Json::array();
  for (const Point& point : points) {
    xs.push_back(point.x);
    ys.push_back(point.y);
    zs.push_back(point.z);
    ts.push_back(Written(point.fields.at("t")));
    ns.push_back(static_cast<int>(Number(point.fields.at("n"))));
    labels.push_back(Text(point.fields.at("label")));
  }
  EXPECT_EQ(Variable(readers, "x").at("values"), xs);
  EXPECT_EQ(Variable(readers, "y").at("values"), ys);
  EXPECT_EQ(Variable(readers, "z").at("values"), zs);
  EXPECT_EQ(Variable(readers, "t").at("values"), ts);
  EXPECT_EQ(Variable(readers, "n").at("values"), ns);
  EXPECT_EQ(Variable(readers, "label").at("values"), labels);
  EXPECT_EQ(AttributeNamed(Variable(readers, "label"), "missing_value"), Json()) << "a text has none";
  EXPECT_EQ(AttributeNamed(Variable(readers, "label"), "coordinates"), "x y");
  EXPECT_EQ(AttributeNamed(Variable(readers, "x"), "standard_name"), "longitude");
  EXPECT_EQ(AttributeNamed(Variable(readers, "y"), "units"), "degrees_north");
  EXPECT_EQ(AttributeNamed(Variable(readers, "x"), "missing_value"), -9999.0);
  EXPECT_EQ(AttributeNamed(Variable(readers, "t"), "coordinates"), "x y");
  EXPECT_EQ(AttributeNamed(Variable(readers, "n"), "missing_value"), -9999);
  EXPECT_EQ(readers.at("gdal").at("arrays").at("x").at("values"), xs);
  EXPECT_EQ(readers.at("xarray").at("variables").at("t").at("dimensions"), Json::array({"RecordID"}));

  // The same arrays again: the object id given explicitly is a dimension of its twelve
  // distinct values, with its coordinate variable, and every point takes its record.
  ASSERT_EQ(workspace_->ExportFeatureClass(features.get(), var_fields_.get(), var_units_.get(), coord_names_.get(),
                                           coord_units_.get(), dim_fields_.get(), dim_units_.get()),
            S_OK);
  const Json again = ReadersOf(out_);
  ASSERT_TRUE(again.is_object());
  EXPECT_EQ(Variable(again, "RecordID").at("type"), "int32");
  EXPECT_EQ(Variable(again, "RecordID").at("values"), Json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  const std::vector<Point> all = PointsOf(features.get());
  Json every_x = Json::array();
  for (const Point& point : all) every_x.push_back(point.x);
  EXPECT_EQ(Variable(again, "x").at("values"), every_x);
}

// Dimension fields that do not complete a lon/lat pair make the cell layout: one value per
// combination of their distinct values, the last point of a cell in cursor order staying, with
// z and m where the shapes have them.
TEST_F(FeatureExport, DimensionFieldsLayThePointsOnCells) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<IFeatureClass> features =
      OpenPoints(source_, {u"t", u"n"}, u"lon", u"lat", u"lat", {u"time", u"lat", u"lon"}, u"time");
  ASSERT_TRUE(features);
  const std::vector<Point> points = PointsOf(features.get());
  ASSERT_EQ(Export(features.get(), {u"t"}, {u"px", u"py", u"pz", u"pm"}, {u"lon", u"time"}, {}, {u"", u"ignored"}),
            S_OK);
  const std::string header = Ncdump(out_);
  for (const char* line : {"lon = 3 ;", "time = 2 ;", "float lon(lon) ;", "double time(time) ;", "double px(lon, time) ;",
                           "double py(lon, time) ;", "double pz(lon, time) ;", "double pm(lon, time) ;",
                           "float t(lon, time) ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;

  // The expected cells: lon rank * 2 + time rank, the later point replacing the earlier.
  const std::vector<double> lons{100, 110, 120};
  Json px = Json::array({-9999.0, -9999.0, -9999.0, -9999.0, -9999.0, -9999.0});
  Json py = px, pz = px, pm = px, t = px;
  std::vector<double> times;
  for (const Point& point : points) {
    const double day = Number(point.fields.at("time"));
    if (std::find(times.begin(), times.end(), day) == times.end()) times.push_back(day);
  }
  std::sort(times.begin(), times.end());
  ASSERT_EQ(times.size(), 2u);
  for (const Point& point : points) {
    const size_t lon = static_cast<size_t>(std::find(lons.begin(), lons.end(), Number(point.fields.at("lon"))) - lons.begin());
    const size_t time =
        static_cast<size_t>(std::find(times.begin(), times.end(), Number(point.fields.at("time"))) - times.begin());
    px[lon * 2 + time] = point.x;
    py[lon * 2 + time] = point.y;
    pz[lon * 2 + time] = point.z;
    pm[lon * 2 + time] = point.m;
    t[lon * 2 + time] = Written(point.fields.at("t"));
  }
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(Variable(readers, "px").at("values"), px);
  EXPECT_EQ(Variable(readers, "py").at("values"), py);
  EXPECT_EQ(Variable(readers, "pz").at("values"), pz);
  EXPECT_EQ(Variable(readers, "pm").at("values"), pm);
  EXPECT_EQ(pz[0], 20.0) << "z is the point's lat";
  EXPECT_EQ(Variable(readers, "t").at("values"), t);
  EXPECT_EQ(py[0], 20.0) << "the point at lat 20 comes after the one at lat 10";
  EXPECT_EQ(Variable(readers, "lon").at("values"), Json::array({100.0, 110.0, 120.0}));
  EXPECT_EQ(AttributeNamed(Variable(readers, "time"), "units"), "days since 1899-12-30")
      << "a date dimension's units are fixed";
  EXPECT_EQ(Variable(readers, "time").at("values"), Json::array({times[0], times[1]}));
  EXPECT_EQ(AttributeNamed(Variable(readers, "t"), "coordinates"), "px py");
  EXPECT_EQ(readers.at("xarray").at("variables").at("time").at("values"),
            Json::array({"2000-01-01T00:00:00", "2000-01-02T12:00:00"}));
}

// With two record dimensions a text variable lies over both and its length dimension, slot k
// holding cell k.
TEST_F(FeatureExport, TextOnTwoDimensionFieldsHoldsEachCellsText) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<IFeatureClass> features =
      OpenPoints(source_, {u"t", u"label"}, u"lon", u"lat", u"", {u"time", u"lat", u"lon"});
  ASSERT_TRUE(features);
  ASSERT_EQ(Export(features.get(), {u"label"}, {u"px", u"py"}, {u"lon", u"time"}), S_OK);
  const std::string header = Ncdump(out_);
  for (const char* line : {"label_len = 3 ;", "char label(lon, time, label_len) ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(Variable(readers, "label").at("values"), Json::array({"ab", "ab", "cde", "cde", "f", "f"}));
  EXPECT_EQ(readers.at("gdal").at("arrays").at("label").at("dimensions"), Json::array({"lon", "time", "label_len"}));
}

// lon and lat dimension fields under a geographic system write no geometry: their coordinate
// variables already place the values.
TEST_F(FeatureExport, LonAndLatDimensionsOfAGeographicSystemWriteNoGeometry) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<IFeatureClass> features = Points();
  ASSERT_TRUE(features);
  ASSERT_EQ(Export(features.get(), {u"n"}, {u"gx", u"gy", u"gz"}, {u"LAT", u"lon"}), S_OK);
  const Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  const Json& variables = readers.at("netcdf4").at("variables");
  for (const char* name : {"gx", "gy", "gz"}) EXPECT_FALSE(variables.contains(name)) << name;
  EXPECT_EQ(Variable(readers, "LAT").at("values"), Json::array({10.0, 20.0}));
  // Each (lat, lon) cell keeps the second time's n.
  EXPECT_EQ(Variable(readers, "n").at("values"), Json::array({7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Variable(readers, "n").at("dimensions"), Json::array({"LAT", "lon"}));
}

// What ends an export, and what the file holds afterwards.
TEST_F(FeatureExport, RefusalsAndFailures) {
  const ComPtr<IFeatureClass> features = Points();
  ASSERT_TRUE(features);
  ComPtr<IStringArray> a = Strings({});
  for (int null_at = 0; null_at < 7; ++null_at) {  // the feature class, then the six arrays
    IStringArray* arrays[6];
    for (int i = 0; i < 6; ++i) arrays[i] = null_at == i + 1 ? nullptr : a.get();
    EXPECT_EQ(workspace_->ExportFeatureClass(null_at == 0 ? nullptr : features.get(), arrays[0], arrays[1], arrays[2],
                                             arrays[3], arrays[4], arrays[5]),
              E_FAIL)
        << "null argument " << null_at;
  }
  const ComPtr<ITable> table = SourceTable({{u"V", platform::kFieldTypeDouble}}, {});
  EXPECT_EQ(Export(table.get(), {u"V"}, {u"x", u"y"}, {}), E_FAIL) << "a table is no feature class";
  EXPECT_FALSE(fs::exists(out_)) << "nothing is created for a refused argument";

  struct Case {
    const char* label;
    std::vector<std::u16string> vars, coords, dims;
    std::vector<std::string> held;  // in the file afterwards
  };
  const Case cases[] = {
      {"a variable field that is also a dimension field", {u"n"}, {u"x", u"y"}, {u"n"}, {"n"}},
      {"a geometry name that a dimension's variable has", {u"t"}, {u"time", u"y"}, {u"time"}, {"time"}},
      {"a variable field the class does not have", {u"nothing"}, {u"x", u"y"}, {}, {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Export(features.get(), c.vars, c.coords, c.dims), E_FAIL);
    const std::string header = Ncdump(out_);
    for (const std::string& name : c.held) EXPECT_NE(header.find(" " + name + "("), std::string::npos) << header;
  }

  // A text dimension field ends the export before its dimension.
  const ComPtr<IFeatureClass> labelled =
      OpenPoints(source_, {u"t", u"label"}, u"lon", u"lat", u"", {u"time", u"lat", u"lon"});
  ASSERT_TRUE(labelled);
  EXPECT_EQ(Export(labelled.get(), {u"t"}, {u"x", u"y"}, {u"time", u"label"}), E_FAIL);
  const std::string header = Ncdump(out_);
  EXPECT_NE(header.find("time = 2 ;"), std::string::npos) << header;
  EXPECT_EQ(header.find("label"), std::string::npos) << header;
}

// Counts beyond 32 bits, searches that fail and a cancel in the second variable field end the
// export; the file keeps what came before.
TEST_F(FeatureExport, CountsSearchesAndCancelsEndTheExport) {
  const ComPtr<IFeatureClass> features = Points(u"");
  ASSERT_TRUE(features);
  struct Case {
    const char* label;
    LONGLONG count;
    int searches;
    HRESULT result;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"a feature count of 2^31", 2147483648LL, -1, static_cast<HRESULT>(0x80040959), {":Source_Software"},
       {"dimensions:"}},
      {"the search of the dimension field fails", -1, 0, E_FAIL, {":Source_Software"}, {"time"}},
      {"the search of the geometry fails", -1, 1, E_FAIL, {"double time(time) ;"}, {" x("}},
      {"the search of the first variable field fails", -1, 2, E_FAIL, {"double x(time) ;"}, {" t("}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXOConversionLog::ClearEntries();
    const ComPtr<IFeatureClass> hooked = platform::MakeObject<IFeatureClass, HookedFeatures>(features, Hooks{c.count, c.searches});
    EXPECT_EQ(Export(hooked.get(), {u"t", u"n"}, {u"x", u"y"}, {u"time"}), c.result);
    const std::vector<std::u16string> logged =
        c.count > 0 ? std::vector<std::u16string>{u"count 2147483648"} : std::vector<std::u16string>{};
    EXPECT_EQ(VEXOConversionLog::Entries(), logged);
    const std::string header = Ncdump(out_);
    for (const std::string& text : c.present) EXPECT_NE(header.find(text), std::string::npos) << text << "\n" << header;
    for (const std::string& text : c.absent) EXPECT_EQ(header.find(text), std::string::npos) << text << "\n" << header;
  }

  // Twelve points: twelve continue queries place the geometry, twelve read t, and the third of
  // n cancels.
  ASSERT_EQ(PointsOf(features.get()).size(), 12u);
  const ComPtr<IUnknown> tracker = CancelAfterQueries(workspace_.get(), 12 + 12 + 2);
  EXPECT_EQ(Export(features.get(), {u"t", u"n"}, {u"x", u"y"}, {u"time"}), E_FAIL);
  const std::string header = Ncdump(out_);
  EXPECT_NE(header.find("float t(time) ;"), std::string::npos) << header;
  EXPECT_EQ(header.find(" n("), std::string::npos) << header;
}

// The defaulted record dimension's id set is read by nothing: an id beyond 32 bits is logged and
// its collection fails, yet the file holds what it holds with the ids as they were.
TEST_F(FeatureExport, AnObjectIdBeyond32BitsIsLoggedAndTheRecordsStillLieOnRecordId) {
  const ComPtr<IFeatureClass> features = Points();
  ASSERT_TRUE(features);
  ASSERT_EQ(Export(features.get(), {u"t"}, {u"x", u"y"}, {}), S_OK);
  const std::string plain = Ncdump(out_, "");
  VEXOConversionLog::ClearEntries();
  // The first id, 1, becomes 2^31.
  const ComPtr<IFeatureClass> moved =
      platform::MakeObject<IFeatureClass, HookedFeatures>(features, Hooks{-1, -1, false, false, (1LL << 31) - 1});
  ASSERT_EQ(Export(moved.get(), {u"t"}, {u"x", u"y"}, {}), S_OK);
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"OID 2147483648"});
  const std::string dump = Ncdump(out_, "");
  EXPECT_NE(dump.find("RecordID = 11 ;"), std::string::npos) << dump;
  EXPECT_EQ(dump, plain);
}

// Features without a shape: in the record-number layout each keeps its record at the no-data
// value, the next feature taking the next record; in the cell layout it places nothing. Without
// a spatial reference the variables carry missing_value only.
TEST_F(FeatureExport, FeaturesWithoutAShapeAndAClassWithoutAReference) {
  NIMBARA_REQUIRE_RECORD_READERS();
  const ComPtr<IFeatureClass> features = Points(u"");
  ASSERT_TRUE(features);
  const std::vector<Point> points = PointsOf(features.get());
  const ComPtr<IFeatureClass> hooked =
      platform::MakeObject<IFeatureClass, HookedFeatures>(features, Hooks{-1, -1, true, true});
  ASSERT_EQ(Export(hooked.get(), {u"n"}, {u"x", u"y"}, {}), S_OK);
  Json xs = Json::array(), ns = Json::array();
  for (size_t k = 0; k < 11; ++k) {
    const bool even = static_cast<LONG>(Number(points[k].fields.at("FID"))) % 2 == 0;
    xs.push_back(even ? -9999.0 : points[k].x);
    ns.push_back(Number(points[k].fields.at("n")));
  }
  Json readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(Variable(readers, "x").at("values"), xs);
  EXPECT_EQ(Variable(readers, "n").at("values"), ns) << "the fields keep every record";
  const Json only_missing = Json::array({Json::array({"missing_value", "float64", -9999.0})});
  EXPECT_EQ(Variable(readers, "x").at("attributes"), only_missing);
  EXPECT_EQ(Variable(readers, "n").at("attributes"), Json::array({Json::array({"missing_value", "int32", -9999})}));

  // On cells of lon, the last point of each lon with a shape stays.
  ASSERT_EQ(Export(hooked.get(), {u"n"}, {u"x", u"y"}, {u"lon"}), S_OK);
  Json cells = Json::array({-9999.0, -9999.0, -9999.0});
  const std::vector<double> lons{100, 110, 120};
  for (const Point& point : points) {
    if (static_cast<LONG>(Number(point.fields.at("FID"))) % 2 == 0) continue;
    cells[static_cast<size_t>(std::find(lons.begin(), lons.end(), Number(point.fields.at("lon"))) - lons.begin())] =
        point.x;
  }
  readers = ReadersOf(out_);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(Variable(readers, "x").at("values"), cells);
  EXPECT_EQ(Variable(readers, "lon").at("attributes"), Json::array({Json::array({"missing_value", "float32", -9999.0})}));
}

// Three dimension fields of 1291 values each make 1291^3 cells, just beyond 2^31 - 1: the cell
// layout's geometry is logged and refused before its buffers are made.
TEST_F(FeatureExport, AGeometryBeyondTwoToThe31CellsIsLoggedAndRefusedBeforeItIsAllocated) {
  std::string values;
  for (int i = 0; i < 1291; ++i) values += (i ? ", " : "") + std::to_string(i);
  std::string cdl = "netcdf big {\ndimensions: n = 1291 ;\nvariables:\n  double x(n) ; double y(n) ;\n"
                    "  int a(n) ; int b(n) ; int v(n) ;\ndata:\n";
  for (const char* name : {"x", "y", "a", "b", "v"}) cdl += std::string("  ") + name + " = " + values + " ;\n";
  Ncgen(cdl + "}\n", dir_ / "big.nc");
  const OpenedFile big = OpenThroughFactory(dir_ / "big.nc");
  ASSERT_TRUE(big.workspace);
  const ComPtr<IFeatureClass> features = OpenPoints(big, {u"a", u"b", u"v"}, u"x", u"y", u"", {u"n"});
  ASSERT_TRUE(features);
  VEXOConversionLog::ClearEntries();
  EXPECT_EQ(Export(features.get(), {}, {u"px", u"py"}, {u"a", u"b", u"v"}), E_FAIL);
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"count 2151685171"});
  const std::string header = Ncdump(out_);
  for (const char* line : {"a = 1291 ;", "b = 1291 ;", "v = 1291 ;", "int v(v) ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  EXPECT_EQ(header.find(" px("), std::string::npos) << header;
}

// A cancel while the geometry is written leaves the dimensions and their variables only.
TEST_F(FeatureExport, ACancelDuringTheGeometryLeavesTheDimensions) {
  const ComPtr<IFeatureClass> features = Points();
  ASSERT_TRUE(features);
  PointsOf(features.get());  // the view's build asks no tracker of the export's workspace
  const ComPtr<IUnknown> tracker = CancelAfterQueries(workspace_.get(), 1);
  EXPECT_EQ(Export(features.get(), {u"t"}, {u"x", u"y"}, {u"time"}), E_FAIL);
  const std::string header = Ncdump(out_);
  EXPECT_NE(header.find("double time(time) ;"), std::string::npos) << header;
  EXPECT_EQ(header.find(" x("), std::string::npos) << header;
  EXPECT_EQ(header.find(" t("), std::string::npos) << header;
}

// Transverse Mercator points: the grid mapping's CF attributes, read by pyproj's CRS.from_cf,
// project like the source's own projection text.
constexpr char kProjectedCdl[] = R"(netcdf q {
dimensions:
  y = 2 ; x = 3 ;
variables:
  double x(x) ; x:units = "m" ; x:standard_name = "projection_x_coordinate" ;
  double y(y) ; y:units = "m" ; y:standard_name = "projection_y_coordinate" ;
  int transverse_mercator ;
    transverse_mercator:grid_mapping_name = "transverse_mercator" ;
    transverse_mercator:meters_per_unit = 1. ;
    transverse_mercator:longitude_of_central_meridian = 9. ;
    transverse_mercator:scale_factor_at_central_meridian = 0.9996 ;
    transverse_mercator:false_easting = 100. ;
  float v(y, x) ; v:grid_mapping = "transverse_mercator" ;
data:
  x = 500000, 510000, 520000 ;
  y = 5000000, 5010000 ;
  v = 1, 2, 3, 4, 5, 6 ;
}
)";

// Prints the largest distance between the projections of a grid of points around (9, 45) by
// the CRS of the grid-mapping variable of argv[2] and by the CRS of the text in file argv[3].
constexpr char kCrsCompare[] = R"(
import sys, netCDF4, numpy, pyproj
ds = netCDF4.Dataset(sys.argv[1])
mapping = ds[ds[sys.argv[2]].getncattr('grid_mapping')]
def plain(v): return v.item() if isinstance(v, numpy.generic) else v
from_cf = pyproj.CRS.from_cf({a: plain(mapping.getncattr(a)) for a in mapping.ncattrs()})
source = pyproj.CRS(open(sys.argv[3]).read())
fa = pyproj.Transformer.from_crs(source.geodetic_crs, from_cf, always_xy=True)
fb = pyproj.Transformer.from_crs(source.geodetic_crs, source, always_xy=True)
worst = 0.0
for lon in range(5, 14, 2):
  for lat in range(41, 50, 2):
    xa, ya = fa.transform(lon, lat); xb, yb = fb.transform(lon, lat)
    worst = max(worst, ((xa - xb) ** 2 + (ya - yb) ** 2) ** 0.5)
print(worst)
)";

TEST(FeatureExportProjected, TheGridMappingProjectsLikeTheSourcesSystem) {
  NIMBARA_REQUIRE_RECORD_READERS();
  NIMBARA_REQUIRE_PYTHON_MODULE("pyproj");
  RegisterModule();
  TempDir dir;
  Ncgen(kProjectedCdl, dir / "q.nc");
  const OpenedFile source = OpenThroughFactory(dir / "q.nc");
  ASSERT_TRUE(source.workspace);
  const ComPtr<IFeatureClass> opened = OpenPoints(source, {u"v"}, u"x", u"y", u"", {u"y", u"x"});
  ASSERT_TRUE(opened);
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(opened.As<IGeoDataset>()->get_SpatialReference(reference.put()), S_OK);
  ASSERT_TRUE(reference.As<IProjectedCoordinateSystem>()) << "the grid mapping makes a projected system";
  qm::BString text;
  ASSERT_EQ(reference.As<IProjectionTextExport>()->ExportToText(text.put(), nullptr), S_OK);

  const fs::path out = dir / "out.nc";
  const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
  const ComPtr<IStringArray> vars = Strings({u"v"}), none = Strings({}), coords = Strings({u"east", u"north"});
  const ComPtr<IStringArray> dims = Strings({}), dim_units = Strings({});
  ASSERT_EQ(workspace->ExportFeatureClass(opened.get(), vars.get(), none.get(), coords.get(), none.get(), dims.get(),
                                          dim_units.get()),
            S_OK);
  const std::string header = Ncdump(out);
  for (const char* line : {"double east(RecordID) ;", "east:standard_name = \"projection_x_coordinate\" ;",
                           "east:grid_mapping = \"transverse_mercator\" ;", "v:coordinates = \"east north\" ;",
                           "v:grid_mapping = \"transverse_mercator\" ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  const Json readers = ReadersOf(out);
  ASSERT_TRUE(readers.is_object());
  EXPECT_EQ(readers.at("netcdf4").at("variables").at("east").at("values"),
            Json::array({500000.0, 510000.0, 520000.0, 500000.0, 510000.0, 520000.0}));
  EXPECT_EQ(readers.at("netcdf4").at("variables").at("north").at("values"),
            Json::array({5000000.0, 5000000.0, 5000000.0, 5010000.0, 5010000.0, 5010000.0}));

  const fs::path script = dir / "compare.py", wkt = dir / "source.txt";
  std::ofstream(script) << kCrsCompare;
  std::ofstream(wkt) << qm::Utf16ToUtf8(text.view());
  int code = -1;
  const std::string worst = RunCommand(Python3() + " " + ShellQuote(script.string()) + " " + ShellQuote(out.string()) +
                                           " v " + ShellQuote(wkt.string()) + " 2>&1",
                                       &code);
  ASSERT_EQ(code, 0) << worst;
  EXPECT_LT(std::stod(worst), 0.001) << "metres apart";

  // x and y dimension fields of a projected system write no geometry; the data still name it.
  const ComPtr<IStringArray> xy = Strings({u"x", u"y"}), xy_units = Strings({u"", u""});
  ASSERT_EQ(workspace->ExportFeatureClass(opened.get(), vars.get(), none.get(), coords.get(), none.get(), xy.get(),
                                          xy_units.get()),
            S_OK);
  const std::string on_axes = Ncdump(out);
  EXPECT_EQ(on_axes.find("east("), std::string::npos) << on_axes;
  EXPECT_NE(on_axes.find("float v(x, y) ;"), std::string::npos) << on_axes;
  EXPECT_NE(on_axes.find("v:coordinates = \"east north\" ;"), std::string::npos) << on_axes;
}

// Dimension fields lon and lat under a projected system are the axes: x over lon and y over lat
// hold their distinct values ascending, and the data lie on (lon, lat).
TEST(FeatureExportProjected, LonAndLatDimensionsOfAProjectedSystemCarryTheCoordinates) {
  NIMBARA_REQUIRE_RECORD_READERS();
  RegisterModule();
  TempDir dir;
  OpenedFile source;
  const ComPtr<IFeatureClass> features = PointsOfCdl(R"(netcdf r {
dimensions: lat = 2 ; lon = 3 ;
variables:
  double lon(lon) ; lon:units = "m" ; lon:standard_name = "projection_x_coordinate" ;
  double lat(lat) ; lat:units = "m" ; lat:standard_name = "projection_y_coordinate" ;
  int transverse_mercator ;
    transverse_mercator:grid_mapping_name = "transverse_mercator" ;
    transverse_mercator:longitude_of_central_meridian = 9. ;
    transverse_mercator:scale_factor_at_central_meridian = 0.9996 ;
  float v(lat, lon) ; v:grid_mapping = "transverse_mercator" ;
data: lon = 520000, 500000, 510000 ; lat = 5010000, 5000000 ; v = 1, 2, 3, 4, 5, 6 ;
}
)",
                                                     dir / "r.nc", u"lon", u"lat", u"", {u"lat", u"lon"}, source);
  ASSERT_TRUE(features);
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(QueryAs<IGeoDataset>(features.get())->get_SpatialReference(reference.put()), S_OK);
  ASSERT_TRUE(reference.As<IProjectedCoordinateSystem>());

  const fs::path out = dir / "out.nc";
  const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
  ASSERT_EQ(ExportV(workspace.get(), features.get(), {u"east", u"north"}, {u"lon", u"lat"}), S_OK);
  const std::string header = Ncdump(out);
  for (const char* line : {"double lon(lon) ;", "double east(lon) ;", "double north(lat) ;", "float v(lon, lat) ;",
                           "east:standard_name = \"projection_x_coordinate\" ;", "v:coordinates = \"east north\" ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  const Json readers = ReadersOf(out);
  ASSERT_TRUE(readers.is_object());
  const Json& variables = readers.at("netcdf4").at("variables");
  EXPECT_EQ(variables.at("east").at("values"), Json::array({500000.0, 510000.0, 520000.0}));
  EXPECT_EQ(variables.at("north").at("values"), Json::array({5000000.0, 5010000.0}));
  EXPECT_EQ(variables.at("v").at("values"), Json::array({5.0, 2.0, 6.0, 3.0, 4.0, 1.0}));
}

// Dimension fields x and y under a geographic system are the axes: lon over x and lat over y
// hold their distinct values ascending, no z or m however named, and the data lie on (x, y).
// A geometry name that a dimension's variable already has ends the export.
TEST(FeatureExportAxes, XAndYDimensionsOfAGeographicSystemCarryTheCoordinates) {
  NIMBARA_REQUIRE_RECORD_READERS();
  RegisterModule();
  TempDir dir;
  OpenedFile source;
  const ComPtr<IFeatureClass> features = PointsOfCdl(R"(netcdf g {
dimensions: y = 2 ; x = 3 ;
variables:
  double x(x) ; x:units = "degrees_east" ;
  double y(y) ; y:units = "degrees_north" ;
  float v(y, x) ;
data: x = 30, 10, 20 ; y = 5, -5 ; v = 1, 2, 3, 4, 5, 6 ;
}
)",
                                                     dir / "g.nc", u"x", u"y", u"y", {u"y", u"x"}, source);
  ASSERT_TRUE(features);
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(QueryAs<IGeoDataset>(features.get())->get_SpatialReference(reference.put()), S_OK);
  ASSERT_TRUE(reference.As<IGeographicCoordinateSystem>());

  const fs::path out = dir / "out.nc";
  const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
  ASSERT_EQ(ExportV(workspace.get(), features.get(), {u"lon", u"lat", u"height"}, {u"X", u"y"}), S_OK);
  const std::string header = Ncdump(out);
  for (const char* line : {"double X(X) ;", "double lon(X) ;", "double lat(y) ;", "float v(X, y) ;",
                           "lon:standard_name = \"longitude\" ;", "lat:units = \"degrees_north\" ;",
                           "v:coordinates = \"lon lat\" ;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  EXPECT_EQ(header.find("height"), std::string::npos) << "no z in an axis layout";
  const Json readers = ReadersOf(out);
  ASSERT_TRUE(readers.is_object());
  const Json& variables = readers.at("netcdf4").at("variables");
  EXPECT_EQ(variables.at("lon").at("values"), Json::array({10.0, 20.0, 30.0}));
  EXPECT_EQ(variables.at("lat").at("values"), Json::array({-5.0, 5.0}));
  EXPECT_EQ(variables.at("v").at("values"), Json::array({5.0, 2.0, 6.0, 3.0, 4.0, 1.0}));

  EXPECT_EQ(ExportV(workspace.get(), features.get(), {u"x", u"lat"}, {u"x", u"y"}), E_FAIL)
      << "x is the dimension's own variable";
  EXPECT_EQ(Ncdump(out).find(" v("), std::string::npos);
}

// Feature views of real files exported on RecordID: record k holds the view's k-th point and
// its fields, as the module reads them.
TEST(FeatureRoundTrip, RealFilesComeBackAsTheViewReadsThem) {
  NIMBARA_REQUIRE_RECORD_READERS();
  NIMBARA_REQUIRE_TESTDATA(folder, "");
  RegisterModule();
  const struct {
    const char* cdl;
    std::u16string variable, x, y;
    std::vector<std::u16string> rows;
    std::pair<std::u16string, LONG> selection;
  } cases[] = {
      {"cdl/example_good.cdl", u"P", u"lon", u"lat", {u"lat", u"lon"}, {u"frtime", 1}},
      {"cdl/tst_bug321.cdl", u"pr", u"lon", u"lat", {u"lat", u"lon"}, {u"time", 1}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cdl);
    const fs::path nc = dir / "source.nc", out = dir / "out.nc";
    NcgenFile(TestDataFile(c.cdl), nc);
    const OpenedFile file = OpenThroughFactory(nc);
    ASSERT_TRUE(file.workspace);
    const ComPtr<IFeatureClass> features = OpenPoints(file, {c.variable}, c.x, c.y, u"", c.rows, u"", {c.selection});
    ASSERT_TRUE(features);
    const std::vector<Point> points = PointsOf(features.get());
    ASSERT_FALSE(points.empty());
    std::vector<std::u16string> fields = c.rows;
    fields.push_back(c.variable);
    const ComPtr<INetCDFWorkspaceImpl> workspace = ExportWorkspace(out);
    const ComPtr<IStringArray> vars = Strings(fields), none = Strings({}), coords = Strings({u"px", u"py"});
    const ComPtr<IStringArray> dims = Strings({}), dim_units = Strings({});
    ASSERT_EQ(workspace->ExportFeatureClass(features.get(), vars.get(), none.get(), coords.get(), none.get(),
                                            dims.get(), dim_units.get()),
              S_OK);
    const Json readers = ReadersOf(out);
    ASSERT_TRUE(readers.is_object());
    const Json& variables = readers.at("netcdf4").at("variables");
    const size_t records = variables.at("px").at("values").size();
    ASSERT_GT(records, 0u);
    for (size_t k = 0; k < records; ++k) {
      SCOPED_TRACE(k);
      if (k >= points.size()) {
        EXPECT_EQ(variables.at("px").at("values").at(k), -9999.0) << "a record beyond the points";
        continue;
      }
      const Point& point = points[k];
      EXPECT_EQ(variables.at("px").at("values").at(k), point.x);
      EXPECT_EQ(variables.at("py").at("values").at(k), point.y);
      for (const std::u16string& field : fields) {
        const std::string name = qm::Utf16ToUtf8(field);
        // The file holds the field in its own type: a float's double is the float's value.
        const qm::Variant& value = point.fields.at(name);
        const double expected = value.vt == VT_R4 ? static_cast<double>(value.fltVal) : Written(value);
        EXPECT_EQ(variables.at(name).at("values").at(k), expected) << name;
      }
    }
  }
}

}  // namespace
