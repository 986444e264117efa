// main() of the module's test binaries: a fixed environment (time zone, locale, tool and
// data paths), and the module registered before any test runs, so that objects it creates
// by class id come from this very copy of it.
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {
class RegisteredModule : public ::testing::Environment {
 public:
  void SetUp() override { nimbara::test::RegisterModule(); }
};

void Default(const char* name, const char* value) { ::setenv(name, value, 0); }
}  // namespace

int main(int argc, char** argv) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ::setenv("LC_ALL", "C", 1);
  ::unsetenv("NIMBARA_REGISTRY_FILE");  // tests use the in-memory registry
  Default("NIMBARA_TESTDATA", NIMBARA_TESTDATA_DEFAULT);
  Default("NIMBARA_NCGEN", NIMBARA_NCGEN_DEFAULT);
  Default("NIMBARA_NCDUMP", NIMBARA_NCDUMP_DEFAULT);
  Default("NIMBARA_NCHOST", NIMBARA_NCHOST_DEFAULT);
  Default("NIMBARA_TEST_SOURCE_DIR", NIMBARA_TEST_SOURCE_DIR_DEFAULT);
  Default("NIMBARA_SAMPLE", NIMBARA_SAMPLE_DEFAULT);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RegisteredModule);
  return RUN_ALL_TESTS();
}
