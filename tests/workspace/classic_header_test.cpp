// The header check in front of netCDF-C: damaged classic, 64-bit offset and CDF5 headers are
// refused by every opener, real files still open, and damaged copies never crash an opener.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <fstream>
#include <map>
#include <optional>

#include "nimbara/testing.h"
#include "openers.h"

namespace {

using namespace nimbara::test;

constexpr int kOpenable = 0;
constexpr int kDamagedHeader = 3;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ClassicHeader, TheDamagedFilesOfTheSharedDataAreRefusedAndTheOthersOpen) {
  NIMBARA_REQUIRE_TESTDATA(corrupt, "corrupt");
  // Each of the first five crashes netCDF-C itself when it reads the header: the module's check
  // must be what refuses them.
  const std::map<std::string, std::pair<OpenAnswers, std::optional<int>>> expected = {
      {"cdf5_huge_rank.nc", {kRefused, kDamagedHeader}},
      {"cdf5_negative_name_length.nc", {kRefused, kDamagedHeader}},
      {"cdf5_bad_name.nc", {kRefused, kDamagedHeader}},
      {"classic_bad_name.nc", {kRefused, kDamagedHeader}},
      {"classic_type_code_12.nc", {kRefused, kDamagedHeader}},
      {"bad_cdf5_begin.nc", {kRefused, std::nullopt}},  // netCDF-C refuses it itself
      // Record counts near 2^31 in files of a few records: truncated or damaged.
      {"classic_numrecs_huge.nc", {kRefused, kDamagedHeader}},
      {"classic_dimension_huge.nc", {kRefused, kDamagedHeader}},
      {"ref_test_corrupt_magic.nc", {kOpened, kOpenable}},  // netCDF-4: not checked, opens
  };
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(corrupt)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const OpenAnswers answers = OpenThreeWays(entry.path());
    const auto row = expected.find(name);
    if (row == expected.end()) {
      // A file added later: whatever it is, every opener answers it cleanly and alike.
      EXPECT_TRUE(answers == kOpened || answers == kRefused) << answers;
      continue;
    }
    ++seen;
    EXPECT_EQ(answers, row->second.first);
    if (row->second.second) {
      EXPECT_EQ(vexo::testing::CheckLocalFile(entry.path().string()), *row->second.second);
    }
  }
  EXPECT_EQ(seen, static_cast<int>(expected.size())) << "a file of the table is missing from the folder";
}

// Record counts near 2^31 once made the default view read its y axis for minutes.
TEST(ClassicHeader, TheDamagedRecordCountsAreAnsweredAtOnceOnTheRasterRoad) {
  NIMBARA_REQUIRE_TESTDATA(corrupt, "corrupt");
  const char* nchost = std::getenv("NIMBARA_NCHOST");
  for (const char* file : {"classic_numrecs_huge.nc", "classic_dimension_huge.nc"}) {
    SCOPED_TRACE(file);
    const fs::path path = corrupt / file;
    const auto impl = QueryAs<INetCDFWorkspaceImpl>(NewWorkspace(path).get());
    ASSERT_TRUE(impl);
    ComPtr<IDataset> dataset;
    EXPECT_EQ(impl->OpenDefaultView(1, dataset.put()), E_FAIL);
    EXPECT_FALSE(dataset);
    int code = -1;
    // `timeout` ends a host that keeps reading (exit code 124).
    const std::string out = RunCommand(
        "timeout 30 '" + std::string(nchost && *nchost ? nchost : "nchost") + "' raster '" + path.string() + "' 2>&1",
        &code);
    EXPECT_EQ(code, 1) << out;
  }
}

