// Reads whose size comes from the file are refused before they allocate more than the memory
// budget: damaged headers that claim billions of values, and the budget's edge on small files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "list_helpers.h"
#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);
constexpr uint64_t kVariantBytes = 24;  // one VARIANT of the host's variant array

// Restores the default budget whatever a test set.
class Budget : public ::testing::Test {
 protected:
  void TearDown() override { vexo::testing::SetMemoryBudget(0); }
};

struct Read {
  const char* label;
  const char16_t* name;
  bool hyperslab;  // ReadHyperslab of the whole variable, else GetVariableValues
  HRESULT expected;
};

// One read of a whole variable (or a bare dimension) as `read` names it; the array stays null
// on failure.
HRESULT RunRead(IWorkspaceConnection* connection, const Read& read) {
  auto ws = QueryAs<INetCDFWorkspace>(connection);
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection);
  ComPtr<IVariantArray> values;
  HRESULT hr = S_OK;
  if (read.hyperslab) {
    std::vector<LONG> start, count;
    ComPtr<IStringArray> dims;
    if (FAILED(ws->GetVariableDimensions(Bstr(read.name).get(), dims.put()))) return E_FAIL;
    for (const std::string& dim : Names(dims.get())) {
      ULONG size = 0;
      if (FAILED(ws->GetSize(Bstr(dim).get(), &size))) return E_FAIL;
      start.push_back(0);
      count.push_back(static_cast<LONG>(size));
    }
    hr = impl->ReadHyperslab(Bstr(read.name).get(), start.data(), count.data(), values.put());
  } else {
    hr = ws->GetVariableValues(Bstr(read.name).get(), values.put());
  }
  if (FAILED(hr)) {
    EXPECT_FALSE(values) << "a failed read hands out no array";
  }
  return hr;
}

// Headers that claim 2^31-1 records or a dimension of 2^31-2. The shared files hold a few
// bytes, which the header check refuses; their copies here are as long as the headers claim,
// the claimed records a hole of the file system. The budget is set to a plausible size of its
// own, so the test does not depend on this machine.
TEST_F(Budget, DamagedHeadersThatClaimBillionsOfValuesAreRefusedAtOnce) {
  vexo::testing::SetMemoryBudget(uint64_t{1} << 30);
  TempDir dir;
  const struct {
    const char* file;
    std::vector<Read> reads;
  } files[] = {
      {"corrupt/classic_numrecs_huge.nc",
       {
           {"int record variable", u"time", false, kFail},
           {"its hyperslab", u"time", true, kOutOfMemory},
           {"more values than a 32-bit count", u"v", false, kFail},
       }},
      {"corrupt/classic_dimension_huge.nc",
       {
           {"indices of a bare dimension", u"rec", false, kFail},
           {"short record variable", u"v", false, kFail},
           {"its hyperslab", u"v", true, kOutOfMemory},
       }},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const fs::path shared = TestDataFile(f.file);
    if (shared.empty()) NIMBARA_SKIP_OR_FAIL("shared test data absent: " + std::string(f.file));
    const fs::path path = dir / shared.filename();
    fs::copy_file(shared, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::resize_file(path, uint64_t{1} << 35);  // beyond every record the header claims
    auto connection = NewWorkspace(path);
    ASSERT_TRUE(connection);
    // The headers are well formed: only the sizes they claim are refused.
    ASSERT_EQ(connection->Connect(), S_OK);
    for (const Read& read : f.reads) {
      SCOPED_TRACE(read.label);
      EXPECT_EQ(RunRead(connection.get(), read), read.expected);
    }
  }
}

TEST_F(Budget, TheBufferAndOneVariantPerValueMustFit) {
  TempDir dir;
  Ncgen(R"(netcdf small {
dimensions: n = 1000 ; bare = 1000 ;
variables:
  double d(n) ;
  short s(n) ;
    s:scale_factor = 0.5f ;
}
)",
        dir / "small.nc");
  auto connection = Connected(dir / "small.nc");
  const struct {
    Read read;
    uint64_t bytes_per_value;  // what the read needs per value
  } rows[] = {
      {{"doubles", u"d", false, kFail}, 8 + kVariantBytes},
      {{"shorts unpacked into floats", u"s", false, kFail}, 2 + kVariantBytes},
      {{"indices of a bare dimension", u"bare", false, kFail}, kVariantBytes},
      {{"hyperslab of doubles", u"d", true, kOutOfMemory}, 8 + kVariantBytes},
      {{"hyperslab of shorts", u"s", true, kOutOfMemory}, 2 + kVariantBytes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.read.label);
    const uint64_t needed = 1000 * row.bytes_per_value;
    vexo::testing::SetMemoryBudget(needed);
    EXPECT_EQ(RunRead(connection.get(), row.read), S_OK) << "exactly the budget";
    vexo::testing::SetMemoryBudget(needed - 1);
    EXPECT_EQ(RunRead(connection.get(), row.read), row.read.expected) << "one byte over the budget";
  }
  // A refused read loses nothing: with the budget back the same workspace reads everything.
  vexo::testing::SetMemoryBudget(0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.read.label);
    EXPECT_EQ(RunRead(connection.get(), row.read), S_OK);
  }
}

}  // namespace
