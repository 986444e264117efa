// The streams of the three names: the committed golden streams (loaded to their stated members,
// saved again byte for byte, decoded alike by an independent reader written from the format
// document), round trips of filled and empty names, the document-version table, what Load keeps
// and drops, and hostile streams (cut, lying counts, foreign classes, failing reads and writes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "com/stream.h"
#include "host/geometry.h"
#include "host/persist.h"
#include "host/statistics.h"
#include "qmbase/stream.h"
#include "raster/raster_fixture.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;
using Bytes = std::vector<uint8_t>;
using nlohmann::json;

// The kind picks the class to create, the interfaces the helpers query and the record layout of a
// hand-made stream. The switches on it treat kTable as their default branch, so a fourth kind
// would pass for a table until each switch and if chain is extended.
enum class Kind { kFeatureClass, kRaster, kTable };

// The words are the kind prefixes the reference decoder is given on its command line, so they must
// stay in step with its script; they also label the traces.
const char* KindText(Kind kind) {
  switch (kind) {
    case Kind::kFeatureClass:
      return "feature_class";
    case Kind::kRaster:
      return "raster";
    default:
      return "table";
  }
}

CLSID ClassOf(Kind kind) {
  switch (kind) {
    case Kind::kFeatureClass:
      return CLSID_NetCDFFeatureClassName;
    case Kind::kRaster:
      return CLSID_NetCDFRasterDatasetName;
    default:
      return CLSID_NetCDFTableName;
  }
}

fs::path SourceDir() {
  // An unset variable gives an empty path, so the golden files are then looked for relative to the
  // working directory. The null check is needed because a path cannot be built from a null
  // pointer.
  const char* source = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  return fs::path(source ? source : "");
}

