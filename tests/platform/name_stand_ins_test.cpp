// Stand-ins the view names rely on: the host's generic raster-dataset name, the workspace
// name's kind, the framework's file paths and file status, and index texts of the number format.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "com/com_ptr.h"
#include "host/names.h"
#include "host/number_format.h"
#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "qmbase/string.h"
#include "test_profiles.h"

namespace {

namespace fs = std::filesystem;

// Each test creates one object through the framework or the host's class ids and checks what it
// gives back against literal values. The name objects are tested as plain storage: a value is put
// through one interface and read back, with the defaults checked before the first put. The path,
// file status and number format tests run tables of inputs instead. The file status test works on
// a real file in a directory that its fixture creates and removes.
TEST(RasterDatasetNameStandIn, KeepsWhatItsSettersAreGiven) {
  ComPtr<IName> name;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_RasterDatasetName, name.put()), S_OK);
  auto dataset_name = name.As<IDatasetName>();
  auto impl = name.As<IRasterDatasetNameImpl>();
  auto mode = name.As<IRasterDatasetNameMode>();
  ASSERT_TRUE(dataset_name && impl && mode);

  qm::BString text;
  ASSERT_EQ(dataset_name->get_Name(text.put()), S_OK);
  EXPECT_TRUE(text.IsEmpty());
  LONG value = 0;
  ASSERT_EQ(mode->get_Mode(&value), S_OK);
  EXPECT_EQ(value, -1) << "not set yet";

  name->put_NameString(qm::BString(u"name string").get());
  dataset_name->put_Name(qm::BString(u"view").get());
  dataset_name->put_Category(qm::BString(u"category").get());
  impl->put_NameImplText(qm::BString(u"impl").get());
  mode->put_Mode(0);
  // The workspace name is compared by pointer further down, so the dataset name has to hand back
  // the very object it was given, not an equal one.
  ComPtr<IWorkspaceName> workspace;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, workspace.put()), S_OK);
  dataset_name->putref_WorkspaceName(workspace.get());

  name->get_NameString(text.put());
  EXPECT_EQ(text.view(), u"name string");
  dataset_name->get_Name(text.put());
  EXPECT_EQ(text.view(), u"view");
  dataset_name->get_Category(text.put());
  EXPECT_EQ(text.view(), u"category");
  impl->get_NameImplText(text.put());
  EXPECT_EQ(text.view(), u"impl");
  mode->get_Mode(&value);
  EXPECT_EQ(value, 0);
  ComPtr<IWorkspaceName> got;
  dataset_name->get_WorkspaceName(got.put());
  EXPECT_EQ(got.get(), workspace.get());

  // The opening call fails and must also leave the out pointer null, so a caller that looks only
  // at the pointer finds no object.
  ComPtr<IUnknown> opened;
  EXPECT_EQ(name->OpenDataset(opened.put()), E_NOTIMPL) << "the stand-in opens nothing";
  EXPECT_EQ(opened.get(), nullptr);
  EXPECT_EQ(name->get_NameString(nullptr), E_POINTER);
  EXPECT_EQ(mode->get_Mode(nullptr), E_POINTER);
  EXPECT_EQ(dataset_name->get_WorkspaceName(nullptr), E_POINTER);
}

TEST(WorkspaceNameStandIn, ItsKindIsAWorkspaceOnFilesUntilSet) {
  ComPtr<IWorkspaceName> name;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, name.put()), S_OK);
  // The preset -1 differs from the default 0, so the check proves that the call wrote the value.
  LONG type = -1;
  ASSERT_EQ(name->get_Type(&type), S_OK);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(name->put_Type(3), S_OK);
  ASSERT_EQ(name->get_Type(&type), S_OK);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(name->get_Type(nullptr), E_POINTER);
  EXPECT_EQ(name->Reserved8(), E_NOTIMPL);
  EXPECT_EQ(name->Reserved9(), E_NOTIMPL);
}