TEST(ClassicHeader, EveryRealFileOfTheSharedDataStillOpens) {
  NIMBARA_REQUIRE_TESTDATA(root, "");
  TempDir dir;
  std::vector<fs::path> files;
  for (const char* folder : {"projections", "packing"})
    for (const auto& entry : fs::directory_iterator(root / folder))
      if (entry.path().extension() == ".nc") files.push_back(entry.path());
  // Every CDL text in each classic-family format ncgen can write it in.
  int generated = 0;
  for (const char* folder : {"cdl", "dsg"}) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cdl") continue;
      for (const char* kind : {"nc3", "nc6", "nc5"}) {
        const fs::path out = dir / (entry.path().stem().string() + "." + kind + ".nc");
        int code = -1;
        RunCommand("\"${NIMBARA_NCGEN:-ncgen}\" -k " + std::string(kind) + " -o '" + out.string() + "' '" +
                       entry.path().string() + "' 2>/dev/null",
                   &code);
        // ncgen answers 0 also when it refuses: texts with netCDF-4 types have no classic form.
        if (code == 0 && fs::exists(out)) {
          files.push_back(out);
          ++generated;
        }
      }
    }
  }
  ASSERT_GT(generated, 0) << "ncgen wrote no classic-family file";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(vexo::testing::CheckLocalFile(file.string()), kOpenable);
    EXPECT_EQ(OpenThreeWays(file), kOpened);
  }
}

// The list tags of the format.
constexpr uint32_t kDimensionTag = 0x0A, kVariableTag = 0x0B, kAttributeTag = 0x0C;

// A classic-family file written field by field from the published layout, so that any field
// can hold any value: one dimension "x", no global attributes, and one variable with one
// int attribute "a", followed by the variable's data.
struct Layout {
  int version = 1;
  std::string variable = "v";
  std::optional<uint64_t> name_length = {};  // declared length of the variable's name
  uint64_t dimension_count = 1;              // declared length of the dimension list
  uint64_t dimension_size = 2;
  uint64_t rank = 1;
  uint64_t dimension_id = 0;  // of every dimension of the variable
  uint64_t attribute_values = 1;
  std::optional<uint64_t> declared_attribute_values = {};
  uint32_t type = NC_INT;
  std::optional<uint64_t> begin = {};  // else where the data starts
  uint64_t data_bytes = 8;
};