// A file that does not open is reported without ending the test, and the result is then empty. The
// binary mode matters because the bytes are compared one by one.
Bytes Golden(const std::string& file) {
  std::ifstream in(SourceDir() / "views" / "golden" / file, std::ios::binary);
  EXPECT_TRUE(in) << "golden stream " << file;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

ComPtr<IUnknown> NewName(Kind kind) {
  ComPtr<IUnknown> name;
  EXPECT_EQ(qm::QmCreateInstance(ClassOf(kind), name.put()), S_OK);
  return name;
}

ComPtr<IStream> Stream(Bytes bytes = {}, platform::MemoryStreamOptions options = {}) {
  return platform::CreateMemoryStream(std::move(bytes), options);
}

// Returns Load's own code unchecked, so that the hostile tests can compare it. The temporary
// stream lives until the full expression ends, which is after Load has returned.
HRESULT LoadInto(IUnknown* name, const Bytes& bytes, platform::MemoryStreamOptions options = {}) {
  return QueryAs<IPersistStream>(name)->Load(Stream(bytes, options).get());
}

// For streams that must load: the code is checked here, and the caller gets a name created just
// for it, with no members left from an earlier load.
ComPtr<IUnknown> Loaded(Kind kind, const Bytes& bytes) {
  auto name = NewName(kind);
  EXPECT_EQ(LoadInto(name.get(), bytes), S_OK);
  return name;
}

// The document version travels as an option of the memory stream, not as an argument of Save.
// Without one the option stays unset, which is a different case from any number. The bytes are
// copied out after Save has returned.
Bytes Saved(IUnknown* name, std::optional<LONG> document_version = std::nullopt) {
  platform::MemoryStreamOptions options;
  options.document_version = document_version;
  auto stream = Stream({}, options);
  EXPECT_EQ(QueryAs<IPersistStream>(name)->Save(stream.get(), TRUE), S_OK);
  return platform::MemoryStreamBytes(stream.get());
}

// ---- the fields of a name, in the reference decoder's form -----------------------------------

json Units(std::u16string_view text) {
  // Texts are compared as lists of UTF-16 code units, because a JSON string is UTF-8 and cannot
  // hold an unpaired surrogate. "Aé" gives [65, 233], and the clef 𝄞 gives its pair [55348,
  // 56606]. Starting from json::array() makes an empty text [] and not null.
  json units = json::array();
  for (char16_t unit : text) units.push_back(static_cast<int>(unit));
  return units;
}

// Takes the getter as a member pointer, so one helper serves all text members of all the
// interfaces. The interface found by QueryAs is held by a temporary that lives through the call.
template <class I>
json Text(IUnknown* object, HRESULT (I::*get)(BSTR*)) {
  qm::BString text;
  EXPECT_EQ((QueryAs<I>(object).get()->*get)(text.put()), S_OK);
  return Units(text.view());
}

// A missing array gives null and an array without entries gives []. The expected fields rely on
// the difference: an empty name has null variables but [] selections.
json List(IStringArray* list) {
  if (list == nullptr) return nullptr;
  json out = json::array();
  LONG count = 0;
  list->get_Count(&count);
  for (LONG i = 0; i < count; ++i) {
    qm::BString item;
    list->get_Element(i, item.put());
    out.push_back(Units(item.view()));
  }
  return out;
}

// Joins the two parallel arrays into [name, index] pairs, in the order the view lists them. A null
// names array has size 0 as JSON, so it gives [] here and not null.
json SelectionsOf(IUnknown* name) {
  const auto view = QueryAs<IMDDatasetView>(name);
  ComPtr<IStringArray> names;
  ComPtr<ILongArray> indices;
  EXPECT_EQ(view->GetSelectedDimensionNames(names.put()), S_OK);
  EXPECT_EQ(view->GetSelectedIndices(indices.put()), S_OK);
  const json n = List(names.get());
  const std::vector<LONG> i = Longs(indices.get());
  json out = json::array();
  // The loop stops at the shorter list, so arrays of unequal length would show up as missing pairs
  // in the comparison and not as a read past the end.
  for (size_t k = 0; k < n.size() && k < i.size(); ++k) out.push_back({n[k], i[k]});
  return out;
}

// Brings a GUID into the decoder's spelling by cutting the first and last character, the braces,
// and lowering the letters: "{6B3C...4C61}" becomes "6b3c...4c61". The cast to unsigned char is
// needed because tolower is undefined for negative values.
std::string GuidText(const GUID& id) {
  std::string text = qm::Utf16ToUtf8(GuidToText(id));
  text = text.substr(1, text.size() - 2);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Answers null when the name has no workspace name, as an empty name does. Otherwise the result
// has the same keys as GoldenWorkspace, since the two are compared as whole objects.
json WorkspaceOf(IUnknown* name) {
  ComPtr<IWorkspaceName> workspace;
  EXPECT_EQ(QueryAs<IDatasetName>(name)->get_WorkspaceName(workspace.put()), S_OK);
  if (!workspace) return nullptr;
  json out;
  out["path"] = Text<IWorkspaceName>(workspace.get(), &IWorkspaceName::get_PathName);
  out["browse"] = Text<IWorkspaceName>(workspace.get(), &IWorkspaceName::get_BrowseName);
  out["name_string"] = Text<IName>(workspace.get(), &IName::get_NameString);
  LONG type = 0;
  workspace->get_Type(&type);
  out["type"] = type;
  ComPtr<IPropertySet> properties;
  workspace->get_ConnectionProperties(properties.put());
  if (properties) {
    qm::Variant names, values;
    EXPECT_EQ(properties->GetAllProperties(&names, &values), S_OK);
    json props = json::array();
    // GetAllProperties answers two parallel safe arrays, whose data is read here as plain VARIANT
    // elements. The bound of the names array counts for both.
    const auto* n = static_cast<const VARIANT*>(names.parray->pvData);
    const auto* v = static_cast<const VARIANT*>(values.parray->pvData);
    for (ULONG i = 0; i < names.parray->rgsabound[0].cElements; ++i) {
      EXPECT_EQ(v[i].vt, VT_BSTR) << "the goldens' properties are texts";
      // Each property becomes a triple of name, variant type and value, so a value that came back
      // with the right text under another type would still be noticed.
      props.push_back({Units(BstrView(n[i].bstrVal)), v[i].vt, Units(BstrView(v[i].bstrVal))});
    }
    out["properties"] = props;
  } else {
    out["properties"] = nullptr;
  }
  ComPtr<IWorkspaceFactory> factory;
  workspace->get_WorkspaceFactory(factory.put());
  // Without a factory the class stays GUID_NULL, which is written as a text of zeros; the key is
  // present either way.
  CLSID factory_class = GUID_NULL;
  if (factory) QueryAs<IPersist>(factory.get())->GetClassID(&factory_class);
  out["factory"] = GuidText(factory_class);
  return out;
}

/// Every persisted member of a name as its getters answer.
json Fields(Kind kind, IUnknown* name) {
  // The keys and shapes are those of the decoder's output without its version, since whole objects
  // are compared: a key added here must also be added to the golden rows and to the decoder.
  json f;
  f["view_name"] = Text<IDatasetName>(name, &IDatasetName::get_Name);
  qm::BString name_string;
  EXPECT_EQ(QueryAs<IName>(name)->get_NameString(name_string.put()), S_OK);
  f["name_string"] = Units(name_string.view());
  f["category"] = Text<IDatasetName>(name, &IDatasetName::get_Category);
  f["workspace"] = WorkspaceOf(name);
  f["selections"] = SelectionsOf(name);
  // From here on the members differ by kind. Feature classes and tables have variable and row
  // dimension arrays, while a raster holds its variable as one text and has a band dimension.
  if (kind == Kind::kFeatureClass) {
    f["shape_field"] = Text<IFeatureClassName>(name, &IFeatureClassName::get_ShapeFieldName);
    LONG a = 0, b = 0;
    QueryAs<IFeatureClassName>(name)->get_FeatureType(&a);
    QueryAs<IFeatureClassName>(name)->get_ShapeType(&b);
    // The feature type comes first and the shape type second; swapping them would go unnoticed in
    // the goldens, where both are 1.
    f["codes"] = {a, b};
    ComPtr<IStringArray> variables, rows;
    QueryAs<IMDFeatureClassView>(name)->get_Variables(variables.put());
    QueryAs<IMDFeatureClassView>(name)->get_RowDimensions(rows.put());
    f["variables"] = List(variables.get());
    f["rows"] = List(rows.get());
    f["x"] = Text<IMDFeatureClassView>(name, &IMDFeatureClassView::get_XName);
    f["y"] = Text<IMDFeatureClassView>(name, &IMDFeatureClassView::get_YName);
    f["z"] = Text<IMDFeatureClassView>(name, &IMDFeatureClassView::get_ZName);
    f["m"] = Text<IMDFeatureClassView>(name, &IMDFeatureClassView::get_MName);
  } else if (kind == Kind::kRaster) {
    f["impl"] = Text<IRasterDatasetNameImpl>(name, &IRasterDatasetNameImpl::get_NameImplText);
    f["variable_text"] = Text<IMDRasterDatasetViewImpl>(name, &IMDRasterDatasetViewImpl::get_VariableText);
    f["x"] = Text<IMDRasterDatasetView>(name, &IMDRasterDatasetView::get_XDimension);
    f["y"] = Text<IMDRasterDatasetView>(name, &IMDRasterDatasetView::get_YDimension);
    f["band"] = Text<IMDRasterDatasetView>(name, &IMDRasterDatasetView::get_BandDimension);
  } else {
    ComPtr<IStringArray> variables, rows;
    QueryAs<IMDTableView>(name)->get_Variables(variables.put());
    QueryAs<IMDTableView>(name)->get_RowDimensions(rows.put());
    f["variables"] = List(variables.get());
    f["rows"] = List(rows.get());
  }
  return f;
}

/// The reference decoder's fields of each stream (the test has made sure python3 runs).
std::vector<json> Decoded(const std::vector<std::pair<Kind, fs::path>>& streams) {
  // One interpreter run decodes all the streams, which is why callers gather their files first.
  // The single quotes keep paths with spaces together in the shell.
  std::string command = Python3() + " '" + (SourceDir() / "views" / "name_streams_reference.py").string() + "'";
  for (const auto& [kind, path] : streams) command += std::string(" '") + KindText(kind) + ":" + path.string() + "'";
  int code = 0;
  const std::string output = RunCommand(command, &code);
  EXPECT_EQ(code, 0) << command;
  std::vector<json> out;
  std::istringstream lines(output);
  // The output is read as one JSON document per line, in the order of the arguments. Callers match
  // streams and results by position, so they first assert that the counts agree. A line that is
  // not JSON throws and fails the test.
  for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
  return out;
}

// ---- the goldens -------------------------------------------------------------------------------

std::u16string U(std::initializer_list<char16_t> units) { return std::u16string(units); }

json GoldenWorkspace() {
  // The properties are a list holding one triple, spelled out with json::array so that the nesting
  // is plain. The 8 in it is VT_BSTR, the type WorkspaceOf reads from the variant.
  return {{"path", Units(u"/data/sst.nc")},
          {"browse", Units(u"sst.nc")},
          {"name_string", json::array()},
          {"type", 0},
          {"properties", json::array({json::array({Units(u"DATABASE"), 8, Units(u"/data/sst.nc")})})},
          {"factory", "6b3c3f0e-2e1d-4c8b-9d5a-7f1e0a2b4c61"}};
}

// Both characters beyond ASCII take one UTF-16 unit each, so the count of units differs from the
// count of UTF-8 bytes and a mix-up of the two shows.
const std::u16string kNameString = u"Température – sst";

// The version is compared only with what the decoder reads, because the names have no getter for
// it; the fields leave it out for the same reason.
struct GoldenRow {
  const char* file;
  Kind kind;
  int version;
  std::optional<LONG> saved_for;  // the document version whose Save gives these bytes; none: hand-built
  json fields;
};

// Builds the table anew on each call, with the rows in a fixed order. The decoder test calls it
// twice and pairs the rows of one call with the results of the other by position.
std::vector<GoldenRow> Goldens() {
  // nlohmann turns a brace list of pairs into an object when each pair starts with a string. The
  // selections stay a list of [name, index] pairs because Units gives number arrays.
  json feature = {{"view_name", Units(u"sst_View")},
                  {"name_string", Units(kNameString)},
                  {"category", Units(u"netCDF")},
                  {"workspace", GoldenWorkspace()},
                  {"selections", {{Units(u"depth"), 2}, {Units(u"Zeit°"), 0}, {Units(U({u't', 0xD800})), 7}}},
                  {"shape_field", Units(u"Shape")},
                  {"codes", {1, 1}},
                  {"variables", {Units(u"sst"), Units(u"wind 𝄞")}},
                  {"rows", {Units(u"time")}},
                  {"x", Units(u"lon")},
                  {"y", Units(u"lat")},
                  {"z", json::array()},
                  {"m", json::array()}};
  // Streams of versions 0 and 1 end before the four dimension names, so X and Y load empty. Z and
  // M are empty in the newer goldens as well and need no change here.
  json feature_v1 = feature;
  feature_v1["x"] = json::array();
  feature_v1["y"] = json::array();
  // An empty feature-class name still states the shape field "Shape" and the codes 1 and 1. Its
  // arrays are null, not empty, because null objects were written for them.
  json feature_empty = {{"view_name", json::array()},
                        {"name_string", json::array()},
                        {"category", json::array()},
                        {"workspace", nullptr},
                        {"selections", json::array()},
                        {"shape_field", Units(u"Shape")},
                        {"codes", {1, 1}},
                        {"variables", nullptr},
                        {"rows", nullptr},
                        {"x", json::array()},
                        {"y", json::array()},
                        {"z", json::array()},
                        {"m", json::array()}};
  // The variable text holds a tab and one selection a character beyond ASCII, so both must come
  // through unchanged. X and Y are here in version 1 too, since a raster stream writes them before
  // the selections.
  json raster = {{"view_name", Units(u"sst_View")},
                 {"name_string", Units(kNameString)},
                 {"category", Units(u"netCDF")},
                 {"workspace", GoldenWorkspace()},
                 {"selections", {{Units(u"depth"), 3}, {Units(u"lev°"), 0}, {Units(u"member"), 1}}},
                 {"impl", json::array()},
                 {"variable_text", Units(u"sst\tmm")},
                 {"x", Units(u"lon")},
                 {"y", Units(u"lat")},
                 {"band", Units(u"time")}};
  // Without arrays of its own, an empty raster name has null only for its workspace; its texts and
  // its selections are [].
  json raster_empty = {{"view_name", json::array()},     {"name_string", json::array()}, {"category", json::array()},
                       {"workspace", nullptr},           {"selections", json::array()},  {"impl", json::array()},
                       {"variable_text", json::array()}, {"x", json::array()},           {"y", json::array()},
                       {"band", json::array()}};
  json table = {{"view_name", Units(u"sst_View")},
                {"name_string", Units(kNameString)},
                {"category", Units(u"netCDF")},
                {"workspace", GoldenWorkspace()},
                {"selections", {{Units(u"depth"), 1}, {Units(u"member"), 0}, {Units(u"lev"), 2}}},
                {"variables", {Units(u"sst")}},
                {"rows", {Units(u"time"), Units(u"lat")}}};
  // In an empty table name the workspace and both arrays are null, whereas the selections, which
  // SelectionsOf joins itself, are [].
  json table_empty = {{"view_name", json::array()},
                      {"name_string", json::array()},
                      {"category", json::array()},
                      {"workspace", nullptr},
                      {"selections", json::array()},
                      {"variables", nullptr},
                      {"rows", nullptr}};
  // Feature classes and rasters give version 3 for document version 6 and version 2 for document
  // version 2, while a table gives version 1 for both. The rows without a document version hold
  // versions 0 and 1, which Save does not write for these two classes.
  return {
      {"feature_class_v3.bin", Kind::kFeatureClass, 3, 6, feature},
      {"feature_class_v2.bin", Kind::kFeatureClass, 2, 2, feature},
      {"feature_class_empty_v3.bin", Kind::kFeatureClass, 3, 6, feature_empty},
      {"feature_class_v1.bin", Kind::kFeatureClass, 1, std::nullopt, feature_v1},
      {"feature_class_v0.bin", Kind::kFeatureClass, 0, std::nullopt, feature_v1},
      {"raster_v3.bin", Kind::kRaster, 3, 6, raster},
      {"raster_v2.bin", Kind::kRaster, 2, 2, raster},
      {"raster_empty_v3.bin", Kind::kRaster, 3, 6, raster_empty},
      {"raster_v1.bin", Kind::kRaster, 1, std::nullopt, raster},
      {"table_v1.bin", Kind::kTable, 1, 2, table},
      {"table_empty_v1.bin", Kind::kTable, 1, 6, table_empty},
  };
}

TEST(NameStreamGoldens, EachLoadsToItsStatedMembersAndSavesToItsBytes) {
  for (const GoldenRow& row : Goldens()) {
    SCOPED_TRACE(row.file);
    const Bytes bytes = Golden(row.file);
    // Ends the test when a golden could not be read, before an empty stream brings a row of
    // failures that hide the cause.
    ASSERT_FALSE(bytes.empty());
    auto name = Loaded(row.kind, bytes);
    EXPECT_EQ(Fields(row.kind, name.get()), row.fields);
    if (row.saved_for) {
      // Comparing bytes finds what the getters cannot show, such as a changed record order or a
      // record written that no getter reads.
      EXPECT_EQ(Saved(name.get(), *row.saved_for), bytes) << "Save gives the golden's bytes";
    }
  }
}

TEST(NameStreamGoldens, TheReferenceDecoderReadsThemAsTheNamesDo) {
  NIMBARA_REQUIRE_PYTHON_MODULE("json");
  std::vector<std::pair<Kind, fs::path>> streams;
  for (const GoldenRow& row : Goldens()) streams.emplace_back(row.kind, SourceDir() / "views" / "golden" / row.file);
  // Two readers that share no code must agree: were Save and Load wrong in the same way, the names
  // would still match themselves, but not the decoder.
  const std::vector<json> decoded = Decoded(streams);
  ASSERT_EQ(decoded.size(), streams.size());
  size_t i = 0;
  for (const GoldenRow& row : Goldens()) {
    SCOPED_TRACE(row.file);
    json fields = decoded[i++];
    // A stream the decoder could not read comes back as an object with an "error" key, dumped here
    // for the message.
    ASSERT_FALSE(fields.contains("error")) << fields.dump();
    EXPECT_EQ(fields["version"], row.version);
    // The version must go before the comparison, because the expected fields have no such key and
    // the objects are compared whole.
    fields.erase("version");
    EXPECT_EQ(fields, row.fields);
  }
}

TEST(NameStreamGoldens, ARasterStreamOfVersion1DropsItsTextAndEnvelope) {
  auto name = Loaded(Kind::kRaster, Golden("raster_v1.bin"));
  ComPtr<IUnknown> envelope;
  EXPECT_EQ(QueryAs<IMDRasterDatasetViewImpl>(name.get())->get_ViewObject(envelope.put()), S_OK);
  EXPECT_EQ(envelope.get(), nullptr) << "the view envelope stays unset";
  // Both raster goldens state the same members, so the resaved name must match the version 2 file
  // exactly. Anything carried over from the dropped records would change the bytes.
  EXPECT_EQ(Saved(name.get(), 2), Golden("raster_v2.bin")) << "and is written as version 2";
}

// ---- round trips -------------------------------------------------------------------------------

constexpr char kViewCdl[] = R"(netcdf views {
dimensions:
  time = 4 ; depth = 3 ; lat = 2 ; lon = 3 ;
variables:
  float lat(lat) ; lat:units = "degrees_north" ;
  float lon(lon) ; lon:units = "degrees_east" ;
  double time(time) ;
  float sst(time, depth, lat, lon) ;
data:
  lat = 10, 20 ; lon = 0, 5, 10 ; time = 0, 1, 2, 3 ;
  sst = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
        24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
        48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 ;
}
)";

