// The metadata extractor on generated files, real files written by others, and damaged files.
#include <dirent.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// An extractor keeps the first file it opens, so each test that moves on to another file takes a
// new one from here.
ComPtr<INetCDFMetadataExtractor> NewExtractor() {
  ComPtr<INetCDFMetadataExtractor> extractor;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFMetadataExtractor, extractor.put()), S_OK);
  return extractor;
}

HRESULT Open(INetCDFMetadataExtractor* extractor, const fs::path& path) {
  return extractor->OpenFile(Bstr(path.string()).get());
}

// The summary as key -> value, in the set's order.
std::map<std::string, std::string> Summary(INetCDFMetadataExtractor* extractor) {
  // The map sorts by key, so comparisons with an expected map don't depend on the order in which
  // the set lists its properties.
  std::map<std::string, std::string> out;
  ComPtr<IPropertySet> set;
  EXPECT_EQ(extractor->GetVariableSummary(set.put()), S_OK);
  // A missing set reads as an empty summary; if the call itself failed, the EXPECT above has
  // already recorded it.
  if (!set) return out;
  VARIANT names, values;
  EXPECT_EQ(set->GetAllProperties(&names, &values), S_OK);
  // The upper bound is inclusive: an empty array that starts at 0 has -1, and the loop does not
  // run. The start value gives the same result if the bound can't be read.
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    qm::Variant name, value;
    // SafeArrayGetElement hands out copies, which the two Variants release on each pass; the
    // arrays keep their own elements.
    SafeArrayGetElement(names.parray, &i, &name);
    SafeArrayGetElement(values.parray, &i, &value);
    EXPECT_EQ(value.vt, VT_BSTR);
    out[Utf8(name.bstrVal)] = Utf8(value.bstrVal);
  }
  // These are plain VARIANTs with no destructor, so the arrays they hold must be freed by hand
  // once the last element is copied.
  VariantClear(&names);
  VariantClear(&values);
  return out;
}

// The count includes the entries "." and ".." and the descriptor that opendir itself holds, so
// only the difference between two calls means anything. Without /proc it is 0.
int OpenDescriptors() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++n;
    ::closedir(dir);
  }
  return n;
}

// Each variable stands for one rule. temp and precip have one title attribute each, both has two,
// and untitled has none. time, lat, lon and profile have a single dimension, and Lon equals the
// dimension lon except for case. The two data values give the unlimited time its length of 2.
const char* kSample = R"(netcdf sample {
dimensions:
  time = UNLIMITED ;
  lat = 3 ;
  lon = 4 ;
  nv = 2 ;
variables:
  double time(time) ;
    time:units = "days since 2000-01-01" ;
  float lat(lat) ;
    lat:standard_name = "latitude" ;
  float lon(lon) ;
  float temp(time, lat, lon) ;
    temp:long_name = "Air Temperature" ;
  float precip(time, lat, lon) ;
    precip:standard_name = "precipitation_flux" ;
  float both(lat, lon) ;
    both:standard_name = "the standard name" ;
    both:long_name = "the long name" ;
  float untitled(lat, lon) ;
  float Lon(lat, lon) ;
    Lon:long_name = "named like a dimension" ;
  double lat_bnds(lat, nv) ;
    lat_bnds:long_name = "latitude bounds" ;
  float profile(lat) ;
    profile:long_name = "one dimension" ;
data:
  time = 0, 1 ;
}
)";

TEST(MetadataExtractor, SummarisesTheDataVariablesOfAGeneratedFile) {
  TempDir dir;
  Ncgen(kSample, dir / "sample.nc");
  auto extractor = NewExtractor();
  ASSERT_EQ(Open(extractor.get(), dir / "sample.nc"), S_OK);
  // The whole map is compared, so this also checks what must be absent: the one-dimensional
  // variables and Lon. untitled keeps its key, but its text is empty, without even the dimensions.
  const std::map<std::string, std::string> expected = {
      {"both", "the long name (lat=3, lon=4)"},
      {"lat_bnds", "latitude bounds (lat=3, nv=2)"},
      {"precip", "precipitation_flux (time=2, lat=3, lon=4)"},
      {"temp", "Air Temperature (time=2, lat=3, lon=4)"},
      {"untitled", ""},
  };
  EXPECT_EQ(Summary(extractor.get()), expected);
}