std::string Write(const Layout& l) {
  std::string out = "CDF";
  out += static_cast<char>(l.version);
  const int count_width = l.version == 5 ? 8 : 4;
  auto integer = [&](uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  auto count = [&](uint64_t value) { integer(value, count_width); };
  auto pad = [&] { out.append((4 - out.size() % 4) % 4, '\0'); };
  auto name = [&](const std::string& text, uint64_t declared) {
    count(declared);
    out += text;
    pad();
  };
  count(0);  // numrecs
  integer(kDimensionTag, 4);
  count(l.dimension_count);
  name("x", 1);
  count(l.dimension_size);
  integer(0, 4);  // no global attributes
  count(0);
  integer(kVariableTag, 4);
  count(1);
  name(l.variable, l.name_length.value_or(l.variable.size()));
  count(l.rank);
  // A huge declared rank is followed by only as many ids as the library's limit and one more.
  for (uint64_t i = 0; i < std::min<uint64_t>(l.rank, NC_MAX_VAR_DIMS + 1); ++i) count(l.dimension_id);
  integer(kAttributeTag, 4);
  count(1);
  name("a", 1);
  integer(NC_INT, 4);
  count(l.declared_attribute_values.value_or(l.attribute_values));
  out.append(4 * l.attribute_values, '\x01');
  integer(l.type, 4);
  count(l.data_bytes);  // vsize
  const size_t begin_at = out.size();
  integer(0, l.version == 1 ? 4 : 8);
  const uint64_t begin = l.begin.value_or(out.size());
  for (int i = (l.version == 1 ? 4 : 8) - 1, k = 0; i >= 0; --i, ++k)
    out[begin_at + k] = static_cast<char>((begin >> (8 * i)) & 0xFF);
  out.append(l.data_bytes, '\0');
  return out;
}

enum class Expect { kOpens, kRefusedByTheCheck, kSoundHeader };

TEST(ClassicHeader, EachLimitIsCheckedOnBothSides) {
  const uint64_t kAllOnes = ~uint64_t{0};
  const struct {
    const char* label;
    Layout layout;
    Expect expect;
  } rows[] = {
      {"classic", {.version = 1}, Expect::kOpens},
      {"64-bit offset", {.version = 2}, Expect::kOpens},
      {"CDF5", {.version = 5}, Expect::kOpens},
      {"name of NC_MAX_NAME bytes", {.variable = std::string(NC_MAX_NAME, 'n')}, Expect::kOpens},
      {"name one byte longer", {.variable = std::string(NC_MAX_NAME + 1, 'n')}, Expect::kRefusedByTheCheck},
      {"CDF5 name of NC_MAX_NAME bytes", {.version = 5, .variable = std::string(NC_MAX_NAME, 'n')}, Expect::kOpens},
      {"CDF5 name one byte longer",
       {.version = 5, .variable = std::string(NC_MAX_NAME + 1, 'n')},
       Expect::kRefusedByTheCheck},
      {"empty name", {.variable = "", .name_length = 0}, Expect::kRefusedByTheCheck},
      {"CDF5 negative name length", {.version = 5, .name_length = kAllOnes}, Expect::kRefusedByTheCheck},
      {"rank NC_MAX_VAR_DIMS", {.dimension_size = 1, .rank = NC_MAX_VAR_DIMS, .data_bytes = 4}, Expect::kOpens},
      {"rank one more",
       {.dimension_size = 1, .rank = NC_MAX_VAR_DIMS + 1, .data_bytes = 4},
       Expect::kRefusedByTheCheck},
      {"CDF5 rank near 2^63", {.version = 5, .rank = uint64_t{1} << 62, .data_bytes = 0}, Expect::kRefusedByTheCheck},
      {"last dimension id", {.dimension_id = 0}, Expect::kOpens},
      {"dimension id past the list", {.dimension_id = 1}, Expect::kRefusedByTheCheck},
      {"classic double", {.type = NC_DOUBLE, .data_bytes = 16}, Expect::kOpens},
      {"classic type code 7", {.type = NC_UBYTE}, Expect::kRefusedByTheCheck},
      {"type code 0", {.type = 0}, Expect::kRefusedByTheCheck},
      {"CDF5 uint64", {.version = 5, .type = NC_UINT64, .data_bytes = 16}, Expect::kOpens},
      {"CDF5 type code 12", {.version = 5, .type = NC_STRING, .data_bytes = 16}, Expect::kRefusedByTheCheck},
      {"dimension count beyond the bytes left", {.dimension_count = 0x10000000}, Expect::kRefusedByTheCheck},
      {"attribute values beyond the bytes left", {.declared_attribute_values = 0x3FFFFFFF}, Expect::kRefusedByTheCheck},
      {"attribute values overflowing 64 bits",
       {.version = 5, .declared_attribute_values = uint64_t{1} << 62},
       Expect::kRefusedByTheCheck},
      // Past the offsets' overflow check, the data of such variables lies beyond the file.
      {"CDF5 variable of 2^62 bytes",
       {.version = 5, .dimension_size = uint64_t{1} << 59, .type = NC_DOUBLE},
       Expect::kRefusedByTheCheck},
      {"CDF5 variable of 2^64 bytes",
       {.version = 5, .dimension_size = uint64_t{1} << 61, .type = NC_DOUBLE},
       Expect::kRefusedByTheCheck},
      {"64-bit offset negative begin", {.version = 2, .begin = uint64_t{1} << 63}, Expect::kRefusedByTheCheck},
      {"CDF5 data ending past 2^63",
       {.version = 5, .type = NC_DOUBLE, .begin = (uint64_t{1} << 63) - 8, .data_bytes = 16},
       Expect::kRefusedByTheCheck},
      {"CDF5 data ending at 2^63 - 1",
       {.version = 5, .type = NC_DOUBLE, .begin = (uint64_t{1} << 63) - 17, .data_bytes = 16},
       Expect::kRefusedByTheCheck},
      {"data one byte short of the variable", {.data_bytes = 7}, Expect::kRefusedByTheCheck},
      {"64-bit offset data one byte short", {.version = 2, .data_bytes = 7}, Expect::kRefusedByTheCheck},
      {"CDF5 data one byte short", {.version = 5, .data_bytes = 7}, Expect::kRefusedByTheCheck},
      {"data beginning past the file's end", {.begin = 4096}, Expect::kRefusedByTheCheck},
      {"data of a variable without values past the end", {.dimension_size = 0, .begin = 4096, .data_bytes = 0},
       Expect::kOpens},
  };
  TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path path = dir / "crafted.nc";
    WriteAll(path, Write(row.layout));
    const int verdict = vexo::testing::CheckLocalFile(path.string());
    switch (row.expect) {
      case Expect::kOpens:
        EXPECT_EQ(verdict, kOpenable);
        EXPECT_EQ(OpenThreeWays(path), kOpened);
        break;
      case Expect::kRefusedByTheCheck:
        EXPECT_EQ(verdict, kDamagedHeader);
        EXPECT_EQ(OpenThreeWays(path), kRefused);
        break;
      case Expect::kSoundHeader:
        EXPECT_EQ(verdict, kOpenable);
        break;
    }
  }
}