// The netCDF file is generated once for the suite and only opened by each test. In row-major order
// sst holds time * 18 + depth * 6 + lat * 3 + lon, so a slice can be told by its values: time 2,
// depth 1 starts at 42.
class NameStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory belongs to the suite through a plain static pointer and is deleted in
    // TearDownTestSuite, after the last test has let go of its opened file.
    dir_ = new TempDir;
    Ncgen(kViewCdl, *dir_ / "views.nc");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    file_ = OpenThroughFactory(*dir_ / "views.nc");
    // A fatal failure in SetUp keeps the test body from running, so the tests may use file_.name
    // unchecked.
    ASSERT_TRUE(file_.name);
  }

  // A name of the kind filled with every persisted member: texts beyond ASCII, a surrogate
  // pair and an unpaired surrogate, arrays, three selections and the file's workspace name.
  ComPtr<IUnknown> Filled(Kind kind) {
    auto name = NewName(kind);
    auto dataset_name = QueryAs<IDatasetName>(name.get());
    dataset_name->put_Name(Bstr(u"sst_View").get());
    dataset_name->put_Category(Bstr(U({u'K', 0xD83D, 0xDE00, u'!'})).get());
    // 0xDC01 is the second half of a surrogate pair without its first. Converting the text to
    // UTF-8 and back would not keep it.
    QueryAs<IName>(name.get())->put_NameString(Bstr(U({u'W', 0xDC01, u'°'})).get());
    dataset_name->putref_WorkspaceName(file_.name.get());
    if (kind == Kind::kFeatureClass) {
      auto view = QueryAs<IMDFeatureClassView>(name.get());
      view->put_Variables(StringList({u"sst", U({0xD800})}).get());
      view->put_RowDimensions(StringList({u"time"}).get());
      view->put_XName(Bstr(u"lon").get());
      view->put_YName(Bstr(u"lat").get());
      view->put_ZName(Bstr(u"Tiefe").get());
      view->put_MName(Bstr(u"µ").get());
      QueryAs<IFeatureClassName>(name.get())->put_ShapeFieldName(Bstr(u"Géo").get());
    } else if (kind == Kind::kRaster) {
      auto view = QueryAs<IMDRasterDatasetView>(name.get());
      view->put_Variable(Bstr(u"sst = 1").get());
      view->put_XDimension(Bstr(u"lon").get());
      view->put_YDimension(Bstr(u"lat").get());
      view->put_BandDimension(Bstr(u"time").get());
      QueryAs<IRasterDatasetNameImpl>(name.get())->put_NameImplText(Bstr(u"ïmpl").get());
    } else {
      auto view = QueryAs<IMDTableView>(name.get());
      view->put_Variables(StringList({u"sst", u"lat"}).get());
      view->put_RowDimensions(StringList({u"time", u"lon"}).get());
    }
    auto selections = QueryAs<IMDDatasetView>(name.get());
    // The file's depth has 3 entries, so 2 is its last index. The other two names are no
    // dimensions of the file, which gives no size to clamp 5 and 7 to; they are accepted all the
    // same.
    EXPECT_EQ(selections->SelectDimensionIndex(Bstr(u"depth").get(), 2), S_OK);
    EXPECT_EQ(selections->SelectDimensionIndex(Bstr(u"Zeit°").get(), 5), S_OK);
    EXPECT_EQ(selections->SelectDimensionIndex(Bstr(U({u't', 0xD800})).get(), 7), S_OK);
    return name;
  }

  static TempDir* dir_;
  OpenedFile file_;
};
TempDir* NameStreams::dir_ = nullptr;

