// nchost views --save and --load: the default views of the sample and of real files kept in a
// views document and shown again, a document version that keeps none of them, and damaged
// documents, which give a message and exit 1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace nimbara::test;

std::string NchostPath() {
  const char* path = std::getenv("NIMBARA_NCHOST");
  return path && *path ? path : "nchost";
}

// Runs the program with its error output merged into the returned text, so one string holds both
// the listing and the messages that the tests look for.
std::string Nchost(const std::string& arguments, int* code) {
  return RunCommand(NchostPath() + " " + arguments + " 2>&1", code);
}

// The shell splits its command line at spaces; single quotes keep a path together as one argument.
// The path itself must not hold a single quote, which would end the quoting early.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(NchostViewsDocument, TheSamplesViewsComeBack) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  ASSERT_TRUE(sample && fs::exists(sample)) << "the build makes the sample";
  TempDir dir;
  int code = -1;
  std::string out = Nchost("views " + Quoted(sample) + " --save " + Quoted(dir / "views.doc"), &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("saved 3 views to "), std::string::npos) << out;
  // This second run is given the document and no data file, so whatever it prints about the views
  // has to come from what the first run saved.
  out = Nchost("views --load " + Quoted(dir / "views.doc"), &code);
  EXPECT_EQ(code, 0) << out;
  const std::string path = sample;
  // The whole output is compared, so an extra or a reordered line fails too. The raster fills two
  // of its three roles with lon and lat and fixes the remaining dimension at time=0; the table
  // gives all three dimensions a role and so has no selection.
  EXPECT_EQ(out, (dir / "views.doc").string() + " (document version 6)\n" +
                     "  raster: air_temperature_View\n"
                     "    variables: air_temperature\n"
                     "    roles: lon, lat, (none)\n"
                     "    selections: time=0\n"
                     "    workspace: " +
                     path + "\n" +
                     "  feature class: air_temperature_View\n"
                     "    variables: air_temperature\n"
                     "    roles: lon, lat\n"
                     "    selections: time=0, lat=0, lon=0\n"
                     "    workspace: " +
                     path + "\n" +
                     "  table: air_temperature_View\n"
                     "    variables: air_temperature\n"
                     "    roles: time, lat, lon\n"
                     "    selections: (none)\n"
                     "    workspace: " +
                     path + "\n");
}

TEST(NchostViewsDocument, DocumentVersionsAndDamagedDocuments) {
  const char* sample = std::getenv("NIMBARA_SAMPLE");
  ASSERT_TRUE(sample && fs::exists(sample));
  TempDir dir;
  int code = -1;
  // Version 1 is a valid choice that keeps no view: saving succeeds with a count of 0, and loading
  // that document succeeds with "no views". This differs from the zero-byte file further down,
  // which is damaged and exits with 1.
  std::string out =
      Nchost("views " + Quoted(sample) + " --save " + Quoted(dir / "old.doc") + " --document-version 1", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("saved 0 views"), std::string::npos) << "no name is kept in a document of version 1: " << out;
  out = Nchost("views --load " + Quoted(dir / "old.doc"), &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("no views"), std::string::npos) << out;
  out = Nchost("views " + Quoted(sample) + " --save " + Quoted(dir / "two.doc") + " --document-version 2", &code);
  EXPECT_NE(out.find("saved 3 views"), std::string::npos) << out;

  // The save only has to print something here; the document it leaves on disk is the material for
  // the damaged copies.
  ASSERT_EQ(Nchost("views " + Quoted(sample) + " --save " + Quoted(dir / "views.doc"), &code).empty(), false);
  std::ifstream in(dir / "views.doc", std::ios::binary);
  // The stream-buffer iterator takes every byte as it is, where a formatted read would skip bytes
  // that look like white space. The empty braces are the end iterator.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The first row below copies 40 bytes from the start, which needs at least that many in the
  // document; going past the end would be undefined behaviour, so the test stops here instead.
  ASSERT_GT(bytes.size(), 100u);
  // The twelve-byte rows are three little-endian 32-bit numbers: the format, the document version
  // and the count of views. The first has format 9 where the other has 1; the second has count 4,
  // one more than the three kinds of view, with no view data after it.
  const struct {
    const char* label;
    std::vector<char> content;
  } damaged[] = {
      {"cut in its first view", std::vector<char>(bytes.begin(), bytes.begin() + 40)},
      {"cut in its last view", std::vector<char>(bytes.begin(), bytes.end() - 3)},
      {"bytes after its views",
       [&] {
         // A single byte after the last view is enough to be refused, so the reader has to check
         // that the document ends where its views end.
         std::vector<char> more = bytes;
         more.push_back('x');
         return more;
       }()},
      {"an unknown format", std::vector<char>{9, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
      {"a count beyond three", std::vector<char>{1, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0}},
      {"empty", {}},
  };
  for (const auto& row : damaged) {
    SCOPED_TRACE(row.label);
    const fs::path file = dir / "damaged.doc";
    // The same file serves each row. Truncation removes what a longer row left behind, and the
    // temporary stream closes, and so flushes, at the end of this statement, before the program
    // reads the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(row.content.data(), static_cast<std::streamsize>(row.content.size()));
    out = Nchost("views --load " + Quoted(file), &code);
    EXPECT_EQ(code, 1) << out;
    // Searching backwards from position 0 can match only at the very start, so the message has to
    // be the first thing printed.
    EXPECT_EQ(out.rfind("nchost: ", 0), 0u) << out;
  }
  out = Nchost("views --load " + Quoted(dir / "absent.doc"), &code);
  EXPECT_EQ(code, 1) << out;
  // The folder "absent" is never created, so the command line is right but the write fails: exit
  // code 1, not the 2 of the usage errors below.
  out = Nchost("views " + Quoted(sample) + " --save " + Quoted(dir / "absent" / "views.doc"), &code);
  EXPECT_EQ(code, 1) << "a document that cannot be written: " << out;
  EXPECT_NE(out.find("nchost: cannot write "), std::string::npos) << out;
  out = Nchost("views " + Quoted(sample) + " --save", &code);
  EXPECT_EQ(code, 2) << "an option without its value is a usage error: " << out;
  out = Nchost("views " + Quoted(sample) + " --save x --document-version seven", &code);
  EXPECT_EQ(code, 2) << out;
}

TEST(NchostViewsDocument, RealFiles) {
  // The empty name asks only that the shared test data is there at all. A file missing from it is
  // passed over in the loop.
  NIMBARA_REQUIRE_TESTDATA(folder, "");
  TempDir dir;
  for (const char* relative : {"projections/laea_euro_air_temp.nc", "projections/lcc_test.nc", "packing/ubyte.nc"}) {
    const fs::path file = TestDataFile(relative);
    if (file.empty()) continue;
    SCOPED_TRACE(relative);
    int code = -1;
    std::string out = Nchost("views " + Quoted(file) + " --save " + Quoted(dir / "real.doc"), &code);
    EXPECT_EQ(code, 0) << out;
    out = Nchost("views --load " + Quoted(dir / "real.doc"), &code);
    EXPECT_EQ(code, 0) << out;
    // The views differ from file to file, so only the workspace line is compared: it has to name
    // the data file the views were made from.
    EXPECT_NE(out.find("    workspace: " + file.string()), std::string::npos) << out;
  }
}

}  // namespace