const char* const kSmallClassic = R"(netcdf small {
dimensions: time = UNLIMITED ; x = 3 ; len = 5 ;
variables:
  int time(time) ; time:units = "days since 2000-01-01" ;
  float temp(time, x) ; temp:long_name = "temperature" ; temp:_FillValue = -999.f ;
  char label(x, len) ;
  double x(x) ;
  short flags(x) ; flags:valid_range = 0s, 9s ;
// global attributes:
  :title = "small" ;
data:
  time = 0, 1 ; temp = 1, 2, 3, 4, 5, 6 ; label = "a", "b", "c" ; x = 1, 2, 3 ; flags = 1, 2, 3 ;
}
)";

// CDF5 adds the unsigned and 64-bit types.
const char* const kSmallCdf5 = R"(netcdf small5 {
dimensions: time = UNLIMITED ; x = 3 ;
variables:
  int time(time) ;
  ushort u(time, x) ; u:_FillValue = 65535us ;
  int64 big(x) ; big:note = "64-bit" ;
  uint64 ubig(x) ;
// global attributes:
  :title = "small5" ;
data:
  time = 0, 1 ; u = 1, 2, 3, 4, 5, 6 ; big = 1, 2, 3 ; ubig = 4, 5, 6 ;
}
)";

// Fixed data, then three records of a short row (6 bytes, padded to 8) and an int.
const char* const kRecords = R"(netcdf records {
dimensions: time = UNLIMITED ; x = 3 ;
variables: double fixed(x) ; short row(time, x) ; int t(time) ;
data: fixed = 1, 2, 3 ; row = 1, 2, 3, 4, 5, 6, 7, 8, 9 ; t = 0, 1, 2 ;
}
)";
// A lone record variable: the library packs its records without padding (6 bytes each).
const char* const kLoneRecordVariable = R"(netcdf lone {
dimensions: time = UNLIMITED ; x = 3 ;
variables: short row(time, x) ;
data: row = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
            25, 26, 27, 28, 29, 30 ;
}
)";
const char* const kFixedOnly = R"(netcdf fixed {
dimensions: x = 3 ;
variables: double first(x) ; short last(x) ;
data: first = 1, 2, 3 ; last = 4, 5, 6 ;
}
)";