// The version is what the decoder must find in a stream saved for document_version, and filled
// chooses between Filled and a name with nothing set.
struct RoundTrip {
  Kind kind;
  LONG document_version;
  int version;
  bool filled;
};

// Feature classes and rasters are covered for both versions, filled and empty. The table has one
// version whatever the document, so it is saved filled for one document version and empty for the
// other.
const RoundTrip kRoundTrips[] = {
    {Kind::kFeatureClass, 6, 3, true},  {Kind::kFeatureClass, 2, 2, true}, {Kind::kFeatureClass, 6, 3, false},
    {Kind::kFeatureClass, 2, 2, false}, {Kind::kRaster, 6, 3, true},       {Kind::kRaster, 2, 2, true},
    {Kind::kRaster, 6, 3, false},       {Kind::kRaster, 2, 2, false},      {Kind::kTable, 6, 1, true},
    {Kind::kTable, 2, 1, false},
};

TEST_F(NameStreams, EveryClassAndVersionComesBackAsItWasSaved) {
  NIMBARA_REQUIRE_PYTHON_MODULE("json");
  // Must outlive the loop, since the decoder reads the saved files only after all of them have
  // been written.
  TempDir streams;
  std::vector<std::pair<Kind, fs::path>> files;
  std::vector<json> expected;
  for (const RoundTrip& row : kRoundTrips) {
    SCOPED_TRACE(std::string(KindText(row.kind)) + " for document version " + std::to_string(row.document_version) +
                 (row.filled ? ", filled" : ", empty"));
    auto source = row.filled ? Filled(row.kind) : NewName(row.kind);
    const Bytes bytes = Saved(source.get(), row.document_version);
    auto loaded = Loaded(row.kind, bytes);
    // The expected members are read from the source name and not from constants, so the test holds
    // for whatever the setters made of the values.
    const json fields = Fields(row.kind, source.get());
    EXPECT_EQ(Fields(row.kind, loaded.get()), fields);
    // The count of files so far makes each file name unique: stream0.bin, stream1.bin and so on.
    const fs::path path = streams / ("stream" + std::to_string(files.size()) + ".bin");
    // The stream object is a temporary, so the file is flushed and closed at the end of this
    // statement and is complete when the decoder opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    files.emplace_back(row.kind, path);
    json with_version = fields;
    with_version["version"] = row.version;
    expected.push_back(with_version);
  }
  const std::vector<json> decoded = Decoded(files);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < decoded.size(); ++i) EXPECT_EQ(decoded[i], expected[i]) << "stream " << i;
}