// A separator is added only between two non-empty parts and only if the path does not already end
// in one. An empty path therefore gives the bare file name, not "/view.nc", and an empty file name
// leaves the path without a trailing slash.
TEST(FileSystemPathAppendFile, JoinsAFileNameWithOneSeparator) {
  const struct {
    const char* label;
    std::u16string path, file, joined;
  } rows[] = {
      {"a directory", u"/data/dir", u"view.nc", u"/data/dir/view.nc"},
      {"a directory with its separator", u"/data/dir/", u"view.nc", u"/data/dir/view.nc"},
      {"the root", u"/", u"view.nc", u"/view.nc"},
      {"an empty path", u"", u"view.nc", u"view.nc"},
      {"an empty file name", u"/data/file.nc", u"", u"/data/file.nc"},
      {"a name with blanks", u"/data", u"sst_View_sst_lon_lat time", u"/data/sst_View_sst_lon_lat time"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    qm::FileSystemPath path(row.path);
    EXPECT_EQ(path.AppendFile(row.file).Text().str(), row.joined);
  }
}

class FileStatTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps test processes that run at
    // the same time out of each other's directory, which matters because TearDown deletes the
    // whole tree.
    dir_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("file_stat_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::u16string Wide(const fs::path& p) { return qm::Utf8ToUtf16(p.string()); }
  fs::path dir_;
};

TEST_F(FileStatTimes, TimesAreModificationAccessAndStatusChangeInSecondsSince1970) {
  const fs::path file = dir_ / "data.nc";
  std::ofstream(file) << "abc";
  // The large nanosecond parts show that times are cut to whole seconds: rounding would turn
  // 1200000000.999999999 into 1200000001.
  struct timespec times[2] = {{1200000000, 999999999}, {1000000000, 500000000}};  // access, modification
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The status change time cannot be set by utimensat, since the system stamps it itself. The
  // expected value is therefore read with stat, after the times were set.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);

  const qm::FileStat stat(Wide(file));
  const struct {
    const char* label;
    int kind;
    int64_t time;
  } rows[] = {
      {"modification", 0, 1000000000},
      {"access", 1, 1200000000},
      {"status change", 2, static_cast<int64_t>(st.st_ctim.tv_sec)},
      {"another kind", 3, -1},
      {"a negative kind", -1, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(stat.GetFileTime(row.kind), row.time);
  }
  // The mode is a sum of 4 for reading and 2 for writing, so 6 means both. A missing file gives 0.
  EXPECT_EQ(stat.GetFileMode(), 6) << "this process may read and write it";
  EXPECT_EQ(stat.GetFileSize64(), 3);

  const qm::FileStat missing(Wide(dir_ / "missing.nc"));
  EXPECT_EQ(missing.GetFileTime(0), -1);
  EXPECT_EQ(missing.GetFileMode(), 0);
  const qm::FileStat directory(Wide(dir_));
  EXPECT_TRUE(directory.IsDirectory());
  EXPECT_GT(directory.GetFileTime(0), 0);

  // Root may read and write regardless of the permission bits, so these checks would not hold for
  // it. A new FileStat is built after each chmod so that it sees the changed bits.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    EXPECT_EQ(qm::FileStat(Wide(file)).GetFileMode(), 4) << "read only";
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    EXPECT_EQ(qm::FileStat(Wide(file)).GetFileMode(), 2) << "write only";
  }
}

TEST(NumberFormatIndexText, WholeIndicesAreDecimalDigits) {
  ComPtr<INumberFormat> format;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NumberFormat, format.put()), S_OK);
  // The last two rows are the limits of a signed 32-bit integer. 100000 is long enough for
  // grouping to show, which a German profile would write as 100.000.
  const struct {
    double index;
    const char16_t* text;
  } rows[] = {{0, u"0"}, {3, u"3"}, {-1, u"-1"}, {100000, u"100000"}, {2147483647, u"2147483647"},
              {-2147483648.0, u"-2147483648"}};
  for (const bool german : {false, true}) {
    // Declared inside the loop so that the profile lasts for one pass and is undone before the
    // test ends. The first pass leaves it empty and runs under the locale already in force.
    std::optional<test_profiles::ScopedUserLocale> profile;
    if (german) profile.emplace(test_profiles::German());
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(row.index) + (german ? " in a German profile" : ""));
      // A VT_R8 variant owns no memory, so it needs no VariantClear.
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_R8;
      value.dblVal = row.index;
      qm::BString text;
      ASSERT_EQ(format->ValueToString(value, text.put()), S_OK);
      EXPECT_EQ(text.view(), row.text) << "no grouping, no exponent, no fraction";
    }
  }
}

}  // namespace
