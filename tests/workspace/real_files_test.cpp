// The workspace's queries on real files written by others: names, types, dimensions,
// attribute values and variable values agree with what netCDF4-python reads in them
// (netcdf_dump.py beside this file).
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "list_helpers.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// ---- the reference: the file as netCDF4-python reads it ---------------------------------

using Json = nlohmann::json;

// A char attribute arrives as one number per byte and not as a text, so NULs and bytes that are
// not UTF-8 reach CheckAttribute unchanged.
struct RefAttribute {
  std::string name;
  std::string type;  // "char", "string", "byte" ... or "user"
  Json values;       // bytes of a char attribute, strings, numbers; null for a user-defined type
};

// The order of dims is that of the file, outermost first. CheckValues builds the counts of a
// hyperslab from it, and the values are laid out to match.
struct RefVariable {
  std::string name;
  std::string type;
  std::vector<std::string> dims;
  std::vector<RefAttribute> atts;
  Json values;  // the stored values of a numeric variable, row-major; null when not dumped
};

// The lists keep the order of the dump; the checks sort copies of the names where they need to. A
// file with neither dimensions nor variables stands for a failed dump in CheckAgainstReference.
struct RefFile {
  std::vector<std::pair<std::string, size_t>> dims;
  std::vector<RefVariable> vars;
  std::vector<RefAttribute> globals;
};

// Makes one shell word of any text. Nothing is special within single quotes except the quote
// itself, which is written by closing, escaping and opening again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Handed to the dump script as its limit. A variable whose values the script leaves out arrives as
// null and is passed over by CheckValues, while its name, type-independent size and attributes are
// still checked.
constexpr uint64_t kMostValuesCompared = 300000;

// at() throws on a missing key, so a change in the layout of the dump shows up as an error and not
// as an empty attribute.
std::vector<RefAttribute> AttributesOf(const Json& list) {
  std::vector<RefAttribute> atts;
  for (const Json& a : list) atts.push_back({a.at("name"), a.at("type"), a.at("values")});
  return atts;
}

// The dump of netcdf_dump.py (beside this file), run by the system's python3.
RefFile ReadReference(const fs::path& file) {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "workspace" / "netcdf_dump.py";
  // Starts as a failure, so a command that never sets the status is not taken for a success.
  int code = -1;
  const std::string output =
      RunCommand(Python3() + " " + Quote(script.string()) + " " + Quote(file.string()) + " " +
                     std::to_string(kMostValuesCompared),
                 &code);
  RefFile ref;
  EXPECT_EQ(code, 0) << "the reference dump failed on " << file;
  // Leaves before the parse, which would throw on the incomplete output of a failed script. The
  // empty result then stops CheckAgainstReference at its first assertion.
  if (code != 0) return ref;
  const Json dump = Json::parse(output);
  for (const Json& d : dump.at("dimensions")) ref.dims.emplace_back(d.at("name"), d.at("length").get<size_t>());
  for (const Json& v : dump.at("variables"))
    ref.vars.push_back({v.at("name"), v.at("type"), v.at("dimensions").get<std::vector<std::string>>(),
                        AttributesOf(v.at("attributes")), v.at("values")});
  ref.globals = AttributesOf(dump.at("attributes"));
  return ref;
}

