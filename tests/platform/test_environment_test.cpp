// The environment every test binary starts from: nothing of the user's own settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "<unset>";
}

TEST(TestEnvironment, NoUserSettingReachesATest) {
  const struct {
    const char* name;
    const char* value;
  } rows[] = {
      {"NIMBARA_REGISTRY_FILE", "<unset>"}, {"http_proxy", "<unset>"},  {"https_proxy", "<unset>"},
      {"HTTP_PROXY", "<unset>"},            {"HTTPS_PROXY", "<unset>"}, {"ALL_PROXY", "<unset>"},
      {"all_proxy", "<unset>"},             {"no_proxy", "<unset>"},    {"NO_PROXY", "127.0.0.1,localhost"},
      {"TZ", "UTC"},                        {"LC_ALL", "C"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Variable(row.name), row.value);
  }
  // A home of its own: a new folder, so no .ncrc, .dodsrc or .netrc of the user is read.
  const fs::path home = Variable("HOME");
  EXPECT_EQ(home.filename().string().rfind("nimbara-home-", 0), 0u) << home;
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_FALSE(fs::exists(home / ".ncrc"));
  EXPECT_FALSE(fs::exists(home / ".dodsrc"));
}

// The settings a user may have: this binary's registry tests, run with them, leave the named
// registry file alone and see none of them.
TEST(TestEnvironment, AUsersRegistryFileProxyAndHomeStayOutOfTheTests) {
  const fs::path dir = fs::temp_directory_path() / ("nimbara-env-" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  const fs::path registry = dir / "registry";
  const std::string kept = "the user's own registry\n";
  std::ofstream(registry) << kept;
  std::ofstream(dir / "home" / ".dodsrc") << "HTTP.PROXY_SERVER=http://127.0.0.1:9\n";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "NIMBARA_REGISTRY_FILE='" + registry.string() + "' HOME='" + (dir / "home").string() +
                              "' http_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy= '" + self +
                              "' --gtest_filter='Registry.*:TestEnvironment.NoUserSettingReachesATest' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(registry);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kept);
  fs::remove_all(dir);
}

}  // namespace
