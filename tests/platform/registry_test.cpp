// The registry stand-in: the Win32 semantics the module's registration relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "win/registry.h"

namespace {

// The size is in bytes and includes the terminating null, as REG_SZ data expects: "abc" gives (3 +
// 1) * 2 = 8. A null `name` addresses the key's default value.
LONG SetText(HKEY key, const char16_t* name, const std::u16string& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2));
}

// The registry is state shared by the whole process, so it is reset on both sides of each test.
// Injected faults are cleared as well, or they would refuse calls in later tests.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetRegistry(); }
  void TearDown() override {
    platform::ClearRegistryFaults();
    platform::ResetRegistry();
  }
};

TEST_F(Registry, KeysAreCreatedOpenedAndComparedWithoutRegardToCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call creates the whole path, including missing parents. That is why {ABC}, never created
  // by itself, is reported as an existing key further down.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetText(key, nullptr, u"/lib/module.so"), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"clsid\\{abc}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  std::u16string text;
  // Key path and value name are both spelled in another case than when they were written.
  EXPECT_TRUE(platform::ReadRegistryText(HKEY_CLASSES_ROOT, u"Clsid\\{Abc}\\inprocserver32", u"threadingmodel", text));
  EXPECT_EQ(text, u"Apartment");
  EXPECT_TRUE(platform::ReadRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\{ABC}\\InprocServer32", u"", text));
  EXPECT_EQ(text, u"/lib/module.so");

  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{DEF}", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // `key` still held the closed handle from before, so this shows that a failed open overwrites it
  // with null.
  EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, TheRootsAreSeparateTrees) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"SOFTWARE\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The dump lists the parent key that was created on the way to X, each path starting with the
  // short name of its root.
  EXPECT_EQ(platform::DumpRegistry(HKEY_LOCAL_MACHINE), (std::vector<std::string>{"HKLM\\SOFTWARE", "HKLM\\SOFTWARE\\X"}));
}

TEST_F(Registry, OnlyKeysWithoutSubkeysCanBeDeletedAndSubkeysEnumerate) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"A\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A still has the subkeys B and C. Deletion is not recursive, so callers must remove a tree from
  // its leaves upwards.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"A"), ERROR_ACCESS_DENIED);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  char16_t name[8];
  DWORD size = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"B");
  // The size is both input and output: the call replaces the capacity with the length of the name,
  // so it has to be set again before each call.
  size = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"C");
  size = 8;
  // Indexes 0 and 1 were the two subkeys; the first index past them ends an enumeration.
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // One character leaves room for the terminating null alone, while "B" needs two.
  size = 1;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(RegDeleteKeyW(key, u"b"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"C"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  // The same call that was denied above succeeds now that both subkeys are gone.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"A"), ERROR_SUCCESS);
  EXPECT_TRUE(platform::DumpRegistry(HKEY_CLASSES_ROOT).empty());
}

TEST_F(Registry, ValueBuffersFollowTheWin32Contract) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"v", u"abc"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data buffer asks for the type and size only, which lets a caller allocate before
  // reading.
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);
  BYTE small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, small, &size), ERROR_MORE_DATA);
  // The 4 passed in is replaced by the 8 bytes needed, so the caller can retry with a large enough
  // buffer.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, InjectedFaultsRefuseMatchingPathsOnly) {
  // This pattern has no root name and differs in case, yet it must also catch the key x below
  // {BAD}. The next pattern does name its root.
  platform::InjectRegistryFault(platform::RegistryFault::kCreateKey, u"clsid\\{bad}");
  platform::InjectRegistryFault(platform::RegistryFault::kSetValue, u"HKCR\\Locked");
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{BAD}\\x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // A fault belongs to one kind of operation: the key under the kSetValue fault can still be
  // created, and just writing its value is denied.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Locked", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, nullptr, u"x"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Open", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, nullptr, u"x"), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Deleting a key does not close handles to it. The handle stays known, writes through it report
// ERROR_KEY_DELETED, and it still has to be closed.
TEST_F(Registry, AHandleOfADeletedKeyIsRefused) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Gone"), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, nullptr, u"x"), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

// Persistence is read once per process; a child process shows what the file keeps.
TEST(RegistryPersistence, AFileKeepsTheTreesBetweenProcessesAndADamagedOneReadsEmpty) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("nimbara-reg-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "registry";
  // Resolved here, in the parent, because inside the command /proc/self/exe would name the shell.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  auto run = [&](const std::string& filter) {
    // The child's main() removes NIMBARA_REGISTRY_FILE like every test main; the child test
    // names the file itself.
    std::string command = "NIMBARA_REGISTRY_CHILD='" + file.string() + "' '" + self + "' --gtest_filter=" + filter +
                          " > /dev/null 2>&1";
    // A GoogleTest program exits with a nonzero status when a test fails, so 0 means that the
    // child's checks held.
    return std::system(command.c_str());
  };
  EXPECT_EQ(run("RegistryChild.Write"), 0);
  // Only the owner may read and write the file; group and others get no access.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run("RegistryChild.ReadBack"), 0);
  // The temporary stream closes at the end of this statement, so the damaged content is on file
  // before the next child starts.
  std::ofstream(file) << "not a registry\n";
  EXPECT_EQ(run("RegistryChild.ReadsEmpty"), 0);
  fs::remove_all(dir);
}

class RegistryChild : public ::testing::Test {
 protected:
  // The variable is set before the test body touches the registry, since the file is read once per
  // process. In an ordinary run the first variable is absent and the skip keeps the body from
  // running.
  void SetUp() override {
    const char* file = std::getenv("NIMBARA_REGISTRY_CHILD");
    if (!file) GTEST_SKIP() << "runs only as a child of RegistryPersistence";
    ::setenv("NIMBARA_REGISTRY_FILE", file, 1);
  }
};

TEST_F(RegistryChild, Write) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Kept\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Tab, newline and percent sign are characters that a text format may use for itself, so they
  // test that the value survives being stored.
  ASSERT_EQ(SetText(key, u"name", u"tab\there, newline\n and 100%"), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Runs in a different process from Write, so the text can only have come from the file.
TEST_F(RegistryChild, ReadBack) {
  std::u16string text;
  ASSERT_TRUE(platform::ReadRegistryText(HKEY_CLASSES_ROOT, u"Kept\\Sub", u"name", text));
  EXPECT_EQ(text, u"tab\there, newline\n and 100%");
}

// The parent has overwritten the file by now; damaged content has to give an empty tree instead of
// an error.
TEST_F(RegistryChild, ReadsEmpty) { EXPECT_TRUE(platform::DumpRegistry(HKEY_CLASSES_ROOT).empty()); }

}  // namespace