// A dumped number as a double (NaN and the infinities are texts in the dump).
double Number(const Json& value) {
  // Here JSON numbers cannot carry these values. Any text other than "NaN" and "-Infinity" is read
  // as positive infinity.
  if (value.is_string()) {
    const std::string text = value;
    if (text == "NaN") return std::nan("");
    return text == "-Infinity" ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return value.get<double>();
}

// ---- the comparison ------------------------------------------------------------------------

const std::map<std::string, int> kTypeIds = {
    {"byte", NC_BYTE},   {"char", NC_CHAR},     {"short", NC_SHORT},   {"int", NC_INT},
    {"float", NC_FLOAT}, {"double", NC_DOUBLE}, {"ubyte", NC_UBYTE},   {"ushort", NC_USHORT},
    {"uint", NC_UINT},   {"int64", NC_INT64},   {"uint64", NC_UINT64}, {"string", NC_STRING},
};

// Names that the single-name operations cannot reach: a variable text is cut at its first
// blank, tab or '='.
bool CutByLookups(const std::string& name) { return name.find_first_of(" \t=") != std::string::npos; }

// Takes its argument by value, so the caller's list keeps its order. The comparison goes byte by
// byte, which places "Z" before "a".
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A text passes if it survives the trip to UTF-16 and back unchanged; bytes that the conversion
// has to replace or drop make the two differ.
bool ValidUtf8(const std::string& text) { return qm::Utf16ToUtf8(qm::Utf8ToUtf16(text)) == text; }

// The 64-bit integers are compared as integers, because a double has 53 bits of precision and
// would take 9007199254740993 for 9007199254740992. The smaller integer types fit a double
// exactly, so the last branch can compare them that way, without looking at the variant's type.
void CheckNumber(const qm::Variant& got, const Json& value, const std::string& type) {
  if (type == "int64") {
    ASSERT_EQ(got.vt, VT_I8);
    EXPECT_EQ(got.llVal, value.get<int64_t>()) << value;
  } else if (type == "uint64") {
    ASSERT_EQ(got.vt, VT_UI8);
    EXPECT_EQ(got.ullVal, value.get<uint64_t>()) << value;
  } else if (type == "float") {
    ASSERT_EQ(got.vt, VT_R4);
    // The dump gives a double, which has to be narrowed before the comparison: 0.1 as a float
    // differs from 0.1 as a double.
    const float expected = static_cast<float>(Number(value));
    // NaN is unequal to itself, so it needs a test of its own; EXPECT_EQ would fail on two NaNs.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(got.fltVal)) << value;
    else
      EXPECT_EQ(got.fltVal, expected) << value;
  } else {
    const double expected = Number(value);
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(AsDouble(got))) << value;
    else
      EXPECT_EQ(AsDouble(got), expected) << value;
  }
}

// Reads the attribute in two ways, all values at once through impl and the first value through ws.
// The second result is checked when case_unique is set, that is, when no other attribute of the
// variable has the same name apart from case. A failed ASSERT leaves this function only, and the
// caller goes on with the next attribute.
void CheckAttribute(INetCDFWorkspace* ws, INetCDFWorkspaceImpl* impl, const std::string& variable,
                    const RefAttribute& att, bool case_unique) {
  SCOPED_TRACE(variable + ":" + att.name);
  const qm::BString var = Bstr(variable);
  const qm::BString name = Bstr(att.name);
  LONG type = -1;
  ASSERT_EQ(impl->GetAttributeType(var.get(), name.get(), &type), S_OK);
  const auto known = kTypeIds.find(att.type);
  // netCDF numbers user-defined types from NC_FIRSTUSERTYPEID upwards and the dump carries no
  // values for them, so the check ends with the type.
  if (known == kTypeIds.end()) {
    EXPECT_GE(type, NC_FIRSTUSERTYPEID);
    return;
  }
  EXPECT_EQ(type, known->second);

  ComPtr<IVariantArray> array;
  ASSERT_EQ(impl->GetAttributeValues(var.get(), name.get(), array.put()), S_OK);
  const std::vector<qm::Variant> values = Values(array.get());
  qm::Variant first;
  // The result is kept for later, because whether it must be S_OK depends on the type, the text
  // and case_unique.
  const HRESULT first_hr = ws->GetAttributeValue(var.get(), name.get(), 0, &first);

  if (att.type == "char" || att.type == "string") {
    std::string expected;
    if (att.type == "char") {
      for (const Json& byte : att.values) expected += static_cast<char>(byte.get<int>());
    } else if (!att.values.empty()) {
      // Of a string attribute the first element alone is compared, through GetAttributeValue
      // below; the array is checked value by value for char attributes and numbers.
      expected = att.values[0].get<std::string>();
    }
    // "ab", NUL, "cd" becomes "ab". Without a NUL find gives npos and substr keeps the whole text.
    expected = expected.substr(0, expected.find('\0'));  // the module cuts a text at its first NUL
    if (att.type == "char") {
      ASSERT_EQ(values.size(), expected.size());
      for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].bVal, static_cast<uint8_t>(expected[i]));
    }
    // An empty text, or one that is not valid UTF-8, has no expected form as a single value here,
    // so nothing is claimed about it.
    if (case_unique && !expected.empty() && ValidUtf8(expected)) {
      ASSERT_EQ(first_hr, S_OK);
      EXPECT_EQ(Text(first), expected);
    }
    return;
  }
  ASSERT_EQ(values.size(), att.values.size());
  for (size_t i = 0; i < values.size(); ++i) CheckNumber(values[i], att.values[i], att.type);
  if (case_unique) {
    ASSERT_EQ(first_hr, S_OK);
    CheckNumber(first, att.values[0], att.type);
  }
}

