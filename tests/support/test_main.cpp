// main() of every test binary: the test environment (support/test_environment.h) first; in
// the module's test binaries also the module registered before any test runs, so that
// objects it creates by class id come from this very copy of it. The platform's tests are
// built without the module (NIMBARA_TEST_MAIN_WITHOUT_MODULE).
#include <gtest/gtest.h>

#include "support/test_environment.h"

#ifndef NIMBARA_TEST_MAIN_WITHOUT_MODULE
#include "support/test_support.h"

namespace {
class RegisteredModule : public ::testing::Environment {
 public:
  void SetUp() override { nimbara::test::RegisterModule(); }
};
}  // namespace
#endif

int main(int argc, char** argv) {
  nimbara::test::ResetEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
#ifndef NIMBARA_TEST_MAIN_WITHOUT_MODULE
  ::testing::AddGlobalTestEnvironment(new RegisteredModule);
#endif
  return RUN_ALL_TESTS();
}