TEST_F(NameStreams, UnpairedSurrogatesComeBackExactButInRasterSelectionNames) {
  for (Kind kind : {Kind::kFeatureClass, Kind::kTable, Kind::kRaster}) {
    SCOPED_TRACE(KindText(kind));
    // Saved without a document version on the stream, unlike the round trips above. The temporary
    // name from Filled lives until Saved returns.
    auto loaded = Loaded(kind, Saved(Filled(kind).get()));
    LONG index = -1;
    auto view = QueryAs<IMDDatasetView>(loaded.get());
    qm::BString name_string;
    QueryAs<IName>(loaded.get())->get_NameString(name_string.put());
    EXPECT_EQ(name_string.view(), U({u'W', 0xDC01, u'°'}));
    EXPECT_EQ(view->GetSelectedIndex(Bstr(U({u't', 0xD800})).get(), &index), S_OK);
    if (kind == Kind::kRaster) {
      // Filled selects this name last, so it is entry 2. UTF-8 has no form for a lone surrogate,
      // so the replacement character takes its place: [116, 55296] comes back as [116, 65533].
      EXPECT_EQ(SelectionsOf(loaded.get())[2][0], Units(U({u't', 0xFFFD}))) << "kept as UTF-8";
    } else {
      EXPECT_EQ(index, 7) << "the size of an unknown dimension is unknown: clamped at 0 only";
      EXPECT_EQ(SelectionsOf(loaded.get())[2][0], Units(U({u't', 0xD800})));
    }
  }
}

TEST_F(NameStreams, DocumentVersionsDecideWhatIsWritten) {
  for (Kind kind : {Kind::kFeatureClass, Kind::kRaster, Kind::kTable}) {
    auto name = Filled(kind);
    // The range runs past both thresholds, 2 and 6, and takes in a negative version and versions
    // above 6.
    for (LONG document_version = -1; document_version <= 8; ++document_version) {
      SCOPED_TRACE(std::string(KindText(kind)) + " for document version " + std::to_string(document_version));
      const Bytes bytes = Saved(name.get(), document_version);
      // Traced: 1 gives -1, which stands for no stream; 2 to 5 give 2; 6 and above give 3.
      int expected = document_version < 2 ? -1 : document_version < 6 ? 2 : 3;
      // A table writes its version 1 for every document version tried, also for those below 2 that
      // SupportsDocumentVersion denies further down.
      if (kind == Kind::kTable) expected = 1;
      if (expected == -1) {
        EXPECT_TRUE(bytes.empty()) << "nothing is written, with S_OK";
      } else {
        ASSERT_GE(bytes.size(), 4u);
        // The version record is little-endian, 32 bits wide for a raster and 16 for the other two.
        // Reading it at the wrong width would take in bytes of the next record. The cast to
        // uint32_t keeps the shift by 24 out of the sign bit of an int.
        const int version = kind == Kind::kRaster ? static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                                         static_cast<uint32_t>(bytes[3]) << 24)
                                                  : static_cast<int16_t>(bytes[0] | bytes[1] << 8);
        EXPECT_EQ(version, expected);
      }
      // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves the output
      // untouched fails the comparison below.
      VARIANT_BOOL supported = 5;
      EXPECT_EQ(QueryAs<IDocumentVersionSupport>(name.get())->SupportsDocumentVersion(document_version, &supported),
                S_OK);
      EXPECT_EQ(supported, document_version >= 2 ? VARIANT_TRUE : VARIANT_FALSE);
    }
  }
}

// ---- hand-made streams -------------------------------------------------------------------------

/// Writes records in order, as a hand-made stream.
class Records {
 public:
  // Each writer appends one record and returns the same object, so a stream reads as a chain in
  // the order of its bytes. The integer width is part of the format: I16 and I32 cannot stand in
  // for each other.
  Records& I16(int16_t v) { return Check(qm::QmStreamWrite(stream_.get(), v)); }
  Records& I32(int32_t v) { return Check(qm::QmStreamWrite(stream_.get(), v)); }
  Records& Str(std::u16string_view text) { return Check(qm::QmStreamWriteString(stream_.get(), text)); }
  // Writes a bare class id with no object behind it, which lets a test forge an object record and
  // choose its class, content version and count freely.
  Records& Guid(const GUID& id) { return Check(qm::QmStreamWrite(stream_.get(), id)); }
  // A null object is allowed and makes the record of a missing array or workspace name.
  Records& Object(IUnknown* object) { return Check(qm::SaveObject(object, stream_.get(), 1)); }
  Records& Names(const std::vector<std::u16string>& names) { return Object(StringList(names).get()); }
  Records& Indices(std::vector<LONG> indices) {
    ComPtr<ILongArray> list;
    EXPECT_EQ(qm::QmCreateInstance(CLSID_LongArray, list.put()), S_OK);
    for (LONG i : indices) list->Add(i);
    // The list is written when Indices is called and dropped afterwards, so the stream holds its
    // contents and does not depend on the object.
    return Object(list.get());
  }
  Bytes bytes() const { return platform::MemoryStreamBytes(stream_.get()); }

 private:
  // Reports a failed write without ending the test, since a method that returns a reference cannot
  // use the fatal assertions.
  Records& Check(HRESULT hr) {
    EXPECT_EQ(hr, S_OK);
    return *this;
  }
  ComPtr<IStream> stream_ = platform::CreateMemoryStream();
};