// The attribute itself is among those counted, hence the 1. With both "units" and "Units" present
// the count is 2 for either name, and neither passes.
bool CaseUnique(const std::vector<RefAttribute>& atts, const std::string& name) {
  return std::count_if(atts.begin(), atts.end(), [&](const RefAttribute& a) {
           return qm::EqualsNoCase(qm::Utf8ToUtf16(a.name), qm::Utf8ToUtf16(name));
         }) == 1;
}

bool HasAttribute(const RefVariable& var, const char* name) {
  return std::any_of(var.atts.begin(), var.atts.end(), [&](const RefAttribute& a) { return a.name == name; });
}

// Values of the plain numeric variables through GetVariableValues; of packed ones, which it
// unpacks, as stored through ReadHyperslab.
void CheckValues(IWorkspaceConnection* connection, const RefFile& ref) {
  auto ws = QueryAs<INetCDFWorkspace>(connection);
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection);
  // The dimension list as a map, so that the length of each of a variable's dimensions can be
  // found by name.
  std::map<std::string, size_t> lengths(ref.dims.begin(), ref.dims.end());
  for (const RefVariable& var : ref.vars) {
    if (var.values.is_null() || CutByLookups(var.name)) continue;
    SCOPED_TRACE(var.name);
    // One of the two attributes is enough. The choice matters because the dump holds stored
    // values: GetVariableValues would give unpacked ones, which do not match.
    const bool packed = HasAttribute(var, "scale_factor") || HasAttribute(var, "add_offset");
    std::vector<qm::Variant> values;
    const qm::BString name = Bstr(var.name);
    if (packed) {
      // Covers the whole variable: one with dimensions of length 3 and 4 is read with start 0, 0
      // and count 3, 4.
      std::vector<LONG> start(var.dims.size(), 0), count;
      for (const auto& d : var.dims) count.push_back(static_cast<LONG>(lengths[d]));
      ComPtr<IVariantArray> array;
      ASSERT_EQ(impl->ReadHyperslab(name.get(), start.data(), count.data(), array.put()), S_OK);
      values = Values(array.get());
    } else {
      ComPtr<IVariantArray> array;
      ASSERT_EQ(ws->GetVariableValues(name.get(), array.put()), S_OK);
      values = Values(array.get());
    }
    // The loop below indexes both lists with i, so their lengths must agree. A mismatch ends the
    // function, and the variables after this one are not compared.
    ASSERT_EQ(values.size(), var.values.size());
    qm::Variant missing, fill_value;
    VARIANT_BOOL valid1, valid2;
    // Of the four outputs, `missing` is the one used, as the value expected in place of a stored
    // NaN.
    impl->GetMissingValues(name.get(), &missing, &fill_value, &valid1, &valid2);
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(i);
      const Json& stored = var.values[i];
      // A copy, because the uint case replaces it: a stored 4294967295 arrives as -1 in the signed
      // variant and has to be read as unsigned before the comparison.
      qm::Variant got = values[i];
      if (packed) {
        // The raw read holds bytes and chars as VT_I1 and a uint's bits in a VT_I4.
        if (var.type == "uint") got = qm::Variant::UI4(static_cast<uint32_t>(got.lVal));
        if (std::isnan(Number(stored)))
          EXPECT_TRUE(std::isnan(AsDouble(got)));
        else
          EXPECT_EQ(AsDouble(got), Number(stored));
        continue;
      }
      // A NaN is handed out as the first no-data value.
      if (std::isnan(Number(stored)) && !std::isnan(AsDouble(got))) {
        EXPECT_EQ(AsDouble(got), AsDouble(missing));
        // Goes past CheckNumber, which would insist on a NaN. A NaN that does come back as one is
        // not caught here and passes there.
        continue;
      }
      CheckNumber(got, stored, var.type);
    }
  }
}

