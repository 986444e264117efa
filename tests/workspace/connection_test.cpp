// Connecting a workspace to local files, addresses and files it must refuse.
#include <clocale>
#include <fstream>
#include <map>
#include <mutex>
#include <netcdf>
#include <thread>

#include <gtest/gtest.h>

#include "qmbase/vexo_services.h"
#include "server/critical_section_lock.h"
#include "nimbara/testing.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// The literal does not fit a signed 32-bit integer, so it needs the cast. The result is negative,
// which makes it a failure code. It is expected both from a second Connect and from new properties
// set on an open connection.
constexpr HRESULT kAlreadyConnected = static_cast<HRESULT>(0x80040252);

// Six temp values over x = 3 fill two records of the unlimited time dimension. The name x is both
// a dimension and a variable, and label gets no data. The lookup tests rely on the names temp and
// x.
const char* kSmall = R"(netcdf small {
dimensions: time = UNLIMITED ; x = 3 ; name_length = 8 ;
variables:
  float temp(time, x) ; temp:units = "K" ;
  double x(x) ;
  char label(x, name_length) ;
data:
  temp = 1, 2, 3, 4, 5, 6 ;
  x = 10, 20, 30 ;
}
)";

// Looks the name up as the workspace does and turns a null variable into "", so callers can
// compare plain strings. The lock lives until the return, so it covers getName as well as the
// lookup.
std::string VarNameOf(IUnknown* ws, const std::u16string& name) {
  vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  netCDF::NcVar var = vexo::testing::LookupVariable(ws, name);
  return var.isNull() ? "" : var.getName();
}

TEST(Connection, ALocalFileConnectsWithItsPathUnchanged) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc");
  // The event list is compared as a whole further down, so events left by earlier tests must go
  // first.
  VEXOUserExperienceLog::ClearEvents();
  auto ws = NewWorkspace(dir / "small.nc");
  // Starts at the opposite of the expected answer, so a call that leaves the output untouched
  // fails the check.
  VARIANT_BOOL connected = VARIANT_TRUE;
  ws->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE);
  ASSERT_EQ(ws->Connect(), S_OK);
  ws->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_TRUE);
  EXPECT_EQ(PathOf(ws.get()), (dir / "small.nc").string());
  EXPECT_TRUE(vexo::testing::WorkspaceSecondPath(ws.get()).empty());
  // One successful Connect logs exactly one event. The check stands before the later Connect
  // calls, which could add to the list.
  EXPECT_EQ(VEXOUserExperienceLog::Events(), std::vector<std::u16string>{u"NetCDF"});

  EXPECT_EQ(ws->Connect(), kAlreadyConnected);
  EXPECT_EQ(VarNameOf(ws.get(), u"temp"), "temp");  // the files stay open
  // An open connection refuses new properties. The reconnect below still finds temp, so the
  // refused path has not replaced the first one.
  EXPECT_EQ(ws->put_ConnectionProperties(DatabaseProperties(u"/other.nc").get()), kAlreadyConnected);

  EXPECT_EQ(ws->Disconnect(), S_OK);
  ws->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE);
  // After Disconnect a lookup gives a null variable, which VarNameOf reports as "".
  EXPECT_EQ(VarNameOf(ws.get(), u"temp"), "");
  EXPECT_EQ(ws->Connect(), S_OK);  // again, with the same properties
  EXPECT_EQ(VarNameOf(ws.get(), u"temp"), "temp");
}