/// A stream of the kind up to (not including) its selection records, of `version`.
Records HeadOf(Kind kind, int version, IWorkspaceName* workspace = nullptr) {
  Records r;
  // The kinds differ in more than the version's width: feature classes and tables write the
  // workspace name and two arrays, null here, before the selections, while a raster writes its X
  // and Y here and its workspace name at the very end.
  if (kind == Kind::kFeatureClass) {
    r.I16(static_cast<int16_t>(version)).Str(u"v").Str(u"").Str(u"").Str(u"Shape").I32(1).I32(1);
    r.Object(workspace).Object(nullptr).Object(nullptr);
  } else if (kind == Kind::kRaster) {
    r.I32(version).Str(u"v").Str(u"").Str(u"").Str(u"").Str(u"sst").Str(u"lon").Str(u"lat").Str(u"");
  } else {
    r.I16(static_cast<int16_t>(version)).Str(u"v").Str(u"").Str(u"").Object(workspace).Object(nullptr).Object(nullptr);
  }
  return r;
}

/// The records after the selections for `version`.
Records& TailOf(Kind kind, int version, Records& r, IWorkspaceName* workspace = nullptr) {
  // The four dimension names come with version 2 and, for both feature classes and rasters, two
  // more texts with version 3. Tables have nothing after their selections. A feature class of
  // version 3 thus ends in six texts, one of version 0 in none.
  if (kind == Kind::kFeatureClass && version > 1) r.Str(u"lon").Str(u"lat").Str(u"").Str(u"");
  if (kind != Kind::kTable && version > 2) r.Str(u"").Str(u"");
  // The workspace name closes a raster stream in every version built here, so it comes after the
  // version checks.
  if (kind == Kind::kRaster) r.Object(workspace);
  return r;
}

// The counts of names and indices may differ on purpose, for the streams that must be refused. The
// workspace goes to both helpers but is written once: HeadOf uses it for feature classes and
// tables, TailOf for rasters.
Bytes WithSelections(Kind kind, int version, std::vector<std::u16string> names, std::vector<LONG> indices,
                     IWorkspaceName* workspace = nullptr) {
  Records r = HeadOf(kind, version, workspace);
  r.Names(std::move(names)).Indices(std::move(indices));
  return TailOf(kind, version, r, workspace).bytes();
}

std::vector<std::string> SelectionTexts(IUnknown* name) { return Selections(QueryAs<IMDDatasetView>(name).get()); }

TEST_F(NameStreams, LoadingIntoAUsedNameReplacesOrAppendsSelectionsByTheClassesRules) {
  // The name starts with time=1 and lat=1. From the stream, depth is new and goes to the end with
  // 9, although the file's depth has only 3 entries; "TIME" matches time whatever its case, so
  // that entry keeps its place and spelling and gets 2.
  const Bytes feature = WithSelections(Kind::kFeatureClass, 3, {u"depth", u"TIME"}, {9, 2});
  const Bytes table = WithSelections(Kind::kTable, 1, {u"depth", u"TIME"}, {9, 2});
  for (auto [kind, bytes] : {std::pair{Kind::kFeatureClass, feature}, std::pair{Kind::kTable, table}}) {
    SCOPED_TRACE(KindText(kind));
    auto name = NewName(kind);
    QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(file_.name.get());
    auto view = QueryAs<IMDDatasetView>(name.get());
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 1), S_OK);
    ASSERT_EQ(view->SelectDimensionIndex(Bstr(u"lat").get(), 1), S_OK);
    ASSERT_EQ(LoadInto(name.get(), bytes), S_OK);
    EXPECT_EQ(SelectionTexts(name.get()), (std::vector<std::string>{"time=2", "lat=1", "depth=9"}))
        << "a distinct dimension is appended, unclamped; the selected one gets the stream's index";
    LONG index = -1;
    // Asks in a third spelling, so the lookup has to ignore case just as the merge did.
    view->GetSelectedIndex(Bstr(u"Time").get(), &index);
    EXPECT_EQ(index, 2) << "the index the view reports is the one it reads";
  }
  // The raster name drops its own selections; of a name listed twice the first index holds.
  auto raster = Filled(Kind::kRaster);
  // Filled had selected depth and two unknown names. They are gone afterwards, and of the two
  // entries for time the index 1 holds, not the later 3.
  ASSERT_EQ(LoadInto(raster.get(), WithSelections(Kind::kRaster, 3, {u"time", u"depth", u"time"}, {1, 2, 3})), S_OK);
  EXPECT_EQ(SelectionTexts(raster.get()), (std::vector<std::string>{"time=1", "depth=2"}));
}

TEST_F(NameStreams, NewerVersionsAreRefusedAfterTheirVersionRecord) {
  const struct {
    Kind kind;
    int version;
  } rows[] = {{Kind::kFeatureClass, 4}, {Kind::kRaster, 4}, {Kind::kTable, 2}, {Kind::kTable, 4}};
  // Each class refuses what is above its own newest version, 3 for feature classes and rasters and
  // 1 for tables, which is why a table already refuses 2.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(KindText(row.kind)) + " version " + std::to_string(row.version));
    auto name = Filled(row.kind);
    const json before = Fields(row.kind, name.get());
    // The rest of the stream is well formed and names the view "v", so a Load that read on before
    // refusing would change the view name and fail the comparison below.
    EXPECT_EQ(LoadInto(name.get(), WithSelections(row.kind, row.version, {u"depth"}, {1})), E_FAIL);
    EXPECT_EQ(Fields(row.kind, name.get()), before) << "nothing but the version was read";
  }
  // Lower versions, 0 and negative ones included, load with the records they have.
  for (Kind kind : {Kind::kFeatureClass, Kind::kRaster, Kind::kTable}) {
    // -3 is a valid value of the signed version record; read as unsigned it would be a large
    // number and be refused as too new.
    for (int version : {0, -3}) {
      SCOPED_TRACE(std::string(KindText(kind)) + " version " + std::to_string(version));
      auto name = NewName(kind);
      EXPECT_EQ(LoadInto(name.get(), WithSelections(kind, version, {u"depth"}, {1})), S_OK);
      EXPECT_EQ(SelectionTexts(name.get()), (std::vector<std::string>{"depth=1"}));
    }
  }
}

