// The index range of an address on GetVariableValues: a connected workspace's path ends at its
// '?', so no range is read from it and the values, already cut by the address's server, stay
// whole. Against canned DAP2 responses served on the loopback interface (the static server
// ignores constraints, so this shows that nothing is cut twice).
#include <gtest/gtest.h>

#include "list_helpers.h"
#include "support/dap_server.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

std::vector<double> ValuesOf(const std::u16string& address, const char16_t* variable) {
  auto connection = NewWorkspace(address);
  EXPECT_EQ(connection->Connect(), S_OK);
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  ComPtr<IVariantArray> values;
  EXPECT_EQ(ws->GetVariableValues(Bstr(std::u16string_view(variable)).get(), values.put()), S_OK);
  std::vector<double> numbers;
  for (const qm::Variant& v : Values(values.get())) numbers.push_back(AsDouble(v));
  return numbers;
}

TEST(AddressRange, AConstrainedAddressKeepsTheWholeVariable) {
  std::string why;
  auto server = StaticServer::ForDap2(why);
  if (!server) NIMBARA_SKIP_OR_FAIL(why);
  const std::vector<double> whole = ValuesOf(server->Url("fnoc1.nc"), u"lat");
  ASSERT_EQ(whole.size(), 17u);
  struct Case {
    const char* label;
    const char* address;
  };
  const Case cases[] = {
      {"a range on the variable itself", "fnoc1.nc?lat[0:1:3]"},
      {"a range on a variable over its dimension", "fnoc1.nc?u[0:1:1][2:1:5][0:1:3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ValuesOf(server->Url(c.address), u"lat"), whole);
  }
}

}  // namespace
