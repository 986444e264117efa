/*
 * Holds the text of a unit table in memory and puts it on disk for UDUNITS to read.
 * NetCDFUtil::WriteUnitTable first asks UnitTableDirectory for a directory, appends the file name,
 * and calls WriteUnitTableFile only when no file has that name yet. A table already on disk is
 * therefore kept, and a changed line in kLines does not reach it. The functions share only the
 * constant kLines, which UnitTableLines hands out and WriteUnitTableFile writes. Failures come
 * back as false, with no reason given.
 */
#include "units/unit_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qmbase/file_system.h"
#include "win/crt.h"

namespace vexo {
namespace {

// Written for this module from the definitions of the units; the first nine lines after the
// header are the base units.
constexpr std::string_view kLines[] = {
    "# udunits.dat: the unit table of the netCDF module, version-1 text form.",
    "#",
    "# Each definition line holds a unit name, its plural flag and its definition:",
    "#   P  the plural adds an s (meter, meters);  S  the name has no such plural.",
    "# A line without a definition names a base unit. '#' starts a comment.",
    "",
    "# Base units",
    "ampere             P",
    "count              P",
    "candela            P",
    "kelvin             P",
    "kilogram           P",
    "meter              P",
    "mole               P",
    "second             P",
    "radian             P",
    "",
    "# Length",
    "metre              P  meter",
    "kilometer          P  1000 meter",
    "centimeter         P  0.01 meter",
    "millimeter         P  0.001 meter",
    "micron             P  1e-6 meter",
    "angstrom           P  1e-10 meter",
    "inch               S  0.0254 meter",
    "foot               S  12 inch",
    "yard               P  3 foot",
    "mile               P  1609.344 meter",
    "nautical_mile      P  1852 meter",
    "US_survey_foot     S  0.3048006096012192 meter",
    "fathom             P  6 foot",
    "astronomical_unit  P  1.495978707e11 meter",
    "light_year         P  9.4607304725808e15 meter",
    "parsec             P  3.0856775814913673e16 meter",
    "m                  S  meter",
    "km                 S  kilometer",
    "cm                 S  centimeter",
    "mm                 S  millimeter",
    "ft                 S  foot",
    "yd                 S  yard",
    "",
    "# Time",
    "minute             P  60 second",
    "hour               P  60 minute",
    "day                P  24 hour",
    "week               P  7 day",
    "fortnight          P  14 day",
    "common_year        P  365 day",
    "leap_year          P  366 day",
    "year               P  365.242198781 day     # the tropical year",
    "month              P  0.08333333333333333 year",
    "s                  S  second",
    "sec                S  second",
    "min                S  minute",
    "h                  S  hour",
    "hr                 S  hour",
    "d                  S  day",
    "",
    "# Plane and solid angle",
    "degree             P  0.017453292519943295 radian",
    "arc_degree         P  degree",
    "arcdeg             S  degree",
    "arc_minute         P  0.016666666666666667 degree",
    "arc_second         P  0.016666666666666667 arc_minute",
    "degree_north       P  degree",
    "degree_east        P  degree",
    "steradian          P  radian^2",
    "rad                S  radian",
    "sr                 S  steradian",
    "",
    "# Mass",
    "gram               P  0.001 kilogram",
    "tonne              P  1000 kilogram",
    "avoirdupois_pound  P  0.45359237 kilogram",
    "avoirdupois_ounce  P  0.0625 avoirdupois_pound",
    "troy_ounce         P  0.0311034768 kilogram",
    "grain              P  6.479891e-5 kilogram",
    "kg                 S  kilogram",
    "g                  S  gram",
    "",
    "# Force and pressure",
    "newton             P  kilogram meter/second^2",
    "N                  S  newton",
    "pascal             P  newton/meter^2",
    "hectopascal        P  100 pascal",
    "bar                P  1e5 pascal",
    "millibar           P  100 pascal",
    "atmosphere         P  101325 pascal",
    "torr               S  133.32236842105263 pascal   # 1/760 atmosphere",
    "psi                S  6894.757293168361 pascal    # pound-force per square inch",
    "Pa                 S  pascal",
    "hPa                S  hectopascal",
    "mbar               S  millibar",
    "atm                S  atmosphere",
    "",
    "# Temperature",
    "celsius            S  kelvin @ 273.15",
    "degree_Celsius     S  celsius",
    "degC               S  celsius",
    "degree_Rankine     S  kelvin/1.8",
    "fahrenheit         S  degree_Rankine @ 459.67",
    "degree_Fahrenheit  S  fahrenheit",
    "degF               S  fahrenheit",
    "degR               S  degree_Rankine",
    "degK               S  kelvin",
    "K                  S  kelvin",
    "",
    "# Dimensionless",
    "percent            S  0.01",
    "ppm                S  1e-6",
    "pi                 S  3.141592653589793",
};

constexpr std::u16string_view kDirectoryPrefix = u"nimbara-units-";
// Bounds the search: the plain name is tried first, then the suffixes -1 to -99.
constexpr int kDirectoryAttempts = 100;

// True when `path` is a real directory (no symbolic link) of this user with mode 0700.
bool IsPrivateDirectory(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link fails S_ISDIR even when it leads to a
  // directory. The mask 07777 keeps the set-id and sticky bits in the comparison: mode 01700 is
  // refused just as 0755 is.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 07777) == 0700;
}

}  // namespace

// The span points into constant static storage, so it and its views stay valid for the whole run.
std::span<const std::string_view> UnitTableLines() { return kLines; }

// Writes `directory` only on success; on false the caller's string is unchanged.
bool UnitTableDirectory(qm::String& directory) {
  // The effective user id keeps users apart in a shared temporary directory and is the same id the
  // ownership test compares. User 1000 gets nimbara-units-1000, and the second attempt tries
  // nimbara-units-1000-1.
  const std::u16string base = qm::TempDirectory().str() + u"/" + std::u16string(kDirectoryPrefix) +
                              qm::Utf8ToUtf16(std::to_string(::geteuid()));
  for (int attempt = 0; attempt < kDirectoryAttempts; ++attempt) {
    const std::u16string candidate = attempt == 0 ? base : base + u"-" + qm::Utf8ToUtf16(std::to_string(attempt));
    std::string native;
    if (!qm::ToNativePath(candidate, native)) return false;
    // Creating comes before testing, so no gap lies between a look for the name and its creation.
    // EEXIST is no failure here: the entry may be this user's directory from an earlier run, which
    // the test below decides.
    if (::mkdir(native.c_str(), 0700) == 0) {
      // The creation mask may have taken bits away.
      if (::chmod(native.c_str(), 0700) != 0) continue;
    } else if (errno != EEXIST) {
      // Other errors, such as a missing parent or no permission to write there, would meet the
      // next names too, so the search ends.
      return false;
    }
    if (IsPrivateDirectory(native)) {
      directory = qm::String(candidate);
      return true;
    }
  }
  return false;
}

// `path` must contain a '/', since the part before the last one is where the temporary file goes.
bool WriteUnitTableFile(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return false;
  qm::String temporary;
  // Staying in the target's directory keeps the rename within one file system, where it needs no
  // copying.
  if (!qm::GetTempName(path.substr(0, slash), u"tmp", u"", temporary)) return false;
  std::string native;
  // `written` carries success through the steps below; once false, the remaining lines are skipped
  // and the function ends at the deletion.
  bool written = qm::ToNativePath(temporary.view(), native);
  if (written) {
    std::FILE* file = std::fopen(native.c_str(), "wb");
    written = file != nullptr;
    for (const std::string_view line : kLines) {
      if (!written) break;
      written = std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF;
    }
    // The file is closed after a failed write too, which frees the handle. A failing fclose counts
    // as a failed write because buffered bytes may reach the disk only then.
    if (file != nullptr && std::fclose(file) != 0) written = false;
  }
  // A view need not end in a NUL, which _wrename requires, hence the copy.
  const std::u16string target(path);
  // The rename comes after the close, so the final name appears only on a complete table. _wrename
  // fails when the target exists, which keeps a table that is already there.
  if (written && _wrename(temporary.c_str(), target.c_str()) == 0) return true;
  // Another writer may have put its table in place first: the temporary file goes either way.
  (void)qm::File::Delete(temporary.view());
  return false;
}

}  // namespace vexo
