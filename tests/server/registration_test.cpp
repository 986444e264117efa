// Self-registration: the keys written per class, their removal, repetition and failures.
#include <dlfcn.h>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/testing.h"
#include "qmbase/utf.h"
#include "qmbase/vexo_services.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

// Gives the path that registration is expected to write: the file that holds DllGetClassObject,
// with symbolic links resolved. If it cannot be resolved, the path is returned as the loader
// reports it.
std::string ModulePath() {
  Dl_info info{};
  ::dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info);
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// The dump has one line per key and one per value, the latter as key, name in brackets, equals
// sign and data. An empty name in brackets is the key's default value.
std::vector<std::string> Tree() { return platform::DumpRegistry(HKEY_CLASSES_ROOT); }

// Compares plain text and not whole key names, so a ProgID used as prefix also finds its versioned
// key ending in .1. The ProgID check below relies on that.
std::vector<std::string> Under(const std::vector<std::string>& tree, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& line : tree)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Gives each test an empty registry and afterwards restores the registered state.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetRegistry(); }
  void TearDown() override {
    // Faults and the path override must go before the registration at the end, which would
    // otherwise fail or write the wrong module path.
    platform::ClearRegistryFaults();
    platform::SetModuleFileNameOverride(platform::ModuleFromAddress(reinterpret_cast<void*>(&DllGetClassObject)), u"");
    platform::ResetRegistry();
    ASSERT_EQ(vexoDllRegisterServer(), S_OK);  // the other tests of this binary rely on it
  }
};

TEST_F(Registration, WritesTheClassKeyProgIdsAndCategoryOfEachClass) {
  ASSERT_EQ(vexoDllRegisterServer(), S_OK);
  const std::string clsid = "HKCR\\CLSID\\{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}";
  const std::vector<std::string> expected = {
      clsid,
      clsid + " [] = vexoDataSourcesNetCDF.NetCDFUtil",
      clsid + "\\Implemented Categories",
      clsid + "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}",
      clsid + "\\InprocServer32",
      clsid + "\\InprocServer32 [" + "] = " + ModulePath(),
      clsid + "\\InprocServer32 [ThreadingModel] = Apartment",
      clsid + "\\ProgID",
      clsid + "\\ProgID [] = vexoDataSourcesNetCDF.NetCDFUtil.1",
      clsid + "\\TypeLib",
      clsid + "\\TypeLib [] = {48F5DC42-EA10-4D62-A932-8BC65AB861F1}",
      clsid + "\\VersionIndependentProgID",
      clsid + "\\VersionIndependentProgID [] = vexoDataSourcesNetCDF.NetCDFUtil",
  };
  // The whole subtree is compared, so an extra key or value fails the test just as a missing one
  // does. The expected lines are sorted because the dump is compared in sorted order.
  auto got = Under(Tree(), clsid);
  auto sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got, sorted);

  const std::string progid = "HKCR\\vexoDataSourcesNetCDF.NetCDFUtil";
  std::vector<std::string> expected_progids = {
      progid,
      progid + " [] = vexoDataSourcesNetCDF.NetCDFUtil",
      progid + "\\CLSID",
      progid + "\\CLSID [] = {E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}",
      progid + "\\CurVer",
      progid + "\\CurVer [] = vexoDataSourcesNetCDF.NetCDFUtil.1",
      progid + ".1",
      progid + ".1 [] = vexoDataSourcesNetCDF.NetCDFUtil",
      progid + ".1\\CLSID",
      progid + ".1\\CLSID [] = {E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}",
  };
  std::sort(expected_progids.begin(), expected_progids.end());
  EXPECT_EQ(Under(Tree(), progid), expected_progids);

  // Eight classes, each with a class key and two ProgID keys.
  int class_keys = 0;
  // A class key line such as HKCR\CLSID\{...} has exactly two backslashes and no space. Subkeys
  // have more backslashes, and value lines contain a space before the bracket.
  for (const auto& line : Tree())
    if (line.rfind("HKCR\\CLSID\\{", 0) == 0 && std::count(line.begin(), line.end(), '\\') == 2 &&
        line.find(' ') == std::string::npos)
      ++class_keys;
  EXPECT_EQ(class_keys, 8);
}

// Compares the full dump after the first and second registration, so repeating it may neither add
// nor change a line. Unregistering again with nothing left to remove must also succeed.
TEST_F(Registration, RegisteringTwiceLeavesTheSameTreeAndUnregisteringRemovesIt) {
  ASSERT_EQ(vexoDllRegisterServer(), S_OK);
  const auto once = Tree();
  ASSERT_EQ(vexoDllRegisterServer(), S_OK);
  EXPECT_EQ(Tree(), once);
  ASSERT_EQ(vexoDllUnregisterServer(), S_OK);
  // Only the empty CLSID folder is left.
  EXPECT_EQ(Tree(), std::vector<std::string>{"HKCR\\CLSID"});
  EXPECT_EQ(vexoDllUnregisterServer(), S_OK);
}