TEST(ClassicHeader, TruncatedDataIsRefusedAndAHalfWrittenLastRecordOpens) {
  const struct {
    const char* label;
    const char* cdl;
    size_t cut;  // bytes cut off the end
    bool opens;
  } rows[] = {
      {"records, whole", kRecords, 0, true},
      {"records, last record half written", kRecords, 6, true},
      {"records, one byte of the last record left", kRecords, 11, true},
      {"records, the last record missing", kRecords, 12, true},
      {"records, the record before the last cut by a byte", kRecords, 13, false},
      {"records, cut into the fixed data", kRecords, 12 * 3 + 1, false},
      {"lone record variable, whole", kLoneRecordVariable, 0, true},
      {"lone record variable, last record half written", kLoneRecordVariable, 3, true},
      {"lone record variable, the record before the last cut by a byte", kLoneRecordVariable, 7, false},
      {"fixed variables, whole", kFixedOnly, 0, true},
      {"fixed variables, one byte short (the padding of the last one)", kFixedOnly, 2, true},
      {"fixed variables, cut by a byte inside the last one", kFixedOnly, 3, false},
      {"fixed variables, cut inside the first one", kFixedOnly, 8 + 6, false},
  };
  TempDir dir;
  for (const char* kind : {"nc3", "nc6", "nc5"}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(kind) + ": " + row.label);
      const fs::path valid = dir / (std::string("valid-") + kind + ".nc");
      Ncgen(row.cdl, valid, kind);
      const std::string bytes = ReadAll(valid);
      ASSERT_GT(bytes.size(), row.cut);
      const fs::path path = dir / (std::string("cut-") + kind + ".nc");
      WriteAll(path, bytes.substr(0, bytes.size() - row.cut));
      EXPECT_EQ(vexo::testing::CheckLocalFile(path.string()), row.opens ? kOpenable : kDamagedHeader);
      EXPECT_EQ(OpenThreeWays(path), row.opens ? kOpened : kRefused);
    }
  }
}

TEST(ClassicHeader, TruncatedAndBitFlippedCopiesNeverCrashAnOpener) {
  TempDir dir;
  // Every byte of the small classic-family files is cut at and flipped. netCDF-4 copies are
  // cut at a sample of lengths, and flipped only inside HDF5's object headers, whose checksums
  // make the library refuse them cleanly: HDF5 has no check in front of it here, and some
  // other flipped bytes of an HDF5 file crash or hang the library itself.
  const struct {
    const char* kind;
    const char* cdl;
    size_t step;
    bool flip;
  } formats[] = {
      {"nc3", kSmallClassic, 1, true},
      {"nc6", kSmallClassic, 1, true},
      {"nc5", kSmallCdf5, 1, true},
      {"nc4", kSmallClassic, 61, false},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.kind);
    const fs::path valid = dir / (std::string("valid-") + format.kind + ".nc");
    Ncgen(format.cdl, valid, format.kind);
    const std::string bytes = ReadAll(valid);
    ASSERT_EQ(OpenThreeWays(valid), kOpened);
    std::vector<std::pair<std::string, std::string>> copies;
    for (size_t at = 0; at < bytes.size(); at += format.step) {
      copies.emplace_back("cut at " + std::to_string(at), bytes.substr(0, at));
      if (!format.flip) continue;
      for (const unsigned char mask : {0x80, 0x01}) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ mask);
        copies.emplace_back("byte " + std::to_string(at) + " xor " + std::to_string(mask), flipped);
      }
    }
    if (!format.flip) {
      // netCDF-C fails part way through such an open and leaks what it built (see lsan.supp).
      for (size_t at = bytes.find("OHDR"); at != std::string::npos && at + 8 < bytes.size();
           at = bytes.find("OHDR", at + 1)) {
        std::string flipped = bytes;
        flipped[at + 8] = static_cast<char>(flipped[at + 8] ^ 0x01);
        copies.emplace_back("object header at " + std::to_string(at) + " damaged", flipped);
      }
    }
    for (size_t i = 0; i < copies.size(); ++i) {
      const auto& [label, content] = copies[i];
      SCOPED_TRACE(label);
      // A file of its own per copy: HDF5 keeps a file that a failed open left behind open, and
      // would answer a later open of the same path from it.
      const fs::path path = dir / (std::string("damaged-") + format.kind + "-" + std::to_string(i) + ".nc");
      WriteAll(path, content);
      const OpenAnswers answers = OpenThreeWays(path);
      if (format.flip) {
        // Refused or opened, but alike by all three; a crash ends the test binary.
        EXPECT_TRUE(answers == kOpened || answers == kRefused) << answers;
      } else {
        // Clean answers; HDF5 may still hold a copy whose open failed, so a later opener of
        // the same copy can succeed where an earlier one failed.
        for (HRESULT hr : {answers.connect, answers.probe, answers.extractor})
          EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << answers;
      }
      fs::remove(path);
    }
  }
}

}  // namespace