// Builds damaged copies from one valid file, then expects the same from each row: E_FAIL, not
// connected and no listing file. Descriptors and locale are compared once, after all rows.
TEST(Connection, FilesThatCannotBeOpenedFailCleanly) {
  TempDir dir;
  Ncgen(kSmall, dir / "valid.nc");
  std::string bytes;
  {
    std::ifstream in(dir / "valid.nc", std::ios::binary);
    // The empty braces stand for the end-of-stream iterator, so the whole file is read. The block
    // closes the input before the copies are written.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Each temporary stream closes at the end of its statement, so the bytes are on disk before any
  // Connect reads them.
  std::ofstream(dir / "text.nc") << "no netCDF here\n";
  // Keeps the valid start but loses the rest: of 300 bytes, the first 100 would remain.
  std::ofstream(dir / "truncated.nc", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  // Replaces the first eight bytes and keeps the length. The next copy is the reverse case, with
  // those eight original bytes and nothing after them.
  std::ofstream(dir / "overwritten.nc", std::ios::binary) << std::string(8, '\x7f') << bytes.substr(8);
  std::ofstream(dir / "header-only.nc", std::ios::binary) << bytes.substr(0, 8);

  std::vector<std::pair<std::string, fs::path>> rows = {
      {"directory", dir.path()},
      {"text file", dir / "text.nc"},
      {"missing file", dir / "missing.nc"},
      {"truncated copy", dir / "truncated.nc"},
      {"overwritten start", dir / "overwritten.nc"},
      {"first bytes only", dir / "header-only.nc"},
  };
  // This row joins only when the test data gives a path. The other rows run without it.
  if (auto corrupt = TestDataFile("corrupt/bad_cdf5_begin.nc"); !corrupt.empty()) rows.emplace_back("bad_cdf5_begin", corrupt);

  // A null argument only queries the locale. The returned text may be overwritten by a later
  // setlocale call, so it is copied into a string.
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  // Counted after the copies are written and closed, so a higher count after the loop points to a
  // file left open by a failed Connect.
  const int descriptors = OpenDescriptors();
  for (const auto& [label, path] : rows) {
    SCOPED_TRACE(label);
    auto ws = NewWorkspace(path);
    EXPECT_EQ(ws->Connect(), E_FAIL);
    VARIANT_BOOL connected = VARIANT_TRUE;
    ws->IsConnected(&connected);
    EXPECT_EQ(connected, VARIANT_FALSE);
    EXPECT_EQ(vexo::testing::ListingFile(ws.get()), nullptr);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale_before);
}

TEST(Connection, AFileThatStillOpensAfterItsMagicWasDamagedForOlderLibraries) {
  NIMBARA_REQUIRE_TESTDATA(file, "corrupt/ref_test_corrupt_magic.nc");
  auto ws = NewWorkspace(file);
  EXPECT_EQ(ws->Connect(), S_OK);
}

// Follows the property set through refusal and acceptance: a null pointer, a DATABASE value that
// is not text, a set without DATABASE, and a valid set that the caller changes afterwards.
TEST(Connection, ConnectionPropertiesRules) {
  ComPtr<IWorkspaceConnection> ws;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspace, ws.put()), S_OK);
  EXPECT_EQ(ws->put_ConnectionProperties(nullptr), E_POINTER);

  ComPtr<IPropertySet> number;
  qm::QmCreateInstance(CLSID_PropertySet, number.put());
  qm::BString key(u"DATABASE");
  number->SetProperty(key.get(), qm::Variant::I4(7));
  // DATABASE holds the integer 7 instead of text. After this refusal the path is empty and reading
  // the properties back fails, so nothing of the set is kept.
  EXPECT_EQ(ws->put_ConnectionProperties(number.get()), E_FAIL);
  EXPECT_EQ(PathOf(ws.get()), "");
  ComPtr<IPropertySet> got;
  EXPECT_EQ(QueryAs<IWorkspace>(ws.get())->get_ConnectionProperties(got.put()), E_FAIL) << "dropped";

  ComPtr<IPropertySet> none;
  qm::QmCreateInstance(CLSID_PropertySet, none.put());
  EXPECT_EQ(ws->put_ConnectionProperties(none.get()), E_FAIL);

  // The workspace keeps a copy: later changes of the caller's set do not reach it.
  auto caller = DatabaseProperties(u"/data/a.nc");
  EXPECT_EQ(ws->put_ConnectionProperties(caller.get()), S_OK);
  caller->SetProperty(key.get(), qm::Variant::Text(u"/data/b.nc"));
  EXPECT_EQ(PathOf(ws.get()), "/data/a.nc");
  ASSERT_EQ(QueryAs<IWorkspace>(ws.get())->get_ConnectionProperties(got.put()), S_OK);
  // A different pointer shows that the getter does not hand back the caller's own object. The
  // value check below then shows the path from before the caller's change.
  EXPECT_NE(static_cast<IUnknown*>(got.get()), static_cast<IUnknown*>(caller.get()));
  qm::Variant database;
  got->GetProperty(key.get(), &database);
  EXPECT_EQ(BstrView(database.bstrVal), u"/data/a.nc");
}