TEST_F(NameStreams, SelectionArraysOfDifferingCountsAreRefused) {
  for (Kind kind : {Kind::kFeatureClass, Kind::kRaster, Kind::kTable}) {
    SCOPED_TRACE(KindText(kind));
    auto name = Filled(kind);
    const std::vector<std::string> before = SelectionTexts(name.get());
    // The newest version of each kind, so that a refusal can only come from the counts.
    const int version = kind == Kind::kTable ? 1 : 3;
    EXPECT_EQ(LoadInto(name.get(), WithSelections(kind, version, {u"a", u"b"}, {1})), E_FAIL);
    // The filled name has three selections, so a Load that cleared or merged before comparing the
    // counts would show here.
    EXPECT_EQ(SelectionTexts(name.get()), before) << "the selections are unchanged";
    EXPECT_EQ(LoadInto(name.get(), WithSelections(kind, version, {u"a"}, {1, 2})), E_FAIL);
    // A null array counts no entries.
    Records r = HeadOf(kind, version);
    r.Object(nullptr).Indices({4});
    EXPECT_EQ(LoadInto(name.get(), TailOf(kind, version, r).bytes()), E_FAIL);
    Records both_null = HeadOf(kind, version);
    both_null.Object(nullptr).Object(nullptr);
    // Null names and null indices both count 0, so the counts agree and the stream loads. With
    // null names and one index it was 0 against 1.
    EXPECT_EQ(LoadInto(name.get(), TailOf(kind, version, both_null).bytes()), S_OK);
  }
}

TEST(NameStreamHostility, EveryCutOfEveryGoldenIsRefused) {
  for (const GoldenRow& row : Goldens()) {
    SCOPED_TRACE(row.file);
    const Bytes bytes = Golden(row.file);
    // The whole length is left out because the uncut stream loads. Cut 0 is the empty stream, and
    // that every other cut fails shows that Load needs the very last byte.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // A new name for each cut, so that no members left from the cut before can affect the
      // result.
      auto name = NewName(row.kind);
      const HRESULT hr = LoadInto(name.get(), Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
      ASSERT_EQ(hr, E_FAIL) << "cut at " << cut;
    }
  }
}

TEST(NameStreamHostility, FailingReadsAndWritesGiveTheStreamsCode) {
  for (const GoldenRow& row : Goldens()) {
    SCOPED_TRACE(row.file);
    const Bytes bytes = Golden(row.file);
    platform::MemoryStreamOptions shorter;
    // A short read answers S_FALSE, which counts as success in a plain FAILED check, so Load has
    // to look at the number of bytes as well.
    shorter.short_reads = true;
    EXPECT_EQ(LoadInto(NewName(row.kind).get(), bytes, shorter), E_FAIL) << "reads answering S_FALSE short";
    for (size_t mark = 0; mark < bytes.size(); ++mark) {
      platform::MemoryStreamOptions failing;
      failing.fail_after = mark;
      // A code other than E_FAIL shows that Load passes on the stream's own failure and does not
      // replace it with its general refusal.
      failing.failure = STG_E_READFAULT;
      ASSERT_EQ(LoadInto(NewName(row.kind).get(), bytes, failing), STG_E_READFAULT) << "read fails at " << mark;
    }
    // The hand-built goldens have no document version whose Save gives their bytes, so there is
    // nothing to compare a partial write with.
    if (!row.saved_for) continue;
    auto name = Loaded(row.kind, bytes);
    for (size_t mark = 0; mark < bytes.size(); ++mark) {
      platform::MemoryStreamOptions failing;
      failing.fail_after = mark;
      failing.failure = STG_E_MEDIUMFULL;
      // Must be the version the golden was saved for, because the bytes written up to the failure
      // are compared with the start of that golden.
      failing.document_version = *row.saved_for;
      auto stream = Stream({}, failing);
      ASSERT_EQ(QueryAs<IPersistStream>(name.get())->Save(stream.get(), TRUE), STG_E_MEDIUMFULL)
          << "write fails at " << mark;
      const Bytes written = platform::MemoryStreamBytes(stream.get());
      // The mark may fall inside a record, and the stream then holds exactly the first mark bytes:
      // nothing is taken back and nothing is written after the failure.
      ASSERT_EQ(written, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(mark))) << "what was written stays";
    }
  }
}

TEST(NameStreamHostility, LyingLengthsAndCounts) {
  const Bytes golden = Golden("table_v1.bin");
  // The view name's count sits right after the version; a string array's count after its class
  // id and content version.
  const size_t view_name_count = 2;
  // The third count is one more than can fit: after 2 bytes of version and 4 of count, (size - 6)
  // / 2 units remain. In a stream of 100 bytes 47 fit and 48 are claimed. It is the nearest lie,
  // where -1 and the maximum are the far ones.
  for (int32_t count : {-1, std::numeric_limits<int32_t>::max(), static_cast<int32_t>((golden.size() - 6) / 2 + 1)}) {
    // Without a size from the stream, a count cannot be measured against what is left before
    // reading, so the refusal has to come from the count itself or from running out of bytes.
    for (bool stat : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (stat ? "" : ", a stream that cannot tell its size"));
      Bytes bytes = golden;
      for (int i = 0; i < 4; ++i)
        bytes[view_name_count + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
      platform::MemoryStreamOptions options;
      options.no_stat = !stat;
      EXPECT_EQ(LoadInto(NewName(Kind::kTable).get(), bytes, options), E_FAIL);
      Records r = HeadOf(Kind::kFeatureClass, 3);
      // The forged array claims count entries, holds one and ends the stream there. The third
      // count is far above 1 as well, so all three lies fail here too.
      r.Guid(CLSID_StringArray).I16(1).I32(count).Str(u"a");
      EXPECT_EQ(LoadInto(NewName(Kind::kFeatureClass).get(), r.bytes(), options), E_FAIL) << "a name array";
      Records longs = HeadOf(Kind::kTable, 1);
      // The names array before it is well formed, so Load gets as far as the index array and must
      // refuse its count.
      longs.Names({u"a"}).Guid(CLSID_LongArray).I16(1).I32(count).I32(5);
      EXPECT_EQ(LoadInto(NewName(Kind::kTable).get(), longs.bytes(), options), E_FAIL) << "an index array";
    }
  }
}

TEST(NameStreamHostility, AStreamCreatesOnlyTheClassEachRecordAllows) {
  const CLSID unknown = make_guid("{0BADF00D-1234-4321-ABCD-0123456789AB}");
  const struct {
    const char* label;
    CLSID clsid;
  } rows[] = {{"an unknown class", unknown},
              {"a foreign host class", CLSID_Envelope},
              {"a class of the module", CLSID_NetCDFRasterDatasetName},
              {"a long array where a string array belongs", CLSID_LongArray}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // E_FAIL alone would not tell whether an object was created and then thrown away; the creation
    // count before and after does.
    const long before = qm::CreationCount(row.clsid);
    // In the variables record of a feature-class stream, and as a table's workspace name.
    Records r;
    // The class id is followed by content version 1 and count 0, which would make a well-formed
    // empty long array. In that row only the check of the class can refuse the record.
    r.I16(3).Str(u"v").Str(u"").Str(u"").Str(u"Shape").I32(1).I32(1).Object(nullptr).Guid(row.clsid).I16(1).I32(0);
    EXPECT_EQ(LoadInto(NewName(Kind::kFeatureClass).get(), r.bytes()), E_FAIL);
    Records t;
    t.I16(1).Str(u"v").Str(u"").Str(u"").Guid(row.clsid).I16(1).I32(0);
    if (row.clsid != CLSID_LongArray) {
      EXPECT_EQ(LoadInto(NewName(Kind::kTable).get(), t.bytes()), E_FAIL);
    }
    EXPECT_EQ(qm::CreationCount(row.clsid), before) << "nothing is created";
  }
}

