// UDUNITS sessions: the module's unit table in its private directory, the operations that run
// UDUNITS, and the process-wide state of UDUNITS-2 (its database, the locale it reads numbers
// with), the latter in processes of their own.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nimbara/testing.h"
#include "udunits/units.h"
#include "units/time_test_support.h"
#include "workspace/workspace_fixture.h"

namespace {

using nimbara::test::Bstr;
using nimbara::test::TempDir;
namespace fs = std::filesystem;
using time_test::CreateUtil;
using time_test::OleDate;

// Finer than the millisecond of the workspace dates, since quarter seconds and carried seconds are
// checked here.
constexpr double kMicrosecondInDays = 1e-6 / 86400.0;

// Sets a variable for one scope and puts the former state back at its end. The environment belongs
// to the whole process, so these scopes must not overlap in different threads.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // Copied before the variable is set, because setenv may invalidate the text that getenv points
    // to.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // A variable that was not set before is removed again, which differs from leaving it empty.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Gives an empty string until the object has run its first session, so callers scan first and ask
// for the path afterwards.
std::string TablePathOf(INetCDFUtilImpl* util) { return qm::Utf16ToUtf8(vexo::testing::UnitTablePath(util)); }

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Carries the HRESULT together with both texts, so a test can check the failure code and the names
// from a single call.
struct Listing {
  HRESULT hr;
  std::string all, first;
};
Listing Scan(INetCDFUtilImpl* util, const char16_t* separator = u";") {
  qm::BString all, first;
  const HRESULT hr = util->ScanUnits(Bstr(separator).get(), all.put(), first.put());
  return {hr, all.ToUtf8(), first.ToUtf8()};
}

// ---- the unit table -------------------------------------------------------------------------

TEST(UnitTable, IsWrittenOnceIntoAPrivateDirectoryAndReused) {
  TempDir tmp;
  // Has to be in place before the first scan, which decides where the table goes. Declared after
  // the directory, it is also undone before the directory object is destroyed.
  ScopedEnvironment tmpdir("TMPDIR", tmp.path().string());
  auto first = CreateUtil();
  // Creating the object writes nothing; the table appears with the first session.
  EXPECT_EQ(TablePathOf(first.get()), "");
  ASSERT_EQ(Scan(first.get()).hr, S_OK);
  const std::string path = TablePathOf(first.get());
  const fs::path table(path);
  EXPECT_EQ(table.filename(), "udunits.dat");
  // The table sits exactly one directory below TMPDIR, never directly in it.
  EXPECT_EQ(table.parent_path().parent_path(), tmp.path());
  EXPECT_EQ(path.find('\\'), std::string::npos);
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a directory would fail the next check.
  ASSERT_EQ(::lstat(table.parent_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask also covers the set-id and sticky bits, so the mode must be 0700 and nothing more.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  const std::string written = ReadFile(path);
  EXPECT_EQ(written.back(), '\n');
  // A temporary file left over from writing the table would raise this count.
  const auto entries = std::distance(fs::directory_iterator(table.parent_path()), fs::directory_iterator());
  EXPECT_EQ(entries, 1) << "nothing but the table is left";

  // A second object finds the table and uses it as it is, also with other contents.
  { std::ofstream(path, std::ios::trunc) << "# another table\nfirst_unit  P\nsecond_unit  P  2 first_unit\n"; }
  // The braces around the stream closed it, so the new contents are on disk before this object
  // looks for the table.
  auto second = CreateUtil();
  const Listing listing = Scan(second.get());
  EXPECT_EQ(listing.hr, S_OK);
  // Only the replaced file has these two names, so the listing proves that the second object read
  // it and did not write the table anew.
  EXPECT_EQ(listing.all, "first_unit;second_unit");
  EXPECT_EQ(TablePathOf(second.get()), path);
}

// The name of the private directory is learned from a first run and then occupied in a fresh
// TMPDIR. This works because the name does not depend on the temporary directory it is created in.
TEST(UnitTable, ADirectoryOfTheNameThatIsNotPrivateIsPassedOver) {
  std::string private_name;
  {
    TempDir probe;
    ScopedEnvironment tmpdir("TMPDIR", probe.path().string());
    auto util = CreateUtil();
    ASSERT_EQ(Scan(util.get()).hr, S_OK);
    private_name = fs::path(TablePathOf(util.get())).parent_path().filename();
  }
  const struct {
    const char* label;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*squat)(const fs::path&);
  } rows[] = {
      {"open to others", [](const fs::path& p) { fs::create_directory(p), fs::permissions(p, fs::perms(0755)); }},
      {"a symbolic link", [](const fs::path& p) { fs::create_directory_symlink(p.parent_path(), p); }},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir tmp;
    ScopedEnvironment tmpdir("TMPDIR", tmp.path().string());
    // The name must be taken before the first session, because an existing private directory of
    // the object's own would simply be reused.
    row.squat(tmp.path() / private_name);
    auto util = CreateUtil();
    EXPECT_EQ(Scan(util.get()).hr, S_OK);
    const fs::path used = fs::path(TablePathOf(util.get())).parent_path();
    // The squatted name is neither repaired nor an error: the session succeeds in another
    // directory beside it.
    EXPECT_NE(used.filename(), private_name);
    EXPECT_EQ(used.parent_path(), tmp.path());
  }
}

TEST(UnitTable, ATableThatCannotBeReadFailsEverySession) {
  TempDir tmp;
  ScopedEnvironment tmpdir("TMPDIR", tmp.path().string());
  auto first = CreateUtil();
  ASSERT_EQ(Scan(first.get()).hr, S_OK);
  const fs::path table = TablePathOf(first.get());
  // The path is known only after a successful session, so the table is first written and then
  // replaced.
  fs::remove(table);
  fs::create_directory(table);  // CI runs as root: a directory, not a permission, makes it unreadable

  // A new object has no session behind it, so it meets the unreadable table on its first use.
  auto util = CreateUtil();
  EXPECT_EQ(Scan(util.get()).hr, E_FAIL);
  qm::Variant date;
  EXPECT_EQ(util->ValueToDateUdunits(qm::Variant::R8(1), Bstr(u"days since 1990-1-1").get(), &date), E_FAIL);
  EXPECT_EQ(date.vt, VT_EMPTY);
  double value = -1;
  EXPECT_EQ(util->DateToValueUdunits(Bstr(u"1/1/2000").get(), Bstr(u"days since 1990-1-1").get(), &value), E_FAIL);
  // The untouched -1 shows that a failed conversion does not write its output.
  EXPECT_EQ(value, -1);
}

// Feeds the module's own listing back to the parser, one name at a time, so a name that is listed
// but cannot be parsed is found.
TEST(UnitTable, EveryListedNameScans) {
  auto util = CreateUtil();
  // A blank as separator lets the stream below split the names by itself.
  const Listing listing = Scan(util.get(), u" ");
  ASSERT_EQ(listing.hr, S_OK);
  EXPECT_EQ(listing.first, "ampere");
  namespace ud = platform::udunits;
  // Opens the same table the listing came from. The scan has to come first, as the path is empty
  // before it.
  ASSERT_EQ(ud::Init(TablePathOf(util.get()).c_str()), ud::kOk);
  std::istringstream names(listing.all);
  int count = 0;
  for (std::string name; names >> name; ++count) {
    SCOPED_TRACE(name);
    ud::Unit unit;
    EXPECT_EQ(ud::Scan(name.c_str(), &unit), ud::kOk);
  }
  (void)ud::Term();
  // The nine base units alone give a count of 9, so derived units must be present too.
  EXPECT_GT(count, 9);  // the base units and more
}

TEST(ScanUnits, JoinsTheNamesWithoutATrailingSeparator) {
  auto util = CreateUtil();
  const Listing listing = Scan(util.get(), u";");
  ASSERT_EQ(listing.hr, S_OK);
  EXPECT_EQ(listing.first, "ampere");
  // rfind with position 0 can only match at the start, which makes this a prefix test. The nine
  // base units come first, in this order.
  EXPECT_EQ(listing.all.rfind("ampere;count;candela;kelvin;kilogram;meter;mole;second;radian;", 0), 0u);
  EXPECT_NE(listing.all.back(), ';');
  EXPECT_EQ(listing.all.find(";;"), std::string::npos);
  qm::BString first;
  // The missing output for the full list is an error even though the other output is valid.
  EXPECT_EQ(util->ScanUnits(Bstr(u";").get(), nullptr, first.put()), E_POINTER);
}

// ---- CanonicalUnits -------------------------------------------------------------------------

class CanonicalUnitsOf : public ::testing::Test {
 protected:
  // Each variable carries one kind of units attribute. "bare" has none, "numeric" has a number
  // instead of text and "nonsense" has text that is no unit. The fatal check at the end keeps the
  // test body from running without a workspace.
  void SetUp() override {
    nimbara::test::Ncgen(R"(netcdf units {
dimensions:
  x = 1 ;
variables:
  float meter(x) ;
    meter:units = "meter" ;
  float Meter(x) ;
    Meter:units = "Meter" ;
  float m(x) ;
    m:units = "m" ;
  float km(x) ;
    km:units = "km" ;
  float ft(x) ;
    ft:units = "ft" ;
  float survey(x) ;
    survey:units = "US_survey_foot" ;
  float half(x) ;
    half:units = "0.5 m" ;
  float celsius(x) ;
    celsius:units = "degC" ;
  float bare(x) ;
  float numeric(x) ;
    numeric:units = 3 ;
  float nonsense(x) ;
    nonsense:units = "furlongs per blorp" ;
})",
                         dir_ / "units.nc");
    ws_ = nimbara::test::Connected(dir_ / "units.nc").As<INetCDFWorkspace>();
    ASSERT_TRUE(ws_);
  }