// Each row makes one write fail for the NetCDFUtil class at a different stage: its server value,
// its ProgID key or its category. The classes before it stay registered, as a failure is not
// rolled back.
TEST_F(Registration, AFailedWriteStopsAtItsRowWithTheRowsCode) {
  const struct {
    const char* label;
    platform::RegistryFault kind;
    std::u16string path;
    HRESULT expected;
  } rows[] = {
      {"server value", platform::RegistryFault::kSetValue,
       u"CLSID\\{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}\\InprocServer32", SELFREG_E_CLASS},
      {"ProgID key", platform::RegistryFault::kCreateKey, u"HKCR\\vexoDataSourcesNetCDF.NetCDFUtil", SELFREG_E_CLASS},
      {"category", platform::RegistryFault::kCreateKey,
       u"{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}\\Implemented Categories", SELFREG_E_CLASS},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The rows share one fixture, so the registry is emptied here for each of them; otherwise keys
    // left by the previous row could satisfy the checks below.
    platform::ResetRegistry();
    platform::InjectRegistryFault(row.kind, row.path);
    EXPECT_EQ(vexoDllRegisterServer(), row.expected);
    platform::ClearRegistryFaults();
    const auto tree = Tree();
    // Row 6 (NetCDFTableName) is complete, row 8 (NetCDFMetadataExtractor) was never reached.
    EXPECT_FALSE(Under(tree, "HKCR\\vexoDataSourcesNetCDF.NetCDFTableName.1\\CLSID").empty());
    // This is the class id of the last class; its absence shows that registration stopped at the
    // failure instead of going on with the next row.
    EXPECT_TRUE(Under(tree, "HKCR\\CLSID\\{971681EA-56DA-46EF-B849-0A2996E39E2B}").empty());
  }
}

TEST_F(Registration, AModulePathLongerThanThePlatformAllowsIsRefusedNotCut) {
  HMODULE module = platform::ModuleFromAddress(reinterpret_cast<void*>(&DllGetClassObject));
  // The slash and PATH_MAX letters make PATH_MAX + 1 characters, too long for a buffer of
  // PATH_MAX. The loop below checks that no shortened path was written as a server value either.
  platform::SetModuleFileNameOverride(module, u"/" + std::u16string(PATH_MAX, u'a'));
  EXPECT_EQ(vexoDllRegisterServer(), SELFREG_E_CLASS);
  for (const auto& line : Tree()) EXPECT_EQ(line.find("InprocServer32 [] ="), std::string::npos) << line;
  // A path that fits is written whole.
  const std::u16string fits = u"/" + std::u16string(PATH_MAX - 2, u'b');
  platform::SetModuleFileNameOverride(module, fits);
  EXPECT_EQ(vexoDllRegisterServer(), S_OK);
  std::u16string written;
  ASSERT_TRUE(platform::ReadRegistryText(HKEY_CLASSES_ROOT,
                                         u"CLSID\\{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}\\InprocServer32", u"",
                                         written));
  EXPECT_EQ(written, fits);
}

// The function returns true only when it has inserted the installation name after SOFTWARE\VEXO.
// The key is matched without regard to case and keeps its spelling. With versioned keys off, the
// two texts are joined, so Desktop and 10.8 give Desktop10.8.
TEST(MapVersionedRegistryPath, RedirectsOnlyThePlatformsOwnSoftwareKey) {
  VEXOSxS::Installation saved;
  // The installation is shared by the whole process, so it is saved here and put back after the
  // rows.
  VEXOSxS::GetCurrentInstallation(saved);
  const bool saved_versioned = VEXOSxS::InstallUsesVersionedRegKeys();
  const struct {
    const char* label;
    std::u16string first, second;
    bool versioned;
    std::u16string path;
    DWORD size;
    bool redirected;
    std::u16string result;
  } rows[] = {
      {"class key", u"Desktop", u"10.8", true, u"CLSID\\{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}", 300, false,
       u"CLSID\\{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}"},
      {"ProgID", u"Desktop", u"10.8", true, u"vexoDataSourcesNetCDF.NetCDFUtil", 300, false,
       u"vexoDataSourcesNetCDF.NetCDFUtil"},
      {"versioned keys", u"Desktop10.8", u"", true, u"SOFTWARE\\VEXO\\Settings", 300, true,
       u"SOFTWARE\\VEXO\\Desktop10.8\\Settings"},
      {"joined texts", u"Desktop", u"10.8", false, u"software\\vexo\\Settings", 300, true,
       u"software\\vexo\\Desktop10.8\\Settings"},
      {"leading backslash", u"Desktop", u"", true, u"\\SOFTWARE\\VEXO\\X", 300, true, u"\\SOFTWARE\\VEXO\\Desktop\\X"},
      {"already mapped", u"Desktop", u"", true, u"SOFTWARE\\VEXO\\desktop\\X", 300, false,
       u"SOFTWARE\\VEXO\\desktop\\X"},
      {"does not fit", u"Desktop", u"", true, u"SOFTWARE\\VEXO\\X", 18, false, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    VEXOSxS::SetCurrentInstallation({row.first, row.second}, row.versioned);
    // The buffer has exactly the size passed to the function and is filled with a marker, so text
    // left over from an earlier row cannot pass for a result.
    std::vector<char16_t> buffer(row.size, u'#');
    EXPECT_EQ(vexo::testing::MapVersionedRegistryPath(row.path.c_str(), buffer.data(), row.size), row.redirected);
    // False has two meanings: the path was copied unchanged, or the result did not fit. In the
    // last row SOFTWARE\VEXO\Desktop\X needs 23 characters and a terminator but only 18 are
    // offered, so the row has no result to compare.
    if (!row.result.empty()) {
      EXPECT_EQ(std::u16string(buffer.data()), row.result);
    }
  }
  VEXOSxS::SetCurrentInstallation(saved, saved_versioned);
}

TEST(GuidToString, UpperCaseBracedText) {
  char16_t buffer[64];
  // The returned length is 32 hex digits, 4 hyphens and 2 braces, which is 38; the terminator is
  // not counted.
  EXPECT_EQ(vexo::testing::GuidToString(CLSID_NetCDFWorkspace, buffer), 38);
  EXPECT_EQ(std::u16string(buffer), u"{434116CC-611E-44BE-A194-E4594C2FC926}");
}

}  // namespace