// ---- what a loaded raster name opens -----------------------------------------------------------

TEST_F(NameStreams, ALoadedRasterNameOpensTheSourcesDatasetAndReadsTheSameBlock) {
  auto source = RasterNameOf(file_.name.get(), ViewRequest(u"sst", u"lon", u"lat", u"", {{u"time", 2}, {u"depth", 1}}));
  ComPtr<IUnknown> opened;
  ASSERT_EQ(QueryAs<IName>(source.get())->OpenDataset(opened.put()), S_OK);
  auto loaded = Loaded(Kind::kRaster, Saved(source.get()));
  ComPtr<IUnknown> again;
  ASSERT_EQ(QueryAs<IName>(loaded.get())->OpenDataset(again.put()), S_OK);
  // COM identity: asked for IUnknown, an object answers the same pointer each time, whereas
  // pointers to its other interfaces may differ. Both sides are therefore queried for IUnknown
  // before they are compared.
  EXPECT_EQ(QueryAs<IUnknown>(again.get()).get(), QueryAs<IUnknown>(opened.get()).get())
      << "the source's cached dataset while it lives";
  const auto first = QueryAs<IDataset>(opened.get());
  // The block is 3 by 2, the sizes of lon and lat, and covers the whole slice that the two
  // selections leave.
  auto block = NewBlock(1, 3, 2, PixelTypeOf(first.get()));
  ASSERT_EQ(ReadBand(first.get(), 0, 0, 0, block.get()), S_OK);
  const std::vector<double> values = PlaneValues(block.get(), 0);
  opened.reset();
  again.reset();
  ASSERT_EQ(QueryAs<IName>(loaded.get())->OpenDataset(again.put()), S_OK);
  auto block_again = NewBlock(1, 3, 2, PixelTypeOf(QueryAs<IDataset>(again.get()).get()));
  ASSERT_EQ(ReadBand(QueryAs<IDataset>(again.get()).get(), 0, 0, 0, block_again.get()), S_OK);
  EXPECT_EQ(PlaneValues(block_again.get(), 0), values);
  std::vector<double> sorted = values;
  // Sorting makes the check independent of the order in which the raster lays out its rows. The
  // first value is 2 * 18 + 1 * 6 = 42, and the 2 by 3 slice runs on to 47.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<double>{42, 43, 44, 45, 46, 47})) << "time 2, depth 1";
}

// A loaded name keeps its indices as they stand; the dataset's own name selects them again,
// clamped into the dimension, and its pixel reads and statistics take that name's
// selections: the first or the last time, never an index outside the variable.
TEST_F(NameStreams, IndicesOutsideTheVariableLoadAndReadClampedIntoIt) {
  // With depth 0 a slice starts at time * 18: index -5 is clamped to 0 and gives 0 to 5, and the
  // largest LONG is clamped to 3, the last of 4 times, and gives 54 to 59. The slices are in
  // ascending order, which the checks of minimum and maximum rely on.
  const struct {
    LONG index;
    LONG clamped;
    std::vector<double> slice;  // the values of the time the view reads
  } rows[] = {{-5, 0, {0, 1, 2, 3, 4, 5}}, {std::numeric_limits<LONG>::max(), 3, {54, 55, 56, 57, 58, 59}}};
  for (const auto& [index, clamped, slice] : rows) {
    SCOPED_TRACE(index);
    // The workspace name is written into the stream because this name is not only loaded but also
    // has to open its dataset.
    const Bytes bytes = WithSelections(Kind::kRaster, 3, {u"time", u"depth"}, {index, 0}, file_.name.get());
    auto name = Loaded(Kind::kRaster, bytes);
    LONG got = 0;
    QueryAs<IMDDatasetView>(name.get())->GetSelectedIndex(Bstr(u"time").get(), &got);
    EXPECT_EQ(got, index) << "loaded as it stands";
    QueryAs<IDatasetName>(name.get())->put_Name(Bstr("outside" + std::to_string(index)).get());
    ComPtr<IUnknown> opened;
    ASSERT_EQ(QueryAs<IName>(name.get())->OpenDataset(opened.put()), S_OK);
    const auto dataset = QueryAs<IDataset>(opened.get());
    ComPtr<IName> full;
    ASSERT_EQ(dataset->get_FullName(full.put()), S_OK);
    // Reset, so that the index read from the loaded name cannot pass for an answer of the
    // dataset's name.
    got = -1;
    QueryAs<IMDDatasetView>(full.get())->GetSelectedIndex(Bstr(u"time").get(), &got);
    EXPECT_EQ(got, clamped) << "the dataset's name holds the index clamped";
    auto block = NewBlock(1, 3, 2, PixelTypeOf(dataset.get()));
    ASSERT_EQ(ReadBand(dataset.get(), 0, 0, 0, block.get()), S_OK);
    std::vector<double> values = PlaneValues(block.get(), 0);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, slice);
    // The statistics scan the same slice.
    const ComPtr<IRasterBand> band = BandOf(dataset.get(), 0);
    ASSERT_EQ(band->ComputeStatisticsAndHistogram(), S_OK);
    ComPtr<IUnknown> statistics;
    ASSERT_EQ(band->get_Statistics(statistics.put()), S_OK);
    double mean = 0, minimum = 0, maximum = 0;
    const auto figures = QueryAs<IRasterStatistics>(statistics.get());
    // Stops here when the object lacks the interface, before the calls below go through a null
    // pointer.
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->get_Mean(&mean), S_OK);
    EXPECT_EQ(figures->get_Minimum(&minimum), S_OK);
    EXPECT_EQ(figures->get_Maximum(&maximum), S_OK);
    EXPECT_EQ(minimum, slice.front());
    EXPECT_EQ(maximum, slice.back());
    // The slice holds consecutive numbers, so its mean is the midpoint of its ends: 2.5 for 0 to 5
    // and 56.5 for 54 to 59.
    EXPECT_DOUBLE_EQ(mean, (slice.front() + slice.back()) / 2);
  }
}

}  // namespace
