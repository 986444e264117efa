// The framework's string list, delimited list, file-system helpers and the wide rename.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmbase/delimited_list.h"
#include "qmbase/file_system.h"
#include "qmbase/string_array.h"
#include "qmbase/utf.h"
#include "win/crt.h"

namespace {
namespace fs = std::filesystem;

// Copies the items into plain strings so that a whole list can be compared in one expectation. A
// failure then shows the full sequence, not just one differing item.
std::vector<std::u16string> Texts(const qm::DelimitedList& list) {
  std::vector<std::u16string> out;
  for (const qm::String& item : list) out.push_back(item.str());
  return out;
}

TEST(StringArray, KeepsOrderChecksIndicesAndClears) {
  qm::StringArray list;
  EXPECT_TRUE(list.IsEmpty());
  list.Add(u"time");
  list.Add(u"");
  list.Add(u"lat");
  // An empty text is an item like the others, so three Add calls give a count of 3 and At(1)
  // returns "".
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0], u"time");
  EXPECT_EQ(list.At(1), u"");
  // The last valid index is 2, so 3 is the first index that At must refuse.
  EXPECT_THROW(list.At(3), std::out_of_range);
  // The index operator gives access to the stored element itself, so the loop below must see "lon"
  // where "lat" was.
  list[2] = qm::String(u"lon");
  std::vector<std::u16string> seen;
  for (const qm::String& s : list) seen.push_back(s.str());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"time", u"", u"lon"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(DelimitedList, CutsAtAnyDelimiterWithEachOption) {
  const std::u16string name_cut = u"\t= ";
  // The delimiters are a set of single characters, not one separator string. Without skip, n
  // delimiters in a non-empty text give n+1 items: " lat lon " holds three blanks and yields "",
  // "lat", "lon", "". Trimming happens before skipping, so in "a,  ,b" the middle piece first
  // shrinks to "" and is then dropped.
  struct Case {
    const char* label;
    std::u16string text;
    std::u16string delimiters;
    bool trim;
    bool skip;
    std::vector<std::u16string> items;
  };
  const Case cases[] = {
      {"name then tab and text", u"temp\tTemperature", name_cut, true, true, {u"temp", u"Temperature"}},
      {"view text: name, blank, '=', description",
       u"temp = air temperature",
       name_cut,
       true,
       true,
       {u"temp", u"air", u"temperature"}},
      {"leading delimiters are skipped", u" =temp", name_cut, true, true, {u"temp"}},
      {"only delimiters", u" \t= ", name_cut, true, true, {}},
      {"coordinates: single blanks", u"lat lon", u" ", false, false, {u"lat", u"lon"}},
      {"coordinates: double blank keeps an empty item", u"lat  lon", u" ", false, false, {u"lat", u"", u"lon"}},
      {"coordinates: leading and trailing blank", u" lat lon ", u" ", false, false, {u"", u"lat", u"lon", u""}},
      {"coordinates: tab is no delimiter", u"lat\tlon", u" ", false, false, {u"lat\tlon"}},
      {"empty text has no items", u"", u" ", false, false, {}},
      {"no delimiter in the text", u"whole", u",", true, true, {u"whole"}},
      {"no delimiters at all", u"a b", u"", false, false, {u"a b"}},
      {"trim without skip keeps empty items", u" a , b ,,", u",", true, false, {u"a", u"b", u"", u""}},
      {"skip without trim keeps blanks", u"a,, b,", u",", false, true, {u"a", u" b"}},
      {"skip after trim drops blank items", u"a,  ,b", u",", true, true, {u"a", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qm::DelimitedList list(c.text, c.delimiters, c.trim, c.skip);
    EXPECT_EQ(Texts(list), c.items);
    EXPECT_EQ(list.Count(), c.items.size());
    // One past the end must throw for an empty list too, where the index asked for is 0.
    EXPECT_THROW(list.At(c.items.size()), std::out_of_range);
  }
}

// Gives each test a fresh directory of its own, so that fixed names such as "data.nc" cannot
// collide between tests or runs.
class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nimbara-fs-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable buffer, and
    // pattern holds the real directory name only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw on file-system errors, so a cleanup problem
    // does not turn into a test failure.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The helpers under test take UTF-16, while the path's native bytes are treated here as UTF-8.
  std::u16string Wide(const fs::path& p) const { return qm::Utf8ToUtf16(p.string()); }
  fs::path Write(const std::string& name, const std::string& content) const {
    fs::path p = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // file before the path is returned. Binary mode keeps the bytes and therefore the size exact.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The stream-buffer iterator does not skip white space. A file that cannot be opened reads as
    // an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(FileSystem, PathAndStatTellFilesDirectoriesAndNothing) {
  // The escape ends before '!', so the content is five bytes, which is the size expected in the
  // first row.
  const fs::path file = Write("data.nc", "CDF\x01!");
  fs::create_directory(dir_ / "sub.nc");
  // The link is expected to answer like the directory it points to, so both helpers have to follow
  // links.
  fs::create_directory_symlink(dir_ / "sub.nc", dir_ / "link");
  struct Case {
    const char* label;
    std::u16string path;
    bool exists;
    bool directory;
    // A value of -1 means that the size is not compared, as for directories. A path that does not
    // exist must report 0.
    int64_t size;
  };
  const Case cases[] = {
      {"file", Wide(file), true, false, 5},
      {"directory", Wide(dir_ / "sub.nc"), true, true, -1},
      {"link to a directory", Wide(dir_ / "link"), true, true, -1},
      {"missing", Wide(dir_ / "missing.nc"), false, false, 0},
      {"empty path", u"", false, false, 0},
      {"NUL inside: the part before it is not asked", Wide(file) + std::u16string(1, u'\0') + u"x", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qm::FileSystemPath path(c.path);
    EXPECT_EQ(path.Text().str(), c.path);
    EXPECT_EQ(path.Exists(), c.exists);
    EXPECT_EQ(path.IsDirectory(), c.directory);
    EXPECT_EQ(qm::FileSystemPath::IsDirectory(c.path), c.directory);
    qm::FileStat stat(c.path);
    EXPECT_EQ(stat.Exists(), c.exists);
    EXPECT_EQ(stat.IsDirectory(), c.directory);
    if (c.size >= 0) {
      EXPECT_EQ(stat.GetFileSize64(), c.size);
    }
  }
  // The text is kept as given, not normalised.
  EXPECT_EQ(qm::FileSystemPath(u"a//b/../c.nc").Text(), u"a//b/../c.nc");
}

TEST_F(FileSystem, DeleteRemovesOnlyTheFileItNames) {
  const fs::path file = Write("data.nc", "x");
  // This file bears the name that the lone surrogate used below would get if the conversion
  // replaced it with U+FFFD. It must survive, which shows that text that cannot be converted is
  // refused and not altered.
  const fs::path lookalike = Write(qm::Utf16ToUtf8(u"data\uFFFD"), "x");
  fs::create_directory(dir_ / "sub");

  // The directory is empty, so a call able to remove directories would have succeeded here.
  EXPECT_FALSE(qm::File::Delete(Wide(dir_ / "sub")));
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  // A C string ends at the first NUL, so passing this text on unchecked would delete data.nc
  // itself.
  EXPECT_FALSE(qm::File::Delete(Wide(file) + std::u16string(1, u'\0') + u"tail"));
  EXPECT_FALSE(qm::File::Delete(Wide(dir_ / "data") + std::u16string(1, char16_t{0xD800})));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_FALSE(qm::File::Delete(u""));

  EXPECT_TRUE(qm::File::Delete(Wide(file)));
  EXPECT_FALSE(fs::exists(file));
  // Deleting the same name again reports failure, as the file is already gone.
  EXPECT_FALSE(qm::File::Delete(Wide(file)));
}

TEST_F(FileSystem, TempNamesAreNewPrivateFilesOfTheirOwn) {
  struct Case {
    const char* label;
    std::u16string prefix;
    std::u16string extension;
    std::string suffix;
  };
  const Case cases[] = {
      {"no extension", u"tmp", u"", ""},
      {"extension without dot", u"tmp", u"nc", ".nc"},
      {"extension with dot", u"exp", u".nc", ".nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qm::String first, second;
    ASSERT_TRUE(qm::GetTempName(Wide(dir_), c.prefix, c.extension, first));
    // The arguments are the same as before and the first file still exists, so the second call has
    // to find another name.
    ASSERT_TRUE(qm::GetTempName(Wide(dir_), c.prefix, c.extension, second));
    EXPECT_NE(first, second);
    for (const qm::String& made : {first, second}) {
      const fs::path p = made.ToUtf8();
      EXPECT_EQ(p.parent_path(), dir_);
      const std::string name = p.filename().string();
      EXPECT_EQ(name.rfind(qm::Utf16ToUtf8(c.prefix), 0), 0u) << name;
      // Something must stand between prefix and suffix: with "tmp" and ".nc" the name needs more
      // than 6 characters.
      EXPECT_GT(name.size(), c.prefix.size() + c.suffix.size());
      EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix);
      if (c.suffix.empty()) {
        EXPECT_EQ(name.find('.'), std::string::npos);
      }
      struct stat st {};
      ASSERT_EQ(::stat(p.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_size, 0);
      // The mask strips the file-type bits; what is left must be read and write for the owner
      // alone.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }

  // Starts with old text to show that a failed call empties the result instead of leaving it.
  qm::String made(u"stale");
  EXPECT_FALSE(qm::GetTempName(Wide(dir_ / "missing"), u"tmp", u"", made));
  EXPECT_TRUE(made.IsEmpty());
  EXPECT_FALSE(qm::GetTempName(Wide(dir_ / "sub"), u"../tmp", u"", made));
  EXPECT_FALSE(qm::GetTempName(Wide(dir_), u"tmp", u"/x", made));
  // The explicit length of 3 keeps the NUL and the "b" after it; without it the string would end
  // at "a".
  EXPECT_FALSE(qm::GetTempName(Wide(dir_), std::u16string(u"a\0b", 3), u"", made));

  // Without a directory the file goes to the temporary-files directory.
  const char* old = std::getenv("TMPDIR");
  // Copied at once because setenv may invalidate the text that getenv returned. Afterwards old
  // serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", (dir_.string() + "/").c_str(), 1);
  // The trailing slash put into the variable must not appear in the result.
  EXPECT_EQ(qm::TempDirectory().ToUtf8(), dir_.string());
  ASSERT_TRUE(qm::GetTempName(u"tmp", u"", made));
  EXPECT_EQ(fs::path(made.ToUtf8()).parent_path(), dir_);
  ::setenv("TMPDIR", "relative/dir", 1);
  // A relative value is not used, and the fallback is "/tmp".
  EXPECT_EQ(qm::TempDirectory(), u"/tmp");
  // The environment is shared by the whole process. A variable that was unset is removed again,
  // since setting it to "" would be a different state.
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST_F(FileSystem, WideRenameMovesButNeverReplaces) {
  fs::create_directory(dir_ / "other");
  struct Case {
    const char* label;
    std::string from;
    std::string to;
    bool target_exists;
    int result;
    int error;
  };
  const Case cases[] = {
      {"new name", "a.nc", "b.nc", false, 0, 0},
      {"into another directory", "a.nc", "other/a.nc", false, 0, 0},
      {"non-ASCII names", "a.nc", "t\xC3\xA9mp\xE6\xB8\xA9.nc", false, 0, 0},
      {"existing target is kept", "a.nc", "b.nc", true, -1, EACCES},
      {"missing source", "none.nc", "b.nc", false, -1, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what earlier rows left behind, as several rows share "a.nc" and "b.nc". Removing a
    // file that does not exist is no error for fs::remove.
    fs::remove(dir_ / "a.nc");
    fs::remove(dir_ / c.to);
    // The row with "none.nc" gets no source file, which is what leads to ENOENT.
    if (c.from == "a.nc") Write("a.nc", "source");
    if (c.target_exists) Write(c.to, "target");
    errno = 0;
    // The converted strings are temporaries that live until the end of the full expression, so
    // both pointers stay valid during the call.
    EXPECT_EQ(_wrename(Wide(dir_ / c.from).c_str(), Wide(dir_ / c.to).c_str()), c.result);
    if (c.result == 0) {
      EXPECT_FALSE(fs::exists(dir_ / c.from));
      EXPECT_EQ(Read(dir_ / c.to), "source");
    } else {
      EXPECT_EQ(errno, c.error);
      // POSIX rename would replace the target. Here both files must keep their own content, so a
      // refused move loses nothing.
      if (c.target_exists) {
        EXPECT_EQ(Read(dir_ / c.from), "source");
        EXPECT_EQ(Read(dir_ / c.to), "target");
      }
    }
  }
  errno = 0;
  // A null name is reported through the return value and errno, without being read.
  EXPECT_EQ(_wrename(nullptr, u"x"), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
