// Addresses opened through netCDF-C's DAP client, against canned DAP2 responses served on
// the loopback interface.


#include <gtest/gtest.h>

#include <netcdf>

#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "support/dap_server.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Gives each test a server of its own, held by the fixture and released with it.
class Dap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = StaticServer::ForDap2(why);
    // A null server leaves its reason in why. After a skip or a fatal failure in SetUp, gtest does
    // not run the test body, so the tests use server_ without checking it.
    if (!server_) NIMBARA_SKIP_OR_FAIL(why);
  }

  std::unique_ptr<StaticServer> server_;
};

TEST_F(Dap, AnAddressConnectsAndListsItsVariablesWithTextAttributes) {
  auto ws = NewWorkspace(server_->Url("fnoc1.nc"));
  ASSERT_EQ(ws->Connect(), S_OK);
  // Held to the end of the test, because listing variables and reading attribute types also call
  // into netCDF.
  vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
  netCDF::NcFile* file = vexo::testing::ListingFile(ws.get());
  ASSERT_NE(file, nullptr);
  std::vector<std::string> names;
  for (const auto& [name, var] : file->getVars()) names.push_back(name);
  // getVars returns a map sorted by name, so this order does not depend on the order in the
  // dataset.
  EXPECT_EQ(names, (std::vector<std::string>{"lat", "lon", "time", "u", "v"}));
  netCDF::NcVar u = vexo::testing::LookupVariable(ws.get(), u"u");
  ASSERT_FALSE(u.isNull());
  // Both attributes arrive as characters, so code that wants their numbers has to parse text.
  EXPECT_EQ(u.getAtt("scale_factor").getType().getId(), NC_CHAR);
  EXPECT_EQ(u.getAtt("missing_value").getType().getId(), NC_CHAR);
}

TEST_F(Dap, AConstraintSurvivesADisconnectAndReconnect) {
  // Each bracket is start, stride and inclusive stop, so this asks for 2 x 3 x 4 = 24 values of u.
  const std::u16string address = server_->Url("fnoc1.nc?u[0:1:1][0:1:2][0:1:3]");
  auto ws = NewWorkspace(address);
  ASSERT_EQ(ws->Connect(), S_OK);
  EXPECT_EQ(vexo::testing::WorkspacePath(ws.get()), server_->Url("fnoc1.nc?"));
  EXPECT_EQ(vexo::testing::WorkspaceSecondPath(ws.get()), address);
  ASSERT_EQ(ws->Disconnect(), S_OK);
  ASSERT_EQ(ws->Connect(), S_OK);
  EXPECT_EQ(vexo::testing::WorkspaceSecondPath(ws.get()), address);
}

}  // namespace