// Checks one file from the outside in: first the lists of names, then global attributes and
// dimension sizes, then each variable with its attributes, and the values last. The asserts here
// end the check of the file, whereas a failed EXPECT lets it go on.
void CheckAgainstReference(const fs::path& file) {
  const RefFile ref = ReadReference(file);
  // Without this a dump that failed would leave every list empty, and the comparisons that follow
  // would report misleading differences.
  ASSERT_FALSE(ref.vars.empty() && ref.dims.empty()) << "nothing read by the reference";
  auto connection = Connected(file);
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  ASSERT_TRUE(ws && impl);

  std::vector<std::string> var_names, dim_names, global_names;
  for (const auto& v : ref.vars) var_names.push_back(v.name);
  for (const auto& d : ref.dims) dim_names.push_back(d.first);
  for (const auto& a : ref.globals) global_names.push_back(a.name);
  ComPtr<IStringArray> list;
  ASSERT_EQ(ws->GetVariableNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(var_names));
  ASSERT_EQ(ws->GetDimensionNames(list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(dim_names));
  // A null variable name asks for the attributes of the file itself, here and in GetAttributeCount
  // below.
  ASSERT_EQ(ws->GetAttributeNames(nullptr, list.put()), S_OK);
  EXPECT_EQ(Names(list.get()), Sorted(global_names));
  LONG count = -1;
  EXPECT_EQ(impl->GetAttributeCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, static_cast<LONG>(ref.globals.size()));
  // The last argument is true without a look at the names, so the single-value lookup is checked
  // for every global attribute that has a value to compare.
  for (const auto& att : ref.globals) CheckAttribute(ws.get(), impl.get(), "", att, true);

  std::map<std::string, size_t> lengths(ref.dims.begin(), ref.dims.end());
  for (const auto& [name, length] : ref.dims) {
    SCOPED_TRACE(name);
    ULONG size = 0;
    EXPECT_EQ(ws->GetSize(Bstr(name).get(), &size), S_OK);
    EXPECT_EQ(size, length);
  }
  for (const auto& var : ref.vars) {
    SCOPED_TRACE(var.name);
    const qm::BString name = Bstr(var.name);
    if (CutByLookups(var.name)) {
      // Only the text before the blank is looked up: the name is its own dimension.
      ASSERT_EQ(ws->GetVariableDimensions(name.get(), list.put()), S_OK);
      EXPECT_EQ(Names(list.get()), std::vector<std::string>{var.name});
      continue;
    }
    ASSERT_EQ(ws->GetVariableDimensions(name.get(), list.put()), S_OK);
    std::vector<std::string> dims = var.dims;
    // For a char variable the module lists the first dimension and no others, so codes(names, len)
    // is expected to give just names.
    if (var.type == "char" && dims.size() > 1) dims.resize(1);
    EXPECT_EQ(Names(list.get()), dims);
    // Starts at 1, so a scalar has size 1. All dimensions count, also those cut from the list
    // above: a char variable of 3 by 4 gives 12.
    uint64_t n = 1;
    for (const auto& d : var.dims) n *= lengths[d];
    // A name that is also a dimension's gives the dimension's length.
    if (const auto dim = lengths.find(var.name); dim != lengths.end()) n = dim->second;
    ULONG size = 0;
    EXPECT_EQ(ws->GetSize(name.get(), &size), S_OK);
    EXPECT_EQ(size, n);

    std::vector<std::string> att_names;
    for (const auto& a : var.atts) att_names.push_back(a.name);
    ASSERT_EQ(ws->GetAttributeNames(name.get(), list.put()), S_OK);
    EXPECT_EQ(Names(list.get()), Sorted(att_names));
    EXPECT_EQ(impl->GetAttributeCount(name.get(), &count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(var.atts.size()));
    for (const auto& att : var.atts)
      CheckAttribute(ws.get(), impl.get(), var.name, att, CaseUnique(var.atts, att.name));
  }
  CheckValues(connection.get(), ref);
}

// ---- the files -----------------------------------------------------------------------------

class RealFile : public ::testing::TestWithParam<const char*> {};

// An .nc file is compared as it is. A .cdl text is first built with ncgen in a temporary
// directory, and both the module and the reference then read that one result.
TEST_P(RealFile, AgreesWithNetCDF4Python) {
  NIMBARA_REQUIRE_TESTDATA(source, GetParam());
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  if (source.extension() != ".cdl") {
    CheckAgainstReference(source);
    return;
  }
  TempDir dir;
  const fs::path out = dir / (source.stem().string() + ".nc");
  // Most texts build as netCDF-4; a few only in the classic formats.
  int code = -1;
  // The first format that builds wins. The empty entry passes no -k option, which leaves the
  // choice of format to ncgen. Every attempt writes to the same path.
  for (const char* kind : {"nc4", "nc3", ""}) {
    const std::string option = *kind ? std::string(" -k ") + kind : "";
    // An empty variable counts as an unset one; both fall back to the ncgen found through PATH.
    const char* ncgen = std::getenv("NIMBARA_NCGEN");
    RunCommand(std::string(ncgen && *ncgen ? ncgen : "ncgen") + option + " -o " + Quote(out.string()) + " " +
                   Quote(source.string()) + " 2>&1",
               &code);
    if (code == 0) break;
  }
  // Holds the status of the last attempt, so it fails when none of the three has built the file.
  ASSERT_EQ(code, 0) << "ncgen cannot build " << source;
  CheckAgainstReference(out);
}

INSTANTIATE_TEST_SUITE_P(
    SharedTestData, RealFile,
    ::testing::Values(
        "cdl/cc_2dim-grid.cdl", "cdl/cc_chap2.cdl", "cdl/cc_example-grid.cdl", "cdl/cc_grid_mapping_coordinates.cdl",
        "cdl/cc_ints64.cdl", "cdl/cc_mapping.cdl", "cdl/cc_multi-dim-coordinates.cdl", "cdl/cc_rotated_pole_grid.cdl",
        "cdl/cc_string_type_variable.cdl", "cdl/example_good.cdl", "cdl/ref_inttags4.cdl", "cdl/ref_niltest.cdl",
        "cdl/ref_times.cdl", "cdl/ref_tst_chardata.cdl", "cdl/ref_tst_econst2.cdl", "cdl/ref_tst_nans.cdl",
        "cdl/ref_tst_string_data.cdl", "cdl/small2.cdl", "cdl/tst_bug321.cdl", "cdl/tst_calendars.cdl",
        "cdl/tst_charfill.cdl", "cdl/unlimtest2.cdl", "dsg/point.cdl", "dsg/profile-orthogonal.cdl",
        "dsg/timeseries-orthogonal.cdl", "dsg/trajectory-complete.cdl", "projections/laea_euro_air_temp.nc",
        "projections/lcc_test.nc", "projections/mercator_false_east_north.nc", "projections/mercator_non_unit_scale.nc",
        "projections/polar_stereographic_toa.nc", "projections/rotated_pole_land_fraction.nc",
        "projections/tmerc_origin_attributes.nc", "packing/issue1152.nc", "packing/issue671.nc", "packing/ubyte.nc"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      // googletest accepts letters, digits and underscores in these names and wants each to be
      // unique: "cdl/small2.cdl" becomes "cdl_small2_cdl". Two paths that differ in punctuation
      // alone would collide.
      std::string name = info.param;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