TEST(MetadataExtractor, OpenFileAnswers) {
  TempDir dir;
  Ncgen(kSample, dir / "first.nc");
  Ncgen("netcdf other { dimensions: a = 2 ; b = 2 ; variables: int other(a, b) ; other:long_name = \"x\" ; }",
        dir / "second.nc");
  Ncgen("netcdf empty { }", dir / "empty.nc");
  std::ofstream(dir / "text.nc") << "this is no netCDF file\n";

  auto extractor = NewExtractor();
  ComPtr<IPropertySet> set;
  // With no file open yet, the summary is pending rather than failed.
  EXPECT_EQ(extractor->GetVariableSummary(set.put()), E_PENDING);
  EXPECT_EQ(extractor->OpenFile(nullptr), E_INVALIDARG);
  EXPECT_EQ(Open(extractor.get(), ""), E_INVALIDARG);
  EXPECT_EQ(Open(extractor.get(), dir / "text.nc"), E_FAIL);
  EXPECT_EQ(Open(extractor.get(), dir / "missing.nc"), E_FAIL);
  EXPECT_EQ(Open(extractor.get(), dir.path()), E_FAIL);
  // None of the refused opens above may count as an open file, so the answer is the same as at the
  // start.
  EXPECT_EQ(extractor->GetVariableSummary(set.put()), E_PENDING);

  ASSERT_EQ(Open(extractor.get(), dir / "first.nc"), S_OK);
  EXPECT_EQ(extractor->GetVariableSummary(nullptr), E_POINTER);
  // The second open succeeds without replacing anything: temp, checked next, exists only in
  // first.nc.
  EXPECT_EQ(Open(extractor.get(), dir / "second.nc"), S_OK);  // the first file stays
  EXPECT_EQ(Summary(extractor.get()).count("temp"), 1u);

  auto empty = NewExtractor();
  ASSERT_EQ(Open(empty.get(), dir / "empty.nc"), S_OK);
  // A file without variables is still a valid file: it opens, and its summary has no entries.
  EXPECT_TRUE(Summary(empty.get()).empty());
}

TEST(MetadataExtractor, NamesAreUtf8AndTitlesAreCutAtANul) {
  TempDir dir;
  // In a raw string the backslash reaches ncgen untouched, and ncgen turns \000 into a NUL byte
  // inside the attribute.
  Ncgen(R"(netcdf names {
dimensions:
  x = 2 ;
  y = 2 ;
variables:
  float température(y, x) ;
    température:long_name = "Température de l'air" ;
  float cut(y, x) ;
    cut:long_name = "before\000after" ;
}
)",
        dir / "names.nc");
  auto extractor = NewExtractor();
  ASSERT_EQ(Open(extractor.get(), dir / "names.nc"), S_OK);
  auto summary = Summary(extractor.get());
  EXPECT_EQ(summary["température"], "Température de l'air (y=2, x=2)");
  EXPECT_EQ(summary["cut"], "before (y=2, x=2)");
}

