// The export frame: where the file goes, how it is created and its first two attributes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "nimbara/testing.h"
#include "values/written_file.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// A new file carries exactly the two global attributes, in that order, and nothing else.
TEST(ExportFile, NewFileHoldsTheTwoGlobalAttributesInOrder) {
  TempDir dir;
  const fs::path out = dir / "out.nc";
  auto ws = NewWorkspace(out);
  ASSERT_EQ(vexo::testing::CreateExportFile(ws.get()), S_OK);
  const std::string header = Ncdump(out, "-hs");
  const size_t conventions = header.find(":Conventions = \"CF-1.0\" ;");
  const size_t software = header.find(":Source_Software = \"Vexo Lundra\" ;");
  ASSERT_NE(conventions, std::string::npos) << header;
  ASSERT_NE(software, std::string::npos) << header;
  EXPECT_LT(conventions, software);
  EXPECT_NE(header.find(":_Format = \"netCDF-4\" ;"), std::string::npos) << header;
  EXPECT_EQ(header.find("dimensions:"), std::string::npos) << header;
}

// Whatever lies at the path is replaced; a workspace connected to that very file lets go of
// it first and can read the new file after a reconnect.
TEST(ExportFile, ReplacesAnExistingFileAlsoOneTheWorkspaceHoldsOpen) {
  TempDir dir;
  const fs::path out = dir / "out.nc";
  for (const std::string kind : {"nc4", "classic"}) {
    SCOPED_TRACE(kind);
    Ncgen("netcdf old { dimensions: x = 3 ; variables: int v(x) ; data: v = 1, 2, 3 ; }", out, kind);
    auto ws = Connected(out);
    ASSERT_EQ(vexo::testing::CreateExportFile(ws.get()), S_OK);
    VARIANT_BOOL connected = VARIANT_TRUE;
    ASSERT_EQ(ws->IsConnected(&connected), S_OK);
    EXPECT_EQ(connected, VARIANT_FALSE);
    const std::string header = Ncdump(out, "-h");
    EXPECT_EQ(header.find("int v"), std::string::npos) << header;
    EXPECT_NE(header.find("CF-1.0"), std::string::npos) << header;
    EXPECT_EQ(ws->Connect(), S_OK);
  }
}

// Outputs that are no writable local file end with E_FAIL and leave nothing behind.
TEST(ExportFile, RefusedOutputsWriteNothing) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    const char* label;
    std::u16string database;
  };
  const std::vector<Case> cases = {
      {"a directory", qm::Utf8ToUtf16((dir / "folder").string())},
      {"a missing folder", qm::Utf8ToUtf16((dir / "missing" / "out.nc").string())},
      {"an http address", u"http://localhost:1/out.nc"},
      {"an https address", u"https://localhost:1/out.nc"},
      {"an empty path", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IWorkspaceConnection> ws;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspace, ws.put()), S_OK);
    if (!c.database.empty()) {
      ASSERT_EQ(ws->put_ConnectionProperties(DatabaseProperties(c.database).get()), S_OK);
    }
    EXPECT_EQ(vexo::testing::CreateExportFile(ws.get()), E_FAIL);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

}  // namespace