  // Declared before the workspace and so destroyed after it: the open file is released before its
  // directory object goes.
  nimbara::test::TempDir dir_;
  ComPtr<INetCDFWorkspace> ws_;
};

std::pair<HRESULT, std::string> Canonical(INetCDFUtilImpl* util, INetCDFWorkspace* ws, const char16_t* variable) {
  qm::BString text;
  const HRESULT hr = util->CanonicalUnits(ws, Bstr(variable).get(), text.put());
  return {hr, text.ToUtf8()};
}

// The number in front is the factor to the base unit, and a factor of one is written "1.0".
// "US_survey_foot" is 1200/3937, shown with 15 digits. An offset follows after "from", so "degC"
// is one kelvin counted from 273.15.
TEST_F(CanonicalUnitsOf, GivesTheFactorAsTheLeadingNumber) {
  auto util = CreateUtil();
  const struct {
    const char16_t* variable;
    HRESULT hr;
    const char* expected;
  } rows[] = {
      {u"meter", S_OK, "1.0 meter"},
      {u"Meter", S_OK, "1.0 meter"},
      {u"m", S_OK, "1.0 meter"},
      {u"km", S_OK, "1000 meter"},
      {u"ft", S_OK, "0.3048 meter"},
      {u"survey", S_OK, "0.304800609601219 meter"},
      {u"half", S_OK, "0.5 meter"},
      {u"celsius", S_OK, "1.0 kelvin from 273.15"},
      {u"bare", E_FAIL, ""},
      {u"numeric", E_FAIL, ""},
      {u"nonsense", E_FAIL, ""},
      {u"absent", E_FAIL, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(qm::Utf16ToUtf8(row.variable));
    const auto [hr, text] = Canonical(util.get(), ws_.get(), row.variable);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(text, row.expected);
  }
  // A null workspace is an ordinary failure, while a null output is E_POINTER.
  EXPECT_EQ(Canonical(util.get(), nullptr, u"meter").first, E_FAIL);
  EXPECT_EQ(util->CanonicalUnits(ws_.get(), Bstr(u"meter").get(), nullptr), E_POINTER);
}

// ---- dates through UDUNITS ------------------------------------------------------------------

TEST(ValueToDateUdunits, DatesOfTimeUnitsWithAReferenceDate) {
  auto util = CreateUtil();
  // Three kinds of failure are kept apart. S_FALSE means the units give no date at all, E_FAIL
  // that the units fit but the value leads to no usable date, and DISP_E_TYPEMISMATCH that the
  // value is no number. For example, 2.49e7 days are about 68000 years, far beyond 9999.
  const struct {
    const char* label;
    const char16_t* units;
    // Doubles, integers and numeric text all have to work, so the value is converted before it is
    // used.
    qm::Variant value;
    HRESULT hr;
    VARTYPE vt;
    DATE expected;
  } rows[] = {
      {"a day and a half", u"days since 1990-1-1", qm::Variant::R8(1.5), S_OK, VT_DATE, OleDate(1990, 1, 2, 12)},
      {"a zone moves the reference", u"days since 1990-1-1 00:00 +05:00", qm::Variant::R8(0), S_OK, VT_DATE,
       OleDate(1989, 12, 31, 19)},
      {"a minute to the next hour", u"seconds since 2000-01-01 10:59", qm::Variant::R8(60), S_OK, VT_DATE,
       OleDate(2000, 1, 1, 11)},
      {"a second of 60 carried into the next day", u"seconds since 2000-01-01 23:59", qm::Variant::R8(59.9999999), S_OK,
       VT_DATE, OleDate(2000, 1, 2)},
      {"a quarter second", u"seconds since 2000-01-01", qm::Variant::R8(0.25), S_OK, VT_DATE,
       OleDate(2000, 1, 1, 0, 0, 0, 250000)},
      {"the switch of 1582", u"days since 1582-10-04", qm::Variant::I4(1), S_OK, VT_DATE, OleDate(1582, 10, 15)},
      {"a number as text", u"days since 1990-1-1", qm::Variant::Text(u"2"), S_OK, VT_DATE, OleDate(1990, 1, 3)},
      {"no unit of time", u"meters", qm::Variant::R8(1), S_FALSE, VT_EMPTY, 0},
      {"no reference date", u"days", qm::Variant::R8(1), S_FALSE, VT_EMPTY, 0},
      {"no unit", u"blorp since 2000-01-01", qm::Variant::R8(1), S_FALSE, VT_EMPTY, 0},
      {"a fill value", u"days since 1970-01-01", qm::Variant::R8(9.96921e36), E_FAIL, VT_EMPTY, 0},
      {"a year beyond 9999", u"days since 1970-01-01", qm::Variant::R8(2.49e7), E_FAIL, VT_EMPTY, 0},
      {"text that is no number", u"days since 1990-1-1", qm::Variant::Text(u"soon"), DISP_E_TYPEMISMATCH, VT_EMPTY, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A new variant for each row, so a date from the row before cannot pass for a result.
    qm::Variant date;
    EXPECT_EQ(util->ValueToDateUdunits(row.value, Bstr(row.units).get(), &date), row.hr);
    EXPECT_EQ(date.vt, row.vt);
    if (row.vt == VT_DATE) {
      // A float near 60 has steps of about 3.8 microseconds, so rounding can shift a second by
      // almost 2. That is why 59.9999999 arrives as 60 and has to be carried into the next day,
      // and why one microsecond would be too strict.
      EXPECT_NEAR(date.date, row.expected, 5 * kMicrosecondInDays);  // UDUNITS hands seconds over as a float
    }
  }
  EXPECT_EQ(util->ValueToDateUdunits(qm::Variant::R8(1), Bstr(u"days since 1990-1-1").get(), nullptr), E_POINTER);
}

// The text is month/day/year. A bad date gives S_FALSE, and units without a usable reference give
// E_FAIL. February 29 is day 59 (31 + 28), and the check accepts it for 1900 as well, although
// that year has no such day. 1:30 PM on January 2 is 24 + 13.5 = 37.5 hours.
TEST(DateToValueUdunits, ChecksTheDateFirst) {
  auto util = CreateUtil();
  const struct {
    const char* label;
    const char16_t* text;
    const char16_t* units;
    HRESULT hr;
    double expected;
  } rows[] = {
      {"February 29 of 2004", u"2/29/2004", u"days since 2004-01-01", S_OK, 59},
      {"February 29 of 2003", u"2/29/2003", u"days since 2003-01-01", S_FALSE, -1},
      {"February 29 of 1900 passes the check", u"2/29/1900", u"days since 1900-01-01", S_OK, 59},
      {"February 30", u"2/30/2004", u"days since 2004-01-01", S_FALSE, -1},
      {"a month 13", u"13/1/2004", u"days since 2004-01-01", S_FALSE, -1},
      {"year 0", u"1/1/0", u"days since 2004-01-01", S_FALSE, -1},
      {"PM", u"01/02/2000 01:30:00 PM", u"hours since 2000-01-01", S_OK, 37.5},
      {"units UDUNITS cannot read", u"1/1/2000", u"blorp since 2000-01-01", E_FAIL, -1},
      {"no reference date", u"1/1/2000", u"days", E_FAIL, -1},
      {"an empty text writes nothing", u"", u"days since 2000-01-01", S_OK, -1},
  };
  for (int pass = 0; pass < 3; ++pass) {  // leap-year dates leave nothing behind
    for (const auto& row : rows) {
      SCOPED_TRACE(row.label);
      // Stands for "not written". The row with the empty text expects it together with S_OK, so
      // success alone does not mean that there is a value.
      double value = -1;
      EXPECT_EQ(util->DateToValueUdunits(Bstr(row.text).get(), Bstr(row.units).get(), &value), row.hr);
      EXPECT_NEAR(value, row.expected, 1e-9);
    }
  }
  EXPECT_EQ(util->DateToValueUdunits(Bstr(u"1/1/2000").get(), Bstr(u"days since 2000-01-01").get(), nullptr),
            E_POINTER);
}

// ---- process-wide state, each in a process of its own -------------------------------------

class UdunitsProcess : public ::testing::Test {
 protected:
  // The "threadsafe" style runs the test program anew for the child instead of only forking, so
  // UDUNITS starts there without the database that earlier tests loaded.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(UdunitsProcess, AMissingDatabaseFailsEverySession) {
  // The variable is set inside the child, before its first session, and so never reaches the other
  // tests. Expectations that fail in a child do not count in the parent, so the outcome travels as
  // the exit code.
  EXPECT_EXIT(
      {
        ::setenv("UDUNITS2_XML_PATH", "/nonexistent/udunits2.xml", 1);
        auto util = CreateUtil();
        qm::Variant date;
        const HRESULT to_date = util->ValueToDateUdunits(qm::Variant::R8(1), Bstr(u"days since 1990-1-1").get(), &date);
        const HRESULT listed = Scan(util.get()).hr;
        std::exit(to_date == E_FAIL && date.vt == VT_EMPTY && listed == E_FAIL ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first session loads the unit database, and numbers in it and in unit texts use a point. In a
// thread whose locale has a decimal comma, reading "0.5" by that locale would stop after the 0.
// Three units check the first session and two later ones.
TEST_F(UdunitsProcess, CommaLocaleThreadsFirstSessionLeavesNumbersReadable) {
  // Opened only to learn whether the locale is installed, and freed again at once. Each worker
  // opens its own.
  locale_t comma = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (comma == nullptr) NIMBARA_SKIP_OR_FAIL("the de_DE.UTF-8 locale is not installed");
  ::freelocale(comma);
  TempDir dir;
  nimbara::test::Ncgen(R"(netcdf feet {
dimensions:
  x = 1 ;
variables:
  float ft(x) ;
    ft:units = "ft" ;
  float half(x) ;
    half:units = "0.5 m" ;
  float inch(x) ;
    inch:units = "inch" ;
})",
                       dir / "feet.nc");
  const fs::path file = dir / "feet.nc";
  // The child writes the collected text to stderr, so a mismatch can be read in the output of the
  // failed test.
  EXPECT_EXIT(
      {
        auto ws = nimbara::test::Connected(file).As<INetCDFWorkspace>();
        std::string results;
        const auto canonical_in_comma_locale = [&](const char16_t* variable) {
          // uselocale affects only the calling thread, so each session runs in a new thread while
          // the main thread keeps its own locale.
          std::thread worker([&] {
            // The worker returns to the global locale before it frees this one, because a locale
            // that is still in use must not be freed.
            locale_t locale = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
            ::uselocale(locale);
            // Recording the decimal point proves that the comma was in force. Without it, a thread
            // that never changed its locale would pass as well.
            results += std::string(::localeconv()->decimal_point) + " ";
            auto util = CreateUtil();
            results += Canonical(util.get(), ws.get(), variable).second + "|";
            ::uselocale(LC_GLOBAL_LOCALE);
            ::freelocale(locale);
          });
          // Joining before the next call keeps the sessions in order and lets the workers append
          // to the shared string without a lock.
          worker.join();
        };
        canonical_in_comma_locale(u"ft");  // the first session of the process
        canonical_in_comma_locale(u"half");
        canonical_in_comma_locale(u"inch");
        std::fprintf(stderr, "%s\n", results.c_str());
        std::exit(results == ", 0.3048 meter|, 0.5 meter|, 0.0254 meter|" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
