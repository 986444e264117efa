// The switch by which CI runs every test: a missing prerequisite skips a test, or fails it
// when NIMBARA_REQUIRE_ALL_TESTS=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

// Run only as children of PrerequisiteSwitch: each lacks one prerequisite.
class PrerequisiteChild : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so an ordinary run never reaches the missing
  // prerequisites. It uses GTEST_SKIP directly because NIMBARA_SKIP_OR_FAIL would turn these tests
  // into failures whenever every test is required.
  void SetUp() override {
    if (!std::getenv("NIMBARA_PREREQUISITE_CHILD")) GTEST_SKIP() << "runs only as a child of PrerequisiteSwitch";
  }
};

TEST_F(PrerequisiteChild, PythonModule) { NIMBARA_REQUIRE_PYTHON_MODULE("nimbara_no_such_module"); }
TEST_F(PrerequisiteChild, TestData) { NIMBARA_REQUIRE_TESTDATA(file, "no/such/file.nc"); }
TEST_F(PrerequisiteChild, Reason) { NIMBARA_SKIP_OR_FAIL("the loopback server did not start"); }

TEST(PrerequisiteSwitch, AMissingPrerequisiteSkipsUnlessEveryTestIsRequired) {
  // On Linux this link points to the running executable, so the test can start its own binary
  // again as the child.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const struct {
    const char* test;
    const char* message;
  } rows[] = {
      {"PythonModule", "python3 module nimbara_no_such_module absent"},
      {"TestData", "shared test data absent: no/such/file.nc"},
      {"Reason", "the loopback server did not start"},
  };
  for (const auto& row : rows) {
    for (const bool required : {false, true}) {
      SCOPED_TRACE(std::string(row.test) + (required ? ", required" : ", optional"));
      int code = -1;
      // The variables set before the command hold for the child alone. The filter picks one
      // PrerequisiteChild test and never this one, so the child does not start children of its
      // own.
      const std::string output =
          RunCommand(std::string("NIMBARA_PREREQUISITE_CHILD=1 NIMBARA_REQUIRE_ALL_TESTS=") + (required ? "1" : "0") +
                         " '" + self + "' --gtest_filter=PrerequisiteChild." + row.test + " 2>&1",
                     &code);
      EXPECT_NE(output.find(row.message), std::string::npos) << output;
      EXPECT_EQ(code, required ? 1 : 0) << output;
      // Exit code 0 fits a passed test as well as a skipped one, so the printed result has to tell
      // them apart. The message check above shows that the skip came from the prerequisite and not
      // from SetUp.
      EXPECT_NE(output.find(required ? "[  FAILED  ] PrerequisiteChild." : "[  SKIPPED ] PrerequisiteChild."),
                std::string::npos)
          << output;
    }
  }
}

}  // namespace