// Covers three states: no properties gives S_OK, properties without a connection give S_FALSE, and
// an open connection gives S_OK again.
TEST(Connection, GetConnectionPropertyInfoForwardsAndTellsConnected) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc");
  ComPtr<IWorkspaceConnection> bare;
  qm::QmCreateInstance(CLSID_NetCDFWorkspace, bare.put());
  ComPtr<IUnknown> info;
  VARIANT_BOOL secured = VARIANT_TRUE;
  // Each output pointer is left out in turn, so both have to be checked by the call.
  EXPECT_EQ(bare->GetConnectionPropertyInfo(nullptr, &secured), E_POINTER);
  EXPECT_EQ(bare->GetConnectionPropertyInfo(info.put(), nullptr), E_POINTER);
  EXPECT_EQ(bare->GetConnectionPropertyInfo(info.put(), &secured), S_OK);
  EXPECT_EQ(secured, VARIANT_FALSE);

  auto ws = NewWorkspace(dir / "small.nc");
  EXPECT_EQ(ws->GetConnectionPropertyInfo(info.put(), &secured), S_FALSE);
  ws->Connect();
  EXPECT_EQ(ws->GetConnectionPropertyInfo(info.put(), &secured), S_OK);
}

TEST(Connection, CreateWorkspaceFileMakesAnEmptyNetCDF4File) {
  TempDir dir;
  auto ws = NewWorkspace(dir / "new.nc");
  EXPECT_EQ(ws->CreateWorkspaceFile(), S_OK);
  int code = 0;
  // The quotes keep a path with blanks in one shell argument. With -k, ncdump prints only the file
  // kind and a newline, which is why the expected text ends in one.
  std::string kind = RunCommand(std::string(std::getenv("NIMBARA_NCDUMP")) + " -k '" + (dir / "new.nc").string() + "'", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(kind, "netCDF-4\n");
  // A directory already stands at this path, so no file can be created there.
  auto on_dir = NewWorkspace(dir.path());
  EXPECT_EQ(on_dir->CreateWorkspaceFile(), E_FAIL);
}

TEST(FileProbe, IsNetCDFFileAnswers) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc");
  std::ofstream(dir / "text.txt") << "text\n";
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, util.put()), S_OK);
  // The result code and the answer are separate: a directory is a clean "no" with S_OK, while a
  // text file or a missing file gives E_FAIL. Addresses with a lower-case scheme are judged by
  // their text alone, as no server stands behind them.
  const struct {
    const char* label;
    std::string path;
    HRESULT hr;
    VARIANT_BOOL answer;
  } rows[] = {
      {"netCDF file", (dir / "small.nc").string(), S_OK, VARIANT_TRUE},
      {"directory", dir.path().string(), S_OK, VARIANT_FALSE},
      {"https address, not opened", "https://127.0.0.1:1/never-opened.nc", S_OK, VARIANT_TRUE},
      {"http address", "http://example.invalid/x.nc?u", S_OK, VARIANT_TRUE},
      {"capital scheme is a path", "HTTP://example.invalid/x.nc", E_FAIL, VARIANT_FALSE},
      {"text file", (dir / "text.txt").string(), E_FAIL, VARIANT_FALSE},
      {"missing", (dir / "missing.nc").string(), E_FAIL, VARIANT_FALSE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Starts at TRUE, so the E_FAIL rows also prove that the answer is set to FALSE on failure.
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(util->IsNetCDFFile(Bstr(row.path).get(), &answer), row.hr);
    EXPECT_EQ(answer, row.answer);
  }
  EXPECT_EQ(util->IsNetCDFFile(Bstr(std::string("x")).get(), nullptr), E_POINTER);

  auto ws = NewWorkspace(dir / "small.nc");
  VARIANT_BOOL exists = VARIANT_FALSE;
  EXPECT_EQ(QueryAs<IWorkspace>(ws.get())->Exists(&exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
  auto missing = NewWorkspace(dir / "missing.nc");
  // Exists reports a missing file as S_OK with FALSE, where IsNetCDFFile gives E_FAIL. The
  // variable still holds TRUE from the call before, so FALSE must have been written here.
  EXPECT_EQ(QueryAs<IWorkspace>(missing.get())->Exists(&exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  EXPECT_EQ(QueryAs<IWorkspace>(missing.get())->Exists(nullptr), E_POINTER);
}

TEST(Connection, ANetCDFUtilThatCannotBeCreatedFailsTheConnect) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc");
  auto ws = NewWorkspace(dir / "small.nc");
  // Connect needs this class, and the code injected here must come back unchanged rather than as a
  // general E_FAIL.
  qm::InjectCreateFailure(CLSID_NetCDFUtil, E_OUTOFMEMORY);
  EXPECT_EQ(ws->Connect(), E_OUTOFMEMORY);
  // The injected failure has to be cleared before the retry. The S_OK that follows shows that the
  // failed attempt left the workspace able to connect.
  qm::ClearInjectedFailures();
  EXPECT_EQ(ws->Connect(), S_OK);
}

TEST(Lookups, VariablesAreCutAtTabEqualsOrBlankAndDimensionsAreTakenWhole) {
  TempDir dir;
  Ncgen(kSmall, dir / "small.nc");
  auto ws = Connected(dir / "small.nc");
  IUnknown* impl = ws.get();
  // For "temp = air temperature" the cut falls at the first blank and leaves "temp". The blank in
  // front of " temp" does not count as a cut, or the name would be empty. Case matters, so "TEMP"
  // finds nothing.
  const struct {
    const char16_t* text;
    const char* found;
  } rows[] = {
      {u"temp", "temp"},      {u"temp\tK", "temp"}, {u"temp=surface", "temp"}, {u"temp = air temperature", "temp"},
      {u" temp", "temp"},     {u"", ""},            {u"nothing", ""},          {u"TEMP", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.text));
    EXPECT_EQ(VarNameOf(impl, row.text), row.found);
  }
  // Taken only after the loop, because VarNameOf takes this lock itself. The dimension lookups
  // below are called directly and need it here.
  vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  EXPECT_FALSE(vexo::testing::LookupDimension(impl, u"x").isNull());
  // By the rule for variables "x =" would be cut to "x" and found. The null result shows that
  // dimension names are not cut.
  EXPECT_TRUE(vexo::testing::LookupDimension(impl, u"x =").isNull());
  EXPECT_TRUE(vexo::testing::LookupDimension(impl, u"").isNull());
}

// Addresses, without a server: the opener maps each address to a local file.
class AddressLogic : public ::testing::Test {
 protected:
  // Each file has one variable of its own and both share the name "both", whose "from" attribute
  // tells which file a lookup read.
  void SetUp() override {
    Ncgen("netcdf p { dimensions: x = 2 ; variables: int only_in_primary(x) ; int both(x) ; both:from = \"primary\" ; }",
          dir_ / "primary.nc");
    Ncgen("netcdf s { dimensions: x = 2 ; variables: int only_in_second(x) ; int both(x) ; both:from = \"second\" ; }",
          dir_ / "second.nc");
    vexo::testing::SetFileOpenerForTesting([this](const std::string& path) {
      std::lock_guard lock(mutex_);
      opened_.push_back(path);
      // A path counts as constrained when it has a question mark that is not its last character.
      // "set.nc?" opens primary.nc, and "set.nc?both[0:1:1]" opens second.nc. The size test comes
      // first, so back() is not called on an empty path.
      const bool constrained = path.size() > 1 && path.back() != '?' && path.find('?') != std::string::npos;
      return std::make_unique<netCDF::NcFile>((dir_ / (constrained ? "second.nc" : "primary.nc")).string(),
                                              netCDF::NcFile::read);
    });
  }
  // The opener captures this fixture, so it must be removed before the fixture is destroyed.
  // Otherwise a later open would use a dead object.
  void TearDown() override { vexo::testing::SetFileOpenerForTesting(nullptr); }

  // Returns the recorded paths and empties the list under the same lock, so each check sees only
  // the files opened since the previous call.
  std::vector<std::string> Opened() {
    std::lock_guard lock(mutex_);
    return std::exchange(opened_, {});
  }

  TempDir dir_;
  std::mutex mutex_;
  std::vector<std::string> opened_;
};

TEST_F(AddressLogic, AConstraintGivesACutPathAndTheWholeAddressReadFirst) {
  const std::u16string address = u"http://data.invalid/set.nc?both[0:1:1]";
  auto ws = NewWorkspace(address);
  ASSERT_EQ(ws->Connect(), S_OK);
  // Order matters here: the address cut after its question mark is opened first, then the whole
  // address.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://data.invalid/set.nc?", "http://data.invalid/set.nc?both[0:1:1]"}));
  IUnknown* impl = ws.get();
  EXPECT_EQ(qm::Utf16ToUtf8(vexo::testing::WorkspacePath(impl)), "http://data.invalid/set.nc?");
  EXPECT_EQ(qm::Utf16ToUtf8(vexo::testing::WorkspaceSecondPath(impl)), "http://data.invalid/set.nc?both[0:1:1]");
  // Lookups reach both files. A name in only one of them is found there, and for a name in both
  // the constrained file wins, as the attribute check below shows.
  EXPECT_EQ(VarNameOf(impl, u"only_in_second"), "only_in_second");
  EXPECT_EQ(VarNameOf(impl, u"only_in_primary"), "only_in_primary");
  {
    vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
    std::string from;
    vexo::testing::LookupVariable(impl, u"both").getAtt("from").getValues(from);
    EXPECT_EQ(from, "second");
    EXPECT_EQ(vexo::testing::ListingFile(impl)->getVars().count("only_in_second"), 1u);
  }
  // A reconnect keeps the constraint.
  ws->Disconnect();
  ASSERT_EQ(ws->Connect(), S_OK);
  // The earlier check emptied the list, so these two entries come from the reconnect alone. The
  // lookups in between opened nothing.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://data.invalid/set.nc?", "http://data.invalid/set.nc?both[0:1:1]"}));
}

TEST_F(AddressLogic, AddressesWithoutAConstraintOpenOneFile) {
  const struct {
    const char* label;
    std::u16string address;
    std::vector<std::string> opened;
    std::string second_path;
    HRESULT connect;
  } rows[] = {
      {"no question mark", u"https://data.invalid/set.nc", {"https://data.invalid/set.nc"}, "https://data.invalid/set.nc", S_OK},
      {"ends in its question mark", u"http://data.invalid/set.nc?", {"http://data.invalid/set.nc?"},
       "http://data.invalid/set.nc?", S_OK},
      // Capitals are no address: the file probe opens the text as a path and fails.
      {"capital scheme", u"HTTP://data.invalid/set.nc?x", {"HTTP://data.invalid/set.nc?x"}, "", E_FAIL},
  };
  // The first two rows open one file, yet their second path equals the whole address, so a filled
  // second path does not mean that two files are open. The capital row records one opening too,
  // but its second path stays empty.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    auto ws = NewWorkspace(row.address);
    EXPECT_EQ(ws->Connect(), row.connect);
    EXPECT_EQ(Opened(), row.opened);
    EXPECT_EQ(qm::Utf16ToUtf8(vexo::testing::WorkspaceSecondPath(ws.get())), row.second_path);
  }
}

}  // namespace