// What ncdump -h says about a file: data variables and their expected summary text.
std::map<std::string, std::string> ExpectedFromNcdump(const fs::path& file) {
  // The expected summary is rebuilt from the text of the header, independently of the extractor.
  // The environment variable picks another ncdump; an empty value counts as unset.
  const char* ncdump = std::getenv("NIMBARA_NCDUMP");
  int code = 0;
  std::string header = RunCommand(std::string(ncdump && *ncdump ? ncdump : "ncdump") + " -h '" + file.string() + "'", &code);
  EXPECT_EQ(code, 0);
  std::map<std::string, size_t> dims;
  std::map<std::string, std::string> lowered_dims;
  std::map<std::string, std::vector<std::string>> var_dims;
  std::map<std::string, std::map<std::string, std::string>> attributes;
  std::istringstream in(header);
  std::string line, section;
  const std::regex dim_re(R"(^\s+(\S+) = (\d+) ;)");
  // An unlimited dimension shows its length only in the trailing remark, as in "time = UNLIMITED ;
  // // (2 currently)".
  const std::regex unlimited_re(R"(^\s+(\S+) = UNLIMITED ; // \((\d+) currently\))");
  // A scalar is printed without parentheses and does not match; it has too few dimensions to be
  // expected anyway.
  const std::regex var_re(R"(^\s+\w+ (\S+)\((.*)\) ;)");
  const std::regex att_re(R"(^\s+(\S+?) ?:(\S+) = \"(.*)\" ;)");  // ncdump writes "data :x" for keywords
  while (std::getline(in, line)) {
    // The global attributes open a section of their own, which no branch below reads, so a global
    // long_name can't be taken for a variable's.
    if (line == "dimensions:" || line == "variables:" || line.rfind("// global", 0) == 0) section = line;
    std::smatch m;
    if (section == "dimensions:" && (std::regex_search(line, m, unlimited_re) || std::regex_search(line, m, dim_re))) {
      dims[m[1]] = std::stoul(m[2]);
    } else if (section == "variables:" && std::regex_search(line, m, var_re)) {
      // "time, lat, lon" is split at the commas and each part loses its leading blank, so that the
      // names match the keys of dims.
      std::vector<std::string> names;
      std::stringstream list(m[2]);
      std::string d;
      while (std::getline(list, d, ',')) names.push_back(d.substr(d.find_first_not_of(' ')));
      var_dims[m[1]] = names;
    } else if (section == "variables:" && std::regex_search(line, m, att_re)) {
      attributes[m[1]][m[2]] = m[3];
    }
  }
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, std::string> expected;
  for (const auto& [name, list] : var_dims) {
    if (list.size() < 2) continue;
    // The name is compared with every dimension of the file, not just the variable's own, and
    // without regard to case.
    bool named_like_dim = false;
    for (const auto& [dim, size] : dims) named_like_dim |= lower(dim) == lower(name);
    if (named_like_dim) continue;
    std::string text = "(";
    for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + list[i] + "=" + std::to_string(dims[list[i]]);
    text += ")";
    // operator[] adds an empty entry for a variable without attributes, so the reference is valid
    // for it too.
    const auto& atts = attributes[name];
    auto title = atts.count("long_name") ? atts.at("long_name") : atts.count("standard_name") ? atts.at("standard_name") : "";
    // The presence of an attribute decides, not its content: an empty long_name on a 3 by 4
    // variable still gives " (lat=3, lon=4)".
    expected[name] = (atts.count("long_name") || atts.count("standard_name")) ? title + " " + text : "";
  }
  return expected;
}

TEST(MetadataExtractor, AgreesWithNcdumpOnRealFiles) {
  NIMBARA_REQUIRE_TESTDATA(data, "");
  int checked = 0;
  for (const char* folder : {"projections", "packing"}) {
    for (const auto& entry : fs::directory_iterator(data / folder)) {
      if (entry.path().extension() != ".nc") continue;
      SCOPED_TRACE(entry.path().string());
      auto extractor = NewExtractor();
      ASSERT_EQ(Open(extractor.get(), entry.path()), S_OK);
      EXPECT_EQ(Summary(extractor.get()), ExpectedFromNcdump(entry.path()));
      ++checked;
    }
  }
  // Without this, folders that hold no .nc file would let the test pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST(MetadataExtractor, DamagedFilesAreRefusedCleanly) {
  TempDir dir;
  Ncgen(kSample, dir / "valid.nc");
  std::string bytes;
  {
    std::ifstream in(dir / "valid.nc", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The cuts at 4 and 40 bytes and the 16 overwritten bytes are only damage if the valid file is
  // clearly longer than that.
  ASSERT_GT(bytes.size(), 200u);
  std::vector<std::pair<std::string, std::string>> damaged = {
      {"empty", ""},
      {"magic only", bytes.substr(0, 4)},
      {"superblock cut", bytes.substr(0, 40)},
      {"half", bytes.substr(0, bytes.size() / 2)},
      {"last byte missing", bytes.substr(0, bytes.size() - 1)},
      {"first bytes overwritten", std::string(16, 'Z') + bytes.substr(16)},
  };
  // The shared file is an extra: where it is absent, the generated cases still run.
  if (auto corrupt = TestDataFile("corrupt/bad_cdf5_begin.nc"); !corrupt.empty()) {
    std::ifstream in(corrupt, std::ios::binary);
    damaged.emplace_back("bad_cdf5_begin.nc", std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Counted after the setup's streams are closed and before the first damaged file is opened. The
  // count at the end must be equal, so a refused open that kept its descriptor would show.
  const int descriptors = OpenDescriptors();
  for (size_t i = 0; i < damaged.size(); ++i) {
    const auto& [label, content] = damaged[i];
    SCOPED_TRACE(label);
    const fs::path path = dir / ("damaged-" + std::to_string(i) + ".nc");
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the extractor opens the path.
    std::ofstream(path, std::ios::binary) << content;
    auto extractor = NewExtractor();
    EXPECT_EQ(Open(extractor.get(), path), E_FAIL);
    ComPtr<IPropertySet> set;
    EXPECT_EQ(extractor->GetVariableSummary(set.put()), E_PENDING);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
